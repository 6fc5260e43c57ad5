// omnidir-table: the dialog's directivity estimate for sweeps, tables, files of pairs and plots.
#include <cstdio>
#include <new>

#include "table/command_line.h"
#include "table/table_run.h"

int main(int argc, char** argv) {
    using namespace omnidir::table;
    try {
        const command_line c = parse_command_line(argc, argv);
        const exit_status s = c.request ? run_table(*c.request) : c.status;
        return static_cast<int>(s);
    } catch (const std::bad_alloc&) {
        // The rows written so far stay written; the rest are lost, and the status says so.
        std::fputs("omnidir-table: insufficient memory\n", stderr);
        return static_cast<int>(exit_status::row_failed);
    }
}
