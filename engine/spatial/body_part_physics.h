#pragma once

// What a class asks of its body parts' simulation beyond their motion: a list's state and mode,
// a part's mass, an impulse on it and its damping rates. A part without a body has unit mass
// and takes an impulse into its own velocity; the rest is kept beside the parts until forgotten.

#include <cstdint>

#include "engine/world/world.h"

namespace BodyPartPhysics {

struct Rates {
    float linear = 0.0f;
    float angular = 0.0f;
};

// The list's state (with its value) and its mode; 0 until set.
void SetListState(const BodyPartList* list, int32_t state, float value);
void SetListMode(const BodyPartList* list, int32_t mode);
int32_t GetListState(const BodyPartList* list);
int32_t GetListMode(const BodyPartList* list);

float GetMass(const BodyPart* part);
// velocity += impulse / mass; the spin and the last argument are the simulation's.
void AddImpulse(BodyPart* part, const Vec4& impulse, const Vec4& spin, int32_t zero);
void SetRates(const BodyPart* part, float linear, float angular);
Rates GetRates(const BodyPart* part);

// One simulation step of the list's parts that have no body of their own: each moves by its
// velocity over the step, and its linear rate damps the velocity. Answers the parts moved.
int32_t StepList(BodyPartList* list, float step);

// Forgets what is kept for the list and its parts.
void Forget(const BodyPartList* list);

}  // namespace BodyPartPhysics
