// Value lists and exact decimal ranges.
#include "table/value_ranges.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <utility>

#include "numbers/real_token.h"

namespace omnidir::table {
namespace {

// Reads number texts as single-precision values and expands lists such as "1,5:10:0.5" without
// storing each value of a range. value_list::parse checks the parts once and keeps one item for
// each, with running totals in ends_; value_list::at finds the item by those totals and computes
// the value on demand. Range ends and steps are integers at a shared power of ten, so no rounding
// builds up along a range. Each computed value is written as decimal text and read by
// dialog_value, just as a typed one is. value_memo keeps recent results of that reading.
constexpr int k_max_digits = 18; // every such decimal fits a signed 64-bit integer
// Also bounds the exponent while its digits are read, so the int cannot overflow.
constexpr int k_max_exponent = 400;
constexpr std::int64_t k_int_max = std::numeric_limits<std::int64_t>::max();

// Stands for mantissa times 10^exponent. parse_decimal leaves no trailing zeros in the mantissa
// and gives zero as {0, 0}.
struct decimal {
    std::int64_t mantissa;
    int exponent;
};

// Appends the parts: builds a message without prepending to a temporary string.
std::string joined(std::initializer_list<std::string_view> parts) {
    std::string s;
    for (std::string_view p : parts)
        s += p;
    return s;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// [+-]digits[.digits][(e|E)[+-]digits], with at least one mantissa digit.
std::optional<decimal> parse_decimal(std::string_view t) {
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    std::string digits;
    int fraction_digits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        if (is_digit(t[i])) {
            digits += t[i];
            fraction_digits += point ? 1 : 0;
        } else if (t[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits.empty())
        return std::nullopt;
    int exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool exponent_negative = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            exponent_negative = t[i++] == '-';
        // An 'e' with no digits after it, as in "1e" or "1e+", is no number.
        if (i == t.size())
            return std::nullopt;
        for (; i < t.size(); ++i) {
            if (!is_digit(t[i]) || exponent > k_max_exponent)
                return std::nullopt;
            exponent = exponent * 10 + (t[i] - '0');
        }
        exponent = exponent_negative ? -exponent : exponent;
    }
    if (i != t.size())
        return std::nullopt;
    // The digits are taken as a whole number, so the exponent makes up for the point. "1.50e3" has
    // digits 150 and exponent 3 - 2 = 1; dropping the trailing zero gives 15 and exponent 2, which
    // is 1500.
    exponent -= fraction_digits;
    // With nothing but zeros the search gives npos; the minimum turns that into the length, and
    // all digits are erased.
    const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
    digits.erase(0, first);
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    // Zero loses its sign and exponent, so a "0e-300" cannot drag the other numbers of a range to
    // a tiny scale.
    if (digits.empty())
        return decimal{0, 0};
    // Digits are counted after the zeros are stripped: a 1 followed by twenty zeros is one digit
    // and passes.
    if (digits.size() > k_max_digits || exponent > k_max_exponent || exponent < -k_max_exponent)
        return std::nullopt;
    std::int64_t m = 0;
    for (char c : digits)
        m = m * 10 + (c - '0');
    return decimal{negative ? -m : m, exponent};
}

// m times 10^k, or nullopt when it leaves the 64-bit range.
std::optional<std::int64_t> scaled(std::int64_t m, int k) {
    // The limit is tested before multiplying because signed overflow is undefined. Callers pass a
    // k of zero or more.
    for (; k > 0; --k) {
        if (m > k_int_max / 10 || m < -(k_int_max / 10))
            return std::nullopt;
        m *= 10;
    }
    return m;
}

std::optional<std::int64_t> checked_sub(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_sub_overflow(a, b, &r))
        return std::nullopt;
    return r;
}

} // namespace

std::optional<float> dialog_value(std::string_view text) {
    const real_token r = read_real_token(text);
    if (r.st != status::ok)
        return std::nullopt;
    return r.value;
}

std::optional<float> value_memo::value(std::string_view text) {
    // An empty text would match a slot of length zero, and a text over k_longest is never stored,
    // so both go straight to the reader.
    if (text.empty() || text.size() > k_longest)
        return dialog_value(text);
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (char c : text)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    // The top k_set_bits bits of the hash choose a set of two neighbouring slots. The whole text
    // is compared afterwards, so a hash collision cannot return another text's value.
    slot* set = &slots_[(hash >> (32 - k_set_bits)) * 2];
    const auto holds = [text](const slot& s) {
        return s.length == text.size() && std::memcmp(s.text, text.data(), text.size()) == 0;
    };
    if (holds(set[0]))
        return set[0].value;
    // The swap keeps the most recently used text in front, so a later miss drops the other one.
    if (holds(set[1])) {
        std::swap(set[0], set[1]);
        return set[0].value;
    }
    const std::optional<float> v = dialog_value(text);
    if (v) { // only numbers are kept: a text that is none is reported each time anyway
        // The front entry must move back before it is overwritten; the older entry of the set is
        // lost.
        set[1] = set[0];
        set[0].length = static_cast<std::uint8_t>(text.size());
        std::memcpy(set[0].text, text.data(), text.size());
        set[0].value = *v;
    }
    return v;
}

std::string not_a_value_reason(std::string_view text) {
    const real_token r = read_real_token(text);
    // A failed conversion that still carries a value beyond one in size is reported as out of
    // range; every other failure gets the general message.
    if (r.st == status::input_conversion_error && (r.value > 1.0f || r.value < -1.0f))
        return joined({"'", text, "' is beyond the single-precision range"});
    return joined({"'", text, "' is not a number"});
}

std::string decimal_text(std::int64_t scaled_value, int exponent) {
    if (scaled_value == 0)
        return "0";
    const bool negative = scaled_value < 0;
    // Negating in unsigned arithmetic gives the right magnitude even for the lowest 64-bit value,
    // whose negative does not fit the signed type.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(scaled_value)
                                             : static_cast<std::uint64_t>(scaled_value);
    std::string digits = std::to_string(magnitude);
    if (exponent >= 0) {
        digits.append(static_cast<std::size_t>(exponent), '0');
    } else {
        const std::size_t fraction = static_cast<std::size_t>(-exponent);
        // Pads so that a digit stands before the point: 5 with exponent -2 becomes "005", then
        // "0.05".
        if (digits.size() <= fraction)
            digits.insert(0, fraction - digits.size() + 1, '0');
        digits.insert(digits.size() - fraction, 1, '.');
        // The point stops this loop, so zeros of the whole part stay: 200 with exponent -2 goes
        // from "2.00" to "2." and then to "2".
        while (digits.back() == '0')
            digits.pop_back();
        if (digits.back() == '.')
            digits.pop_back();
    }
    return negative ? "-" + digits : digits;
}

// The text must not be empty, since value_list::at takes an empty text as the mark of a range.
value_list value_list::single(std::string_view text, float value) {
    value_list l;
    l.items_.push_back(item{std::string(text), value});
    l.ends_.push_back(1);
    return l;
}

std::optional<value_list> value_list::parse(std::string_view listed, std::string& error) {
    value_list l;
    std::uint64_t total = 0;
    for (;;) {
        const std::size_t comma = listed.find(',');
        const std::string_view part = listed.substr(0, comma);
        item it;
        std::uint64_t count = 1;
        const std::size_t colon = part.find(':');
        // Catches an empty list, two commas in a row and a trailing comma, which leaves an empty
        // last part.
        if (part.empty()) {
            error = "an empty value in the list";
            return std::nullopt;
        }
        if (colon == std::string_view::npos) {
            const std::optional<float> v = dialog_value(part);
            if (!v) {
                error = not_a_value_reason(part);
                return std::nullopt;
            }
            // The text is kept as typed, so value_list::at returns it unchanged.
            it.text = std::string(part);
            it.value = *v;
        } else {
            const std::string_view start_text = part.substr(0, colon);
            std::string_view rest = part.substr(colon + 1);
            const std::size_t second = rest.find(':');
            const std::string_view stop_text = rest.substr(0, second);
            // Without a step the range counts up by one, so a falling range must give a negative
            // step. A third colon ends up in the step's text, where parse_decimal rejects it.
            const std::string_view step_text =
                second == std::string_view::npos ? "1" : rest.substr(second + 1);
            const auto start = parse_decimal(start_text);
            const auto stop = parse_decimal(stop_text);
            const auto step = parse_decimal(step_text);
            if (!start || !stop || !step) {
                error = joined({"'", part,
                                "' is not a range START:STOP[:STEP] of decimal numbers of at most ",
                                std::to_string(k_max_digits), " digits"});
                return std::nullopt;
            }
            // Must come before the division that counts the values.
            if (step->mantissa == 0) {
                error = joined({"the range '", part, "' has a step of zero"});
                return std::nullopt;
            }
            // The smallest exponent makes all three whole numbers. For "1:2:0.25" it is -2, giving
            // 100, 200 and 25.
            const int e = std::min({start->exponent, stop->exponent, step->exponent});
            const auto a = scaled(start->mantissa, start->exponent - e);
            const auto b = scaled(stop->mantissa, stop->exponent - e);
            const auto s = scaled(step->mantissa, step->exponent - e);
            const auto span = a && b ? checked_sub(*b, *a) : std::nullopt;
            if (!s || !span) {
                error = joined({"the range '", part, "' needs too many digits"});
                return std::nullopt;
            }
            // The span and the step must have the same sign. A span of zero passes with either
            // sign and yields one value.
            if (*span != 0 && (*span < 0) != (*s < 0)) {
                error = joined({"the range '", part, "' steps away from its end"});
                return std::nullopt;
            }
            // The division drops the remainder, so a stop that no step reaches is left out:
            // "0:1:0.3" has span 10 and step 3, hence 4 values, the last 0.9.
            count = static_cast<std::uint64_t>(*span / *s) + 1;
            it.start = *a;
            it.step = *s;
            it.exponent = e;
            const std::int64_t last = *a + static_cast<std::int64_t>(count - 1) * *s;
            // The values in between lie between these two, so checking the ends is enough however
            // long the range is.
            for (const std::int64_t end : {*a, last}) {
                if (!dialog_value(decimal_text(end, e))) {
                    error = joined({"the range '", part, "' reaches ", decimal_text(end, e),
                                    ", beyond single precision"});
                    return std::nullopt;
                }
            }
        }
        // Tested before adding, so the totals cannot wrap and ends_ stays in rising order, which
        // the binary search in value_list::at relies on.
        if (total > std::numeric_limits<std::uint64_t>::max() - count) {
            error = "too many values";
            return std::nullopt;
        }
        total += count;
        l.items_.push_back(std::move(it));
        l.ends_.push_back(total);
        if (comma == std::string_view::npos)
            break;
        listed.remove_prefix(comma + 1);
    }
    return l;
}

// i counts from 0 across the whole list and must be below the last total. The first total greater
// than i marks its item: with totals 1 and 4, i = 1 falls in the second item, at position 0.
typed_value value_list::at(std::uint64_t i) const {
    const auto end = std::upper_bound(ends_.begin(), ends_.end(), i);
    const std::size_t k = static_cast<std::size_t>(end - ends_.begin());
    const item& it = items_[k];
    if (!it.text.empty())
        return typed_value{it.text, it.value};
    const std::uint64_t j = i - (k == 0 ? 0 : ends_[k - 1]);
    // Computed from the start rather than from the previous value, so values can be asked for in
    // any order.
    std::string text = decimal_text(it.start + static_cast<std::int64_t>(j) * it.step, it.exponent);
    // Every value between the checked ends reads.
    const float v = dialog_value(text).value_or(0.0f);
    return typed_value{std::move(text), v};
}

} // namespace omnidir::table
