// The exit statuses of omnidir-table.
#pragma once

namespace omnidir::table {

enum class exit_status : int {
    ok = 0,
    row_failed = 1, // a row, the input or the output failed; the other rows were written
    usage = 2,      // the command line was wrong, or a file it names cannot be opened
};

} // namespace omnidir::table
