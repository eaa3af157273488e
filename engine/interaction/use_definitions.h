#pragma once

// What the engine keeps on the uses of a character: the use definitions by use key (which
// states, teams and conditions a use admits) and the hold test that marks characters held out
// of every use.

#include <cstdint>

#include "engine/world/entity.h"

struct UseDefinition {
    static constexpr uint32_t kAnyState = 0x01;  // bit 0 of allowedStates: no state test
    // The state bits a character shows: idle, in the override state, or by its part's mode.
    static constexpr uint32_t kOverrideState = 0x02;
    static constexpr uint32_t kModeZeroState = 0x04;
    static constexpr uint32_t kModeActiveState = 0x08;
    static constexpr uint32_t kIdleState = 0x10;

    uint64_t key = 0;
    uint32_t allowedStates = kAnyState;
    uint32_t teamMask = UINT32_MAX;  // bit t: a character of team t may use it
    uint8_t admitsFlagH = 0;         // the use goes ahead while the character's state flag H holds
    uint8_t admitsHeldItem = 0;
    // The use goes ahead while the primary part of the character's table is active in mode 1
    // or 2; a use of kind kFreeKind always does.
    uint8_t admitsActivePart = 0;
    // The use goes ahead while the character's mode (or its target's) is mode 1.
    uint8_t admitsModeOne = 0;
    uint64_t kind = 0;
    static constexpr uint64_t kFreeKind = 0xa19e23a3229c5733;
};

namespace UseDefinitions {
constexpr int32_t kCapacity = 32;
// Files the definition under its key (replacing one there); false when the table is full.
// The caller keeps the definition alive while it is filed.
bool Register(const UseDefinition* definition);
const UseDefinition* Find(uint64_t key);
void Reset();
}  // namespace UseDefinitions

namespace UseHolds {
void Hold(const EntityHandle& handle);
void Release(const EntityHandle& handle);
bool IsHeld(const EntityHandle& handle);
void Reset();
}  // namespace UseHolds
