/*
 * Stores one identity per session slot, with a flag for whether it was given. SetSlotIdentity
 * fills a slot, TranslateIdentity copies it out, and ClearSlotIdentities drops the flags, all
 * under one mutex.
 */
#include "engine/platform/session_identity.h"

#include <mutex>

namespace {

struct SlotIdentities {
    std::mutex mutex;
    SessionIdentity identities[Session::kIdentitySlots] = {};
    bool set[Session::kIdentitySlots] = {};
};

SlotIdentities& Slots() {
    static SlotIdentities slots;
    return slots;
}

bool InRange(int32_t slot) {
    return slot >= 0 && slot < Session::kIdentitySlots;
}

}  // namespace

namespace Session {

bool SetSlotIdentity(int32_t slot, const SessionIdentity& identity) {
    if (!InRange(slot)) return false;
    const std::lock_guard guard(Slots().mutex);
    Slots().identities[slot] = identity;
    Slots().set[slot] = true;
    return true;
}

bool TranslateIdentity(int32_t slot, uint64_t* name, uint64_t* secondName, uint64_t* scriptId) {
    if (!InRange(slot)) return false;
    const std::lock_guard guard(Slots().mutex);
    // Both tests come before the first write, so a false result leaves the caller's three values
    // unchanged. None of the three pointers may be null once the slot is set.
    if (!Slots().set[slot]) return false;
    const SessionIdentity& identity = Slots().identities[slot];
    *name = identity.name;
    *secondName = identity.secondName;
    *scriptId = identity.scriptId;
    return true;
}

void ClearSlotIdentities() {
    const std::lock_guard guard(Slots().mutex);
    for (bool& set : Slots().set) set = false;
}

}  // namespace Session
