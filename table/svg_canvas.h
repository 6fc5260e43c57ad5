// A plot canvas that writes plain SVG: text stays text (it can be searched and edited), and the
// same plot gives the same bytes on every machine.
#pragma once

#include <string>
#include <vector>

#include "table/plot_drawing.h"

namespace omnidir::table {

// The whole SVG document of the plot, titled with the plot's title.
std::string svg_document(const std::vector<plot_curve>& curves, const plot_options& options);

} // namespace omnidir::table
