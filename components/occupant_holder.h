#pragma once

// The character component that gives its character an occupant: at its start it creates one
// OccupantComponent, hands it the character and its policy (which keeps the occupant's state),
// and runs the occupant's update from its own frame work. The target it rides is the entity
// whose script id the character's spawn data names; it is looked for until it is found, and
// on a carrier the entry begins then.

#include <cstdint>
#include <string_view>

#include "character/class/character_component_table.h"
#include "engine/core/name_hash.h"
#include "entities/types/occupant_component.h"

class Character;

// The holder's policy: one state record for its one owner, accepting what it is offered.
class OccupantHolderPolicy : public OccupantPolicy {
public:
    OccupantState* GetState(WorldEntity* /*owner*/) override { return &state; }
    uint64_t GetSeatName(WorldEntity* /*owner*/, uint64_t /*clip*/) override { return 0; }
    bool IsOccupying(WorldEntity* /*owner*/) override { return state.occupied != 0; }
    void SetTargetNotify(WorldEntity* /*owner*/, uint64_t value) override { state.requestWord = value; }
    void CommitNotify(WorldEntity* /*owner*/, int32_t /*kind*/, uint64_t value) override {
        state.reactionName = value;
    }
    bool Accepts(WorldEntity* /*owner*/, WorldEntity* /*target*/, int32_t /*a*/) override { return true; }
    void ChangeAnimSet(WorldEntity* /*owner*/, uint64_t /*oldName*/, uint64_t /*newName*/) override {}

    OccupantState state;
};

class OccupantHolder : public TableComponent {
public:
    static constexpr int32_t kSlot = 16;
    // The spawn keys: the target's script id and the occupant's mode (1 the primary seat).
    static constexpr uint64_t kTargetKey = HashName64(std::string_view("occupantTarget"));
    static constexpr uint64_t kModeKey = HashName64(std::string_view("occupantMode"));

    // Null when memory ran out.
    static OccupantHolder* Create(Character* owner, uint64_t targetScriptId, int32_t mode);
    // The holder for a character whose spawn data names a target, in its slot.
    static void AttachFromSpawn(Character* owner, const SpawnParameterSet* params);
    ~OccupantHolder() override;

    void Start(WorldEntity* owner, int32_t b) override;
    void FrameWork() override;
    void HandleOwnerMessage(NamedMessage* message);

    OccupantComponent* occupant = nullptr;
    OccupantHolderPolicy policy;
    uint64_t targetScriptId = 0;
    int32_t mode = 1;
};
