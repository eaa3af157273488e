#pragma once

// The Character class as the world entity manager uses it: its knowledge object, the
// counters and flags the world passes read, and the per-frame world step.

#include <cstdint>

#include "engine/entity.h"

class ActorKnowledge;

// The character's state record: whether a state is set and its level.
struct CharacterStateRecord {
    bool set = false;
    int32_t level = 0;

    bool IsSet() const { return set; }
    int32_t GetLevel() const { return level; }
};

class Character : public WorldEntity {
public:
    // Bit 7 of the second flag byte blocks the animation binding.
    static constexpr uint8_t kBindingBlockedFlag = 0x80;

    ~Character() override;

    virtual bool IsActive() const { return true; }
    virtual bool IsBusy() const { return false; }
    virtual bool CanTakeBinding() const { return false; }
    virtual const CharacterStateRecord* GetStateRecord() const { return &stateRecord; }
    // The movement part of the world step.
    virtual void MovementStep() {}

    // True when either of the two block-reporting components of the table reports a block.
    bool HasBlockingComponent() const { return componentBlocks[0] != 0 || componentBlocks[1] != 0; }

    // Runs the knowledge object's per-frame tick with `self`; no knowledge object, no tick.
    static void TickKnowledge(Character* character, Character* self);
    static void TickKnowledge(Character* character) { TickKnowledge(character, character); }
    // The per-frame world step: movement, then whether it is active or holds an item.
    static void WorldStep(Character* character);

    ActorKnowledge* knowledge = nullptr;  // owned
    int32_t HoldOffFrames = 0;            // a script sets 2; the frame step counts it down
    uint64_t typeKey = 0;
    uint8_t activeOrHolding = 0;
    uint8_t componentBlocks[2] = {0, 0};
    CharacterStateRecord stateRecord;
};
