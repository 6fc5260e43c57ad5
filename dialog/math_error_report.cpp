// The dialog's math errors, reported through the run-time's diagnostics.
#include "dialog/math_error_report.h"

#include "runtime/diagnostics.h"

namespace omnidir {
namespace {

constexpr int k_math_category = 15;

// Shared by checked_sine and checked_log10: an outcome that carries an error is reported before
// its value is looked at.
extended_real value_or_end_run(const math_outcome& o) {
    if (o.error)
        end_run_with_math_error(*o.error);
    return o.value;
}

} // namespace

void end_run_with_math_error(math_error e) {
    __FF_puterr(math_error_number(e), math_error_text(e), k_math_category);
}

// Repeats the error test of value_or_end_run because estimate_outcome is another type, whose value
// goes back as a float.
float estimate_or_end_run(float beamw, float theta, float dtr) {
    const estimate_outcome o = estimate_directivity(beamw, theta, dtr);
    if (o.error)
        end_run_with_math_error(*o.error);
    return o.value;
}

extended_real checked_sine(const extended_real& radians) {
    return value_or_end_run(sine_outcome(radians));
}

// Takes a double but returns a 64-bit significand, so rounding to double is left to the caller.
extended_real checked_log10(double x) {
    return value_or_end_run(log10_outcome(x));
}

} // namespace omnidir
