#pragma once

// The character's behaviour state: which behaviour modules are enabled, the record's flags
// and options, the stamps the late update keeps and the behaviour's target. Made at spawn, released with the
// character.

#include <cstddef>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/data/named_ref.h"
#include "engine/world/entity.h"
#include "navigation/routes/route_handle.h"

struct EngineObject;

struct BehaviourStateRecord {
    // Bits of flags.
    static constexpr uint32_t kMovedThisFrame = 0x01;  // cleared by every late update
    static constexpr uint32_t kModuleRan = 0x02;       // cleared whenever a module ends
    static constexpr uint32_t kPostureLocked = 0x0c;   // the default module found the posture locked
    // Set by the default module's request states as they serve their request (a move that
    // arrived, a point taken, a keyed task running); nothing clears it.
    static constexpr uint32_t kRequestServed = 0x10;
    static constexpr uint32_t kKnowsAll = 0x20;
    static constexpr uint32_t kModuleRequested = 0x40;  // the default module began on a request
    // Bit of optionFlags.
    static constexpr uint8_t kOptionA = 0x01;

    // A new zero-filled record from the current heap, or null when memory ran out.
    static BehaviourStateRecord* Create();
    static void Release(BehaviourStateRecord* record);

    uint64_t enableMask = 0;  // bit i: module i is enabled
    uint32_t flags = 0;       // its low byte is the record's flag byte
    uint8_t optionFlags = 0;
    // A variant's spawn stamps the record and sets its two counters.
    GameTime timeWord = kNeverTime;
    int32_t counters[2] = {};
    // The character's suppress byte: while set, the character starts no ambient roaming.
    uint8_t suppressByte = 0;
    GameTime movementStamp = kNeverTime;
    // The character's named settings record of the approach: retry seconds, reach and direct
    // distances.
    NamedRef approachSettingsRef{};
    int32_t mode = 0;                 // the behaviour's mode word
    GameTime modeStamp = kNeverTime;  // when the mode was last set
    GameTime lookAheadPassStamp = kNeverTime;
    GameTime lookAheadFailStamp = kNeverTime;
    // The target a behaviour set for the character to attend to: an object, or a point whose
    // w is a scatter radius, with how fast to follow it and how long to dwell on it.
    WorldEntity* targetObject = nullptr;
    Vec4 targetPoint{};
    float dwellTime = 0.0f;  // seconds
    float followRate = 0.0f;
    // The value behaviours leave for scripts to read back.
    uint64_t storedValue = 0;
    // What the spawn gives the behaviour: its two start values and the behaviour target the
    // spawn names (an object key and its value), with the target's index (-1: none taken).
    uint64_t startValue = 0;
    uint64_t secondStartValue = 0;
    uint64_t spawnTargetObject = 0;
    uint64_t spawnTargetValue = 0;
    int32_t spawnTargetIndex = -1;
    // The aim-cone limits: an angle in degrees and a value, for the plain case, for a current
    // target of kind 4 and for a character with a linked entity.
    struct AimConePair {
        float angle;
        int32_t value;
    };
    AimConePair aimCone[3] = {{90.0f, 45}, {90.0f, 45}, {110.0f, 45}};
    // The name of the interactive entity the default module's use request went to.
    uint64_t requestNameId = 0;
    // What the item-use and hit-chance rules read: option word A (bit 4 always hits, bit 5
    // knows its target, bit 7 the no-hit rule) and B (bit 0 targets always blocked, bit 1 use
    // held back), the mask of the look-ahead query, and the amount scale.
    uint32_t optionWordA = 0;
    uint32_t optionWordB = 0;
    uint64_t queryMask = 0;
    float amountScale = 1.0f;
    // The route network the character travels and the key of its route-settings record (0:
    // the default record), both set by spawn data or scripts.
    uint64_t routeNetworkKey = 0;
    uint64_t behaviourDataKey = 0;
    // The character's current route on that network; a script's placement towards a point
    // moves it to the route the placement stops on. It starts as the null handle.
    RouteHandle route;
    // The behaviour reference scripts set (Character::SetBehaviourReference): an object whose
    // route the character carries out, a key and an integer handed to the task (-1 once
    // handed); bit 0 of secondFlags starts the route backwards.
    EngineObject* referenceObject = nullptr;
    uint64_t referenceKey = 0;
    int32_t referenceIndex = -1;
    uint8_t secondFlags = 0;
    // What the character's target object is told when the character is hit while using it.
    uint64_t notifyValue = 0;
    // The object that holds the behaviour's target for the character (not owned).
    void* targetHolder = nullptr;
    // A final class's behaviour level, whether the character was hit by what it counts as a
    // hit, and the guard that keeps it from reporting a change of its action gate.
    int32_t level = 0;
    uint8_t hitByte = 0;
    uint8_t guardByte = 0;
};
