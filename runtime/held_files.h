// The disk files this run holds against other runs while it writes them (the log, the file
// FORT6 names, the report file FORT0 names), known by identity: a second connection of this run
// to a file it already holds goes on, where the lock would refuse it as it refuses another run.
// A unit holds its file while it is connected (its holds_file mark); standard error holds the
// report file from its redirection on.
#pragma once

#include "platform/os.h"

namespace omnidir {

// Holds the file behind h for this run: 0 when this run holds it already or the lock is had,
// else the errno (another run holds the file, or the lock cannot be had).
int hold_file(platform::handle h, const platform::file_identity& id);

// Standard error is now the report file: it holds it for the rest of the run.
void note_report_file(const platform::file_identity& id);
// A new run in the same process (the tests): no report file yet.
void forget_report_file();

} // namespace omnidir
