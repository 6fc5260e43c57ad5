// The plot's round ticks, its limit of curves, and what the document draws for its data.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "table/svg_plot.h"

namespace omnidir::table {
namespace {

struct ticks_case {
    double lo, hi;
    double first, step;
    int count, decimals;
};

TEST(SvgPlot, TicksFallOnRoundNumbersAndCoverTheData) {
    const ticks_case cases[] = {
        {5, 180, 0, 20, 10, 0},          // 0 to 180
        {0.377, 20.7, 0, 5, 6, 0},       // 20.7 needs a tick at 25
        {5.64, 5.64, 5, 0.2, 8, 1},      // one value: ten per cent either side
        {0.38, 0.41, 0.38, 0.005, 7, 3}, // a tick on the first value itself
        {-12, 47, -20, 10, 8, 0},        // across zero
        {0, 0, -1, 0.5, 5, 1},           // zero alone: one either side
        {1, 466, 0, 100, 6, 0},          // the largest estimates
    };
    for (const ticks_case& c : cases) {
        const axis_ticks t = round_ticks(c.lo, c.hi);
        EXPECT_DOUBLE_EQ(t.first, c.first) << c.lo << " " << c.hi;
        EXPECT_DOUBLE_EQ(t.step, c.step) << c.lo << " " << c.hi;
        EXPECT_EQ(t.count, c.count) << c.lo << " " << c.hi;
        EXPECT_EQ(t.decimals, c.decimals) << c.lo << " " << c.hi;
        EXPECT_LE(t.first, c.lo);
        EXPECT_GE(t.first + (t.count - 1) * t.step, c.hi);
    }
}

TEST(SvgPlot, AnEleventhThetaIsRefusedAndNothingOfItKept) {
    plot_data d;
    for (int k = 0; k < 10; ++k)
        EXPECT_TRUE(d.add(static_cast<float>(k), std::to_string(k), 30, 5));
    EXPECT_TRUE(d.add(3, "3", 60, 3)); // an existing curve still takes points
    EXPECT_FALSE(d.add(10, "10", 30, 5));
    ASSERT_EQ(d.curves().size(), 10u);
    EXPECT_EQ(d.curves()[3].points.size(), 2u);
}

std::size_t occurrences(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        ++n;
    return n;
}

TEST(SvgPlot, CurvesInThetaOrderThroughPointsInBeamwidthOrder) {
    plot_data d;
    d.add(90, "90", 20, 7.27f);
    d.add(90, "90", 10, 10.16f);
    d.add(30, "30", 10, 13.17f);
    d.add(30, "30", 20, 10.28f);
    const std::string svg = svg_plot(d.curves());
    EXPECT_EQ(occurrences(svg, "<polyline"), 2u);
    EXPECT_EQ(occurrences(svg, "<circle"), 4u);
    // Theta 30 first (the first colour), its points from beamwidth 10 to 20: left to right.
    const std::size_t first = svg.find("<polyline fill=\"none\" stroke=\"#1f77b4\"");
    ASSERT_NE(first, std::string::npos);
    const std::size_t points = svg.find("points=\"", first) + 8;
    const double x_first = std::stod(svg.substr(points));
    const double x_second = std::stod(svg.substr(svg.find(' ', points) + 1));
    EXPECT_LT(x_first, x_second);
    EXPECT_LT(svg.find(">30&#176;<"), svg.find(">90&#176;<"));
}

TEST(SvgPlot, NoPointsGiveEmptyAxes) {
    const std::string svg = svg_plot({});
    EXPECT_EQ(occurrences(svg, "<polyline"), 0u);
    EXPECT_NE(svg.find("Beamwidth (degrees)"), std::string::npos);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

} // namespace
} // namespace omnidir::table
