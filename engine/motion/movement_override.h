#pragma once

// The engine's movement-override record: while bit 61 of its flag word is set, something above
// the characters has taken over their movement. Headless it exists only once installed.

#include <atomic>
#include <cstdint>

struct MovementOverrideRecord {
    static constexpr uint64_t kOverriddenBit = uint64_t{1} << 61;
    std::atomic<uint64_t> flags{0};
};

// Null until installed; installing null removes it.
MovementOverrideRecord* GetMovementOverrideRecord();
void SetMovementOverrideRecord(MovementOverrideRecord* record);
// Whether the record exists with its overridden bit set.
bool IsMovementOverridden();
