// The command line of omnidir-table, parsed into one request.
#pragma once

#include <optional>

#include "table/exit_status.h"
#include "table/table_run.h"

namespace omnidir::table {

struct command_line {
    std::optional<table_request> request; // nothing to run after --help, --version or an error
    exit_status status;
};

// Prints the help, the version or the usage error itself.
command_line parse_command_line(int argc, char** argv);

} // namespace omnidir::table
