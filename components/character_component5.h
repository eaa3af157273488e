#pragma once

// The held-item component of table slot 5: what the character's message handler, module
// selection and hit processing read and write of it so far.

#include <cstdint>

#include "character/class/character_component_table.h"
#include "engine/world/transform.h"
#include "entities/events/event_message.h"

class Character;
struct HeldItem;

class CharacterComponent5 : public TableComponent {
public:
    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent5* Create(Character* character);

    bool IsHolding() const { return holding != 0; }
    void* GetStateObject() const { return stateObject; }
    // Told when a blocked character gets the block signal.
    void OnBlockedSignal() { ++blockedSignals; }
    // Told of each impact on the owner: who struck (its script id, 0 when gone), where and
    // from which way.
    void NoteHit(uint64_t senderId, const Vec4& position, const Vec4& direction) {
        lastHitSender = senderId;
        lastHitPosition = position;
        lastHitDirection = direction;
        ++hitNotes;
    }
    // Takes the item whose action a hit reaction interrupted, with the hit that did it.
    void TakeHitItem(HeldItem* item, const EventMessage* message) {
        hitItem = item;
        hitItemSender = message->source;
    }
    // Whether what the component holds lets a struck (kind 0) or blasted (kind 2) owner react.
    bool AcceptsHitKind0(float /*weight*/) const { return refusesHitKind0 == 0; }
    bool AcceptsHitKind2() const { return refusesHitKind2 == 0; }

    uint8_t holding = 0;
    void* stateObject = nullptr;
    uint32_t blockedSignals = 0;
    uint64_t lastHitSender = 0;
    Vec4 lastHitPosition{};
    Vec4 lastHitDirection{};
    uint32_t hitNotes = 0;
    HeldItem* hitItem = nullptr;  // not owned
    EntityHandle hitItemSender;
    uint8_t refusesHitKind0 = 0;
    uint8_t refusesHitKind2 = 0;
};
