// UTF-8 and the single-byte encodings.
#include "table/text_encoding.h"

#include <array>

namespace omnidir::table {
namespace {

// Converts text to UTF-8, checks that bytes form UTF-8, and measures text in terminal columns.
// Conversion takes the input byte by byte and writes each resulting code point through
// append_code_point. Measuring runs the other way: decode yields a code point and columns_of looks
// it up in the range tables. Since display_width and prefix_fitting share that path, their widths
// agree. Because decode does not validate, text should pass first_invalid_utf8, or come from a
// single-byte conversion, before it is measured. Nothing is kept between calls.
constexpr unsigned char k_first_high = 0x80;

// Changes ASCII letters only, so the result does not depend on the locale, and bytes from 0x80 up
// stay as they are.
std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Windows-1252's characters for 0x80 to 0x9F; zero where it defines none.
constexpr std::array<char32_t, 32> k_cp1252_high = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes at most three bytes, which is enough for the single-byte encodings: the largest value in
// k_cp1252_high is 0x2122. For example, 0x20AC becomes E2 82 AC.
void append_code_point(char32_t c, std::string& out) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // The top bits go in the lead byte and the low six in the next: 0xE9 becomes C3 A9.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The code point that starts at text[i] (valid UTF-8), and its length in `length`.
char32_t decode(std::string_view text, std::size_t i, std::size_t& length) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
        length = 1;
        return b;
    }
    // The lead byte alone fixes the length, which holds only for valid text: a stray continuation
    // byte would count as the start of two.
    length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    // The mask drops the length bits of the lead byte, leaving 0x1F, 0x0F or 0x07 for two, three
    // or four bytes.
    char32_t c = b & (0x3F >> (length - 1));
    // The test against the size keeps a sequence cut short from being read past the end of the
    // text.
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
        c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return c;
}

struct code_range {
    char32_t first;
    char32_t last;
};

// The marks that combine with the character before them.
constexpr code_range k_combining[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
    {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}};

// The East Asian wide and fullwidth characters, as terminals show them.
constexpr code_range k_wide[] = {{0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},
                                 {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
                                 {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},
                                 {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
                                 {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD}};

// Both ends of a range belong to it.
bool within(char32_t c, const code_range* first, const code_range* last) {
    for (; first != last; ++first)
        if (c >= first->first && c <= first->last)
            return true;
    return false;
}

std::size_t columns_of(char32_t c) {
    // Tabs and line ends fall in here too and count as zero columns.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0))
        return 0;
    if (within(c, std::begin(k_combining), std::end(k_combining)))
        return 0;
    if (within(c, std::begin(k_wide), std::end(k_wide)))
        return 2;
    return 1;
}

} // namespace

std::optional<text_encoding> text_encoding_named(std::string_view name) {
    const std::string n = lowered(name);
    if (n == "utf-8" || n == "utf8")
        return text_encoding::utf8;
    if (n == "latin1" || n == "latin-1" || n == "iso-8859-1")
        return text_encoding::latin1;
    if (n == "cp1252" || n == "windows-1252")
        return text_encoding::cp1252;
    return std::nullopt;
}

bool has_high_bytes(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= k_first_high)
            return true;
    return false;
}

std::size_t first_invalid_utf8(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    const auto at = [text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    // False past the end as well, so a sequence cut off by the end of the text is reported like
    // any other broken one.
    const auto continuation = [&](std::size_t k) { return k < n && (at(k) & 0xC0) == 0x80; };
    while (i < n) {
        const unsigned char b = at(i);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        // C0 and C1 are left out because they could only start overlong forms of ASCII. They end
        // in the last branch, as does a continuation byte without a lead.
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            // No overlong form (E0 below A0) and no surrogate (ED from A0).
            if (!continuation(i + 1) || (b == 0xE0 && at(i + 1) < 0xA0) ||
                (b == 0xED && at(i + 1) >= 0xA0))
                return i;
            length = 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            // No overlong form (F0 below 90) and nothing above U+10FFFF (F4 from 90).
            if (!continuation(i + 1) || (b == 0xF0 && at(i + 1) < 0x90) ||
                (b == 0xF4 && at(i + 1) >= 0x90))
                return i;
            length = 4;
        } else {
            return i;
        }
        // Each failure returns i, the lead byte's position, not that of the byte that broke the
        // sequence: for 'A', C3, '(' the result is 1.
        for (std::size_t k = 1; k < length; ++k)
            if (!continuation(i + k))
                return i;
        i += length;
    }
    return std::string_view::npos;
}

void append_as_utf8(std::string_view text, text_encoding from, std::string& out) {
    if (from == text_encoding::utf8) {
        out.append(text);
        return;
    }
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        char32_t code = b;
        // Only 0x80 to 0x9F differ from Latin-1, where the byte is already the code point. The
        // range test also keeps the index within the table's 32 entries.
        if (from == text_encoding::cp1252 && b >= 0x80 && b < 0xA0 && k_cp1252_high[b - 0x80] != 0)
            code = k_cp1252_high[b - 0x80];
        append_code_point(code, out);
    }
}

std::size_t display_width(std::string_view text) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        width += columns_of(decode(text, i, length));
        i += length;
    }
    return width;
}

std::size_t prefix_fitting(std::string_view text, std::size_t width) {
    std::size_t used = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t length = 1;
        const std::size_t w = columns_of(decode(text, i, length));
        // A wide character with one column left is not split, so the prefix can be a column short
        // of the width. Characters of no width still pass once the width is used up, which keeps a
        // combining mark with its base.
        if (used + w > width)
            break;
        used += w;
        i += length;
    }
    return i;
}

} // namespace omnidir::table
