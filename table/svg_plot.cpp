// The SVG plot.
#include "table/svg_plot.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace omnidir::table {
namespace {

// Builds a line chart as one SVG string. plot_data::add groups points into curves by Theta as they
// arrive. svg_plot sorts its own copy of the curves, finds the extent of the data, has round_ticks
// widen it to round values, and maps those ends onto the plot box through two scale objects. The
// elements are appended in painting order, grid first and curves later, so the curves lie on top.
// The margins leave a box from x 80 to 620 and from y 60 to 430.
constexpr double k_width = 800;
constexpr double k_height = 500;
constexpr double k_left = 80;   // room for the directivity labels
constexpr double k_right = 180; // room for the legend
constexpr double k_top = 60;    // room for the title
constexpr double k_bottom = 70; // room for the beamwidth labels
// Up to 40 points a curve has a dot at each; from 41 on it is drawn as a bare line.
constexpr std::size_t k_marked_points = 40;
constexpr int k_ticks_wanted = 6;

// Colours that stay apart from each other on white, and for readers with red-green deficiency.
constexpr std::array<std::string_view, plot_data::k_max_curves> k_colours = {
    "#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd",
    "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};

std::string number(double v, int decimals) {
    // Below half a unit of the last decimal a value rounds to zero: -0.04 with one decimal would
    // keep its sign. This also catches a tick that misses zero by a rounding error.
    if (std::fabs(v) < 0.5 * std::pow(10.0, -decimals))
        v = 0.0; // no "-0"
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
    return std::string(text, r.ptr);
}

std::string coordinate(double v) {
    return number(v, 1);
}

// from may be greater than to, which turns the axis round. hi must differ from lo because of the
// division; the ticks of round_ticks ensure it for the two axes.
struct scale {
    double lo, hi, from, to; // data [lo, hi] onto [from, to]
    double operator()(double v) const { return from + (v - lo) / (hi - lo) * (to - from); }
};

} // namespace

bool plot_data::add(float theta, std::string_view theta_text, float beamwidth, float directivity) {
    const auto same = [&](const plot_curve& c) {
        // Compares bits, not values, so 0.0 and -0.0 are two curves and a NaN would find its own
        // curve again.
        return std::bit_cast<std::uint32_t>(c.theta) == std::bit_cast<std::uint32_t>(theta);
    };
    auto it = std::find_if(curves_.begin(), curves_.end(), same);
    if (it == curves_.end()) {
        // The limit stops new curves only: points for a Theta already held are still accepted.
        if (curves_.size() == k_max_curves)
            return false;
        curves_.push_back(plot_curve{theta, std::string(theta_text), {}});
        // push_back may move the curves to new storage, so the iterator is taken afresh.
        it = curves_.end() - 1;
    }
    it->points.push_back(plot_point{beamwidth, directivity});
    return true;
}

axis_ticks round_ticks(double lo, double hi) {
    // A range of one value would make the step zero and its logarithm infinite. A lone 90 is
    // widened to 81 to 99, and a lone 0 to -1 to 1.
    if (!(hi > lo)) {
        const double pad = lo == 0.0 ? 1.0 : std::fabs(lo) * 0.1;
        lo -= pad;
        hi += pad;
    }
    const double raw = (hi - lo) / k_ticks_wanted;
    // Splits the raw step into a power of ten and a factor from 1 up to 10, then rounds the
    // factor. For 81 to 99 the raw step is 3, the factor 3 becomes 5, and the ticks run 80, 85,
    // 90, 95, 100.
    int e = static_cast<int>(std::floor(std::log10(raw)));
    const double norm = raw / std::pow(10.0, e);
    int m = norm < 1.5 ? 1 : norm < 3.0 ? 2 : norm < 7.0 ? 5 : 10;
    // Ten is carried into the exponent because the decimals come from it: a raw step of 0.08
    // becomes 0.1, whose labels need one decimal, not two.
    if (m == 10) {
        m = 1;
        ++e;
    }
    const double step = m * std::pow(10.0, e);
    // The small allowance absorbs division error: 0.6 / 0.2 comes out just under 3, and a plain
    // floor would start the axis a whole step too early. The count below uses the same allowance
    // at the upper end.
    const double first = std::floor(lo / step + 1e-9) * step;
    const int count = static_cast<int>(std::ceil((hi - first) / step - 1e-9)) + 1;
    return axis_ticks{first, step, count, std::max(0, -e)};
}

std::string svg_plot(std::vector<plot_curve> curves) {
    // Colours and legend rows go by position, so after this sort they follow Theta and not the
    // order of arrival.
    std::sort(curves.begin(), curves.end(),
              [](const plot_curve& a, const plot_curve& b) { return a.theta < b.theta; });
    double x_lo = std::numeric_limits<double>::infinity(), x_hi = -x_lo;
    double y_lo = x_lo, y_hi = -x_lo;
    for (plot_curve& c : curves) {
        // Stable, so points of equal beamwidth keep their order of arrival and the line through
        // them is the same on each run.
        std::stable_sort(
            c.points.begin(), c.points.end(),
            [](const plot_point& a, const plot_point& b) { return a.beamwidth < b.beamwidth; });
        for (const plot_point& p : c.points) {
            x_lo = std::min(x_lo, static_cast<double>(p.beamwidth));
            x_hi = std::max(x_hi, static_cast<double>(p.beamwidth));
            y_lo = std::min(y_lo, static_cast<double>(p.directivity));
            y_hi = std::max(y_hi, static_cast<double>(p.directivity));
        }
    }
    // The limits start as +infinity and -infinity, so they are still crossed only if no point was
    // seen.
    if (x_lo > x_hi) { // nothing to draw: empty axes
        x_lo = y_lo = 0.0;
        x_hi = y_hi = 1.0;
    }
    const axis_ticks xt = round_ticks(x_lo, x_hi);
    const axis_ticks yt = round_ticks(y_lo, y_hi);
    const double x0 = k_left, x1 = k_width - k_right, y0 = k_top, y1 = k_height - k_bottom;
    // The scales run from the first tick to the last, not over the data's extent, so the outer
    // ticks fall on the frame. With ticks from 80 to 100, a beamwidth of 90 lands at x = 350.
    const scale sx{xt.first, xt.first + (xt.count - 1) * xt.step, x0, x1};
    // y1 comes before y0 because SVG's y grows downwards: the lowest tick belongs at the bottom,
    // 430.
    const scale sy{yt.first, yt.first + (yt.count - 1) * yt.step, y1, y0};

    std::string s;
    s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The size is repeated here and in the background rectangle as text, so it has to change
    // together with k_width and k_height.
    s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"500\" "
         "viewBox=\"0 0 800 500\" font-family=\"sans-serif\" font-size=\"13\">\n";
    s += "<title>Omnidirectional directivity against beamwidth</title>\n";
    s += "<rect width=\"800\" height=\"500\" fill=\"white\"/>\n";
    s += "<text x=\"" + coordinate((x0 + x1) / 2) +
         "\" y=\"32\" text-anchor=\"middle\" font-size=\"17\" font-weight=\"bold\">"
         "Omnidirectional directivity against beamwidth</text>\n";

    // Grid, ticks and their labels.
    s += "<g stroke=\"#e0e0e0\" stroke-width=\"1\">\n";
    // Each position is computed from the index, not by adding up steps, so rounding errors do not
    // build up and the later loops get the same positions.
    for (int i = 0; i < xt.count; ++i) {
        const std::string x = coordinate(sx(xt.first + i * xt.step));
        s += "<line x1=\"" + x + "\" y1=\"" + coordinate(y0) + "\" x2=\"" + x + "\" y2=\"" +
             coordinate(y1) + "\"/>\n";
    }
    for (int i = 0; i < yt.count; ++i) {
        const std::string y = coordinate(sy(yt.first + i * yt.step));
        s += "<line x1=\"" + coordinate(x0) + "\" y1=\"" + y + "\" x2=\"" + coordinate(x1) +
             "\" y2=\"" + y + "\"/>\n";
    }
    s += "</g>\n";
    s += "<rect x=\"" + coordinate(x0) + "\" y=\"" + coordinate(y0) + "\" width=\"" +
         coordinate(x1 - x0) + "\" height=\"" + coordinate(y1 - y0) +
         "\" fill=\"none\" stroke=\"black\" stroke-width=\"1\"/>\n";
    s += "<g stroke=\"black\" stroke-width=\"1\">\n";
    for (int i = 0; i < xt.count; ++i) {
        const std::string x = coordinate(sx(xt.first + i * xt.step));
        s += "<line x1=\"" + x + "\" y1=\"" + coordinate(y1) + "\" x2=\"" + x + "\" y2=\"" +
             coordinate(y1 + 5) + "\"/>\n";
    }
    for (int i = 0; i < yt.count; ++i) {
        const std::string y = coordinate(sy(yt.first + i * yt.step));
        s += "<line x1=\"" + coordinate(x0 - 5) + "\" y1=\"" + y + "\" x2=\"" + coordinate(x0) +
             "\" y2=\"" + y + "\"/>\n";
    }
    s += "</g>\n";
    s += "<g text-anchor=\"middle\">\n";
    for (int i = 0; i < xt.count; ++i) {
        const double v = xt.first + i * xt.step;
        s += "<text x=\"" + coordinate(sx(v)) + "\" y=\"" + coordinate(y1 + 20) + "\">" +
             number(v, xt.decimals) + "</text>\n";
    }
    s += "</g>\n<g text-anchor=\"end\">\n";
    for (int i = 0; i < yt.count; ++i) {
        const double v = yt.first + i * yt.step;
        // SVG places text by its baseline; 4.5 lower brings 13-unit digits to about the middle of
        // the tick.
        s += "<text x=\"" + coordinate(x0 - 9) + "\" y=\"" + coordinate(sy(v) + 4.5) + "\">" +
             number(v, yt.decimals) + "</text>\n";
    }
    s += "</g>\n";
    s += "<text x=\"" + coordinate((x0 + x1) / 2) + "\" y=\"" + coordinate(k_height - 22) +
         "\" text-anchor=\"middle\" font-size=\"14\">Beamwidth (degrees)</text>\n";
    s += "<text transform=\"translate(24," + coordinate((y0 + y1) / 2) +
         ") rotate(-90)\" text-anchor=\"middle\" font-size=\"14\">Directivity (dB)</text>\n";

    // The curves, then the legend beside the plot.
    for (std::size_t k = 0; k < curves.size(); ++k) {
        const plot_curve& c = curves[k];
        const std::string colour(k_colours[k % k_colours.size()]);
        // One point makes no line, so such a curve shows only as its dot.
        if (c.points.size() > 1) {
            s += "<polyline fill=\"none\" stroke=\"" + colour +
                 "\" stroke-width=\"2\" stroke-linejoin=\"round\" points=\"";
            for (std::size_t i = 0; i < c.points.size(); ++i) {
                s += i == 0 ? "" : " ";
                s += coordinate(sx(c.points[i].beamwidth)) + "," +
                     coordinate(sy(c.points[i].directivity));
            }
            s += "\"/>\n";
        }
        if (c.points.size() <= k_marked_points) {
            s += "<g fill=\"" + colour + "\">\n";
            for (const plot_point& p : c.points)
                s += "<circle cx=\"" + coordinate(sx(p.beamwidth)) + "\" cy=\"" +
                     coordinate(sy(p.directivity)) + "\" r=\"3\"/>\n";
            s += "</g>\n";
        }
    }
    const double lx = x1 + 20;
    s += "<text x=\"" + coordinate(lx) + "\" y=\"" + coordinate(y0 + 12) +
         "\" font-weight=\"bold\">Theta</text>\n";
    for (std::size_t k = 0; k < curves.size(); ++k) {
        // Same index and same remainder as for the curves above, which is what ties a legend row
        // to its line. Beyond ten curves the colours would repeat.
        const std::string colour(k_colours[k % k_colours.size()]);
        // Rows are 22 apart from y = 96, so the tenth and last that plot_data can hold stands at
        // 294, well above the box's lower edge.
        const double y = y0 + 36 + 22 * static_cast<double>(k);
        s += "<line x1=\"" + coordinate(lx) + "\" y1=\"" + coordinate(y - 4.5) + "\" x2=\"" +
             coordinate(lx + 28) + "\" y2=\"" + coordinate(y - 4.5) + "\" stroke=\"" + colour +
             "\" stroke-width=\"2\"/>\n";
        s += "<text x=\"" + coordinate(lx + 36) + "\" y=\"" + coordinate(y) + "\">" +
             curves[k].theta_text + "&#176;</text>\n";
    }
    s += "</svg>\n";
    return s;
}

} // namespace omnidir::table
