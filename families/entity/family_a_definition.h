#pragma once

// The definition record of a family-A entity (named by its dataRecord), as the family's code
// reads it: fields at fixed byte offsets of the record that the spawn set-up loads.

#include <cstddef>
#include <cstdint>

struct FamilyADefinition {
    uint8_t springOn;  // 0: the route spring does nothing
    uint8_t timeRamp;  // the spring rate follows the time since the last route change
    uint8_t pad2[2];
    float rampDistances[2];  // start, end of the distance ramp
    float rampRates[2];      // spring rates at the start and end of the ramp
    uint8_t pad20[4];
    // Steering tuning (degrees for angles; a weight of 0 switches its behaviour off).
    uint8_t keepMovingWhenSensing;  // 24
    uint8_t repeatSighting;         // 25
    uint8_t sensePlayer;            // 26
    uint8_t senseWorld;             // 27
    uint8_t senseNeighbours;        // 28
    uint8_t pad29[3];
    float senseForwardRadius;  // 32
    float senseSideRadius;     // 36
    float freeAlignWeight;     // 40
    uint8_t pad44[12];
    float freeAlignAngle;  // 56
    uint8_t pad60[4];
    float corridorWeight;     // 64
    float followAlignWeight;  // 68
    float followAlignAngle;   // 72
    uint8_t pad76[4];
    float corridorInner;     // 80
    float corridorOuter;     // 84
    float separationWeight;  // 88
    float separationOuter;   // 92
    float separationInner;   // 96
    float neighbourRadius;   // 100: how far an entity gathers its neighbours
    uint8_t pad104[28];
    float followWeight;  // 132
    uint8_t pad136[4];
    float followNear;     // 140
    float followFar;      // 144
    float speedDiffLow;   // 148
    float speedDiffHigh;  // 152
    uint8_t pad156[4];
    int32_t registryValue;  // 160: what the registry keeps for the entity, when byte 237 says so
    float registryWeight;   // 164: the radius the registry keeps, likewise
    uint8_t pad168[8];
    float seekWeight;     // 176
    float seekAngle;      // 180
    float arrivalRadius;  // 184
    uint8_t pad188[8];
    uint8_t movementDisabled;  // 196
    uint8_t pad197;
    uint8_t placementExempt;  // 198
    uint8_t pad199[5];
    uint8_t optionalComponentA;  // 204
    uint8_t optionalComponentB;  // 205
    uint8_t optionalParameter;   // 206
    uint8_t optionalAnimEntry;   // 207
    uint8_t pad208[29];
    uint8_t registerWithValues;  // 237
    uint8_t pad238[8];
    uint8_t alwaysUpdateVisible;  // 246
    uint8_t pad247;
    float renderFarDistance;  // 248
    uint8_t pad252[28];
    uint64_t defaultProfileId;  // 280: the motion profile the controller starts with
    uint8_t pad288[32];
    uint8_t wakeSwitchA;  // 320
    uint8_t pad321;
    uint8_t reactToPassing;      // 322: step aside from a mover passing close
    uint8_t reactWhileStanding;  // 323: a standing entity turns toward a mover near it
    float speedSpringRate;       // 324: the speed spring's rate; negative switches the spring off
    float baseTurnRate;          // 328: radians a second before the turn factors
    uint8_t pad332[64];
    uint8_t wakeSwitchB;  // 396
    uint8_t pad397[27];
    uint8_t wakeSwitchC;  // 424
    uint8_t pad425[47];
    uint8_t ignoreEvents;  // 472
    uint8_t pad473[3];
    uint32_t eventTeamMask;  // 476: events from these teams are not handled
};

// Byte 0 is read by the route spring (springOn) and by free steering, which then steers
// straight along its desired direction.
inline bool SteersStraight(const FamilyADefinition* definition) {
    return definition->springOn != 0;
}

static_assert(offsetof(FamilyADefinition, rampDistances) == 4);
static_assert(offsetof(FamilyADefinition, rampRates) == 12);
static_assert(offsetof(FamilyADefinition, keepMovingWhenSensing) == 24);
static_assert(offsetof(FamilyADefinition, senseForwardRadius) == 32);
static_assert(offsetof(FamilyADefinition, freeAlignAngle) == 56);
static_assert(offsetof(FamilyADefinition, corridorWeight) == 64);
static_assert(offsetof(FamilyADefinition, corridorInner) == 80);
static_assert(offsetof(FamilyADefinition, separationInner) == 96);
static_assert(offsetof(FamilyADefinition, followWeight) == 132);
static_assert(offsetof(FamilyADefinition, speedDiffHigh) == 152);
static_assert(offsetof(FamilyADefinition, registryValue) == 160);
static_assert(offsetof(FamilyADefinition, registryWeight) == 164);
static_assert(offsetof(FamilyADefinition, seekWeight) == 176);
static_assert(offsetof(FamilyADefinition, arrivalRadius) == 184);
static_assert(offsetof(FamilyADefinition, movementDisabled) == 196);
static_assert(offsetof(FamilyADefinition, placementExempt) == 198);
static_assert(offsetof(FamilyADefinition, optionalComponentA) == 204);
static_assert(offsetof(FamilyADefinition, optionalAnimEntry) == 207);
static_assert(offsetof(FamilyADefinition, registerWithValues) == 237);
static_assert(offsetof(FamilyADefinition, alwaysUpdateVisible) == 246);
static_assert(offsetof(FamilyADefinition, renderFarDistance) == 248);
static_assert(offsetof(FamilyADefinition, defaultProfileId) == 280);
static_assert(offsetof(FamilyADefinition, wakeSwitchA) == 320);
static_assert(offsetof(FamilyADefinition, reactToPassing) == 322);
static_assert(offsetof(FamilyADefinition, reactWhileStanding) == 323);
static_assert(offsetof(FamilyADefinition, speedSpringRate) == 324);
static_assert(offsetof(FamilyADefinition, baseTurnRate) == 328);
static_assert(offsetof(FamilyADefinition, wakeSwitchB) == 396);
static_assert(offsetof(FamilyADefinition, wakeSwitchC) == 424);
static_assert(offsetof(FamilyADefinition, ignoreEvents) == 472);
static_assert(offsetof(FamilyADefinition, eventTeamMask) == 476);
