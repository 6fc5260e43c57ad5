// The traced formula of a measured file's plot.
#include "table/formula_curve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "table/estimate_memo.h"
#include "table/output_formats.h"

namespace omnidir::table {

void trace_measured_curves(std::vector<plot_curve>& curves, const plot_options& options,
                           int digits) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const plot_curve& c : curves) {
        for (const plot_point& p : c.points) {
            lo = std::min(lo, static_cast<double>(p.beamwidth));
            hi = std::max(hi, static_cast<double>(p.beamwidth));
        }
    }
    if (options.beamwidths) {
        lo = std::max(lo, options.beamwidths->lo);
        hi = std::min(hi, options.beamwidths->hi);
    }
    estimate_memo estimates;
    for (plot_curve& c : curves) {
        c.theta_text = rendered(c.theta, digits);
        c.line.clear();
        if (!(lo < hi)) // one beamwidth, or none within the limits: the points alone
            continue;
        c.line.reserve(k_traced_intervals + 1);
        for (std::size_t k = 0; k <= k_traced_intervals; ++k) {
            // Both ends exactly: the line begins and ends at the file's outermost beamwidths.
            const double at = k == k_traced_intervals
                                  ? hi
                                  : lo + (hi - lo) * static_cast<double>(k) /
                                             static_cast<double>(k_traced_intervals);
            const auto beamwidth = static_cast<float>(at);
            const estimate_outcome o = estimates.estimate(beamwidth, c.theta);
            // Every pair plotted has a finite estimate, and so has every beamwidth between two
            // of them (the beamwidth term is finite from 0 to 370.37 degrees); a sample without
            // one is left out all the same, never drawn as a number it is not.
            if (o.error || !std::isfinite(o.value))
                continue;
            c.line.push_back(plot_point{beamwidth, o.value});
        }
    }
}

} // namespace omnidir::table
