// The cairo canvas. The library is loaded by name, in a child process that draws and hands the
// document back through a pipe: a run that draws no PNG or PDF never maps cairo and its dozen
// libraries, and when they crash (the font and PNG libraries do when memory runs short) the
// child dies alone and the run reports it. cairo's headers give the types and signatures; the
// build links no cairo.
#include "table/cairo_canvas.h"

#include <cstring>
#include <memory>
#include <new>
#include <numbers>

#include <cairo-pdf.h>
#include <cairo.h>

#include "platform/child_process.h"
#include "platform/os.h"

namespace omnidir::table {
namespace {

// Every cairo function the canvas calls, by its name without the prefix.
#define OMNIDIR_CAIRO_FUNCTIONS(F)                                                                 \
    F(arc)                                                                                         \
    F(clip)                                                                                        \
    F(create)                                                                                      \
    F(destroy)                                                                                     \
    F(fill)                                                                                        \
    F(image_surface_create)                                                                        \
    F(line_to)                                                                                     \
    F(move_to)                                                                                     \
    F(new_sub_path)                                                                                \
    F(pdf_surface_create_for_stream)                                                               \
    F(pdf_surface_set_metadata)                                                                    \
    F(rectangle)                                                                                   \
    F(restore)                                                                                     \
    F(rotate)                                                                                      \
    F(save)                                                                                        \
    F(scale)                                                                                       \
    F(select_font_face)                                                                            \
    F(set_dash)                                                                                    \
    F(set_font_size)                                                                               \
    F(set_line_join)                                                                               \
    F(set_line_width)                                                                              \
    F(set_source_rgb)                                                                              \
    F(show_text)                                                                                   \
    F(status)                                                                                      \
    F(status_to_string)                                                                            \
    F(stroke)                                                                                      \
    F(surface_destroy)                                                                             \
    F(surface_finish)                                                                              \
    F(surface_flush)                                                                               \
    F(surface_status)                                                                              \
    F(surface_write_to_png_stream)                                                                 \
    F(text_extents)                                                                                \
    F(translate)

// Draws a plot as PNG or PDF and returns its bytes, or an error text. cairo_document runs
// draw_in_child in a child, which fills this function table, points g_cairo at it and calls
// draw_document. That makes a surface, on which draw_on lets draw_plot work through cairo_canvas,
// while gather collects the encoded bytes. Document and error text travel by the same pipe, and
// the exit code tells the parent which one came. g_cairo has to be set before a surface, context
// or canvas is used or released.
struct cairo_functions {
// The type comes from cairo's own declaration through decltype, which does not evaluate its
// operand, so naming the function here creates no link dependency.
#define OMNIDIR_CAIRO_MEMBER(name) decltype(&::cairo_##name) name = nullptr;
    OMNIDIR_CAIRO_FUNCTIONS(OMNIDIR_CAIRO_MEMBER)
#undef OMNIDIR_CAIRO_MEMBER
};

// The library by its versioned name (the unversioned one comes only with the -dev package), and
// the Debian package that holds it.
constexpr const char* k_library = "libcairo.so.2";
constexpr const char* k_package = "libcairo2";

// Loaded once, in the child that draws.
const cairo_functions* g_cairo = nullptr;

// Empty, or why the library or one of its functions cannot be had.
std::string load_cairo(cairo_functions& f) {
    const platform::loaded_library l = platform::load_library(k_library);
    if (l.library == nullptr)
        return "cannot load the drawing library " + std::string(k_library) + " (package " +
               k_package + "): " + l.error;
// The return inside the macro leaves load_cairo at the first name not found, with the table partly
// filled; draw_in_child then leaves g_cairo unset. For arc the text pasted together is
// "cairo_arc".
#define OMNIDIR_CAIRO_LOOKUP(name)                                                                 \
    f.name =                                                                                       \
        reinterpret_cast<decltype(f.name)>(platform::library_symbol(l.library, "cairo_" #name));   \
    if (f.name == nullptr)                                                                         \
        return "the drawing library " + std::string(k_library) + " has no cairo_" #name +          \
               " (package " + k_package + " 1.16 or later)";
    OMNIDIR_CAIRO_FUNCTIONS(OMNIDIR_CAIRO_LOOKUP)
#undef OMNIDIR_CAIRO_LOOKUP
    return std::string();
}

constexpr double k_png_scale = 2; // pixels per unit of the plot: 1600 by 1000
constexpr const char* k_font = "sans-serif";

// Goes through g_cairo, so a handle may exist only after the library is loaded. unique_ptr does
// not call it for a null pointer.
struct surface_release {
    void operator()(cairo_surface_t* s) const { g_cairo->surface_destroy(s); }
};
struct context_release {
    void operator()(cairo_t* c) const { g_cairo->destroy(c); }
};
using surface_handle = std::unique_ptr<cairo_surface_t, surface_release>;
using context_handle = std::unique_ptr<cairo_t, context_release>;

// cairo hands the document over in pieces: they are gathered here.
cairo_status_t gather(void* closure, const unsigned char* data, unsigned int length) {
    // The closure is the string whose address draw_document passed. If the append finds no memory,
    // the new handler ends the child, so no bad_alloc has to unwind through cairo's C frames.
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void set_colour(cairo_t* cr, colour c) {
    // Channels on a scale of 255 become cairo's 0 to 1: 51 gives 0.2.
    g_cairo->set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

void set_stroke(cairo_t* cr, const stroke& s) {
    set_colour(cr, s.c);
    g_cairo->set_line_width(cr, s.width);
    // Called for solid lines as well: a count of 0 turns dashing off, and without it a solid line
    // would inherit the dashes of the stroke before.
    g_cairo->set_dash(cr, s.dashes.empty() ? nullptr : s.dashes.data(),
                      static_cast<int>(s.dashes.size()), 0);
}

// Borrows the context, which must outlive it. Colour, width and dashes persist in the context from
// call to call, so each drawing method sets the ones it depends on before it paints. Fill and
// stroke also clear the path, which lets the next shape start empty.
class cairo_canvas final : public plot_canvas {
  public:
    explicit cairo_canvas(cairo_t* cr) : cr_(cr) {}

    void fill_rect(double x, double y, double width, double height, colour c) override {
        set_colour(cr_, c);
        g_cairo->rectangle(cr_, x, y, width, height);
        g_cairo->fill(cr_);
    }
    void stroke_rect(double x, double y, double width, double height, const stroke& s) override {
        set_stroke(cr_, s);
        g_cairo->rectangle(cr_, x, y, width, height);
        g_cairo->stroke(cr_);
    }
    void line(double x1, double y1, double x2, double y2, const stroke& s) override {
        set_stroke(cr_, s);
        g_cairo->move_to(cr_, x1, y1);
        g_cairo->line_to(cr_, x2, y2);
        g_cairo->stroke(cr_);
    }
    void polyline(const std::vector<double>& xy, const stroke& s) override {
        set_stroke(cr_, s);
        g_cairo->set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
        // The vector holds x and y in turn. Writing the bound as i + 1 < size copes with an empty
        // vector, where size - 1 would wrap, and drops an odd last number: five values give two
        // points. A single point only moves the pen and strokes nothing.
        for (std::size_t i = 0; i + 1 < xy.size(); i += 2)
            (i == 0 ? g_cairo->move_to : g_cairo->line_to)(cr_, xy[i], xy[i + 1]);
        g_cairo->stroke(cr_);
        // Back to cairo's default join, so that rectangles stroked later keep sharp corners.
        g_cairo->set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
    }
    void dot(double x, double y, double radius, colour c) override {
        set_colour(cr_, c);
        // With a current point set, arc would first draw a line from it to the start of the
        // circle; a new sub-path has none.
        g_cairo->new_sub_path(cr_);
        g_cairo->arc(cr_, x, y, radius, 0, 2 * std::numbers::pi);
        g_cairo->fill(cr_);
    }
    void text(double x, double y, std::string_view utf8, const text_style& t) override {
        // cairo wants a terminated string, which a string_view does not promise, hence the copy.
        const std::string s(utf8);
        // Paired with the restore at the end, which undoes the font, colour, translation and
        // rotation together; otherwise the moved origin would displace everything drawn
        // afterwards.
        g_cairo->save(cr_);
        g_cairo->select_font_face(cr_, k_font, CAIRO_FONT_SLANT_NORMAL,
                                  t.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        g_cairo->set_font_size(cr_, t.size);
        cairo_text_extents_t e;
        g_cairo->text_extents(cr_, s.c_str(), &e);
        // The shift is measured along the baseline by the advance width: a text 40 wide is moved
        // back 20 when anchored in the middle and 40 when anchored at its end.
        const double shift = t.anchor == text_anchor::middle ? e.x_advance / 2
                             : t.anchor == text_anchor::end  ? e.x_advance
                                                             : 0;
        // The origin goes to (x, y) before the turn, so the text rotates about its anchor and the
        // shift follows the turned baseline. As y grows downwards, the negative quarter turn makes
        // upright text read from bottom to top.
        g_cairo->translate(cr_, x, y);
        if (t.upright)
            g_cairo->rotate(cr_, -std::numbers::pi / 2);
        set_colour(cr_, colour{0, 0, 0});
        g_cairo->move_to(cr_, -shift, 0);
        g_cairo->show_text(cr_, s.c_str());
        g_cairo->restore(cr_);
    }
    // Needs a matching end_clip. Within one saved state a further clip can only narrow the region,
    // so the way back to the full area is the restore.
    void begin_clip(double x, double y, double width, double height) override {
        g_cairo->save(cr_);
        g_cairo->rectangle(cr_, x, y, width, height);
        g_cairo->clip(cr_);
    }
    // Besides the clip, this drops colours, widths and dashes set since begin_clip; the drawing
    // methods set their own again.
    void end_clip() override { g_cairo->restore(cr_); }

  private:
    cairo_t* cr_;
};

// Draws the plot on the surface; false, with the error, when cairo failed on the way.
bool draw_on(cairo_surface_t* surface, double scale, const std::vector<plot_curve>& curves,
             const plot_options& options, std::string& error) {
    const context_handle cr(g_cairo->create(surface));
    // Lets draw_plot use the same plot units for both formats: at the PNG scale of 2, the point
    // (100, 50) lands on pixel (200, 100), and line widths and font sizes double as well.
    g_cairo->scale(cr.get(), scale, scale);
    cairo_canvas canvas(cr.get());
    draw_plot(canvas, curves, options);
    g_cairo->surface_flush(surface);
    // One check at the end is enough, because a cairo context keeps its first error and ignores
    // later drawing. A surface that could not be created shows up here too, as a context made on
    // it starts in error.
    const cairo_status_t s = g_cairo->status(cr.get());
    if (s != CAIRO_STATUS_SUCCESS) {
        error = g_cairo->status_to_string(s);
        return false;
    }
    return true;
}

// The document, drawn by the library; nullopt with `error` when cairo failed on the way.
std::optional<std::string> draw_document(raster_or_vector kind,
                                         const std::vector<plot_curve>& curves,
                                         const plot_options& options, std::string& error) {
    // Declared ahead of the surfaces so that it outlives them: destroying an unfinished PDF
    // surface finishes it, and that still writes through gather into this string, even on the
    // failure return.
    std::string bytes;
    cairo_status_t s = CAIRO_STATUS_SUCCESS;
    if (kind == raster_or_vector::png) {
        // An RGB24 image has no transparency and starts out black, so whatever draw_plot does not
        // paint stays black.
        const surface_handle surface(g_cairo->image_surface_create(
            CAIRO_FORMAT_RGB24, static_cast<int>(k_plot_width * k_png_scale),
            static_cast<int>(k_plot_height * k_png_scale)));
        if (!draw_on(surface.get(), k_png_scale, curves, options, error))
            return std::nullopt;
        // The PNG is encoded in one go after the drawing, so a failure of the encoding appears in
        // this status and not in the one draw_on checked.
        s = g_cairo->surface_write_to_png_stream(surface.get(), gather, &bytes);
    } else {
        // PDF surfaces are measured in points of 1/72 inch, so at scale 1 one plot unit is one
        // point.
        const surface_handle surface(
            g_cairo->pdf_surface_create_for_stream(gather, &bytes, k_plot_width, k_plot_height));
        g_cairo->pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE,
                                          options.title.c_str());
        // Without a date given the document carries none: the same plot, the same bytes.
        g_cairo->pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATE_DATE,
                                          options.pdf_creation_date.c_str());
        if (!draw_on(surface.get(), 1, curves, options, error))
            return std::nullopt;
        g_cairo->surface_finish(surface.get()); // the document is complete only now
        // The context is gone by now, and errors from writing out the document are kept on the
        // surface.
        s = g_cairo->surface_status(surface.get());
    }
    if (s != CAIRO_STATUS_SUCCESS) {
        error = g_cairo->status_to_string(s);
        return std::nullopt;
    }
    return bytes;
}

// The child's ends: its document on the pipe, or why it has none.
enum class child_end : int { drawn = 0, failed = 1, out_of_memory = 3 };

// Only borrows the caller's curves and options, which remain in place while cairo_document waits
// for the child's result.
struct drawing_request {
    raster_or_vector kind;
    const std::vector<plot_curve>* curves;
    const plot_options* options;
};

// Memory ran out in the child: it ends alone, and the parent says so. (The parent's own handler
// would remove the parent's temporary files from here.)
void child_out_of_memory() {
    platform::end_child(static_cast<int>(child_end::out_of_memory));
}

int draw_in_child(void* context, platform::handle out) {
    // Set before the library is loaded, so that running short while loading or building an error
    // text also ends with the memory code.
    std::set_new_handler(child_out_of_memory);
    const auto& r = *static_cast<const drawing_request*>(context);
    // Static, because g_cairo keeps its address and the handles' deleters call through it.
    static cairo_functions functions;
    std::string error = load_cairo(functions);
    std::optional<std::string> document;
    if (error.empty()) {
        g_cairo = &functions;
        document = draw_document(r.kind, *r.curves, *r.options, error);
    }
    const std::string& said = document ? *document : error;
    // A failed write must not end with the drawn code, or the parent would take a document cut
    // short for a whole one.
    if (platform::write_all(out, said.data(), said.size()).bytes < 0)
        return static_cast<int>(child_end::failed); // the parent has gone, or cannot read
    return static_cast<int>(document ? child_end::drawn : child_end::failed);
}

} // namespace

std::optional<std::string> cairo_document(raster_or_vector kind,
                                          const std::vector<plot_curve>& curves,
                                          const plot_options& options, std::string& error) {
    drawing_request request{kind, &curves, &options};
    platform::child_result c = platform::run_in_child(draw_in_child, &request);
    // An errno value from running the child itself, so the exit code and output are not consulted.
    if (c.error != 0) {
        error = std::strerror(c.error);
        return std::nullopt;
    }
    // Success takes both a normal exit and code 0; a child ended by a signal does not pass,
    // whatever it had already written.
    if (c.exited && c.code == static_cast<int>(child_end::drawn))
        return std::move(c.output);
    // The order matters: a failure with text reports that text, while code 1 with an empty pipe
    // falls through to "the drawing ended with status 1". The last branch is reached only when the
    // child did not exit by itself, which is when the signal has a meaning.
    if (c.exited && c.code == static_cast<int>(child_end::failed) && !c.output.empty())
        error = std::move(c.output);
    else if (c.exited && c.code == static_cast<int>(child_end::out_of_memory))
        error = "insufficient memory";
    else if (c.exited)
        error = "the drawing ended with status " + std::to_string(c.code);
    else
        error = "the drawing library crashed (" + platform::signal_text(c.signal) + ")";
    return std::nullopt;
}

} // namespace omnidir::table
