// The C interface of libomnidir over the exact directivities, the other estimates and the
// measured patterns.
#include <cstring>
#include <limits>
#include <span>
#include <string_view>

#include "exact_statuses.h"
#include "numbers/approximations.h"
#include "numbers/exact_directivity.h"
#include "numbers/pattern_cut.h"
#include "omnidir/omnidir.h"
#include "pair_loops.h"

namespace omnidir::library {

// Relies on the public statuses from OMNIDIR_BEAMWIDTH_OUTSIDE to OMNIDIR_PHI_NOT_COVERED standing
// in the same order as exact_status, k_exact_offset apart. Null tells omnidir_status_text that the
// status is not one of these.
const char* exact_status_words(omnidir_status st) {
    if (st < OMNIDIR_BEAMWIDTH_OUTSIDE || st > OMNIDIR_PHI_NOT_COVERED)
        return nullptr;
    // The words are literals: their views end where the literal's terminator is.
    return exact_status_text(static_cast<exact_status>(st - k_exact_offset)).data();
}

} // namespace omnidir::library

namespace {

using namespace omnidir;
using library::for_each_pair;
using library::status_of;

constexpr double k_quiet_nan = std::numeric_limits<double>::quiet_NaN();

// A C caller can pass any integer as an enum, so the entry points test it here before family_of,
// which would quietly turn a stray value into sin_n.
bool known(omnidir_family f) {
    return f == OMNIDIR_FAMILY_SIN_N || f == OMNIDIR_FAMILY_GAUSSIAN || f == OMNIDIR_FAMILY_LINE;
}
// A range test, so the enumerators must stay consecutive, with these two as the first and the
// last.
bool known(omnidir_approximation a) {
    return a >= OMNIDIR_APPROXIMATION_FORMULA_101_5 && a <= OMNIDIR_APPROXIMATION_PENCIL_BEAM;
}

pattern_family family_of(omnidir_family f) {
    switch (f) {
    case OMNIDIR_FAMILY_GAUSSIAN:
        return pattern_family::gaussian;
    case OMNIDIR_FAMILY_LINE:
        return pattern_family::line;
    case OMNIDIR_FAMILY_SIN_N:
        break;
    }
    return pattern_family::sin_n;
}

// A value without a case comes out as formula_101_5, so callers check it with known() first or
// take it from the range that known() accepts.
approximation approximation_of(omnidir_approximation a) {
    switch (a) {
    case OMNIDIR_APPROXIMATION_SQUARE_ROOT:
        return approximation::square_root;
    case OMNIDIR_APPROXIMATION_UNIFORM_BAND:
        return approximation::uniform_band;
    case OMNIDIR_APPROXIMATION_PENCIL_BEAM:
        return approximation::pencil_beam;
    case OMNIDIR_APPROXIMATION_FORMULA_101_5:
        break;
    }
    return approximation::formula_101_5;
}

// Gives a function object of the shape for_each_pair calls. The family is converted once, when the
// object is made, and not again for each element. A failing element gets not a number along with
// its status.
auto exact_one(omnidir_family f) {
    return [family = family_of(f)](double beamwidth, double theta, double& out) {
        const exact_outcome e = exact_directivity(family, beamwidth, theta);
        out = e.status == exact_status::ok ? e.directivity_db : k_quiet_nan;
        return status_of(e.status);
    };
}

// The counterpart of exact_one for the approximate formulas, with the same rule that a failure
// writes not a number.
auto approximation_one(omnidir_approximation a) {
    return [formula = approximation_of(a)](double beamwidth, double theta, double& out) {
        const approximation_outcome o = approximate_directivity(formula, beamwidth, theta);
        out = o.status == exact_status::ok ? o.directivity_db : k_quiet_nan;
        return status_of(o.status);
    };
}

// Copies field by field, since the internal and public structures are separate types. The status
// is not among the fields: the entry points return it instead. A field added to the public
// structure stays zero until it is copied here.
void copy_summary(const pattern_summary& s, omnidir_pattern_summary& out) {
    out.point = s.point;
    out.peak_theta = s.peak_theta_deg;
    out.beamwidth = s.beamwidth_deg;
    out.directivity = s.directivity;
    out.directivity_db = s.directivity_db;
    out.estimate_beamwidth = s.estimate_beamwidth;
    out.estimate_theta = s.estimate_theta;
    out.estimate_db = s.estimate_db;
    out.error_db = s.error_db;
    out.phi_spread_db = s.phi_spread_db;
}

bool known(omnidir_angles a) {
    return a == OMNIDIR_ANGLES_ZENITH || a == OMNIDIR_ANGLES_ELEVATION;
}
bool known(omnidir_levels l) {
    return l == OMNIDIR_LEVELS_DB || l == OMNIDIR_LEVELS_LINEAR;
}
// Anything but elevation counts as zenith, which is sound only after known() has accepted the
// value; scale_of treats decibels in the same way.
angle_convention convention_of(omnidir_angles a) {
    return a == OMNIDIR_ANGLES_ELEVATION ? angle_convention::elevation : angle_convention::zenith;
}
level_scale scale_of(omnidir_levels l) {
    return l == OMNIDIR_LEVELS_LINEAR ? level_scale::linear : level_scale::db;
}

} // namespace

extern "C" {

// *family is written only when the name is found; on failure it keeps its former value.
omnidir_status omnidir_family_named(const char* name, omnidir_family* family) {
    if (name == nullptr || family == nullptr)
        return OMNIDIR_INVALID_ARGUMENT;
    const std::optional<pattern_family> f = pattern_family_named(name);
    if (!f)
        return OMNIDIR_INVALID_ARGUMENT;
    *family = *f == pattern_family::gaussian ? OMNIDIR_FAMILY_GAUSSIAN
              : *f == pattern_family::line   ? OMNIDIR_FAMILY_LINE
                                             : OMNIDIR_FAMILY_SIN_N;
    return OMNIDIR_OK;
}

omnidir_status omnidir_approximation_named(const char* name, omnidir_approximation* out) {
    if (name == nullptr || out == nullptr)
        return OMNIDIR_INVALID_ARGUMENT;
    // Walks the public enumerators as integers and compares the text of each one's internal name,
    // so the C interface keeps no second table of names. A new formula at the end needs this
    // bound, known() and approximation_of to change together.
    for (int a = OMNIDIR_APPROXIMATION_FORMULA_101_5; a <= OMNIDIR_APPROXIMATION_PENCIL_BEAM; ++a) {
        const auto candidate = static_cast<omnidir_approximation>(a);
        if (approximation_name(approximation_of(candidate)) == std::string_view(name)) {
            *out = candidate;
            return OMNIDIR_OK;
        }
    }
    return OMNIDIR_INVALID_ARGUMENT;
}

// An invalid argument leaves *directivity_db untouched, while a failed computation overwrites it
// with not a number.
omnidir_status omnidir_exact(omnidir_family family, double beamwidth, double theta,
                             double* directivity_db) {
    if (directivity_db == nullptr || !known(family))
        return OMNIDIR_INVALID_ARGUMENT;
    return exact_one(family)(beamwidth, theta, *directivity_db);
}

omnidir_status omnidir_exact_n(omnidir_family family, size_t count, const double* beamwidth,
                               const double* theta, double* directivity_db, size_t* first_failure) {
    // Tested ahead of the loop, so an unknown family is an error even when `count` is zero.
    // *first_failure is then 0, as it is when for_each_pair finds a null array.
    if (!known(family)) {
        if (first_failure != nullptr)
            *first_failure = 0;
        return OMNIDIR_INVALID_ARGUMENT;
    }
    return for_each_pair(count, beamwidth, theta, directivity_db, first_failure, exact_one(family));
}

// Inside this function and the next, `approximation` means the parameter, which hides the internal
// enum of the same name.
omnidir_status omnidir_approximation_db(omnidir_approximation approximation, double beamwidth,
                                        double theta, double* directivity_db) {
    if (directivity_db == nullptr || !known(approximation))
        return OMNIDIR_INVALID_ARGUMENT;
    return approximation_one(approximation)(beamwidth, theta, *directivity_db);
}

omnidir_status omnidir_approximation_n(omnidir_approximation approximation, size_t count,
                                       const double* beamwidth, const double* theta,
                                       double* directivity_db, size_t* first_failure) {
    if (!known(approximation)) {
        if (first_failure != nullptr)
            *first_failure = 0;
        return OMNIDIR_INVALID_ARGUMENT;
    }
    return for_each_pair(count, beamwidth, theta, directivity_db, first_failure,
                         approximation_one(approximation));
}

// angles[i] and levels[i] describe one sample, so both arrays must hold `count` elements. An empty
// cut may come with null arrays; summarize_cut then receives empty spans and its status is the
// answer.
omnidir_status omnidir_pattern_cut(size_t count, const double* angles, const double* levels,
                                   omnidir_angles angles_as, omnidir_levels levels_as,
                                   omnidir_pattern_summary* summary) {
    if (summary == nullptr || (count != 0 && (angles == nullptr || levels == nullptr)) ||
        !known(angles_as) || !known(levels_as))
        return OMNIDIR_INVALID_ARGUMENT;
    // Clears the whole structure, so that anything copy_summary does not set reads as zero and not
    // as the caller's old contents.
    std::memset(summary, 0, sizeof *summary);
    const pattern_summary s = summarize_cut(std::span<const double>(angles, count),
                                            std::span<const double>(levels, count),
                                            convention_of(angles_as), scale_of(levels_as));
    // Copied before the status is looked at, so a failing call also hands over whatever the
    // summary holds.
    copy_summary(s, *summary);
    return status_of(s.status);
}

// Takes the grid as a flat list: sample i is thetas[i], phis[i] and levels[i], with `count` the
// number of samples and not of rows or columns.
omnidir_status omnidir_pattern_grid(size_t count, const double* thetas, const double* phis,
                                    const double* levels, omnidir_angles angles_as,
                                    omnidir_levels levels_as, omnidir_pattern_summary* summary) {
    if (summary == nullptr ||
        (count != 0 && (thetas == nullptr || phis == nullptr || levels == nullptr)) ||
        !known(angles_as) || !known(levels_as))
        return OMNIDIR_INVALID_ARGUMENT;
    std::memset(summary, 0, sizeof *summary);
    const pattern_summary s = summarize_grid(
        std::span<const double>(thetas, count), std::span<const double>(phis, count),
        std::span<const double>(levels, count), convention_of(angles_as), scale_of(levels_as));
    copy_summary(s, *summary);
    return status_of(s.status);
}

} // extern "C"
