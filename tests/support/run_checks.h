// What the input tests check after a run that ended with a report: the report line that a
// severe input failure on unit 5 writes to standard error, and the status it ends the run with.
#pragma once

#include <cstdint>
#include <string>

namespace omnidir::fake {

constexpr std::uint32_t k_severe = 0xC0000000u;

inline std::uint32_t severe_status(int number) {
    return k_severe | static_cast<std::uint32_t>(number);
}

// The message text of the input failures a read of unit 5 can report.
inline std::string input_message(int number) {
    switch (number) {
    case 22:
        return "input record too long";
    case 24:
        return "end-of-file during read";
    case 38:
        return "error during write";
    case 39:
        return "error during read";
    case 59:
        return "list-directed I/O syntax error";
    case 64:
        return "input conversion error";
    default:
        return "?";
    }
}

// The report line exactly as standard error receives it (text mode: the template's CR LF
// arrives as CR CR LF).
inline std::string report_line(int number, const std::string& file = "CONIN$") {
    return "forrtl: severe (" + std::to_string(number) + "): " + input_message(number) +
           ", unit 5, file " + file + "\r\r\n";
}

} // namespace omnidir::fake
