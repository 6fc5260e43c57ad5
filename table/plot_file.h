// The plot's file: its format, told by the file's extension, and its bytes in that format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/plot_drawing.h"

namespace omnidir::table {

enum class plot_format : std::uint8_t { svg, png, pdf };

// .svg, .png or .pdf in either case; SVG for a name with no extension and for "-". Nothing for
// any other extension: a plot named sweep.jpg is a mistake better caught than written as SVG.
std::optional<plot_format> plot_format_for(std::string_view path);

// Text that every format can carry, such as a title: UTF-8 (no overlong forms, no surrogates),
// with no control characters; an XML document cannot hold most of them, and cairo refuses text
// that is no UTF-8.
bool plot_text(std::string_view text);

// A PDF's creation date from SOURCE_DATE_EPOCH, the seconds since 1970-01-01 in UTC that a
// reproducible build sets: "YYYY-MM-DDThh:mm:ssZ"; empty when it is unset or empty (the PDF then
// carries no date); nullopt when it is no such count up to the end of the year 9999.
std::optional<std::string> pdf_creation_date(const char* source_date_epoch);

// The document, or nullopt with `error` saying why it could not be made.
std::optional<std::string> plot_document(plot_format format, const std::vector<plot_curve>& curves,
                                         const plot_options& options, std::string& error);

} // namespace omnidir::table
