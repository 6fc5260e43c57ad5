// The text of a file of pairs as UTF-8: the check that a text is UTF-8, the conversion of a
// Latin-1 or Windows-1252 text to it, and the columns a terminal gives a UTF-8 text. Used by the
// table tool's reading of its input and by its aligned columns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace omnidir::table {

enum class text_encoding : std::uint8_t { utf8, latin1, cp1252 };

// "utf-8" (or "utf8"), "latin1" (or "iso-8859-1"), "cp1252" (or "windows-1252"), in any case.
std::optional<text_encoding> text_encoding_named(std::string_view name);

// Whether any byte is outside ASCII: a text without one is the same in every encoding here.
bool has_high_bytes(std::string_view text);

// Where the first byte stands that is no part of a well-formed UTF-8 sequence (an overlong form, a
// surrogate or a code point above U+10FFFF is none); npos for valid UTF-8.
std::size_t first_invalid_utf8(std::string_view text);

// `text` in `from`, converted to UTF-8 and appended to `out`. Windows-1252 leaves five bytes
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D): they stand for the control characters of their
// number, as in Latin-1. UTF-8 is appended unchanged.
void append_as_utf8(std::string_view text, text_encoding from, std::string& out);

// The columns a terminal gives valid UTF-8 text: two for the wide East Asian characters, none for
// combining marks and control characters, one for any other character.
std::size_t display_width(std::string_view text);

// The longest start of valid UTF-8 `text` that takes at most `width` columns, in bytes; a
// combining mark stays with the character it follows.
std::size_t prefix_fitting(std::string_view text, std::size_t width);

} // namespace omnidir::table
