// omnidir-table: the dialog's directivity estimate for sweeps, tables, files of pairs and plots.
#include "table/command_line.h"
#include "table/table_run.h"

int main(int argc, char** argv) {
    using namespace omnidir::table;
    const command_line c = parse_command_line(argc, argv);
    const exit_status s = c.request ? run_table(*c.request) : c.status;
    return static_cast<int>(s);
}
