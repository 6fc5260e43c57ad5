// The plot canvas of a build without cairo: PNG and PDF are refused, SVG alone is drawn.
#include "table/cairo_canvas.h"

namespace omnidir::table {

std::optional<std::string> cairo_document(raster_or_vector kind, const std::vector<plot_curve>&,
                                          const plot_options&, std::string& error) {
    error = kind == raster_or_vector::png ? "this omnidir-table is built without PNG plots"
                                          : "this omnidir-table is built without PDF plots";
    return std::nullopt;
}

} // namespace omnidir::table
