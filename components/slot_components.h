#pragma once

// The components every character's table holds, one class per slot number. Each is made by
// its Create for its character; what one keeps so far is what the character's message
// handler, module selection and goal point read and write of it, and the slots' own code
// fills in the rest in place.

#include <cstdint>

#include "character/class/character_component_table.h"
#include "components/character_component0.h"
#include "components/character_component11.h"
#include "components/character_component12.h"
#include "components/character_component13.h"
#include "components/character_component14.h"
#include "components/character_component15.h"
#include "components/character_component19.h"
#include "components/character_component2.h"
#include "components/character_component20.h"
#include "components/character_component22.h"
#include "components/character_component26.h"
#include "components/character_component4.h"
#include "components/character_component5.h"
#include "components/character_component6.h"
#include "components/character_component7.h"
#include "components/character_component8.h"
#include "engine/core/game_time.h"
#include "engine/world/location_ref.h"
#include "engine/world/transform.h"

class Character;
struct EngineObject;

// Follows a target point or transform until stopped.
class CharacterComponent21 : public TableComponent {
public:
    bool IsActive() const override { return active != 0; }
    void SetTarget(const Vec4& point, float a, float b) {
        target = point;
        values[0] = a;
        values[1] = b;
        active = 1;
    }
    void SetTargetTransform(const Transform& transform, const EntityHandle& entity) {
        targetTransform = transform;
        targetEntity = entity;
        active = 1;
    }
    void Stop() { active = 0; }

    uint8_t active = 0;
    Vec4 target;
    float values[2] = {};
    Transform targetTransform;
    EntityHandle targetEntity;
};

// The record the rate and level messages carry.
struct ComponentRateRecord {
    float level;
    float rate;
};
