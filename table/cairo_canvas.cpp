// The cairo canvas.
#include "table/cairo_canvas.h"

#include <memory>
#include <numbers>

#include <cairo-pdf.h>
#include <cairo.h>

namespace omnidir::table {
namespace {

// Draws a plot through cairo and returns the finished PNG or PDF as a string of bytes.
// cairo_document makes the surface; draw_on puts a scaled context on it and wraps that in a canvas
// for draw_plot. The canvas methods check no errors: cairo keeps a failure in the context and
// ignores later drawing, so draw_on asks once at the end. gather collects the encoded bytes, for
// PNG after the drawing, for PDF until the surface is finished.
constexpr double k_png_scale = 2; // pixels per unit of the plot: 1600 by 1000
constexpr const char* k_font = "sans-serif";

struct surface_release {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct context_release {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using surface_handle = std::unique_ptr<cairo_surface_t, surface_release>;
using context_handle = std::unique_ptr<cairo_t, context_release>;

// cairo hands the document over in pieces: they are gathered here.
cairo_status_t gather(void* closure, const unsigned char* data, unsigned int length) {
    // closure is the address of the string in cairo_document, and the pieces come in document
    // order.
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void set_colour(cairo_t* cr, colour c) {
    // Channels of 0 to 255 become cairo's 0 to 1: 51 gives 0.2.
    cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

void set_stroke(cairo_t* cr, const stroke& s) {
    set_colour(cr, s.c);
    cairo_set_line_width(cr, s.width);
    // No dashes means a count of 0, which turns dashing off; without this call a solid line would
    // inherit the previous stroke's dashes.
    cairo_set_dash(cr, s.dashes.empty() ? nullptr : s.dashes.data(),
                   static_cast<int>(s.dashes.size()), 0);
}

class cairo_canvas final : public plot_canvas {
  public:
    // The context is borrowed: draw_on owns it and destroys it after the canvas.
    explicit cairo_canvas(cairo_t* cr) : cr_(cr) {}

    void fill_rect(double x, double y, double width, double height, colour c) override {
        set_colour(cr_, c);
        cairo_rectangle(cr_, x, y, width, height);
        cairo_fill(cr_);
    }
    void stroke_rect(double x, double y, double width, double height, const stroke& s) override {
        set_stroke(cr_, s);
        cairo_rectangle(cr_, x, y, width, height);
        cairo_stroke(cr_);
    }
    void line(double x1, double y1, double x2, double y2, const stroke& s) override {
        set_stroke(cr_, s);
        cairo_move_to(cr_, x1, y1);
        cairo_line_to(cr_, x2, y2);
        cairo_stroke(cr_);
    }
    void polyline(const std::vector<double>& xy, const stroke& s) override {
        set_stroke(cr_, s);
        // Round joins keep sharp bends of a curve from growing spikes. The miter join is put back
        // afterwards so that stroke_rect keeps square corners.
        cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
        // xy holds x and y alternately. An odd last number is left out: {0, 0, 10, 5, 20} moves to
        // (0, 0), draws to (10, 5) and ignores 20.
        for (std::size_t i = 0; i + 1 < xy.size(); i += 2)
            (i == 0 ? cairo_move_to : cairo_line_to)(cr_, xy[i], xy[i + 1]);
        cairo_stroke(cr_);
        cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
    }
    void dot(double x, double y, double radius, colour c) override {
        set_colour(cr_, c);
        // text leaves a current point behind, which cairo_restore does not undo; without a new
        // sub-path the arc would be joined to it by a line.
        cairo_new_sub_path(cr_);
        cairo_arc(cr_, x, y, radius, 0, 2 * std::numbers::pi);
        cairo_fill(cr_);
    }
    void text(double x, double y, std::string_view utf8, const text_style& t) override {
        // cairo wants a terminated string, which a string_view does not promise.
        const std::string s(utf8);
        cairo_save(cr_);
        cairo_select_font_face(cr_, k_font, CAIRO_FONT_SLANT_NORMAL,
                               t.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr_, t.size);
        cairo_text_extents_t e;
        // Measured after the font and size are set, since the advance depends on both.
        cairo_text_extents(cr_, s.c_str(), &e);
        // With an advance of 40 the text starts 20 before the point for middle, 40 for end and 0
        // otherwise.
        const double shift = t.anchor == text_anchor::middle ? e.x_advance / 2
                             : t.anchor == text_anchor::end  ? e.x_advance
                                                             : 0;
        // Moving the origin to (x, y) first makes the rotation turn about that point, and the
        // shift then runs along the text, which reads upwards when upright.
        cairo_translate(cr_, x, y);
        if (t.upright)
            cairo_rotate(cr_, -std::numbers::pi / 2);
        set_colour(cr_, colour{0, 0, 0});
        cairo_move_to(cr_, -shift, 0);
        cairo_show_text(cr_, s.c_str());
        cairo_restore(cr_);
    }
    void begin_clip(double x, double y, double width, double height) override {
        // A clip can only shrink, so the saved state is the way back: each begin_clip needs its
        // end_clip.
        cairo_save(cr_);
        cairo_rectangle(cr_, x, y, width, height);
        cairo_clip(cr_);
    }
    void end_clip() override { cairo_restore(cr_); }

  private:
    cairo_t* cr_;
};

// Draws the plot on the surface; false, with the error, when cairo failed on the way.
bool draw_on(cairo_surface_t* surface, double scale, const std::vector<plot_curve>& curves,
             const plot_options& options, std::string& error) {
    // cairo_create returns a context in an error state rather than null, so a surface that could
    // not be made is also reported by the status check below.
    const context_handle cr(cairo_create(surface));
    cairo_scale(cr.get(), scale, scale);
    cairo_canvas canvas(cr.get());
    draw_plot(canvas, curves, options);
    cairo_surface_flush(surface);
    const cairo_status_t s = cairo_status(cr.get());
    if (s != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(s);
        return false;
    }
    return true;
}

} // namespace

std::optional<std::string> cairo_document(raster_or_vector kind,
                                          const std::vector<plot_curve>& curves,
                                          const plot_options& options, std::string& error) {
    // Declared before the surfaces so that it outlives them: a PDF surface may still write through
    // gather while it is destroyed, also on the early return.
    std::string bytes;
    cairo_status_t s = CAIRO_STATUS_SUCCESS;
    if (kind == raster_or_vector::png) {
        const surface_handle surface(cairo_image_surface_create(
            CAIRO_FORMAT_RGB24, static_cast<int>(k_plot_width * k_png_scale),
            static_cast<int>(k_plot_height * k_png_scale)));
        if (!draw_on(surface.get(), k_png_scale, curves, options, error))
            return std::nullopt;
        s = cairo_surface_write_to_png_stream(surface.get(), gather, &bytes);
    } else {
        const surface_handle surface(
            cairo_pdf_surface_create_for_stream(gather, &bytes, k_plot_width, k_plot_height));
        cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE,
                                       options.title.c_str());
        if (!draw_on(surface.get(), 1, curves, options, error))
            return std::nullopt;
        cairo_surface_finish(surface.get()); // the document is complete only now
        // Read after finishing, so that a failure in writing the last parts counts too.
        s = cairo_surface_status(surface.get());
    }
    if (s != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(s);
        return std::nullopt;
    }
    return bytes;
}

} // namespace omnidir::table
