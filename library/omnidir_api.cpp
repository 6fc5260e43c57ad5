// The C interface of libomnidir over the pure numbers: the same estimate, inverse search and
// free-form reading that the calculator links statically.
#include "omnidir/omnidir.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "exact_statuses.h"
#include "numbers/directivity.h"
#include "numbers/free_form_values.h"
#include "numbers/inverse_search.h"
#include "pair_loops.h"

namespace {

using namespace omnidir;
using library::for_each_pair;

constexpr float k_quiet_nan = std::numeric_limits<float>::quiet_NaN();
constexpr float k_infinity = std::numeric_limits<float>::infinity();

// Each kind other than sing counts as DOMAIN, and each function other than sine counts as log10.
omnidir_status status_of(math_error e) {
    const bool sine = e.function == math_function::sine;
    if (e.kind == math_error_kind::sing)
        return sine ? OMNIDIR_SIN_SING : OMNIDIR_LOG10_SING;
    return sine ? OMNIDIR_SIN_DOMAIN : OMNIDIR_LOG10_DOMAIN;
}

// What the failing function returns: not a number for a DOMAIN error, minus infinity for SING.
float result_of(math_error e) {
    return e.kind == math_error_kind::sing ? -k_infinity : k_quiet_nan;
}

// Writes `out` on every path, so an array element that fails still holds a defined value. The
// error is looked at first, and `o.value` is read only when there is none.
omnidir_status estimate_one(float beamwidth, float theta, float& out) {
    const estimate_outcome o = estimate_directivity(beamwidth, theta, k_degrees_to_radians);
    if (o.error) {
        out = result_of(*o.error);
        return status_of(*o.error);
    }
    out = o.value;
    // An infinite estimate is kept in `out` and also flagged, so the caller gets both the value
    // and a status that is not OMNIDIR_OK.
    return std::isinf(o.value) ? OMNIDIR_INFINITE : OMNIDIR_OK;
}

// Unlike estimate_one, this puts not a number in `out` for every failure, a SING error included:
// minus infinity is never given as a beamwidth.
omnidir_status inverse_one(float directivity, float theta, float& out) {
    const inverse_outcome o = find_beamwidth(directivity, theta, k_degrees_to_radians);
    switch (o.kind) {
    case inverse_kind::found:
        out = o.beamwidth;
        return OMNIDIR_OK;
    case inverse_kind::out_of_reach:
        out = k_quiet_nan;
        return OMNIDIR_OUT_OF_REACH;
    case inverse_kind::infinite:
        out = k_quiet_nan;
        return OMNIDIR_INFINITE;
    // Leaves the switch for the shared ending below, which also takes a kind that matches no case.
    case inverse_kind::math_failure:
        break;
    }
    out = k_quiet_nan;
    // The error is optional here, so a failure that carries none still needs a status; the log10
    // DOMAIN error stands in for it.
    return o.error ? status_of(*o.error) : OMNIDIR_LOG10_DOMAIN;
}

omnidir_status status_of(free_form_status st) {
    switch (st) {
    case free_form_status::value:
    case free_form_status::end:
        return OMNIDIR_OK;
    case free_form_status::null_value:
        return OMNIDIR_NULL_VALUE;
    case free_form_status::syntax_error:
        return OMNIDIR_SYNTAX_ERROR;
    case free_form_status::conversion_error:
        return OMNIDIR_CONVERSION_ERROR;
    case free_form_status::unfinished:
        return OMNIDIR_UNFINISHED;
    }
    // Reached only by a value that is none of the enumerators; it is reported as a failure, never
    // as OMNIDIR_OK.
    return OMNIDIR_SYNTAX_ERROR;
}

} // namespace

extern "C" {

const char* omnidir_version(void) {
    return OMNIDIR_LIBRARY_VERSION;
}

// Never returns null: a status that neither this switch nor exact_status_words knows gets fixed
// words. The literals returned here must not be freed or changed by the caller.
const char* omnidir_status_text(omnidir_status status) {
    switch (status) {
    case OMNIDIR_OK:
        return "no error";
    case OMNIDIR_SIN_DOMAIN:
        return "sin: DOMAIN error";
    case OMNIDIR_SIN_SING:
        return "sin: SING error";
    case OMNIDIR_LOG10_DOMAIN:
        return "log10: DOMAIN error";
    case OMNIDIR_LOG10_SING:
        return "log10: SING error";
    case OMNIDIR_INFINITE:
        return "the estimate is infinite at a beamwidth or Theta of zero";
    case OMNIDIR_OUT_OF_REACH:
        return "no beamwidth up to the formula's minimum near 185.185 degrees gives that "
               "directivity";
    case OMNIDIR_SYNTAX_ERROR:
        return "list-directed I/O syntax error";
    case OMNIDIR_CONVERSION_ERROR:
        return "input conversion error";
    case OMNIDIR_NULL_VALUE:
        return "a null value: the position holds no number";
    case OMNIDIR_UNFINISHED:
        return "a quoted string or a parenthesised pair is still open at the end of the text";
    case OMNIDIR_TOO_MANY_VALUES:
        return "the text holds more values than there is room for";
    case OMNIDIR_INVALID_ARGUMENT:
        return "a null pointer where a value must go or come from, or a family, formula or "
               "convention that is none";
    default:
        break;
    }
    // The exact statuses have no case above. They come through `default` to this second lookup,
    // where null means that the status is outside their range too.
    if (const char* words = library::exact_status_words(status))
        return words;
    return "unknown status";
}

// Only the kind of error picks the number: the log10 statuses are looked up as sine errors of the
// same kind. A status that is no math error gives 0.
int omnidir_math_error_number(omnidir_status status) {
    switch (status) {
    case OMNIDIR_SIN_DOMAIN:
    case OMNIDIR_LOG10_DOMAIN:
        return math_error_number({math_function::sine, math_error_kind::domain});
    case OMNIDIR_SIN_SING:
    case OMNIDIR_LOG10_SING:
        return math_error_number({math_function::sine, math_error_kind::sing});
    default:
        return 0;
    }
}

omnidir_status omnidir_estimate(float beamwidth, float theta, float* directivity) {
    // Tested here because estimate_one takes a reference, which a null pointer cannot give.
    if (directivity == nullptr)
        return OMNIDIR_INVALID_ARGUMENT;
    return estimate_one(beamwidth, theta, *directivity);
}

// The arrays run in parallel, `count` elements each. A failing pair does not stop the loop, so
// later results are still written, and a count of zero is OMNIDIR_OK even with null arrays.
omnidir_status omnidir_estimate_n(size_t count, const float* beamwidth, const float* theta,
                                  float* directivity, size_t* first_failure) {
    return for_each_pair(count, beamwidth, theta, directivity, first_failure, estimate_one);
}

omnidir_status omnidir_inverse(float directivity, float theta, float* beamwidth) {
    if (beamwidth == nullptr)
        return OMNIDIR_INVALID_ARGUMENT;
    return inverse_one(directivity, theta, *beamwidth);
}

omnidir_status omnidir_inverse_n(size_t count, const float* directivity, const float* theta,
                                 float* beamwidth, size_t* first_failure) {
    return for_each_pair(count, directivity, theta, beamwidth, first_failure, inverse_one);
}

// With room for 2, a step of value 1.5 and count 3 writes two elements and brings the total to 3;
// at the end *count is 3 and the status is OMNIDIR_TOO_MANY_VALUES. A first call with null
// `values` and zero capacity therefore measures the room needed.
omnidir_status omnidir_from_text(const char* text, size_t length, float* values, size_t capacity,
                                 size_t* count, size_t* error_at) {
    // A null pointer passes only with a size of zero, and `error_at` may always be null. On this
    // return nothing is written, *count included.
    if (count == nullptr || (text == nullptr && length != 0) ||
        (values == nullptr && capacity != 0))
        return OMNIDIR_INVALID_ARGUMENT;
    free_form_values reader(text == nullptr ? std::string_view() : std::string_view(text, length));
    constexpr std::size_t k_most = std::numeric_limits<std::size_t>::max();
    std::size_t total = 0; // stops at the largest size_t
    for (;;) {
        const free_form_step step = reader.next();
        // Reading goes on after the room is full, so an error later in the text is reported in
        // preference to OMNIDIR_TOO_MANY_VALUES. *count then tells how many values came before it.
        if (step.st != free_form_status::value) {
            *count = total;
            if (step.st == free_form_status::end)
                return total > capacity ? OMNIDIR_TOO_MANY_VALUES : OMNIDIR_OK;
            // Set only when reading fails; at a normal end, or with too many values, *error_at
            // keeps what the caller had there.
            if (error_at != nullptr)
                *error_at = step.at;
            return status_of(step.st);
        }
        // Past the room given, only the count goes on.
        for (std::size_t k = 0; k < step.count && total + k < capacity; ++k)
            values[total + k] = step.value;
        // Compared by subtraction because the addition could wrap. With `total` at k_most - 2 and
        // a count of 5, the sum would wrap to 2, and later values would overwrite earlier ones;
        // here it stays at k_most.
        total = step.count > k_most - total ? k_most : total + step.count;
    }
}

} // extern "C"
