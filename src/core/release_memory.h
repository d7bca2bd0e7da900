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
