// The dialog's own free-form reader on standard input, for the Python package's from_text test:
// usage: free_form_probe COUNT OUT_FILE < TEXT. One list-directed statement on unit 5 with COUNT
// real items, as the dialog reads its two; after each item's call OUT_FILE gets the item's bits
// in hex on a line of its own (an item that the statement left unchanged keeps FFFFFFFF). A
// failure is reported by the run-time and ends the run with its status, as in the dialog.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "dialog/format_lists.h"
#include "io/input/list_directed.h"
#include "runtime/item_descriptor.h"
#include "runtime/startup.h"
#include "runtime/unit_block.h"

int main(int argc, char** argv) {
    using namespace omnidir;
    if (argc != 3) {
        std::fprintf(stderr, "usage: free_form_probe COUNT OUT_FILE < TEXT\n");
        return 2;
    }
    const long count = std::strtol(argv[1], nullptr, 10);
    std::FILE* out = std::fopen(argv[2], "w");
    if (count < 1 || out == nullptr) {
        std::fprintf(stderr, "free_form_probe: a count of at least 1 and a writable file\n");
        return 2;
    }
    for_rtl_init_(1, argv);
    std::vector<float> items(static_cast<std::size_t>(count), std::bit_cast<float>(0xFFFFFFFFu));
    control_block cb{};
    for (long i = 0; i < count; ++i) {
        const arg_slot ref[] = {address_slot(&items[static_cast<std::size_t>(i)])};
        const auto& descriptor = i + 1 < count ? dialog::k_real_ref_more : dialog::k_real_ref_end;
        if (i == 0)
            for_read_seq_lis(cb, 5, k_dialog_flags, descriptor.data(), ref);
        else
            for_read_seq_lis_xmit(cb, descriptor.data(), ref);
        std::fprintf(out, "%08X\n",
                     std::bit_cast<std::uint32_t>(items[static_cast<std::size_t>(i)]));
        std::fflush(out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
