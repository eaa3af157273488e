#pragma once

// The animation mirror of table slot 26 (variant E's characters): it attaches its owner to
// another entity and makes the owner's animation follow that entity's. While attached the
// owner's own animation is off, the owner takes the attached entity's transform, and its graph
// plays the mirror state in step with the attached entity's active state.

#include <cstdint>

#include "character/class/character_component_table.h"
#include "engine/world/entity.h"

class Character;

class CharacterComponent26 : public TableComponent {
public:
    static constexpr int32_t kSlot = 26;
    static constexpr uint8_t kTargetSetFlag = 0x02;  // bit 1 of the owner character's flags2
    // The state the owner's graph plays while it mirrors.
    static constexpr uint64_t kMirrorState = 0xa10eb9058e2531a0;
    // The text the mirrored entity's name is continued with to name what the owner mirrors.
    static constexpr char kMirrorSuffix[] = "_mirror";
    static constexpr float kMirrorTargetBlend = 0.2f;
    static constexpr float kMirrorHoldBlend = 0.2f;

    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent26* Create(Character* character);
    // Ends the component; bit 0 of flags also frees it.
    static void Destroy(CharacterComponent26* component, uint32_t flags);

    void FrameWork() override;
    // The entity (none for null) becomes the one mirrored; the owner's own animation goes off.
    void SetTarget(WorldEntity* target);
    // Mirrors nothing any more; the owner's own animation comes back.
    void Detach();
    bool IsAttached() const { return attached.slot != nullptr; }
    // Per frame while attached to a live entity: the mirror state requested again when the
    // attached entity's state changed, the mirror states kept at its play times, its transform
    // followed.
    void Update();
    // The owner's mirror record, with the name of what it mirrors.
    void RefreshMirrorName(const WorldEntity* target);

    int32_t lastStateIndex = 0;
    EntityHandle attached;
};
