// The plot: its round ticks, its limit of curves, what it draws for its data and with the
// options, its formats by the file's extension, and the documents in each.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "table/estimate_memo.h"
#include "table/formula_curve.h"
#include "table/plot_drawing.h"
#include "table/plot_file.h"
#include "table/svg_canvas.h"

namespace omnidir::table {
namespace {

// Checks the plot from its ticks up to whole documents. Points go into a plot_data, which groups
// them into curves by Theta, and the curves are drawn with a plot_options either into a document
// or onto a canvas that records the calls. The recording serves for what the bytes would hide,
// such as clipping, dash patterns and label texts, while the SVG is searched as text. The choice
// of format from a path and the check of a title's text are tested on their own.
struct ticks_case {
    double lo, hi;
    double first, step;
    int count, decimals;
};

TEST(Plot, TicksFallOnRoundNumbersAndCoverTheData) {
    // A lone value is widened first: 5.64 becomes 5.076 to 6.204, which ticks from 5 by 0.2
    // enclose with the eighth at 6.4. The decimals are those the step needs, three for 0.005.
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
        // Compared within a few units in the last place, since steps such as 0.2 have no exact
        // binary form.
        EXPECT_DOUBLE_EQ(t.first, c.first) << c.lo << " " << c.hi;
        EXPECT_DOUBLE_EQ(t.step, c.step) << c.lo << " " << c.hi;
        EXPECT_EQ(t.count, c.count) << c.lo << " " << c.hi;
        EXPECT_EQ(t.decimals, c.decimals) << c.lo << " " << c.hi;
        EXPECT_LE(t.first, c.lo);
        // The count is of ticks, not of the gaps between them: for 5 to 180 the last is 0 + 9 * 20
        // = 180. No tolerance here, as the ticks have to enclose the data.
        EXPECT_GE(t.first + (t.count - 1) * t.step, c.hi);
    }
}

TEST(Plot, TicksWithinGivenLimitsNeverPassThem) {
    // The rounding goes inwards here: 5 to 180 starts at 20 where round_ticks starts at 0, and
    // ends at 20 + 8 * 20 = 180.
    const ticks_case cases[] = {
        {5, 180, 20, 20, 9, 0},      // 20 to 180: none at 0
        {0.5, 2.5, 0.5, 0.5, 5, 1},  // on the limits themselves
        {-12, 47, -10, 10, 6, 0},    // across zero
        {3.1, 3.2, 3.1, 0.02, 6, 2}, // a narrow window
    };
    for (const ticks_case& c : cases) {
        const axis_ticks t = ticks_within(c.lo, c.hi);
        EXPECT_DOUBLE_EQ(t.first, c.first) << c.lo << " " << c.hi;
        EXPECT_DOUBLE_EQ(t.step, c.step) << c.lo << " " << c.hi;
        EXPECT_EQ(t.count, c.count) << c.lo << " " << c.hi;
        EXPECT_EQ(t.decimals, c.decimals) << c.lo << " " << c.hi;
        // The small tolerance allows for rounding in sums such as 3.1 + 5 * 0.02, which may land
        // just beside the limit.
        EXPECT_GE(t.first, c.lo - 1e-9);
        EXPECT_LE(t.first + (t.count - 1) * t.step, c.hi + 1e-9);
    }
}

TEST(Plot, AnEleventhThetaIsRefusedAndNothingOfItKept) {
    plot_data d;
    for (int k = 0; k < 10; ++k)
        EXPECT_TRUE(d.add(static_cast<float>(k), std::to_string(k), 30, 5));
    EXPECT_TRUE(d.add(3, "3", 60, 3)); // an existing curve still takes points
    EXPECT_FALSE(d.add(10, "10", 30, 5));
    // The refused Theta must not leave an empty curve behind.
    ASSERT_EQ(d.curves().size(), 10u);
    EXPECT_EQ(d.curves()[3].points.size(), 2u);
}

std::size_t occurrences(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    // The search resumes one character after each hit, so overlapping occurrences would count as
    // well.
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        ++n;
    return n;
}

TEST(Plot, CurvesInThetaOrderThroughPointsInBeamwidthOrder) {
    plot_data d;
    // Theta 90 goes in before 30, and its beamwidth 20 before 10, so both orders have to come from
    // sorting and not from insertion.
    d.add(90, "90", 20, 7.27f);
    d.add(90, "90", 10, 10.16f);
    d.add(30, "30", 10, 13.17f);
    d.add(30, "30", 20, 10.28f);
    const std::string svg = svg_document(d.curves(), plot_options{});
    EXPECT_EQ(occurrences(svg, "<polyline"), 2u);
    EXPECT_EQ(occurrences(svg, "<circle"), 4u);
    // Theta 30 first (the first colour), its points from beamwidth 10 to 20: left to right.
    const std::size_t first =
        svg.find("<polyline fill=\"none\" stroke=\"#1f77b4\" stroke-width=\"2.0\" ");
    ASSERT_NE(first, std::string::npos);
    // Skips the eight characters of the attribute's opening, up to the first coordinate.
    const std::size_t points = svg.find("points=\"", first) + 8;
    const double x_first = std::stod(svg.substr(points));
    // The next pair starts after the first blank; stod stops at the end of the x value.
    const double x_second = std::stod(svg.substr(svg.find(' ', points) + 1));
    EXPECT_LT(x_first, x_second);
    // The bytes C2 B0 are the degree sign in UTF-8. The label for 30 has to come first, in the
    // order of the curves.
    EXPECT_LT(svg.find(">30\xc2\xb0<"), svg.find(">90\xc2\xb0<"));
}

TEST(Plot, NoPointsGiveEmptyAxes) {
    const std::string svg = svg_document({}, plot_options{});
    EXPECT_EQ(occurrences(svg, "<polyline"), 0u);
    EXPECT_NE(svg.find("Beamwidth (degrees)"), std::string::npos);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

// What the drawing code asks of a canvas, for the checks below.
struct recording_canvas final : plot_canvas {
    std::vector<stroke> curves;
    std::vector<std::string> texts;
    int clips = 0;
    // The number of clips open now: begin_clip adds one and end_clip takes one away, so a balanced
    // drawing ends at zero.
    int open_clip = 0;
    // Grows by the open clips at each polyline and dot. A mark outside a clip adds nothing and one
    // inside two nested clips adds two, so both would spoil the expected total.
    int drawn_clipped = 0;
    // Filled areas, frames and straight lines are ignored, so the counts concern curves and their
    // marks alone.
    void fill_rect(double, double, double, double, colour) override {}
    void stroke_rect(double, double, double, double, const stroke&) override {}
    void line(double, double, double, double, const stroke&) override {}
    void polyline(const std::vector<double>&, const stroke& s) override {
        curves.push_back(s);
        drawn_clipped += open_clip;
    }
    void dot(double, double, double, colour) override { drawn_clipped += open_clip; }
    void text(double, double, std::string_view t, const text_style&) override {
        // Copied, because the view need not outlive the call.
        texts.emplace_back(t);
    }
    void begin_clip(double, double, double, double) override {
        ++clips;
        ++open_clip;
    }
    void end_clip() override { --open_clip; }
};

TEST(Plot, EveryCurveHasADashPatternOfItsOwnForGreyscalePrint) {
    plot_data d;
    // As many curves as a plot accepts, with two points each so that each has a line to draw.
    for (int k = 0; k < 10; ++k) {
        d.add(static_cast<float>(10 * k), std::to_string(10 * k), 30, 5);
        d.add(static_cast<float>(10 * k), std::to_string(10 * k), 60, 3);
    }
    recording_canvas c;
    draw_plot(c, d.curves(), plot_options{});
    ASSERT_EQ(c.curves.size(), 10u);
    std::set<std::vector<double>> patterns;
    for (const stroke& s : c.curves)
        patterns.insert(s.dashes);
    // A set drops equal patterns, so ten entries mean that no two curves share one.
    EXPECT_EQ(patterns.size(), 10u);
    // The curves and their marks inside the frame's clip, and only they.
    EXPECT_EQ(c.clips, 1);
    EXPECT_EQ(c.open_clip, 0);
    // Ten polylines and twenty dots, each drawn with exactly one clip open.
    EXPECT_EQ(c.drawn_clipped, 10 + 20);
}

// With --exact each Theta's exact curve follows its estimate: the same colour, thinner and
// dashed apart from every estimate's pattern, and the legend names the family.
TEST(Plot, EachExactCurveIsDashedInItsEstimatesColour) {
    plot_data d;
    for (int k = 0; k < 3; ++k) {
        for (const float b : {30.0f, 60.0f, 90.0f}) {
            const auto theta = static_cast<float>(30 * (k + 1));
            ASSERT_TRUE(d.add(theta, std::to_string(30 * (k + 1)), b, 10.0f - b / 10));
            d.add_exact(theta, b, 10.2f - b / 10);
        }
    }
    plot_options o;
    o.exact_family = "gaussian";
    recording_canvas c;
    draw_plot(c, d.curves(), o);
    ASSERT_EQ(c.curves.size(), 6u);
    for (std::size_t k = 0; k < 3; ++k) {
        const stroke& estimate = c.curves[2 * k];
        const stroke& exact = c.curves[2 * k + 1];
        EXPECT_EQ(exact.c.r, estimate.c.r);
        EXPECT_EQ(exact.c.g, estimate.c.g);
        EXPECT_EQ(exact.c.b, estimate.c.b);
        EXPECT_LT(exact.width, estimate.width);
        EXPECT_FALSE(exact.dashes.empty());
        for (std::size_t j = 0; j < 10; ++j)
            EXPECT_NE(exact.dashes, curve_stroke(j).dashes);
    }
    EXPECT_NE(std::find(c.texts.begin(), c.texts.end(), "gaussian"), c.texts.end());
    // Without --exact, no such curve and no such legend.
    recording_canvas plain;
    plot_data e;
    e.add(90, "90", 30, 5);
    e.add(90, "90", 60, 3);
    draw_plot(plain, e.curves(), plot_options{});
    EXPECT_EQ(plain.curves.size(), 1u);
    EXPECT_EQ(std::find(plain.texts.begin(), plain.texts.end(), "exact"), plain.texts.end());
}

TEST(Plot, TheTitleIsTheOnesGivenAndEscapedInTheSvg) {
    plot_options o;
    o.title = "Mast 3 <north> & \"east\" \xc2\xb0";
    recording_canvas c;
    draw_plot(c, {}, o);
    ASSERT_FALSE(c.texts.empty());
    EXPECT_EQ(c.texts[0], o.title);
    const std::string svg = svg_document({}, o);
    // The title stands twice in the document, and both places have to escape it.
    EXPECT_EQ(occurrences(svg, "Mast 3 &lt;north&gt; &amp; &quot;east&quot; \xc2\xb0"), 2u);
    EXPECT_EQ(svg.find("<north>"), std::string::npos);
}

TEST(Plot, GivenLimitsAreTheAxesEnds) {
    plot_data d;
    d.add(90, "90", 10, 10.16f);
    d.add(90, "90", 100, 0.63f);
    plot_options o;
    // The data reach from 10 to 100, beyond these limits on both sides, so the axes cannot come
    // from the data.
    o.beamwidths = axis_limits{20, 60};
    o.directivities = axis_limits{2, 8};
    recording_canvas c;
    draw_plot(c, d.curves(), o);
    // Tick labels: 20 to 60 by 5 and 2 to 8 by 1, nothing outside.
    const auto has = [&](const std::string& t) {
        // Matches a whole label, so "20" is not found inside "200".
        return std::find(c.texts.begin(), c.texts.end(), t) != c.texts.end();
    };
    EXPECT_TRUE(has("20"));
    EXPECT_TRUE(has("60"));
    EXPECT_FALSE(has("10"));
    // 65 would be the next tick after 60, as 9 would be after 8.
    EXPECT_FALSE(has("65"));
    EXPECT_TRUE(has("2"));
    EXPECT_TRUE(has("8"));
    EXPECT_FALSE(has("9"));
}

struct labels_case {
    axis_ticks ticks;
    std::vector<std::string> labels;
};

TEST(Plot, TickLabelsAreFixedWhileTheyFitAndTakeAnExponentBeyond) {
    const labels_case cases[] = {
        {{0, 20, 3, 0}, {"0", "20", "40"}},
        {{-0.5, 0.25, 3, 2}, {"-0.50", "-0.25", "0.00"}},     // no "-0.00"
        {{999999000, 500, 2, 0}, {"999999000", "999999500"}}, // ten characters still fit
        {{0, 2e63, 6, 0}, {"0", "2.0e63", "4.0e63", "6.0e63", "8.0e63", "1.0e64"}},
        {{-1e10, 1e10, 3, 0}, {"-1e10", "0", "1e10"}}, // the tick at zero is "0"
        {{0, 2e-301, 2, 301}, {"0", "2e-301"}},        // 301 decimals
        {{1.0, 0.2e-15, 2, 16}, {"1.0000000000000000e0", "1.0000000000000002e0"}},
    };
    for (const labels_case& c : cases) {
        EXPECT_EQ(tick_labels(c.ticks), c.labels) << c.ticks.first << " " << c.ticks.step;
        for (const std::string& l : tick_labels(c.ticks))
            EXPECT_LE(l.size(), 21u) << l;
    }
}

// Every coordinate a canvas is given, for the checks below.
struct coordinate_canvas final : plot_canvas {
    std::vector<double> seen;
    std::vector<std::string> texts;
    void fill_rect(double x, double y, double w, double h, colour) override { add({x, y, w, h}); }
    void stroke_rect(double x, double y, double w, double h, const stroke&) override {
        add({x, y, w, h});
    }
    void line(double x1, double y1, double x2, double y2, const stroke&) override {
        add({x1, y1, x2, y2});
    }
    void polyline(const std::vector<double>& xy, const stroke&) override {
        seen.insert(seen.end(), xy.begin(), xy.end());
    }
    void dot(double x, double y, double r, colour) override { add({x, y, r}); }
    void text(double x, double y, std::string_view t, const text_style&) override {
        add({x, y});
        texts.emplace_back(t);
    }
    void begin_clip(double x, double y, double w, double h) override { add({x, y, w, h}); }
    void end_clip() override {}
    void add(std::initializer_list<double> v) { seen.insert(seen.end(), v); }
};

TEST(Plot, PointsFarOutsideGivenLimitsReachNoCanvasAsHugeNumbers) {
    plot_data d;
    d.add(90, "90", 10, 10.16f);
    d.add(90, "90", 20, 7.27f);
    d.add(90, "90", 3e38f, -400.0f); // a beamwidth near the largest single
    d.add_exact(90, 3e38f, -1e30f);  // and an exact curve that goes farther still
    d.add_exact(90, 10, 10.2f);
    struct {
        axis_limits x, y;
    } const limits[] = {
        {{0, 1e-300}, {0, 1e-300}}, // every point some 1e302 frames away
        {{15, 16}, {0, 1e64}},      // the line passes the frame, its ends far out
        {{-1e300, 0}, {0, 1}},
    };
    for (const auto& l : limits) {
        plot_options o;
        o.beamwidths = l.x;
        o.directivities = l.y;
        coordinate_canvas c;
        draw_plot(c, d.curves(), o);
        for (const double v : c.seen) {
            EXPECT_TRUE(std::isfinite(v));
            EXPECT_LT(std::fabs(v), 20000.0);
        }
        const std::string svg = svg_document(d.curves(), o);
        EXPECT_EQ(svg.find("inf"), std::string::npos);
        EXPECT_EQ(svg.find("nan"), std::string::npos);
    }
}

TEST(Plot, ALineCutFarOutsideStillCrossesTheFrameWhereItDid) {
    // From (0, 0) to (100, 1e12) with the frame over y in [0, 1]: the visible part is the same
    // nearly vertical stroke at the left whether the far end is given or cut.
    plot_data d;
    d.add(90, "90", 0, 0);
    d.add(90, "90", 100, 1e12f);
    plot_options o;
    o.beamwidths = axis_limits{0, 100};
    o.directivities = axis_limits{0, 1};
    coordinate_canvas c;
    draw_plot(c, d.curves(), o);
    const std::string svg = svg_document(d.curves(), o);
    const std::size_t at = svg.find("points=\"");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(svg.substr(at, 32), "points=\"80.0,430.0 80.0,-9940.0\"");
}

TEST(Plot, AMeasuredFileIsTracedByTheFormulaThroughItsOwnPoints) {
    plot_data d;
    d.add(90, "9e1", 180, 0.38f);
    d.add(90, "9e1", 5, 13.11f);
    d.add(30, "30", 10, 13.17f);
    std::vector<plot_curve>& curves = d.curves();
    trace_measured_curves(curves, plot_options{}, 2);
    ASSERT_EQ(curves.size(), 2u);
    estimate_memo memo;
    for (const plot_curve& c : curves) {
        ASSERT_EQ(c.line.size(), k_traced_intervals + 1);
        // Over the whole file's beamwidths, 5 to 180, for every Theta, on the formula itself.
        EXPECT_EQ(c.line.front().beamwidth, 5.0f);
        EXPECT_EQ(c.line.back().beamwidth, 180.0f);
        for (const plot_point& p : c.line)
            EXPECT_EQ(p.directivity, memo.estimate(p.beamwidth, c.theta).value);
    }
    EXPECT_EQ(curves[0].theta_text, "90.00"); // as the rows write it
    EXPECT_EQ(curves[1].theta_text, "30.00");

    // Within the limits given; a single beamwidth has no line, only its point.
    plot_options o;
    o.beamwidths = axis_limits{20, 60};
    trace_measured_curves(curves, o, 0);
    EXPECT_EQ(curves[0].line.front().beamwidth, 20.0f);
    EXPECT_EQ(curves[0].line.back().beamwidth, 60.0f);
    EXPECT_EQ(curves[0].theta_text, "90");
    plot_data one;
    one.add(90, "90", 30, 5.64f);
    trace_measured_curves(one.curves(), plot_options{}, 2);
    EXPECT_TRUE(one.curves()[0].line.empty());
}

TEST(Plot, AMeasuredFileMarksEachOfItsPairsOnce) {
    plot_data d;
    for (int k = 0; k < 50; ++k) // more than a curve of points alone marks
        d.add(90, "90", static_cast<float>(10 + k), 5);
    d.add(90, "90", 10, 5);
    trace_measured_curves(d.curves(), plot_options{}, 2);
    const std::string svg = svg_document(d.curves(), plot_options{});
    EXPECT_EQ(occurrences(svg, "<circle"), 50u);
    EXPECT_EQ(occurrences(svg, "<polyline"), 1u);
}

struct date_case {
    const char* epoch;
    std::optional<std::string> date;
};

TEST(Plot, APdfsCreationDateComesFromSourceDateEpoch) {
    const date_case cases[] = {
        {nullptr, ""},
        {"", ""},
        {"0", "1970-01-01T00:00:00Z"},
        {"1700000000", "2023-11-14T22:13:20Z"},
        {"951782400", "2000-02-29T00:00:00Z"},
        {"253402300799", "9999-12-31T23:59:59Z"},
        {"253402300800", std::nullopt}, // the year 10000
        {"-1", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"1.7e9", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const date_case& c : cases)
        EXPECT_EQ(pdf_creation_date(c.epoch), c.date) << (c.epoch ? c.epoch : "unset");
}

struct format_case {
    const char* path;
    std::optional<plot_format> format;
};

TEST(Plot, TheFormatIsTheExtensions) {
    // The extension is matched without regard to case, and a path without one gives SVG, as does a
    // name that only starts with a point. An unknown extension or an empty one, as in "sweep.",
    // gives no format.
    const format_case cases[] = {
        {"sweep.svg", plot_format::svg},  {"sweep.png", plot_format::png},
        {"sweep.pdf", plot_format::pdf},  {"out/Sweep.PNG", plot_format::png},
        {"sweep", plot_format::svg},      {"-", plot_format::svg},
        {"v1.2/sweep", plot_format::svg}, // a point in a directory's name is no extension
        {".hidden", plot_format::svg},    {"sweep.jpg", std::nullopt},
        {"sweep.", std::nullopt},
    };
    for (const format_case& c : cases)
        EXPECT_EQ(plot_format_for(c.path), c.format) << c.path;
}

struct text_case {
    std::string text;
    bool carried;
};

TEST(Plot, TextThatEveryFormatCanCarry) {
    // Valid UTF-8 is not enough: C2 85 encodes U+0085 properly but is a control character. ED A0
    // 80 would be U+D800 and F4 90 80 80 would be U+110000. The last literal is split because a
    // hex escape takes in each hex digit that follows, the b included.
    const text_case cases[] = {
        {"Mast 3, north", true},
        {"\xce\x98 = 90\xc2\xb0 \xe2\x80\x93 \xf0\x9f\x93\xa1", true}, // 2, 3 and 4 bytes
        {"", true},
        {"Mast\t3", false},          // a control character
        {"Mast\x7f", false},         // DEL
        {"\xc2\x85", false},         // a C1 control character
        {"\xff", false},             // no UTF-8 at all
        {"\xc3", false},             // cut short
        {"\xc0\xaf", false},         // an overlong '/'
        {"\xed\xa0\x80", false},     // a surrogate
        {"\xf4\x90\x80\x80", false}, // past U+10FFFF
        {"a\x80"
         "b",
         false}, // a continuation byte alone
    };
    for (const text_case& c : cases)
        EXPECT_EQ(plot_text(c.text), c.carried) << c.text;
}

TEST(Plot, EachFormatsDocumentBeginsAsItsKindDoes) {
    plot_data d;
    d.add(90, "90", 10, 10.16f);
    d.add(90, "90", 20, 7.27f);
    const struct {
        plot_format format;
        // For PNG the ending is the type of the closing IEND chunk and its checksum, which is
        // constant because the chunk carries no data.
        std::string magic;
        std::string last;
    } cases[] = {
        {plot_format::svg, "<?xml", "</svg>\n"},
        {plot_format::png, "\x89PNG\r\n\x1a\n", std::string("IEND\xae\x42\x60\x82", 8)},
        {plot_format::pdf, "%PDF-", "%%EOF\n"},
    };
    for (const auto& c : cases) {
        std::string error;
        const std::optional<std::string> doc =
            plot_document(c.format, d.curves(), plot_options{}, error);
        ASSERT_TRUE(doc) << error;
        EXPECT_EQ(doc->substr(0, c.magic.size()), c.magic);
        // Checked before the subtraction below, which would wrap around for a document shorter
        // than the ending.
        ASSERT_GE(doc->size(), c.last.size());
        EXPECT_EQ(doc->substr(doc->size() - c.last.size()), c.last);
    }
}

} // namespace
} // namespace omnidir::table
