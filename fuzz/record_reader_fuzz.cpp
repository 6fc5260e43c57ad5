// Arbitrary bytes as the whole of standard input: the answer read into 20 cells, then the
// free-form read of two reals over and over, as the dialog makes them, until the run ends. The
// first byte chooses what standard input is (regular file, pipe read a byte at a time, terminal,
// pipe peeked at). A severe report ends the run through the replaced exit, which throws back
// here; every unit is closed after it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/unit_table.h"
#include "tests/support/dialog_reads.h"
#include "tests/support/fake_system.h"

namespace {

constexpr int k_source_kinds = 4;

// The record the unit holds lies inside its buffer, whatever the input was.
void check_unit_5() {
    const omnidir::unit_block* u = omnidir::find_unit(omnidir::fake::k_input_unit);
    if (u == nullptr)
        return;
    if (u->position > u->record_end || u->record_end > u->buffer.size() ||
        u->next_record + u->read_ahead > u->buffer.size())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    using omnidir::fake::source_kind;
    const auto kind = static_cast<source_kind>(data[0] % k_source_kinds);
    omnidir::fake::system sys(kind, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    std::array<char, omnidir::fake::k_answer_cells> cells{};
    float beamw = 0.0f;
    float theta = 0.0f;
    omnidir::fake::run([&] {
        omnidir::fake::read_answer(cells);
        check_unit_5();
        // Every statement takes at least one record, so the input runs out before this does.
        for (std::size_t i = 0; i <= size; ++i) {
            omnidir::fake::read_pair(beamw, theta);
            check_unit_5();
        }
    });
    return 0;
}
