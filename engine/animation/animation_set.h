#pragma once

// The animation set the engine makes with an entity's animation component: named by the
// entity's definition, and with a sub-record when one is given to it, which a class applies to
// the animation component. The set goes with the entity's held state.

#include <cstdint>

class WorldEntity;

struct AnimationSubRecord {
    uint64_t key = 0;
};

struct AnimationSet {
    uint64_t key = 0;  // the definition name the entity had when its animation was made
    const AnimationSubRecord* subRecord = nullptr;
};

namespace Entity {

// The entity's set, or null while the engine has made no animation component for it.
const AnimationSet* GetAnimationSet(const WorldEntity* entity);
// False for an entity without a set.
bool SetAnimationSubRecord(const WorldEntity* entity, const AnimationSubRecord* subRecord);
// The sub-record is now the one the entity's animation component plays by; null does nothing.
void ApplyAnimationSubRecord(const WorldEntity* entity, const AnimationSubRecord* subRecord);
// The sub-record last applied to the entity's animation component, or null.
const AnimationSubRecord* GetAppliedAnimationSubRecord(const WorldEntity* entity);

}  // namespace Entity
