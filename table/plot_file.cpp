// The plot's formats.
#include "table/plot_file.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "table/cairo_canvas.h"
#include "table/svg_canvas.h"

namespace omnidir::table {
namespace {
using seconds_type = std::chrono::seconds;
} // namespace

std::optional<plot_format> plot_format_for(std::string_view path) {
    // Only the last path component is searched for a dot, so one in a directory name doesn't
    // count: "runs.v2/sweep" gives "sweep", hence SVG.
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) // "sweep", ".hidden", "-"
        return plot_format::svg;
    std::string extension(name.substr(dot + 1));
    // Lower-cases ASCII letters by hand, so the result doesn't depend on the locale and other
    // bytes pass unchanged. "sweep." leaves an empty extension, which matches no format below.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    if (extension == "svg")
        return plot_format::svg;
    if (extension == "png")
        return plot_format::png;
    if (extension == "pdf")
        return plot_format::pdf;
    return std::nullopt;
}

bool plot_text(std::string_view t) {
    for (std::size_t i = 0; i < t.size();) {
        const auto b = static_cast<unsigned char>(t[i]);
        if (b < 0x20 || b == 0x7f)
            return false;
        // The high bits of the lead byte give the sequence's length; a stray continuation byte, or
        // one from 0xf8 up, gives 0 and is refused.
        std::size_t n = b < 0x80           ? 1
                        : (b >> 5) == 0x6  ? 2
                        : (b >> 4) == 0xe  ? 3
                        : (b >> 3) == 0x1e ? 4
                                           : 0;
        // Must come before the loop below, which reads up to t[i + n - 1].
        if (n == 0 || i + n > t.size())
            return false;
        // Keeps the lead byte's payload bits; each continuation byte then adds six. For C3 A9:
        // 0x03, then (0x03 << 6) | 0x29 = 0xe9.
        std::uint32_t code = n == 1 ? b : n == 2 ? (b & 0x1fu) : n == 3 ? (b & 0x0fu) : (b & 0x07u);
        for (std::size_t k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(t[i + k]);
            if ((c >> 6) != 0x2)
                return false;
            code = (code << 6) | (c & 0x3fu);
        }
        // Indexed by sequence length: the least code that needs that many bytes. C0 AF decodes to
        // 0x2f, below 0x80, so it is refused as overlong. The last range refused is the C1
        // controls.
        static constexpr std::uint32_t k_least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < k_least[n] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) ||
            (code >= 0x80 && code < 0xa0))
            return false;
        i += n;
    }
    return true;
}

std::optional<std::string> pdf_creation_date(const char* source_date_epoch) {
    if (source_date_epoch == nullptr || *source_date_epoch == '\0')
        return std::string();
    const std::string_view text(source_date_epoch);
    constexpr std::int64_t k_last_second = 253402300799; // 9999-12-31T23:59:59Z
    std::int64_t seconds = 0;
    // An overflow shows in ec and trailing characters in ptr; the test for '-' also refuses "-0",
    // which parses as 0.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || text.front() == '-' ||
        seconds > k_last_second)
        return std::nullopt;
    using namespace std::chrono;
    const sys_seconds at{seconds_type(seconds)};
    // Splits the count at midnight: 90061 is day 1 plus 3661 seconds, giving 1970-01-02T01:01:01Z.
    const sys_days day = floor<days>(at);
    const year_month_day ymd{day};
    const hh_mm_ss<seconds_type> time{at - day};
    char out[32];
    std::snprintf(out, sizeof out, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return std::string(out);
}

std::optional<std::string> plot_document(plot_format format, const std::vector<plot_curve>& curves,
                                         const plot_options& options, std::string& error) {
    // Only the cairo formats can report through error; the SVG branch leaves it untouched.
    switch (format) {
    case plot_format::svg:
        return svg_document(curves, options);
    case plot_format::png:
        return cairo_document(raster_or_vector::png, curves, options, error);
    case plot_format::pdf:
        return cairo_document(raster_or_vector::pdf, curves, options, error);
    }
    return std::nullopt;
}

} // namespace omnidir::table
