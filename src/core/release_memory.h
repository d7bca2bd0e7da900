#pragma once

// Hands the memory the allocator holds free back to the system. The start-up
// decodes pictures, parses the catalogue and lays out screens it then drops;
// glibc keeps what they freed resident (below the heap's top, or above it up
// to its trim threshold) until asked. Elsewhere it does nothing: the Windows
// heap gives back free pages itself.
void releaseFreedMemory();
