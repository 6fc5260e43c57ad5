// The table tool's messages.
#include "table/messages.h"

#include <cstdio>

namespace omnidir::table {

std::string shown(std::string_view text) {
    static constexpr char k_hex[] = "0123456789abcdef";
    constexpr unsigned char k_first_printable = 0x20;
    constexpr unsigned char k_delete = 0x7f;
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where plain char is signed, a UTF-8 byte such as 0xC3 would be negative, so it would
        // fail the comparison below and index k_hex out of range.
        const auto b = static_cast<unsigned char>(c);
        if (b >= k_first_printable && b != k_delete) {
            out.push_back(c);
            continue;
        }
        out += "\\x";
        // High half first: a line feed, 0x0a, gives '0' then 'a'.
        out.push_back(k_hex[b >> 4]);
        out.push_back(k_hex[b & 0xf]);
    }
    return out;
}

void say(std::string_view message) {
    std::string line = "omnidir-table: ";
    line += shown(message);
    // Added after shown(), which would turn it into \x0a.
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace omnidir::table
