/* libomnidir: the calculator's directivity estimate for C and C++ programs, to the bit.
 *
 * The estimate of an omnidirectional (conical-beam) pattern from its beamwidth and the pointing
 * angle Theta, both in degrees, in dB: 10 log10(1 / sin Theta) + 10 log10(101 / (BW - 0.0027
 * BW^2)), computed exactly as the omnidir dialog computes it, so that a value has the bits the
 * dialog would print from; every input and result of the estimate is a single-precision float.
 * Nothing here prints, exits or allocates; every failure is a status returned to the caller. The
 * functions keep no state and may be called from any number of threads at once. */
#ifndef OMNIDIR_OMNIDIR_H
#define OMNIDIR_OMNIDIR_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define OMNIDIR_API __attribute__((visibility("default")))
#else
#define OMNIDIR_API
#endif

/* What a call made of its input. The math errors are those the dialog reports before it ends
 * the run; the library returns them and goes on. */
typedef enum omnidir_status {
    OMNIDIR_OK = 0,
    OMNIDIR_SIN_DOMAIN = 1,        /* "sin: DOMAIN error": Theta infinite or not a number */
    OMNIDIR_SIN_SING = 2,          /* "sin: SING error" (never produced by the estimate) */
    OMNIDIR_LOG10_DOMAIN = 3,      /* "log10: DOMAIN error": Theta whose sine is negative, a
                                      beamwidth below 0 or above 370.3703, or not a number */
    OMNIDIR_LOG10_SING = 4,        /* "log10: SING error" */
    OMNIDIR_INFINITE = 5,          /* the estimate is infinite: a beamwidth or Theta of zero */
    OMNIDIR_OUT_OF_REACH = 6,      /* inverse: no beamwidth up to the formula's minimum gives it */
    OMNIDIR_SYNTAX_ERROR = 7,      /* text: "list-directed I/O syntax error" */
    OMNIDIR_CONVERSION_ERROR = 8,  /* text: "input conversion error" (out of range, a string) */
    OMNIDIR_NULL_VALUE = 9,        /* text: a position without a value, such as ",45" or "2*" */
    OMNIDIR_UNFINISHED = 10,       /* text: a quoted string or a pair still open at its end */
    OMNIDIR_TOO_MANY_VALUES = 11,  /* text: more values than the room given */
    OMNIDIR_INVALID_ARGUMENT = 12, /* a null pointer where a value must go or come from, or a
                                      family, formula or convention that is none */
    /* The exact directivities, the other estimates and the measured patterns. */
    OMNIDIR_BEAMWIDTH_OUTSIDE = 13,     /* the beamwidth is not strictly between 0 and 180 */
    OMNIDIR_THETA_OUTSIDE = 14,         /* Theta is not strictly between 0 and 180 */
    OMNIDIR_SIN_N_OFF_BROADSIDE = 15,   /* a sin-n pattern points at 90 degrees only */
    OMNIDIR_LINE_BEAM_TOO_WIDE = 16,    /* no line source gives this beamwidth at this Theta */
    OMNIDIR_NOT_FINITE = 17,            /* a value is infinite or not a number */
    OMNIDIR_OUTSIDE_APPROXIMATION = 18, /* the formula is not defined at this beamwidth */
    OMNIDIR_NO_CONVERGENCE = 19,        /* the integral did not reach its tolerance */
    OMNIDIR_ESTIMATE_MATH_ERROR = 20,   /* the estimate at a pattern's beamwidth and peak failed */
    OMNIDIR_TOO_FEW_POINTS = 21,        /* a pattern of fewer than three angles */
    OMNIDIR_ANGLES_NOT_INCREASING = 22, /* an angle is not above the one before it */
    OMNIDIR_RANGE_NOT_COVERED = 23,     /* the angles do not run from one pole to the other */
    OMNIDIR_LEVEL_NOT_FINITE = 24,      /* a level is infinite or not a number */
    OMNIDIR_LEVEL_NEGATIVE = 25,        /* a linear level below zero */
    OMNIDIR_NO_PEAK = 26,               /* every level is zero */
    OMNIDIR_NO_HALF_POWER_BEFORE = 27,  /* no half-power point between the peak and theta 0 */
    OMNIDIR_NO_HALF_POWER_AFTER = 28,   /* no half-power point between the peak and theta 180 */
    OMNIDIR_LOBE_ACROSS_ENDS = 29,      /* the main lobe runs across the table's ends */
    OMNIDIR_GRID_NOT_REGULAR = 30,      /* a theta-phi grid that is not every theta at every phi */
    OMNIDIR_PHI_NOT_COVERED = 31        /* the phi angles do not make a regular turn */
} omnidir_status;

/* The library's version, such as "1.2.0". */
OMNIDIR_API const char* omnidir_version(void);

/* A status in words: "log10: DOMAIN error" as the dialog's report says it, "list-directed I/O
 * syntax error", and so on. Never NULL. */
OMNIDIR_API const char* omnidir_status_text(omnidir_status status);

/* The dialog's math error number of a math error status (6201 for DOMAIN, 6202 for SING), or 0
 * for any other status. */
OMNIDIR_API int omnidir_math_error_number(omnidir_status status);

/* The estimate for one pair into *directivity: the dialog's value with OMNIDIR_OK; +infinity
 * with OMNIDIR_INFINITE; with a math error, what the failing function returns, a quiet NaN for
 * a DOMAIN error and -infinity for a SING error. */
OMNIDIR_API omnidir_status omnidir_estimate(float beamwidth, float theta, float* directivity);

/* The estimate for `count` pairs, element by element as omnidir_estimate, into
 * directivity[0..count). Every element is computed whatever the others give. Returns the status
 * of the first element that did not give OMNIDIR_OK, and its index in *first_failure (count when
 * every element did); first_failure may be NULL. The arrays may be NULL when count is 0. */
OMNIDIR_API omnidir_status omnidir_estimate_n(size_t count, const float* beamwidth,
                                              const float* theta, float* directivity,
                                              size_t* first_failure);

/* The beamwidth whose estimate at `theta` is nearest `directivity`, on the side of the
 * formula's minimum (near 185.185 degrees) where the estimate falls as the beamwidth grows;
 * between two equally near, the larger. A quiet NaN with any status but OMNIDIR_OK:
 * OMNIDIR_OUT_OF_REACH when no beamwidth there comes within the estimate's range, OMNIDIR_INFINITE
 * when Theta makes every estimate infinite, or the math error that Theta gives. */
OMNIDIR_API omnidir_status omnidir_inverse(float directivity, float theta, float* beamwidth);

/* The inverse for `count` pairs, as omnidir_estimate_n does the estimate. */
OMNIDIR_API omnidir_status omnidir_inverse_n(size_t count, const float* directivity,
                                             const float* theta, float* beamwidth,
                                             size_t* first_failure);

/* The values the dialog reads from `length` bytes of text typed at its prompt: numbers in free
 * form, separated by blanks, tabs, commas or line ends, with repeat forms ("2*60" is 60 and 60),
 * logical values (T is -1, F is 0), the real part of a pair "(30,2)", and a slash that ends the
 * values early. Every value of the text is read, not only the two a prompt takes; a line that is
 * only Ctrl+Z ends the text, and a CR before a line end is dropped.
 *
 * The first `capacity` values go to values[0..capacity), and *count is the number of values the
 * text holds up to its end or to the first failure. Returns OMNIDIR_OK, OMNIDIR_TOO_MANY_VALUES
 * when they do not all fit (call again with room for *count), or the text's failure
 * (OMNIDIR_SYNTAX_ERROR, OMNIDIR_CONVERSION_ERROR, OMNIDIR_NULL_VALUE, OMNIDIR_UNFINISHED), with
 * the offset of the token that failed in *error_at. values may be NULL when capacity is 0;
 * error_at may be NULL. */
OMNIDIR_API omnidir_status omnidir_from_text(const char* text, size_t length, float* values,
                                             size_t capacity, size_t* count, size_t* error_at);

/* Beside the estimate: the exact directivity D = 4 pi Umax / (the integral of U over the sphere)
 * of three pattern families, each fixed by its half-power beamwidth and Theta, and four other
 * well-known estimates, all in double precision (as omnidir-table --exact and --approximation
 * compute them). */
typedef enum omnidir_family {
    OMNIDIR_FAMILY_SIN_N = 0,    /* "sin-n": U = sin^n(theta), pointing at 90 degrees */
    OMNIDIR_FAMILY_GAUSSIAN = 1, /* "gaussian": a Gaussian beam in theta about Theta */
    OMNIDIR_FAMILY_LINE = 2      /* "line": a uniform line source along the axis, scanned */
} omnidir_family;

typedef enum omnidir_approximation {
    OMNIDIR_APPROXIMATION_FORMULA_101_5 = 0, /* "formula-101.5" */
    OMNIDIR_APPROXIMATION_SQUARE_ROOT = 1,   /* "square-root" */
    OMNIDIR_APPROXIMATION_UNIFORM_BAND = 2,  /* "uniform-band" */
    OMNIDIR_APPROXIMATION_PENCIL_BEAM = 3    /* "pencil-beam" */
} omnidir_approximation;

/* A family or a formula by its name, as omnidir-table takes it: OMNIDIR_OK, or
 * OMNIDIR_INVALID_ARGUMENT for a name that is none (or a null pointer). */
OMNIDIR_API omnidir_status omnidir_family_named(const char* name, omnidir_family* family);
OMNIDIR_API omnidir_status omnidir_approximation_named(const char* name,
                                                       omnidir_approximation* approximation);

/* The exact directivity in dB of the family's pattern with this half-power beamwidth, pointing
 * at Theta (degrees from the axis), into *directivity_db; a quiet NaN with any other status than
 * OMNIDIR_OK (the beamwidth or Theta outside 0 to 180, a sin-n Theta other than 90, ...). */
OMNIDIR_API omnidir_status omnidir_exact(omnidir_family family, double beamwidth, double theta,
                                         double* directivity_db);
OMNIDIR_API omnidir_status omnidir_exact_n(omnidir_family family, size_t count,
                                           const double* beamwidth, const double* theta,
                                           double* directivity_db, size_t* first_failure);

/* Another estimate in dB at this beamwidth and Theta: the formula's beamwidth term plus the aiming
 * term 10 log10(1 / sin Theta), or a quiet NaN with its status. */
OMNIDIR_API omnidir_status omnidir_approximation_db(omnidir_approximation approximation,
                                                    double beamwidth, double theta,
                                                    double* directivity_db);
OMNIDIR_API omnidir_status omnidir_approximation_n(omnidir_approximation approximation,
                                                   size_t count, const double* beamwidth,
                                                   const double* theta, double* directivity_db,
                                                   size_t* first_failure);

/* A measured pattern, as omnidir-table --pattern reads it: its peak, its half-power beamwidth,
 * its exact directivity, and the dialog's estimate at that beamwidth and peak beside it. */
typedef enum omnidir_angles {
    OMNIDIR_ANGLES_ZENITH = 0,   /* theta from the axis, 0 to 180 degrees */
    OMNIDIR_ANGLES_ELEVATION = 1 /* elevation above the horizon, -90 to 90 degrees */
} omnidir_angles;

typedef enum omnidir_levels {
    OMNIDIR_LEVELS_DB = 0,    /* 10 log10 of the radiation intensity, any reference */
    OMNIDIR_LEVELS_LINEAR = 1 /* the radiation intensity (power), never negative */
} omnidir_levels;

typedef struct omnidir_pattern_summary {
    size_t point;             /* with a status about one point, its index; else 0 */
    double peak_theta;        /* the peak's angle from the axis, degrees */
    double beamwidth;         /* between the half-power crossings, degrees */
    double directivity;       /* the exact directivity, a ratio */
    double directivity_db;    /* the same in dB */
    float estimate_beamwidth; /* the beamwidth and peak as the dialog takes them (float32) */
    float estimate_theta;
    float estimate_db;    /* the dialog's estimate for them */
    double error_db;      /* the estimate less the exact directivity */
    double phi_spread_db; /* a grid: the spread of the peaks over phi; a cut: 0 */
} omnidir_pattern_summary;

/* An elevation cut: angles[i] and levels[i] a point, the angles increasing from one pole to the
 * other, at least three points. */
OMNIDIR_API omnidir_status omnidir_pattern_cut(size_t count, const double* angles,
                                               const double* levels, omnidir_angles angles_as,
                                               omnidir_levels levels_as,
                                               omnidir_pattern_summary* summary);

/* A theta-phi grid: thetas[i], phis[i], levels[i] a point, every theta at every phi, in either
 * order, the phis evenly spaced over one turn. */
OMNIDIR_API omnidir_status omnidir_pattern_grid(size_t count, const double* thetas,
                                                const double* phis, const double* levels,
                                                omnidir_angles angles_as, omnidir_levels levels_as,
                                                omnidir_pattern_summary* summary);

#ifdef __cplusplus
}
#endif

#endif /* OMNIDIR_OMNIDIR_H */
