#pragma once

// The definition record of a family-A entity (named by its dataRecord), as the family's code
// reads it: fields at fixed byte offsets of the record that the spawn set-up loads.

#include <cstddef>
#include <cstdint>

struct FamilyADefinition {
    uint8_t springOn;      // 0: the route spring does nothing
    uint8_t timeRamp;      // the spring rate follows the time since the last route change
    uint8_t pad2[2];
    float rampDistances[2];  // start, end of the distance ramp
    float rampRates[2];      // spring rates at the start and end of the ramp
    uint8_t pad20[176];
    uint8_t movementDisabled;  // 196
    uint8_t pad197;
    uint8_t placementExempt;  // 198
    uint8_t pad199[5];
    uint8_t optionalComponentA;   // 204
    uint8_t optionalComponentB;   // 205
    uint8_t optionalParameter;    // 206
    uint8_t optionalAnimEntry;    // 207
    uint8_t pad208[38];
    uint8_t alwaysUpdateVisible;  // 246
    uint8_t pad247;
    float renderFarDistance;  // 248
    uint8_t pad252[28];
    uint64_t defaultProfileId;  // 280: the motion profile the controller starts with
    uint8_t pad288[32];
    uint8_t wakeSwitchA;  // 320
    uint8_t pad321[75];
    uint8_t wakeSwitchB;  // 396
    uint8_t pad397[27];
    uint8_t wakeSwitchC;  // 424
    uint8_t pad425[7];
};

static_assert(offsetof(FamilyADefinition, rampDistances) == 4);
static_assert(offsetof(FamilyADefinition, rampRates) == 12);
static_assert(offsetof(FamilyADefinition, movementDisabled) == 196);
static_assert(offsetof(FamilyADefinition, placementExempt) == 198);
static_assert(offsetof(FamilyADefinition, optionalComponentA) == 204);
static_assert(offsetof(FamilyADefinition, optionalAnimEntry) == 207);
static_assert(offsetof(FamilyADefinition, alwaysUpdateVisible) == 246);
static_assert(offsetof(FamilyADefinition, renderFarDistance) == 248);
static_assert(offsetof(FamilyADefinition, defaultProfileId) == 280);
static_assert(offsetof(FamilyADefinition, wakeSwitchA) == 320);
static_assert(offsetof(FamilyADefinition, wakeSwitchB) == 396);
static_assert(offsetof(FamilyADefinition, wakeSwitchC) == 424);
