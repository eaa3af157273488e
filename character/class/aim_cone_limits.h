#pragma once

// How wide a character may aim, from its behaviour state's three limit pairs: a linked entity
// takes the linked pair, else a current target of kind 4 the kind-4 pair, else the plain pair.
// A character in a carrier aims within the carrier's fixed angle but keeps its pair's value.

#include <cstdint>

class Character;

constexpr float kCarrierAimConeAngle = 120.0f;
constexpr uint8_t kAimConeTargetKind = 4;

// Without a behaviour state both outputs are left as they are.
void GetAimConeLimits(const Character* character, int32_t* outValue, float* outAngle);
