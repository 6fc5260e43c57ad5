// The yes/no answer reader: one line from the console, decided by the first of the letters
// y, n, s, d, j (either case) among its first 20 characters.
#pragma once

#include <cstdint>
#include <string_view>

namespace omnidir {

constexpr int k_answer_cells = 20;

// Reads the answer and returns 1 (yes), -1 (no) or 0 (no recognised letter). The argument is
// neither read nor written.
std::int32_t NYES(std::int32_t* unused);

// The decision on cells already read: exposed for the tests.
std::int32_t classify_answer(std::string_view cells);

} // namespace omnidir
