// The values of a free-form text (the library's from_text): any bytes end in a status without a
// crash, in at most one step a character; a stop repeats; and a text of plain numbers between
// blanks gives, in order, what the number scanner makes of each token alone.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "numbers/free_form_values.h"
#include "numbers/real_token.h"

namespace {

bool plain_text(std::string_view text) {
    for (const char c : text) {
        const bool part = (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' ||
                          c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q' || c == ' ' ||
                          c == '\t';
        if (!part)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    omnidir::free_form_values reader(text);
    std::vector<std::uint32_t> values;
    omnidir::free_form_step step{};
    for (std::size_t steps = 0;; ++steps) {
        if (steps > size + 1)
            std::abort(); // a step that consumed nothing
        step = reader.next();
        if (step.st != omnidir::free_form_status::value)
            break;
        if (step.count == 0)
            std::abort();
        for (std::uint32_t k = 0; k < step.count && values.size() < 64; ++k)
            values.push_back(std::bit_cast<std::uint32_t>(step.value));
    }
    const omnidir::free_form_step again = reader.next();
    if (again.st != step.st || again.at != step.at)
        std::abort();
    if (step.st != omnidir::free_form_status::end && step.at > size)
        std::abort();

    if (!plain_text(text) || values.size() >= 64)
        return 0;
    // Token by token, as the scanner reads a lone value.
    std::vector<std::uint32_t> alone;
    bool refused = false;
    for (std::size_t i = 0; i < text.size();) {
        while (i < text.size() && omnidir::free_form::blank(text[i]))
            ++i;
        std::size_t j = i;
        while (j < text.size() && !omnidir::free_form::blank(text[j]))
            ++j;
        if (j == i)
            break;
        const omnidir::real_token r = omnidir::read_real_token(text.substr(i, j - i));
        if (r.st != omnidir::status::ok) {
            refused = true;
            break;
        }
        alone.push_back(std::bit_cast<std::uint32_t>(r.value));
        i = j;
    }
    if (refused != (step.st != omnidir::free_form_status::end))
        std::abort();
    if (!refused && alone != values)
        std::abort();
    return 0;
}
