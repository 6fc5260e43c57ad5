// The SVG canvas.
#include "table/svg_canvas.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace omnidir::table {
namespace {

// The drawing gives only coordinates near the plot (it cuts what lies far outside); one that is
// not would still be written as a number, held to this bound, and never as "inf" or "nan".
constexpr double k_farthest = 1e9;

// Gives a number with one decimal: 12.34 becomes "12.3". std::to_chars ignores the locale, so the
// decimal mark is a point everywhere, as SVG needs.
std::string coordinate(double v) {
    // These values would round to zero anyway, and a negative one would keep its sign. NaN has to
    // be caught here, because std::clamp would hand it through unchanged.
    if (std::fabs(v) < 0.05 || std::isnan(v))
        v = 0.0; // no "-0.0"
    // An infinity becomes the bound of its sign.
    v = std::clamp(v, -k_farthest, k_farthest);
    char text[24]; // "-1000000000.0" and more
    const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 1);
    if (r.ec != std::errc())
        return "0"; // cannot be: the bound above leaves no longer text
    // std::to_chars writes no terminating null, so the end comes from r.ptr.
    return std::string(text, r.ptr);
}

// "#rrggbb" and its null fill the eight bytes exactly, so each channel must be at most 255: 255,
// 128, 0 gives "#ff8000".
std::string hex(colour c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

// Text as XML character data or an attribute value: the markup characters as references.
std::string escaped(std::string_view text) {
    std::string out;
    // Going byte by byte is sound for UTF-8: the bytes of a multibyte character are all 0x80 or
    // above and match no case. The single quote stays as it is, so an attribute value must stand
    // in double quotes.
    for (const char ch : text) {
        switch (ch) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += ch;
        }
    }
    return out;
}

// Begins without a space, so the caller puts one before it. Without dashes the attribute is left
// out and the line is solid; dashes of 4 and 2 give "4.0 2.0".
std::string stroke_attributes(const stroke& s) {
    std::string a = "stroke=\"" + hex(s.c) + "\" stroke-width=\"" + coordinate(s.width) + "\"";
    if (!s.dashes.empty()) {
        a += " stroke-dasharray=\"";
        for (std::size_t i = 0; i < s.dashes.size(); ++i) {
            if (i != 0)
                a += ' ';
            a += coordinate(s.dashes[i]);
        }
        a += "\"";
    }
    return a;
}

// Appends each shape to the caller's string as it is drawn. SVG paints in document order, so a
// later call covers an earlier one.
class svg_canvas final : public plot_canvas {
  public:
    explicit svg_canvas(std::string& out) : out_(out) {}

    void fill_rect(double x, double y, double width, double height, colour c) override {
        out_ += "<rect" + box(x, y, width, height) + " fill=\"" + hex(c) + "\"/>\n";
    }
    void stroke_rect(double x, double y, double width, double height, const stroke& s) override {
        // Without fill="none" SVG would fill the rectangle black.
        out_ +=
            "<rect" + box(x, y, width, height) + " fill=\"none\" " + stroke_attributes(s) + "/>\n";
    }
    void line(double x1, double y1, double x2, double y2, const stroke& s) override {
        out_ += "<line x1=\"" + coordinate(x1) + "\" y1=\"" + coordinate(y1) + "\" x2=\"" +
                coordinate(x2) + "\" y2=\"" + coordinate(y2) + "\" " + stroke_attributes(s) +
                "/>\n";
    }
    void polyline(const std::vector<double>& xy, const stroke& s) override {
        out_ += "<polyline fill=\"none\" " + stroke_attributes(s) +
                " stroke-linejoin=\"round\" points=\"";
        // xy holds x and y in turn: 1, 2, 3, 4 gives "1.0,2.0 3.0,4.0". Testing i + 1 drops an odd
        // last value and copes with an empty vector.
        for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
            if (i != 0)
                out_ += ' ';
            out_ += coordinate(xy[i]);
            out_ += ',';
            out_ += coordinate(xy[i + 1]);
        }
        out_ += "\"/>\n";
    }
    void dot(double x, double y, double radius, colour c) override {
        out_ += "<circle cx=\"" + coordinate(x) + "\" cy=\"" + coordinate(y) + "\" r=\"" +
                coordinate(radius) + "\" fill=\"" + hex(c) + "\"/>\n";
    }
    void text(double x, double y, std::string_view utf8, const text_style& t) override {
        // Indexed by text_anchor, so the order must follow its enumerators.
        static constexpr const char* k_anchors[] = {"start", "middle", "end"};
        out_ += "<text";
        // Upright text is moved to its point first and then turned about it, so it reads from
        // bottom to top. Setting x and y as well would shift it again.
        if (t.upright)
            out_ +=
                " transform=\"translate(" + coordinate(x) + "," + coordinate(y) + ") rotate(-90)\"";
        else
            out_ += " x=\"" + coordinate(x) + "\" y=\"" + coordinate(y) + "\"";
        out_ += " font-size=\"" + coordinate(t.size) + "\"";
        if (t.anchor != text_anchor::start)
            out_ += std::string(" text-anchor=\"") + k_anchors[static_cast<std::size_t>(t.anchor)] +
                    "\"";
        if (t.bold)
            out_ += " font-weight=\"bold\"";
        out_ += '>';
        out_ += escaped(utf8);
        out_ += "</text>\n";
    }
    // Opens a group that end_clip must close, or the document is not well-formed XML. The counter
    // gives each clip its own id, from "plot-area-1" on, since url(#...) needs an unambiguous
    // target.
    void begin_clip(double x, double y, double width, double height) override {
        ++clips_;
        const std::string id = "plot-area-" + std::to_string(clips_);
        out_ += "<clipPath id=\"" + id + "\"><rect" + box(x, y, width, height) +
                "/></clipPath>\n<g clip-path=\"url(#" + id + ")\">\n";
    }
    void end_clip() override { out_ += "</g>\n"; }

  private:
    // Starts with a space, so it can follow the element's name directly.
    static std::string box(double x, double y, double width, double height) {
        return " x=\"" + coordinate(x) + "\" y=\"" + coordinate(y) + "\" width=\"" +
               coordinate(width) + "\" height=\"" + coordinate(height) + "\"";
    }

    std::string& out_;
    int clips_ = 0;
};

} // namespace

std::string svg_document(const std::vector<plot_curve>& curves, const plot_options& options) {
    std::string s;
    s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The viewBox equals the size, so one canvas unit is one pixel. The font family is inherited
    // by every text element.
    s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"500\" "
         "viewBox=\"0 0 800 500\" font-family=\"sans-serif\">\n";
    s += "<title>" + escaped(options.title) + "</title>\n";
    // The canvas holds a reference to s, so the drawing lands between the title and the closing
    // tag.
    svg_canvas canvas(s);
    draw_plot(canvas, curves, options);
    s += "</svg>\n";
    return s;
}

} // namespace omnidir::table
