/*
 * Keeps three separate pieces of process-wide state: links by entity address, the focused entity
 * with its type, and a word of override bits. The first two each have their own mutex, while the
 * bits are a lone atomic. Links are stored as raw pointers, so a link must be removed before it is
 * destroyed.
 */
#include "engine/players/controller_link.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

namespace {

struct Links {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, ControllerLink*> links;
};

Links& AllLinks() {
    static Links links;
    return links;
}

}  // namespace

int32_t ControllerLink::Query(const ControllerLink* link, QueryRecord* out, int32_t capacity,
                              uint64_t /*mask*/, float /*radius*/) {
    if (link == nullptr || link->offersQuery == 0) return 0;
    // The smallest bound wins: capacity 50 with 40 records copies 32, and capacity 8 copies 8.
    const int32_t count = std::min({capacity, link->recordCount, kQueryCapacity});
    std::copy(link->records, link->records + count, out);
    return count;
}

namespace ControllerLinks {

ControllerLink* Get(const WorldEntity* entity) {
    if (entity == nullptr) return nullptr;
    const std::lock_guard hold(AllLinks().mutex);
    const auto found = AllLinks().links.find(entity);
    return found != AllLinks().links.end() ? found->second : nullptr;
}

void Set(const WorldEntity* entity, ControllerLink* link) {
    const std::lock_guard hold(AllLinks().mutex);
    if (link == nullptr) {
        AllLinks().links.erase(entity);
    } else {
        AllLinks().links[entity] = link;
    }
}

void Reset() {
    const std::lock_guard hold(AllLinks().mutex);
    AllLinks().links.clear();
}

}  // namespace ControllerLinks

namespace InteractionFocus {

namespace {
std::mutex g_focusMutex;
EntityHandle g_focus;
uint64_t g_focusType = 0;
}  // namespace

WorldEntity* Get(uint64_t* recordType) {
    const std::lock_guard hold(g_focusMutex);
    *recordType = g_focusType;
    return g_focus.Resolve();
}

void Set(const WorldEntity* entity, uint64_t recordType) {
    const std::lock_guard hold(g_focusMutex);
    // Handle and type change under one lock, so Get never pairs one call's entity with another
    // call's type.
    g_focus = entity != nullptr ? entity->GetHandle() : EntityHandle{};
    g_focusType = entity != nullptr ? recordType : 0;
}

}  // namespace InteractionFocus

namespace MovementOverride {

namespace {
std::atomic<uint64_t> g_bits{0};
}  // namespace

bool TestBit(int32_t bit) {
    // The range test must come first, since shifting by a negative amount or by 64 and more is
    // undefined. With bits 5, bit 2 gives 5 >> 2 = 1, true; bit 1 gives 2, whose low bit is 0,
    // false.
    return bit >= 0 && bit < 64 && ((g_bits.load(std::memory_order_relaxed) >> bit) & 1u) != 0;
}

void SetBits(uint64_t bits) {
    g_bits.store(bits, std::memory_order_relaxed);
}

}  // namespace MovementOverride
