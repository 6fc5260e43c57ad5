// The plot of the estimate against beamwidth, one curve per Theta: its data, and the one drawing
// code that lays out axes with ticks at round numbers, labels with units, the curves (each with
// a colour and a dash pattern of its own, so that they stay apart in greyscale print), a legend
// and a title, onto a canvas. The SVG and the cairo canvases (PNG, PDF) only put down what it
// draws. Used by the run of the table tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace omnidir::table {

struct plot_point {
    float beamwidth;
    float directivity;
};

struct plot_curve {
    float theta;
    std::string theta_text; // as the legend shows it
    std::vector<plot_point> points;
    // With --exact: the exact directivity at each beamwidth, drawn dashed in the curve's colour.
    std::vector<plot_point> exact_points = {};
    // The line drawn, when it is not the one through the points: the formula traced densely
    // (table/formula_curve.h). Every point is then marked on it.
    std::vector<plot_point> line = {};
};

// A curve per Theta, in the order the Theta values first came.
class plot_data {
  public:
    static constexpr std::size_t k_max_curves = 10;
    // False, and nothing kept, when the point needs an eleventh curve.
    bool add(float theta, std::string_view theta_text, float beamwidth, float directivity);
    // The exact value beside the point just added at this Theta.
    void add_exact(float theta, float beamwidth, float exact);
    const std::vector<plot_curve>& curves() const { return curves_; }
    std::vector<plot_curve>& curves() { return curves_; }

  private:
    std::vector<plot_curve> curves_;
};

// An axis's limits, lo below hi, hi - lo within the spans an axis can be laid out over.
struct axis_limits {
    double lo;
    double hi;
};
constexpr double k_narrowest_span = 1e-300;
constexpr double k_widest_span = 1e300;

struct plot_options {
    std::string title = "Omnidirectional directivity against beamwidth";
    std::optional<axis_limits> beamwidths;    // --xlim; otherwise the data's, out to round ticks
    std::optional<axis_limits> directivities; // --ylim; likewise
    std::string exact_family;                 // --exact: its name for the legend; empty: none
    // A PDF's creation date, "YYYY-MM-DDThh:mm:ssZ" in UTC; empty: the PDF carries none.
    std::string pdf_creation_date;
};

// Ticks at round numbers: steps of 1, 2 or 5 times a power of ten.
struct axis_ticks {
    double first;
    double step;
    int count;    // ticks from first, step apart
    int decimals; // that the labels need
};
// Over [lo, hi], the axis widened to them: the first at or below lo, the last at or beyond hi.
axis_ticks round_ticks(double lo, double hi);
// Within [lo, hi], for an axis whose limits were given: none before lo or past hi.
axis_ticks ticks_within(double lo, double hi);

// The ticks' labels: with the ticks' decimals while the longest fits k_longest_fixed_label
// characters; otherwise every label in an exponent form, as 2.5e63, with the digits that tell
// the ticks apart. Zero is "0" in either form.
constexpr std::size_t k_longest_fixed_label = 10; // what the room beside the frame holds
std::vector<std::string> tick_labels(const axis_ticks& ticks);

// What a canvas is asked to draw, in the plot's units: 800 by 500, y downwards.
constexpr double k_plot_width = 800;
constexpr double k_plot_height = 500;

struct colour {
    std::uint8_t r, g, b;
};

struct stroke {
    colour c;
    double width;
    std::vector<double> dashes; // lengths on, off, on ...; empty for a solid line
};

enum class text_anchor : std::uint8_t { start, middle, end };

struct text_style {
    double size;
    text_anchor anchor = text_anchor::start;
    bool bold = false;
    bool upright = false; // turned a quarter to the left, reading upwards
};

class plot_canvas {
  public:
    virtual ~plot_canvas() = default;
    virtual void fill_rect(double x, double y, double width, double height, colour c) = 0;
    virtual void stroke_rect(double x, double y, double width, double height, const stroke& s) = 0;
    virtual void line(double x1, double y1, double x2, double y2, const stroke& s) = 0;
    // Points given as x, y, x, y ...; at least two points.
    virtual void polyline(const std::vector<double>& xy, const stroke& s) = 0;
    virtual void dot(double x, double y, double radius, colour c) = 0;
    // UTF-8 text with its baseline at y.
    virtual void text(double x, double y, std::string_view utf8, const text_style& t) = 0;
    // Until end_clip, nothing shows outside the rectangle.
    virtual void begin_clip(double x, double y, double width, double height) = 0;
    virtual void end_clip() = 0;
};

// The colour and the dash pattern of the k-th curve (from 0), in the order of Theta.
stroke curve_stroke(std::size_t k);
// The k-th curve's exact directivity: its colour, thinner, in short dashes of its own.
stroke exact_stroke(std::size_t k);

// Draws the whole plot. Curves are drawn in order of Theta, each through its points sorted by
// beamwidth (or along its line, with every point marked); a curve of few points marks each one.
// Whatever lies far outside the frame is cut off before the canvas sees it, so that every
// coordinate a canvas is given is a small finite number.
void draw_plot(plot_canvas& canvas, std::vector<plot_curve> curves, const plot_options& options);

} // namespace omnidir::table
