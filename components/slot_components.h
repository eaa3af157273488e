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
#include "components/character_component22.h"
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

class CharacterComponent20 : public TableComponent {
public:
    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent20* Create(Character* character);
    // Asks for a movement clip that ends near the point along the direction; true when one
    // started (lastMoveTime is then now). Refused while disabled; without clip lists to
    // search no clip starts, and each request is only counted.
    bool RequestMove(const Vec4& point, const Vec4& direction, bool force);
    // The second kind of request: a move out of a threat's way, timed apart from the first.
    bool RequestThreatMove(const Vec4& point, const Vec4& direction, bool force);

    GameTime lastMoveTime = kNeverTime;
    GameTime lastThreatTime = kNeverTime;
    uint32_t threatRequests = 0;
    uint8_t enabled = 1;
    uint32_t moveRequests = 0;
    Vec4 lastRequestPoint{};
    Vec4 lastRequestDirection{};
};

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

class CharacterComponent26 : public TableComponent {
public:
    static constexpr uint8_t kTargetSetFlag = 0x02;  // bit 1 of the owner character's flags2

    void Refresh() override { ++refreshes; }
    void SetSubject(void* moverRecord) { subject = moverRecord; }
    // The entity becomes the component's target (none for null) with its state word cleared,
    // and a character owner is marked.
    static void SetTarget(CharacterComponent26* component, WorldEntity* entity);
    // Ends the component; bit 0 of flags also frees it.
    static void Destroy(CharacterComponent26* component, uint32_t flags);

    uint32_t refreshes = 0;
    void* subject = nullptr;
    EntityHandle target;
    uint32_t stateWord = 0;
};

// The record the rate and level messages carry.
struct ComponentRateRecord {
    float level;
    float rate;
};
