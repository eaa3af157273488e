/*
 * Keeps the point set last handed over for an entity in the caller's header and answers name
 * look-ups from that header. Update stores only the pointer to the records, so Find reads the
 * caller's array as it stands at the time of the call. The registry takes no part in look-ups; it
 * only totals updates and points.
 */
#include "engine/world/named_points.h"

namespace NamedPointTable {

NamedPointRegistry* GetRegistry() {
    static NamedPointRegistry registry;
    return &registry;
}

void Update(NamedPointRegistry* registry, const WorldEntity* /*entity*/, int32_t /*first*/, int32_t count,
            const NamedPointRecord* records, int32_t, int32_t, int32_t, int32_t, int32_t mode,
            const void* descriptor, int32_t, int32_t, NamedPointSetHeader* header, bool flag0, bool flag1,
            bool flag2, bool flag3, bool flag4) {
    if (header == nullptr || records == nullptr || count < 0) return;
    header->records = records;
    // CountOf and ModeOf unpack this word: count 3 with mode 2 is stored as 0x0000000200000003.
    header->word = static_cast<uint32_t>(count) | (static_cast<uint64_t>(static_cast<uint32_t>(mode)) << 32);
    header->descriptor = descriptor;
    // flag0 and flag3 alone give 1 | 8 = 9.
    header->options = static_cast<uint8_t>((flag0 ? 1 : 0) | (flag1 ? 2 : 0) | (flag2 ? 4 : 0) |
                                           (flag3 ? 8 : 0) | (flag4 ? 16 : 0));
    ++header->updates;
    // The header is already filled, so a null registry loses only the totals.
    if (registry == nullptr) return;
    registry->updates.fetch_add(1, std::memory_order_relaxed);
    registry->pointsHanded.fetch_add(static_cast<uint64_t>(count), std::memory_order_relaxed);
}

const NamedPointRecord* Find(const NamedPointSetHeader* header, uint64_t name) {
    if (header == nullptr || header->records == nullptr) return nullptr;
    const int32_t count = CountOf(header);
    for (int32_t i = 0; i < count; ++i)
        if (header->records[i].name == name) return &header->records[i];
    return nullptr;
}

void ResetRegistry() {
    GetRegistry()->updates.store(0, std::memory_order_relaxed);
    GetRegistry()->pointsHanded.store(0, std::memory_order_relaxed);
}

}  // namespace NamedPointTable
