// Recent results of a function of one float, by its bit pattern: the table tool keeps the terms
// of the estimate and the texts of the values it renders, as files and sweeps repeat their values
// from row to row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace omnidir::table {

// 2^SetBits sets of two results, the one used last first. Subtle: two values that take turns in
// rows and share a set (a sweep alternates between two) both stay; with one result a set they
// would push each other out on every row.
template <typename Value, int SetBits>
class bits_memo {
  public:
    // The result for `bits`, from `compute()` when it is not kept.
    template <typename Compute>
    const Value& get(std::uint32_t bits, Compute&& compute) {
        entry* set = &entries_[set_of(bits) * 2];
        if (set[0].filled && set[0].bits == bits)
            return set[0].value;
        if (set[1].filled && set[1].bits == bits) {
            std::swap(set[0], set[1]);
            return set[0].value;
        }
        set[1] = set[0];
        set[0].bits = bits;
        set[0].filled = true;
        set[0].value = compute();
        return set[0].value;
    }

  private:
    struct entry {
        std::uint32_t bits = 0;
        bool filled = false;
        Value value{};
    };
    // Fibonacci hashing: values that differ only in their low fraction bits, or not at all
    // there (5.25, 5.5), spread over the sets.
    static std::size_t set_of(std::uint32_t bits) {
        return static_cast<std::size_t>((std::uint64_t{bits} * 0x9E3779B97F4A7C15u) >>
                                        (64 - SetBits));
    }
    std::unique_ptr<entry[]> entries_ = std::make_unique<entry[]>(std::size_t{2} << SetBits);
};

} // namespace omnidir::table
