// Fuzz target for --pattern: the first byte chooses the levels (dB or linear), the angles (zenith
// or elevation) and the decimal comma; the rest is the file, read as the tool reads it and
// summarised as a cut or a grid. Checks, for any bytes, that a table either gets a status or
// gives finite numbers that make sense: the peak between the poles, a positive beamwidth
// within the table, a positive directivity, the estimate's error its difference from it; and
// that the exact directivities of the families never fail without a status.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "numbers/exact_directivity.h"
#include "numbers/pattern_cut.h"
#include "table/pattern_file.h"

namespace {

using namespace omnidir;

void check(bool condition) {
    if (!condition)
        std::abort();
}

void summary_makes_sense(const pattern_summary& s) {
    if (s.status != exact_status::ok)
        return;
    check(std::isfinite(s.peak_theta_deg) && s.peak_theta_deg > 0 && s.peak_theta_deg < 180);
    check(std::isfinite(s.beamwidth_deg) && s.beamwidth_deg > 0 && s.beamwidth_deg <= 180);
    check(std::isfinite(s.directivity) && s.directivity > 0);
    check(std::isfinite(s.error_db));
    check(std::fabs(s.error_db - (static_cast<double>(s.estimate_db) - s.directivity_db)) <=
          1e-9 * std::fmax(1.0, std::fabs(s.directivity_db)));
    check(s.phi_spread_db >= 0);
}

void pattern_file(const std::uint8_t* data, std::size_t size) {
    const unsigned choice = data[0];
    table::pattern_request r;
    r.levels = (choice & 1) != 0 ? level_scale::linear : level_scale::db;
    r.angles = (choice & 2) != 0 ? angle_convention::elevation : angle_convention::zenith;
    r.decimal_comma = (choice & 4) != 0;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    std::FILE* in = fmemopen(bytes.data(), bytes.size(), "r");
    if (in == nullptr)
        return;
    std::string message;
    bool usage = false;
    const std::optional<table::pattern_table> t = table::read_pattern(in, "f", r, message, usage);
    std::fclose(in);
    if (!t) {
        check(!message.empty());
        return;
    }
    check(t->angles.size() == t->levels.size() && t->lines.size() == t->levels.size());
    const pattern_summary s =
        t->grid ? summarize_grid(t->angles, t->phis, t->levels, r.angles, r.levels)
                : summarize_cut(t->angles, t->levels, r.angles, r.levels);
    summary_makes_sense(s);
    if (s.status != exact_status::ok)
        check(s.point < t->levels.size() || s.point == 0);
}

void families(const std::uint8_t* data, std::size_t size) {
    if (size < 1 + 2 * sizeof(double))
        return;
    double b = 0, t = 0;
    std::memcpy(&b, data + 1, sizeof b);
    std::memcpy(&t, data + 1 + sizeof b, sizeof t);
    for (int f = 0; f < k_pattern_families; ++f) {
        const exact_outcome o = exact_directivity(static_cast<pattern_family>(f), b, t);
        if (o.status == exact_status::ok)
            check(std::isfinite(o.directivity_db) && o.directivity >= 1.0 - 1e-12);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    if ((data[0] & 8) != 0)
        families(data, size);
    else
        pattern_file(data, size);
    return 0;
}
