// The plot's layout and drawing.
#include "table/plot_drawing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

namespace omnidir::table {
namespace {

// Groups points into one curve per Theta, picks round tick steps, and lays the chart out as calls
// on an abstract canvas. Points enter through plot_data::add. draw_plot then sorts its own copy of
// the curves, finds the data range, gets both axes from axis_for and maps values to plot units
// with two scale objects. Later drawing covers earlier drawing, so the order is background, grid,
// frame, labels, clipped curves, legend. A curve's look depends on its position after the sort by
// Theta, which keeps curves and legend entries in step.
constexpr double k_left = 80;   // room for the directivity labels
constexpr double k_right = 180; // room for the legend
constexpr double k_top = 60;    // room for the title
constexpr double k_bottom = 70; // room for the beamwidth labels
constexpr std::size_t k_marked_points = 40;
constexpr int k_ticks_wanted = 6;
constexpr double k_legend_sample = 36; // long enough to show a whole dash pattern

constexpr colour k_black{0, 0, 0};
constexpr colour k_white{255, 255, 255};
constexpr colour k_grid{0xe0, 0xe0, 0xe0};

// Colours that stay apart from each other on white, and for readers with red-green deficiency.
constexpr std::array<colour, plot_data::k_max_curves> k_colours = {{{0x1f, 0x77, 0xb4},
                                                                    {0xd6, 0x27, 0x28},
                                                                    {0x2c, 0xa0, 0x2c},
                                                                    {0xff, 0x7f, 0x0e},
                                                                    {0x94, 0x67, 0xbd},
                                                                    {0x8c, 0x56, 0x4b},
                                                                    {0xe3, 0x77, 0xc2},
                                                                    {0x7f, 0x7f, 0x7f},
                                                                    {0xbc, 0xbd, 0x22},
                                                                    {0x17, 0xbe, 0xcf}}};
// And dash patterns that stay apart when the colours print as greys: solid, dashed, dotted,
// dash-dot and their longer and doubled forms.
const std::array<std::vector<double>, plot_data::k_max_curves> k_dashes = {{{},
                                                                            {8, 4},
                                                                            {2, 3},
                                                                            {8, 3, 2, 3},
                                                                            {14, 4},
                                                                            {8, 3, 2, 3, 2, 3},
                                                                            {4, 4},
                                                                            {14, 3, 2, 3},
                                                                            {2, 6},
                                                                            {14, 3, 8, 3}}};

// v with `decimals` decimals, or nothing when that is longer than a label may be.
std::optional<std::string> fixed_label(double v, int decimals) {
    if (std::fabs(v) < 0.5 * std::pow(10.0, -decimals))
        v = 0.0; // no "-0"
    char text[k_longest_fixed_label];
    const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return std::nullopt;
    return std::string(text, r.ptr);
}

// v as 2.5e63 or -1.25e-7, with `decimals` decimals in the mantissa.
std::string exponent_label(double v, int decimals) {
    if (v == 0.0)
        return "0";
    // Subtle: at most 17 decimals, a sign, a point and "e-308": the buffer holds every such text.
    char text[40];
    const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific,
                                 std::clamp(decimals, 0, 17));
    if (r.ec != std::errc())
        return std::string(); // cannot happen, see above; no label is better than a wrong one
    const std::string_view t(text, static_cast<std::size_t>(r.ptr - text));
    const std::size_t e = t.find('e');
    std::string out(t.substr(0, e + 1));
    std::string_view exponent = t.substr(e + 1);
    if (exponent.front() == '-')
        out += '-';
    exponent.remove_prefix(1); // the sign
    while (exponent.size() > 1 && exponent.front() == '0')
        exponent.remove_prefix(1);
    out += exponent;
    return out;
}

// The decimal exponent of v's leading digit; v is not zero.
int decimal_exponent(double v) {
    return static_cast<int>(std::floor(std::log10(std::fabs(v))));
}

// Linear map; lo and hi must differ, since their difference is the divisor. `from` may be larger
// than `to`, which flips the direction. With [0, 10] onto [80, 620], the value 5 lands on 350.
struct scale {
    double lo, hi, from, to; // data [lo, hi] onto [from, to]
    double operator()(double v) const { return from + (v - lo) / (hi - lo) * (to - from); }
};

// The step of round ticks for [lo, hi], and the decimals its labels need.
struct round_step {
    double step;
    int decimals;
};

// hi - lo lies within k_narrowest_span and k_widest_span (or is a float's span): every figure
// below stays finite and normal.
round_step step_for(double lo, double hi) {
    const double raw = (hi - lo) / k_ticks_wanted;
    int e = static_cast<int>(std::floor(std::log10(raw)));
    const double norm = raw / std::pow(10.0, e);
    int m = norm < 1.5 ? 1 : norm < 3.0 ? 2 : norm < 7.0 ? 5 : 10;
    // A factor of 10 is carried into the exponent so that the decimals follow the real step: a raw
    // step of 0.08 gives 0.1 with one decimal, not two.
    if (m == 10) {
        m = 1;
        ++e;
    }
    return round_step{m * std::pow(10.0, e), std::max(0, -e)};
}

// The axis: its ticks and the data range it spans.
struct axis {
    axis_ticks ticks;
    double lo, hi;
};

// Given limits are kept exactly and ticks are fitted inside them. Otherwise the axis grows to its
// outer ticks: data from 3 to 97 gets a step of 20 and an axis from 0 to 100.
axis axis_for(double data_lo, double data_hi, const std::optional<axis_limits>& given) {
    if (given)
        return axis{ticks_within(given->lo, given->hi), given->lo, given->hi};
    const axis_ticks t = round_ticks(data_lo, data_hi);
    return axis{t, t.first, t.first + (t.count - 1) * t.step};
}

} // namespace

bool plot_data::add(float theta, std::string_view theta_text, float beamwidth, float directivity) {
    const auto same = [&](const plot_curve& c) {
        return std::bit_cast<std::uint32_t>(c.theta) == std::bit_cast<std::uint32_t>(theta);
    };
    auto it = std::find_if(curves_.begin(), curves_.end(), same);
    if (it == curves_.end()) {
        if (curves_.size() == k_max_curves)
            return false;
        curves_.push_back(plot_curve{theta, std::string(theta_text), {}, {}});
        it = curves_.end() - 1;
    }
    it->points.push_back(plot_point{beamwidth, directivity});
    return true;
}

void plot_data::add_exact(float theta, float beamwidth, float exact) {
    for (plot_curve& c : curves_)
        if (std::bit_cast<std::uint32_t>(c.theta) == std::bit_cast<std::uint32_t>(theta))
            c.exact_points.push_back(plot_point{beamwidth, exact});
}

axis_ticks round_ticks(double lo, double hi) {
    // A range without width, such as a single point, would give step_for a zero step. It is
    // widened by a tenth of its size on both sides, or by 1 around zero: 50 becomes 45 to 55, with
    // ticks from 44 to 56.
    if (!(hi > lo)) {
        const double pad = lo == 0.0 ? 1.0 : std::fabs(lo) * 0.1;
        lo -= pad;
        hi += pad;
    }
    const round_step s = step_for(lo, hi);
    // The 1e-9, a fraction of a step, absorbs division error: 0.6 / 0.2 comes out just below 3,
    // and a bare floor would start the axis one step too low. The count uses the same slack at the
    // top.
    const double first = std::floor(lo / s.step + 1e-9) * s.step;
    const int count = static_cast<int>(std::ceil((hi - first) / s.step - 1e-9)) + 1;
    return axis_ticks{first, s.step, count, s.decimals};
}

std::vector<std::string> tick_labels(const axis_ticks& t) {
    std::vector<std::string> labels;
    labels.reserve(static_cast<std::size_t>(std::max(t.count, 0)));
    bool fixed = true;
    for (int i = 0; i < t.count && fixed; ++i) {
        std::optional<std::string> l = fixed_label(t.first + i * t.step, t.decimals);
        fixed = l.has_value();
        if (fixed)
            labels.push_back(std::move(*l));
    }
    if (fixed)
        return labels;
    // The mantissa's decimals: from the largest tick's leading digit down to the step's.
    const double near_zero = t.step * 1e-6;
    int largest = decimal_exponent(t.step);
    for (int i = 0; i < t.count; ++i)
        if (const double v = t.first + i * t.step; std::fabs(v) >= near_zero)
            largest = std::max(largest, decimal_exponent(v));
    const int decimals = largest - decimal_exponent(t.step);
    labels.clear();
    for (int i = 0; i < t.count; ++i) {
        const double v = t.first + i * t.step;
        labels.push_back(exponent_label(std::fabs(v) < near_zero ? 0.0 : v, decimals));
    }
    return labels;
}

axis_ticks ticks_within(double lo, double hi) {
    const round_step s = step_for(lo, hi);
    // Rounds inwards, the opposite of round_ticks: limits 3 to 97 with a step of 20 give ticks
    // from 20 to 80. The count is held at zero or more.
    const double first = std::ceil(lo / s.step - 1e-9) * s.step;
    const int count = static_cast<int>(std::floor((hi - first) / s.step + 1e-9)) + 1;
    return axis_ticks{first, s.step, std::max(count, 0), s.decimals};
}

// The index wraps after ten, beyond which looks repeat; plot_data never holds more curves than
// that.
stroke curve_stroke(std::size_t k) {
    return stroke{k_colours[k % k_colours.size()], 2, k_dashes[k % k_dashes.size()]};
}

stroke exact_stroke(std::size_t k) {
    return stroke{k_colours[k % k_colours.size()], 1.25, {5, 2.5}};
}

namespace {

// How far outside the frame, in the plot's units, a line is still given as it is: beyond, it is
// cut at this margin (its visible part is the same), so that a point a million frames away does
// not reach a canvas as a number no renderer holds.
constexpr double k_far_margin = 10000;

// The data box that the margin makes of the frame.
struct far_box {
    double x_lo, x_hi, y_lo, y_hi;
    bool holds(double x, double y) const {
        return x >= x_lo && x <= x_hi && y >= y_lo && y <= y_hi;
    }
};

far_box far_box_for(const axis& ax, const axis& ay, double frame_width, double frame_height) {
    const double mx = (ax.hi - ax.lo) / frame_width * k_far_margin;
    const double my = (ay.hi - ay.lo) / frame_height * k_far_margin;
    return far_box{ax.lo - mx, ax.hi + mx, ay.lo - my, ay.hi + my};
}

struct data_point {
    double x, y;
};

// The part of the segment from a to b inside the box (Liang and Barsky): false when none.
// Every figure is finite, the box's bounds perhaps not: no difference is taken of two infinities.
bool clip_segment(const far_box& box, data_point& a, data_point& b) {
    double t0 = 0.0, t1 = 1.0;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - box.x_lo, box.x_hi - a.x, a.y - box.y_lo, box.y_hi - a.y};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0.0) {
            if (q[k] < 0.0)
                return false; // parallel to the edge, outside it
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const data_point from = a;
    if (t0 > 0.0)
        a = data_point{from.x + t0 * dx, from.y + t0 * dy};
    if (t1 < 1.0)
        b = data_point{from.x + t1 * dx, from.y + t1 * dy};
    return true;
}

// The pieces of a line that lie within the box, each a run of at least two points.
std::vector<std::vector<data_point>> pieces_within(const far_box& box,
                                                   const std::vector<plot_point>& line) {
    std::vector<std::vector<data_point>> pieces;
    std::vector<data_point> piece;
    const auto end_piece = [&] {
        if (piece.size() > 1)
            pieces.push_back(std::move(piece));
        piece.clear();
    };
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const data_point from{line[i].beamwidth, line[i].directivity};
        const data_point to{line[i + 1].beamwidth, line[i + 1].directivity};
        data_point a = from, b = to;
        if (!clip_segment(box, a, b)) {
            end_piece();
            continue;
        }
        const bool enters = a.x != from.x || a.y != from.y;
        if (enters || piece.empty()) {
            end_piece();
            piece.push_back(a);
        }
        piece.push_back(b);
        if (b.x != to.x || b.y != to.y) // leaves the box
            end_piece();
    }
    end_piece();
    return pieces;
}

void by_beamwidth(std::vector<plot_point>& points) {
    std::stable_sort(points.begin(), points.end(), [](const plot_point& a, const plot_point& b) {
        return a.beamwidth < b.beamwidth;
    });
}

} // namespace

void draw_plot(plot_canvas& canvas, std::vector<plot_curve> curves, const plot_options& options) {
    std::sort(curves.begin(), curves.end(),
              [](const plot_curve& a, const plot_curve& b) { return a.theta < b.theta; });
    double x_lo = std::numeric_limits<double>::infinity(), x_hi = -x_lo;
    double y_lo = x_lo, y_hi = -x_lo;
    for (plot_curve& c : curves) {
        by_beamwidth(c.points);
        by_beamwidth(c.line);
        by_beamwidth(c.exact_points);
        for (const plot_point& p : c.exact_points) {
            y_lo = std::min(y_lo, static_cast<double>(p.directivity));
            y_hi = std::max(y_hi, static_cast<double>(p.directivity));
        }
        for (const std::vector<plot_point>* v : {&c.points, &c.line}) {
            for (const plot_point& p : *v) {
                x_lo = std::min(x_lo, static_cast<double>(p.beamwidth));
                x_hi = std::max(x_hi, static_cast<double>(p.beamwidth));
                y_lo = std::min(y_lo, static_cast<double>(p.directivity));
                y_hi = std::max(y_hi, static_cast<double>(p.directivity));
            }
        }
    }
    if (x_lo > x_hi) { // nothing to draw: empty axes
        x_lo = y_lo = 0.0;
        x_hi = y_hi = 1.0;
    }
    const axis ax = axis_for(x_lo, x_hi, options.beamwidths);
    const axis ay = axis_for(y_lo, y_hi, options.directivities);
    const axis_ticks& xt = ax.ticks;
    const axis_ticks& yt = ay.ticks;
    const double x0 = k_left, x1 = k_plot_width - k_right, y0 = k_top,
                 y1 = k_plot_height - k_bottom;
    const scale sx{ax.lo, ax.hi, x0, x1};
    const scale sy{ay.lo, ay.hi, y1, y0};
    const far_box box = far_box_for(ax, ay, x1 - x0, y1 - y0);

    canvas.fill_rect(0, 0, k_plot_width, k_plot_height, k_white);
    canvas.text((x0 + x1) / 2, 32, options.title, text_style{17, text_anchor::middle, true});

    // Grid, frame, ticks and their labels.
    const stroke grid{k_grid, 1, {}};
    const stroke ink{k_black, 1, {}};
    for (int i = 0; i < xt.count; ++i) {
        const double x = sx(xt.first + i * xt.step);
        canvas.line(x, y0, x, y1, grid);
    }
    for (int i = 0; i < yt.count; ++i) {
        const double y = sy(yt.first + i * yt.step);
        canvas.line(x0, y, x1, y, grid);
    }
    canvas.stroke_rect(x0, y0, x1 - x0, y1 - y0, ink);
    const std::vector<std::string> x_labels = tick_labels(xt);
    for (int i = 0; i < xt.count; ++i) {
        const double v = xt.first + i * xt.step;
        canvas.line(sx(v), y1, sx(v), y1 + 5, ink);
        canvas.text(sx(v), y1 + 20, x_labels[static_cast<std::size_t>(i)],
                    text_style{13, text_anchor::middle});
    }
    const std::vector<std::string> y_labels = tick_labels(yt);
    for (int i = 0; i < yt.count; ++i) {
        const double v = yt.first + i * yt.step;
        canvas.line(x0 - 5, sy(v), x0, sy(v), ink);
        canvas.text(x0 - 9, sy(v) + 4.5, y_labels[static_cast<std::size_t>(i)],
                    text_style{13, text_anchor::end});
    }
    canvas.text((x0 + x1) / 2, k_plot_height - 22, "Beamwidth (degrees)",
                text_style{14, text_anchor::middle});
    canvas.text(24, (y0 + y1) / 2, "Directivity (dB)",
                text_style{14, text_anchor::middle, false, true});

    // The curves inside the frame (limits given may cut them), then the legend beside it.
    canvas.begin_clip(x0, y0, x1 - x0, y1 - y0);
    for (std::size_t k = 0; k < curves.size(); ++k) {
        const plot_curve& c = curves[k];
        const stroke s = curve_stroke(k);
        const bool traced = !c.line.empty();
        for (const std::vector<data_point>& piece :
             pieces_within(box, traced ? c.line : c.points)) {
            std::vector<double> xy;
            xy.reserve(2 * piece.size());
            for (const data_point& p : piece) {
                xy.push_back(sx(p.x));
                xy.push_back(sy(p.y));
            }
            canvas.polyline(xy, s);
        }
        if (traced || c.points.size() <= k_marked_points) {
            for (std::size_t i = 0; i < c.points.size(); ++i) {
                const plot_point& p = c.points[i];
                // A file may hold a pair more than once: one mark for it.
                const bool again = traced && i > 0 &&
                                   std::bit_cast<std::uint64_t>(p) ==
                                       std::bit_cast<std::uint64_t>(c.points[i - 1]);
                if (!again && box.holds(p.beamwidth, p.directivity))
                    canvas.dot(sx(p.beamwidth), sy(p.directivity), 3, s.c);
            }
        }
        // The exact curve, cut far outside the frame as the estimate's is.
        for (const std::vector<data_point>& piece : pieces_within(box, c.exact_points)) {
            std::vector<double> xy;
            xy.reserve(2 * piece.size());
            for (const data_point& p : piece) {
                xy.push_back(sx(p.x));
                xy.push_back(sy(p.y));
            }
            canvas.polyline(xy, exact_stroke(k));
        }
        if (c.exact_points.size() == 1) {
            const plot_point& p = c.exact_points.front();
            if (box.holds(p.beamwidth, p.directivity))
                canvas.dot(sx(p.beamwidth), sy(p.directivity), 2, s.c);
        }
    }
    canvas.end_clip();
    const double lx = x1 + 20;
    canvas.text(lx, y0 + 12, "Theta", text_style{13, text_anchor::start, true});
    for (std::size_t k = 0; k < curves.size(); ++k) {
        const double y = y0 + 36 + 22 * static_cast<double>(k);
        canvas.line(lx, y - 4.5, lx + k_legend_sample, y - 4.5, curve_stroke(k));
        canvas.text(lx + k_legend_sample + 8, y, curves[k].theta_text + "\xc2\xb0", text_style{13});
    }
    if (!options.exact_family.empty()) {
        // Under the Theta values: the thin dashes are the exact directivity of the family.
        const double y = y0 + 36 + 22 * static_cast<double>(curves.size()) + 14;
        canvas.line(lx, y - 4.5, lx + k_legend_sample, y - 4.5, stroke{k_black, 1.25, {5, 2.5}});
        canvas.text(lx + k_legend_sample + 8, y, "exact", text_style{13});
        canvas.text(lx + k_legend_sample + 8, y + 16, options.exact_family, text_style{13});
    }
}

} // namespace omnidir::table
