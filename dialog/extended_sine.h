// The extended-precision sine of the directivity estimate: the C library's result, bit for bit,
// reached without the library's general argument reduction where the dialog's angles allow it.
#pragma once

namespace omnidir {

// std::sin(x) for a long double x, the same bits for every x; cheaper for |x| near pi/2 and pi.
long double extended_sine(long double x);

} // namespace omnidir
