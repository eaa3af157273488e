/*
 * Holds one process-wide pointer to a record its installer owns and must keep alive while readers
 * may use it.
 */
#include "engine/motion/movement_override.h"

namespace {
std::atomic<MovementOverrideRecord*> installed{nullptr};
}

MovementOverrideRecord* GetMovementOverrideRecord() {
    // Pairs with the release store, so a thread that sees the pointer also sees what was written
    // to the record before it was installed.
    return installed.load(std::memory_order_acquire);
}

void SetMovementOverrideRecord(MovementOverrideRecord* record) {
    installed.store(record, std::memory_order_release);
}

bool IsMovementOverridden() {
    // Loaded once, so the null test and the flag read concern the same record even if another is
    // installed meanwhile.
    const MovementOverrideRecord* record = GetMovementOverrideRecord();
    return record != nullptr && (record->flags.load() & MovementOverrideRecord::kOverriddenBit) != 0;
}
