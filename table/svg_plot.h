// The plot of the estimate against beamwidth, one curve per Theta, written as plain SVG: axes
// with ticks at round numbers, labels with units, a legend and a title.
#pragma once

#include <cstddef>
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
};

// A curve per Theta, in the order the Theta values first came.
class plot_data {
  public:
    static constexpr std::size_t k_max_curves = 10;
    // False, and nothing kept, when the point needs an eleventh curve.
    bool add(float theta, std::string_view theta_text, float beamwidth, float directivity);
    const std::vector<plot_curve>& curves() const { return curves_; }

  private:
    std::vector<plot_curve> curves_;
};

// Ticks at round numbers over [lo, hi]: steps of 1, 2 or 5 times a power of ten.
struct axis_ticks {
    double first;
    double step;
    int count;    // ticks from first, step apart; the last is at or beyond hi
    int decimals; // that the labels need
};
axis_ticks round_ticks(double lo, double hi);

// The whole SVG document. Curves are drawn in order of Theta, each through its points sorted by
// beamwidth; a curve of few points marks each one.
std::string svg_plot(std::vector<plot_curve> curves);

} // namespace omnidir::table
