#pragma once

// What the combat tasks read of a character and other layers write: the body's link to the
// tracked subject, the positioning order a behaviour module or native fills, the aim-point
// override, the positioning flags and the stamps and values the engagement keeps.

#include <algorithm>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "engine/world/location_ref.h"

// The collision body of the character's root part: the engine reads the entity it is linked to.
struct CharacterBody {
    EntityHandle linkedEntity;
    // The body's three speed values (units a second) and whether the link rig may lift it.
    float speeds[3] = {};
    uint8_t liftFlag = 0;

    static float LargestSpeed(const CharacterBody* body) {
        return body != nullptr ? std::max({body->speeds[0], body->speeds[1], body->speeds[2]}) : 0.0f;
    }
};

// Where the character should stand in a fight and how it gets there.
struct PositioningOrder {
    uint8_t active = 0;
    LocationRef location;
    int32_t moveMode = 0;
    int32_t settingA = 0;
    Vec4 strafeDirection{};  // world vector
    uint8_t strafe = 0;
    LocationRef strafeAnchor;
    uint8_t hold = 0;
    float holdRadius = 0.0f;  // also the strafe rate, degrees per second
};

struct CombatRecord;

struct CombatInputs {
    static constexpr uint8_t kFaceSubject = 0x01;  // positioningFlags bit 0
    static constexpr uint8_t kLeadTarget = 0x08;   // positioningFlags bit 3

    PositioningOrder order;
    LocationRef aimOverride;
    uint8_t aimOverrideSet = 0;  // the override counts only while set
    uint8_t positioningFlags = 0;
    GameTime reactionStamp = kNeverTime;
    GameTime lastActionStamp = kNeverTime;
    // Set while the character fights as directed by its mode: no glances, no close actions.
    uint8_t modeFlag = 0;
    float combatMoveValue = 0.0f;
    uint64_t engagementHash = 0;
    float repathDistance = 2.0f;
    // The character's current combat record (its distance bands), null for none.
    const CombatRecord* combatRecord = nullptr;
    // The entity the character keeps in view, the carrier it rides in (empty for none) and the
    // point it looks at while it waits (valid while hasLookPoint is set).
    EntityHandle viewTarget;
    EntityHandle carrier;
    Vec4 lookPoint{};
    uint8_t hasLookPoint = 0;
};
