/*
 * Keeps one table of time stamps for the program and measures the frame time against them.
 * ElapsedSince and Stamp take no lock themselves, so the caller puts Lock and Unlock around the
 * pair, while Reset takes the lock on its own.
 */
#include "components/cooldown_stamps.h"

#include "options/frame_state.h"

void CooldownStamps::Init(CooldownStamps* table) {
    table->lockName = kLockName;
    table->lockKind = kLockKind;
    for (GameTime& stamp : table->stamps) stamp = kNeverTime;
}

void CooldownStamps::Lock(CooldownStamps* table, std::source_location loc) {
    table->lock.LockExclusive(loc);
}

void CooldownStamps::Unlock(CooldownStamps* table, std::source_location loc) {
    table->lock.UnlockExclusive(loc);
}

GameTime CooldownStamps::ElapsedSince(const CooldownStamps* table, int32_t slot) {
    const GameTime now = GetFrameTime();
    // A slot outside the table reads like one that was never stamped.
    if (slot < 0 || slot >= kSlotCount) return now - kNeverTime;
    return now - table->stamps[slot];
}

void CooldownStamps::Stamp(CooldownStamps* table, int32_t slot) {
    if (slot < 0 || slot >= kSlotCount) return;
    table->stamps[slot] = GetFrameTime();
}

void CooldownStamps::Reset(CooldownStamps* table) {
    const RwExclusiveHold hold(&table->lock);
    for (GameTime& stamp : table->stamps) stamp = kNeverTime;
}

CooldownStamps* GetCooldownStamps() {
    static CooldownStamps table;
    return &table;
}
