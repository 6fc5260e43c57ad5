// Fuzz target for what the table tool reads: a row of a file of pairs (first byte even) or a
// list of values and ranges from the command line (first byte odd). Checks, for any bytes, that
// every value handed on is the value its own text reads as, as the dialog reads it.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "table/input_rows.h"
#include "table/value_ranges.h"

namespace {

using namespace omnidir::table;

// A list may be long: its first and last values and some between are enough.
constexpr std::uint64_t k_values_checked = 64;

void check(bool condition) {
    if (!condition)
        std::abort();
}

void same_value(std::string_view text, float value) {
    const std::optional<float> read = dialog_value(text);
    check(read.has_value());
    check(std::bit_cast<std::uint32_t>(*read) == std::bit_cast<std::uint32_t>(value));
}

void row(std::string_view line) {
    value_memo memo;
    for (int pass = 0; pass < 2; ++pass) { // the second pass reads through the memo
        const input_row r = parse_row(line, memo);
        if (r.kind == row_kind::pair) {
            check(r.reason.empty());
            same_value(r.beamwidth_text, r.beamwidth);
            same_value(r.theta_text, r.theta);
        } else if (r.kind == row_kind::nothing) {
            const std::string_view before_comment = line.substr(0, line.find('#'));
            check(before_comment.find_first_not_of(" \t") == std::string_view::npos);
        } else {
            check(!r.reason.empty());
        }
    }
}

void list(std::string_view listed) {
    std::string error;
    const std::optional<value_list> l = value_list::parse(listed, error);
    if (!l) {
        check(!error.empty());
        return;
    }
    check(l->size() > 0);
    const std::uint64_t step = l->size() / k_values_checked + 1;
    for (std::uint64_t i = 0; i < l->size(); i += step) {
        const typed_value v = l->at(i);
        same_value(v.text, v.value);
    }
    const typed_value last = l->at(l->size() - 1);
    same_value(last.text, last.value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0)
        row(text);
    else
        list(text);
    return 0;
}
