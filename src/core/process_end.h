#pragma once

// How a program ends once its own work is done and its objects are gone.
namespace processend {

// On Linux, hands the exit code back for main to return.
//
// On Windows, flushes the C streams, runs the program's own exit handlers
// and ends the process with the code there and then, without the DLLs'
// unloading pass. In that pass the MinGW runtime takes a thread-key lock
// that a thread ended while it held it (by the process's end, or a worker
// the program gave up on) never gives back: the process then never exits,
// and holds its pipe, its files and its single instance.
int finish(int code);

} // namespace processend
