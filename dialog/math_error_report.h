// The dialog's math errors end the run: the math error report on standard error, then the
// exit handling. The estimate itself (numbers/directivity.h) only says which error stopped it.
#pragma once

#include "numbers/directivity.h"

namespace omnidir {

// Reports the math error ("log10: DOMAIN error", category MATH) and ends the run.
[[noreturn]] void end_run_with_math_error(math_error e);

// The estimate for the dialog: its value, or a math error that ends the run.
float estimate_or_end_run(float beamw, float theta, float dtr);

// The math functions behind the estimate: the value, or their own error ends the run.
extended_real checked_sine(const extended_real& radians);
extended_real checked_log10(double x);

} // namespace omnidir
