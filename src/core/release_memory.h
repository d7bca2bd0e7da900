#pragma once

// Hands the memory the allocator holds free back to the system. The start-up
// decodes pictures, parses the catalogue and lays out screens it then drops;
// glibc keeps what they freed resident (below the heap's top, or above it up
// to its trim threshold) until asked. Elsewhere it does nothing: the Windows
// heap gives back free pages itself.
void releaseFreedMemory();

// Qt compiles a regular expression to machine code on its first match
// (PCRE2's JIT), into pages that are writable and executable at once: about
// 130 KiB for the log's redaction patterns alone, which match a few short
// lines a minute. Called before the first expression is used, every
// expression is interpreted instead. A QT_ENABLE_REGEXP_JIT the user set
// is left as it is.
void interpretRegularExpressions();

// Qt converts and scales a large picture (the 512 px logo, a mebibyte) in
// slices on its global thread pool, one thread per core. Each thread holds
// a stack and a malloc arena of its own resident, the arena for as long as
// the client runs, for a conversion one thread does in a millisecond; the
// pool does nothing else for the client. Called at start: one thread.
void poolImageWorkOnOneThread();
