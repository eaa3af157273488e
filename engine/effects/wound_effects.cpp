/*
 * Keeps the wounds each body shows in a fixed array of entries, found by linear search. Apply,
 * SetSlot and RegisterItem claim an entry when the body has none, while Refresh and Find only
 * look. Setup must run first because it supplies the lock, and the calls return early without one.
 * Apart from Setup, nothing hands an entry back: it becomes available once its body's handle stops
 * resolving.
 */
#include "engine/effects/wound_effects.h"

namespace {

// Setup gives this lock to every registry, so calls on different registries also wait for each
// other.
std::mutex g_woundLock;
WoundRegistry g_registry;

void ClearEntry(WoundEntry* entry) {
    // Only these two bits are cleared; the other six keep their values.
    entry->flags &= static_cast<uint8_t>(~(WoundEntry::kInUse | WoundEntry::kStale));
    for (int32_t i = 0; i < WoundEntry::kSlotCount; ++i) {
        entry->slots[i] = WoundEntry::kEmptySlot;
        entry->effectKeys[i] = 0;
    }
    entry->anchorIndex = WoundEntry::kNoAnchor;
    entry->body = EntityHandle{};
    for (EntityHandle& item : entry->items) item = EntityHandle{};
}

// Needs the lock held and a non-null body: a null one would match an in-use entry whose body is
// gone, since that handle resolves to null too.
WoundEntry* FindEntry(WoundRegistry* registry, const WorldEntity* body) {
    for (WoundEntry& entry : registry->entries) {
        if ((entry.flags & WoundEntry::kInUse) != 0 && entry.body.Resolve() == body) return &entry;
    }
    return nullptr;
}

// The body's entry, else a free one (or one whose body is gone) taken for it.
WoundEntry* EntryFor(WoundRegistry* registry, const WorldEntity* body) {
    // The whole array is searched for the body before anything is claimed. Otherwise a body
    // holding entry 5 could be given entry 2 as well once that one came free.
    if (WoundEntry* entry = FindEntry(registry, body)) return entry;
    for (WoundEntry& entry : registry->entries) {
        if ((entry.flags & WoundEntry::kInUse) != 0 && entry.body.Resolve() != nullptr) continue;
        // Clearing comes before claiming, since it drops the in-use bit and the body handle. It
        // also keeps the former body's wounds from passing to the new one.
        ClearEntry(&entry);
        entry.flags |= WoundEntry::kInUse;
        EntityHandle::FromEntity(&entry.body, body);
        return &entry;
    }
    return nullptr;
}

}  // namespace

WoundRegistry* WoundEffects::Registry() {
    return &g_registry;
}

// Takes no lock, since it is what installs it, so it must finish before other threads use the
// registry.
void WoundEffects::Setup(WoundRegistry* registry) {
    for (WoundEntry& entry : registry->entries) ClearEntry(&entry);
    registry->lock = &g_woundLock;
    registry->refreshTarget = nullptr;
    registry->pointer = nullptr;
    registry->counter = 0;
}

bool WoundEffects::Apply(WoundRegistry* registry, const WorldEntity* body, uint64_t key, uint32_t slot) {
    if (body == nullptr || key == 0 || slot >= WoundEntry::kSlotCount || registry->lock == nullptr)
        return false;
    std::lock_guard hold(*registry->lock);
    WoundEntry* entry = EntryFor(registry, body);
    if (entry == nullptr) return false;
    entry->effectKeys[slot] = key;
    // The anchor is copied now, so a later SetSlot moves only wounds applied after it. With no
    // anchor set the slot gets 0, which still differs from the empty mark 254.
    entry->slots[slot] = entry->anchorIndex != WoundEntry::kNoAnchor ? entry->anchorIndex : 0;
    entry->flags |= WoundEntry::kStale;
    return true;
}

bool WoundEffects::SetSlot(WoundRegistry* registry, const WorldEntity* body, uint16_t index) {
    if (body == nullptr || registry->lock == nullptr) return false;
    std::lock_guard hold(*registry->lock);
    WoundEntry* entry = EntryFor(registry, body);
    if (entry == nullptr) return false;
    // Passing 0xffff equals kNoAnchor, so the body's next wounds fall back to 0.
    entry->anchorIndex = index;
    return true;
}

void WoundEffects::Refresh(WoundRegistry* registry, const WorldEntity* body, int32_t flag) {
    if (body == nullptr || flag != 1 || registry->lock == nullptr) return;
    std::lock_guard hold(*registry->lock);
    WoundEntry* entry = FindEntry(registry, body);
    // Counts refreshes that had something to push, not calls: two Apply calls followed by two
    // Refresh calls add 1.
    if (entry == nullptr || (entry->flags & WoundEntry::kStale) == 0) return;
    entry->flags &= static_cast<uint8_t>(~WoundEntry::kStale);
    ++registry->counter;
}

bool WoundEffects::RegisterItem(WoundRegistry* registry, const WorldEntity* body, const WorldEntity* item) {
    if (body == nullptr || item == nullptr || registry->lock == nullptr) return false;
    std::lock_guard hold(*registry->lock);
    WoundEntry* entry = EntryFor(registry, body);
    if (entry == nullptr) return false;
    // All four places are checked for the item first. An item that has gone may leave a gap ahead
    // of this one, and filling it straight away would register the item twice.
    for (EntityHandle& slot : entry->items) {
        if (slot.Resolve() == item) return true;
    }
    for (EntityHandle& slot : entry->items) {
        // A place whose item no longer exists counts as empty, so a fifth item is accepted once
        // one of four is destroyed.
        if (slot.Resolve() != nullptr) continue;
        EntityHandle::FromEntity(&slot, item);
        return true;
    }
    return false;
}

// Copies the entry under the lock, so the caller can read it afterwards without holding one. On
// false, `out` is left untouched.
bool WoundEffects::Find(WoundRegistry* registry, const WorldEntity* body, WoundEntry* out) {
    if (body == nullptr || registry->lock == nullptr) return false;
    std::lock_guard hold(*registry->lock);
    const WoundEntry* entry = FindEntry(registry, body);
    if (entry == nullptr) return false;
    *out = *entry;
    return true;
}
