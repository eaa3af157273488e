/*
 * Stores the session's entries and the log of routed messages in one record behind one mutex. A
 * slot counts as filled only through its used flag, which SetEntry raises and ClearEntries drops.
 * The routed log has its own Reset and is untouched by ClearEntries.
 */
#include "engine/platform/session_entries.h"

#include <mutex>

namespace {

struct Entries {
    std::mutex mutex;
    SessionEntry slots[kSessionEntryCount] = {};
    bool used[kSessionEntryCount] = {};
    int32_t defaultSlot = -1;
    std::vector<RoutedMessage> routed;
};

Entries& TheEntries() {
    static Entries entries;
    return entries;
}

bool ValidSlot(int32_t slot) {
    return slot >= 0 && slot < kSessionEntryCount;
}

}  // namespace

namespace Session {

// The range test runs before used is read, so slot -1 or 64 gives null. The pointer leads into
// static storage, so it stays valid, and a later SetEntry on that slot changes what it shows.
const SessionEntry* GetEntryAt(int32_t slot) {
    Entries& entries = TheEntries();
    std::lock_guard<std::mutex> hold(entries.mutex);
    return ValidSlot(slot) && entries.used[slot] ? &entries.slots[slot] : nullptr;
}

const SessionEntry* GetEntryByIndex(int32_t index) {
    return GetEntryAt(index);
}

const SessionEntry* GetDefaultEntry() {
    int32_t slot = -1;
    {
        Entries& entries = TheEntries();
        std::lock_guard<std::mutex> hold(entries.mutex);
        slot = entries.defaultSlot;
    }
    return GetEntryAt(slot);
}

void SetEntry(int32_t slot, const SessionEntry& entry) {
    if (!ValidSlot(slot)) return;
    Entries& entries = TheEntries();
    std::lock_guard<std::mutex> hold(entries.mutex);
    entries.slots[slot] = entry;
    entries.used[slot] = true;
}

// The slot is stored unchecked; GetDefaultEntry gives null while it is out of range or unfilled.
void SetDefaultEntry(int32_t slot) {
    Entries& entries = TheEntries();
    std::lock_guard<std::mutex> hold(entries.mutex);
    entries.defaultSlot = slot;
}

void ClearEntries() {
    Entries& entries = TheEntries();
    std::lock_guard<std::mutex> hold(entries.mutex);
    for (bool& used : entries.used) used = false;
    entries.defaultSlot = -1;
}

}  // namespace Session

namespace SessionRouting {

void Route(const RoutedMessage& message) {
    Entries& entries = TheEntries();
    std::lock_guard<std::mutex> hold(entries.mutex);
    entries.routed.push_back(message);
}

std::vector<RoutedMessage> Routed() {
    Entries& entries = TheEntries();
    std::lock_guard<std::mutex> hold(entries.mutex);
    return entries.routed;
}

void Reset() {
    Entries& entries = TheEntries();
    std::lock_guard<std::mutex> hold(entries.mutex);
    entries.routed.clear();
}

}  // namespace SessionRouting
