// The directivity estimate of an omnidirectional pattern from its beamwidth and the pointing
// angle Theta, to the bit: the constants, the order of operations and the roundings are fixed.
#pragma once

namespace omnidir {

// The aiming term 10 log10(1/sin(THETA*DTR)) plus the beamwidth term
// 10 log10(101/(BEAMW - 0.0027 BEAMW^2)). A sine or logarithm outside its domain ends the run with
// the math error report.
float directivity_estimate(float beamw, float theta, float dtr);

// The math functions behind it, with a 64-bit significand; each reports its own domain errors.
long double checked_sine(long double radians);
long double checked_log10(long double x);

// Rounds hi + lo, where lo is below half a unit of hi's last place, once to double precision.
double round_to_double(long double hi, long double lo);

} // namespace omnidir
