// The files this run holds against other runs.
#include "runtime/held_files.h"

#include "runtime/unit_table.h"

namespace omnidir {
namespace {

bool g_report_file_held = false;
platform::file_identity g_report_file{};

} // namespace

int hold_file(platform::handle h, const platform::file_identity& id) {
    // The flag is tested before the identities are compared, because g_report_file holds zeros or
    // an earlier run's file while the flag is false.
    if (find_unit_holding(id) != nullptr || (g_report_file_held && g_report_file == id))
        return 0;
    return platform::lock_exclusive(h);
}

void note_report_file(const platform::file_identity& id) {
    g_report_file_held = true;
    g_report_file = id;
}

void forget_report_file() {
    // The old identity stays behind, harmless since hold_file checks this flag first.
    g_report_file_held = false;
}

} // namespace omnidir
