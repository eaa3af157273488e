#pragma once

// What a character's target choice remembers: the shared subject record its group assigned it
// (the choice key), a target a script locked, and the last and previous choices it holds for
// or against. The group's target assignment writes the choice; the knowledge container follows
// it as its primary entry.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "gameplay/indexed_handle.h"

class Character;

struct TargetSelectionRecord {
    // The parameter the rule flag is read under.
    static constexpr uint64_t kRuleFlagKey = 0x9b2800fdd391e49f;

    EntityHandle Owner;
    IndexedHandle ChoiceKey;
    EntityHandle LockedTarget;
    uint64_t LastChoiceId = 0;
    uint64_t PreviousChoiceId = 0;
    uint64_t ChoiceExtra = 0;
    GameTime PreviousChoiceUntil = 0;
    GameTime ChangedAt = kNeverTime;
    uint8_t RuleFlag = 0;

    // At spawn: the owner (empty for null), no choice, nothing locked, the last choice from the
    // owner's choice history and the rule flag from its parameters. The previous choice is kept.
    static void Init(TargetSelectionRecord* record, const Character* owner);
    static void ResetChoiceKey(TargetSelectionRecord* record) { record->ChoiceKey = IndexedHandle{}; }
    // The owner's knowledge re-keyed an entry: a choice of the old key follows it.
    static void ReplaceChoiceKey(TargetSelectionRecord* record, const IndexedHandle& oldKey,
                                 const IndexedHandle& newKey);
    // On the program's own 64-bit clock, not the game clock.
    static GameTime TimeSinceChanged(const TargetSelectionRecord* record);

    // The owner and the choice are dropped; the held choices stay.
    static void Clear(TargetSelectionRecord* record);
    // A live locked target the owner knows (not overridden) is chosen; else `fallback`, as given.
    static void RefreshChoiceKey(TargetSelectionRecord* record, const IndexedHandle& fallback);
    static void SetLockedTarget(TargetSelectionRecord* record, const EntityHandle& target) {
        record->LockedTarget = target;
    }
    // Held against until `seconds` from now by the entity's clock; below 0: with no end.
    static void SetPreviousChoice(TargetSelectionRecord* record, const WorldEntity* entity, float seconds);
    static void SetLastChoice(TargetSelectionRecord* record, const WorldEntity* entity);
};
