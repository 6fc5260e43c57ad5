// The line-feed table: one entry per device or file name, shared by every unit connected to it,
// holding the device's line state (line feed owed, pending prompt record, mid-line). Used by
// record output, input records, the unit table's pre-statement check and the close.
#pragma once

#include <string>

#include "runtime/status.h"

namespace omnidir {

struct unit_block;

struct line_feed_entry {
    std::string name;
    int references = 0;
    int chain = 0;
    bool line_feed_owed = false;
    unit_block* line_feed_owner = nullptr;
    bool second_line_feed = false; // read like line_feed_owed everywhere; cleared with it
    bool pending = false;
    unit_block* pending_owner = nullptr;
    bool mid_line = false;
    bool input_peek = false;

    bool owes_line_feed() const { return line_feed_owed || second_line_feed; }
    void clear_line_feed() {
        line_feed_owed = false;
        second_line_feed = false;
    }
};

constexpr int k_line_feed_chains = 521;

// Links the unit to the entry of `name`, creating it if needed (reference count plus one).
status for__add_to_lf_table(unit_block& u, const std::string& name);
// Unlinks the unit; the last unit to leave frees the entry.
void for__rm_from_lf_table(unit_block& u);

} // namespace omnidir
