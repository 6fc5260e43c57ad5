// A plot canvas over cairo, for the plot as PNG or PDF: the same drawing as the SVG, rastered
// (at twice its size, for print) or as vectors with the fonts embedded.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "table/plot_drawing.h"

namespace omnidir::table {

enum class raster_or_vector : std::uint8_t { png, pdf };

// The whole document, or nullopt with `error` saying why cairo could not make it (out of
// memory, say).
std::optional<std::string> cairo_document(raster_or_vector kind,
                                          const std::vector<plot_curve>& curves,
                                          const plot_options& options, std::string& error);

} // namespace omnidir::table
