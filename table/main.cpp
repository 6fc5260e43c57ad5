// omnidir-table: the dialog's directivity estimate for sweeps, tables, files of pairs and plots.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/process.h"
#include "platform/signals.h"
#include "table/command_line.h"
#include "table/replacing_file.h"
#include "table/table_run.h"

namespace {

// Memory ran out: one line and status 1, wherever it happened (while the command line is built,
// in a destructor, in the library), never an abort. The targets stay as they were; the rows
// already on standard output stay written.
void out_of_memory() {
    std::fputs("omnidir-table: insufficient memory\n", stderr);
    omnidir::table::remove_temporary_files();
    std::_Exit(static_cast<int>(omnidir::table::exit_status::row_failed));
}

// Subtle: installed before any other static object of the program is built (the command-line
// library has some), as the first allocation that fails may be theirs.
struct memory_watch {
    memory_watch() { std::set_new_handler(out_of_memory); }
};
[[gnu::init_priority(101)]] const memory_watch g_memory_watch;

} // namespace

int main(int argc, char** argv) {
    using namespace omnidir::table;
    // A standard descriptor closed at start-up is held by /dev/null, so that no file opened later
    // takes its number and receives messages or rows meant for it.
    omnidir::platform::note_closed_standard_handles();
    omnidir::platform::ignore_file_size_signal();
    // Interrupted, the run leaves no temporary file behind; the targets stay as they were.
    omnidir::platform::clean_up_on_end_signals(remove_temporary_files);
    const command_line c = parse_command_line(argc, argv);
    const exit_status s = c.request ? run_table(*c.request) : c.status;
    return static_cast<int>(s);
}
