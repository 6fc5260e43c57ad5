// Work done in a child process of its own: a library that crashes when memory runs short (the
// drawing library, say) then ends the child alone, and the parent reports it. Also the loading
// of a library by name while the program runs, so that a run that does not need it never maps
// it. Used by the table tool's plot.
#pragma once

#include "platform/system_calls.h"

#include <string>

namespace omnidir::platform {

// How the child ended, and what it wrote to its handle.
struct child_result {
    int error = 0;       // errno when the child could not be started or its output read
    bool exited = false; // it called exit; the code is then its status
    int code = 0;
    int signal = 0; // otherwise the signal that ended it
    std::string output;
};

// Forks; the child, with every signal the parent catches back at its default action and no core
// file should it crash, runs work(context, out) and ends with its return value as status,
// without the parent's exit handling (no static destructors, no stdio buffers flushed a second
// time). The parent gathers what the child writes to `out` until the child closes it, then
// waits for it.
using child_work = int (*)(void* context, handle out);
child_result run_in_child(child_work work, void* context);

// Ends the calling child at once, with that status: for an end inside the child's work that
// cannot return (memory exhausted in an allocation).
[[noreturn]] void end_child(int code);

// The system's name for a signal ("Segmentation fault").
std::string signal_text(int signal);

// A library loaded by its file name, searched for as the system searches (LD_LIBRARY_PATH, the
// loader's cache, the default folders).
struct loaded_library {
    void* library = nullptr; // null when it could not be loaded
    std::string error;       // then the loader's reason
};
loaded_library load_library(const char* file_name);
// The address of a function or object of a loaded library, or null.
void* library_symbol(void* library, const char* name);

} // namespace omnidir::platform
