/* libomnidir: the calculator's directivity estimate for C and C++ programs, to the bit.
 *
 * The estimate of an omnidirectional (conical-beam) pattern from its beamwidth and the pointing
 * angle Theta, both in degrees, in dB: 10 log10(1 / sin Theta) + 10 log10(101 / (BW - 0.0027
 * BW^2)), computed exactly as the omnidir dialog computes it, so that a value has the bits the
 * dialog would print from. Every input and result is a single-precision float. Nothing here
 * prints, exits or allocates; every failure is a status returned to the caller. The functions
 * keep no state and may be called from any number of threads at once. */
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
    OMNIDIR_SIN_DOMAIN = 1,       /* "sin: DOMAIN error": Theta infinite or not a number */
    OMNIDIR_SIN_SING = 2,         /* "sin: SING error" (never produced by the estimate) */
    OMNIDIR_LOG10_DOMAIN = 3,     /* "log10: DOMAIN error": Theta whose sine is negative, a
                                     beamwidth below 0 or above 370.3703, or not a number */
    OMNIDIR_LOG10_SING = 4,       /* "log10: SING error" */
    OMNIDIR_INFINITE = 5,         /* the estimate is infinite: a beamwidth or Theta of zero */
    OMNIDIR_OUT_OF_REACH = 6,     /* inverse: no beamwidth up to the formula's minimum gives it */
    OMNIDIR_SYNTAX_ERROR = 7,     /* text: "list-directed I/O syntax error" */
    OMNIDIR_CONVERSION_ERROR = 8, /* text: "input conversion error" (out of range, a string) */
    OMNIDIR_NULL_VALUE = 9,       /* text: a position without a value, such as ",45" or "2*" */
    OMNIDIR_UNFINISHED = 10,      /* text: a quoted string or a pair still open at its end */
    OMNIDIR_TOO_MANY_VALUES = 11, /* text: more values than the room given */
    OMNIDIR_INVALID_ARGUMENT = 12 /* a null pointer where a value must go or come from */
} omnidir_status;

/* The library's version, such as "1.1.1". */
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

#ifdef __cplusplus
}
#endif

#endif /* OMNIDIR_OMNIDIR_H */
