// The line-feed table: chains of entries kept in ascending byte order of their names.
#include "runtime/line_feed_table.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <vector>

#include "runtime/unit_block.h"

namespace omnidir {
namespace {

using chain = std::vector<std::unique_ptr<line_feed_entry>>;
std::array<chain, k_line_feed_chains> g_chains;

// Any function of the name would do; only one entry per name matters. This one mixes the head
// and the tail of the name, skipping the common prefix of long path names.
int chain_of(const std::string& name) {
    std::uint32_t head = 0;
    std::uint32_t tail = 0;
    const std::size_t n = name.size();
    const std::size_t skip = n > 16 ? 8 : 0;
    for (std::size_t i = 0; i < 4 && skip + i < n; ++i)
        head = (head << 8) | static_cast<unsigned char>(name[skip + i]);
    for (std::size_t i = n >= 4 ? n - 4 : 0; i < n; ++i)
        tail = (tail << 8) | static_cast<unsigned char>(name[i]);
    return static_cast<int>((head ^ (tail * 31u) ^ static_cast<std::uint32_t>(n)) %
                            k_line_feed_chains);
}

} // namespace

status for__add_to_lf_table(unit_block& u, const std::string& name) {
    const int c = chain_of(name);
    chain& ch = g_chains[static_cast<std::size_t>(c)];
    auto at = std::lower_bound(ch.begin(), ch.end(), name,
                               [](const auto& e, const std::string& n) { return e->name < n; });
    if (at == ch.end() || (*at)->name != name) {
        try {
            auto entry = std::make_unique<line_feed_entry>();
            entry->name = name;
            entry->chain = c;
            at = ch.insert(at, std::move(entry));
        } catch (const std::bad_alloc&) {
            return status::insufficient_memory;
        }
    }
    (*at)->references += 1;
    u.lf = at->get();
    return status::ok;
}

void for__rm_from_lf_table(unit_block& u) {
    line_feed_entry* e = u.lf;
    if (e == nullptr)
        return;
    u.lf = nullptr;
    if (e->line_feed_owner == &u)
        e->line_feed_owner = nullptr;
    if (e->pending_owner == &u) {
        e->pending_owner = nullptr;
        e->pending = false;
    }
    if (--e->references > 0)
        return;
    chain& ch = g_chains[static_cast<std::size_t>(e->chain)];
    ch.erase(std::remove_if(ch.begin(), ch.end(), [e](const auto& p) { return p.get() == e; }),
             ch.end());
}

} // namespace omnidir
