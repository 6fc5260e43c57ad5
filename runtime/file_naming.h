// File naming: trimming a typed name, the special device names, FORT5 and FORT6, and the
// substitution of a blank name from the command line or a prompt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/status.h"

namespace omnidir {

struct unit_block;

// Drops leading blanks, then trailing blanks and NUL characters, of at most 256 characters.
std::string trim_name(std::string_view raw);
constexpr std::size_t k_name_limit = 256;

struct special_device {
    int code;           // -1 when the name is no device
    bool per_statement; // the handle is chosen per statement (CON)
    std::string name;   // the name with its extension cut off
};
// Looks the name up in the table of special device names.
special_device for__is_special_device(std::string_view name);

// Device codes that connect to a standard handle.
constexpr int k_device_stdout = 1;
constexpr int k_device_user = -6;
constexpr int k_device_stdin = 0;
constexpr int k_device_stderr = 2;
constexpr int k_device_nul = -3;

// A blank name: the next command-line word, or the answer to the repeated prompt. Each blank
// name consumes one word, blank or not; the cursor lives for the whole run.
status substitute_blank_name(unit_block& target, std::string& name);
// Puts the cursor back at word 1 (word 0 is the program). For the tests, which run many "runs".
void restart_blank_name_words();

} // namespace omnidir
