// The run-time's status codes: one strong type whose values are the 32-bit condition codes.
// Every routine of the run-time returns one; only diagnostics.cpp turns it into a report.
#pragma once

#include <cstdint>

namespace omnidir {

enum class status : std::uint32_t {
#define OMNIDIR_MESSAGE(name, code, text) name = code,
#include "runtime/message_catalog.inc"
#undef OMNIDIR_MESSAGE
};

enum class severity : std::uint8_t { success = 0, info = 1, error = 2, severe = 3 };

constexpr severity severity_of(status s) {
    return static_cast<severity>(static_cast<std::uint32_t>(s) >> 30);
}

// The message number is the low 16 bits read as a signed 16-bit number.
constexpr int message_number(status s) {
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(s) & 0xFFFFu);
}

constexpr std::uint32_t code_of(status s) {
    return static_cast<std::uint32_t>(s);
}

constexpr bool failed(status s) {
    return s != status::ok;
}

} // namespace omnidir
