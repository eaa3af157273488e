#pragma once

// The record a component hands its owner after starting or ending an action: a priority,
// four values, the player id and the action's name hash. It is posted even when the action
// failed or was cut short; the engine keeps each entity's last record and a count.

#include <cstdint>
#include <source_location>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"

struct AnimState;

// Where an action came from, as a use clip names it: the priority and the first three values a
// record carries.
struct ActionSource {
    int32_t priority = 3;
    float values[3] = {-1.0f, -1.0f, -1.0f};
};

struct ActionReport {
    int32_t priority = 3;
    float values[4] = {-1.0f, -1.0f, -1.0f, 1.0f};
    uint64_t words[3] = {};
    uint32_t playerId = 0;
    uint64_t action = 0;
    uint64_t trailing = 0;

    static void SetAction(ActionReport* record, uint32_t playerId, uint64_t action) {
        record->playerId = playerId;
        record->action = action;
    }
    static void SetSource(ActionReport* record, const ActionSource& source) {
        record->priority = source.priority;
        for (int32_t i = 0; i < 3; ++i) record->values[i] = source.values[i];
    }
    // The action a graph node plays: its name, with the node's value as the id; nothing for
    // no node.
    static void SetFromGraphNode(ActionReport* record, const AnimState* node);
};

namespace Entity {

void PostActionRecord(const WorldEntity* entity, const ActionReport& record,
                      std::source_location loc = std::source_location::current());
// The last record posted to the entity (false while none was) and how many were.
bool GetLastActionRecord(const WorldEntity* entity, ActionReport* out);
uint32_t GetActionRecordCount(const WorldEntity* entity);
// When the last record was posted, on the entity's clock; never while none was.
GameTime GetLastActionTime(const WorldEntity* entity);
// The engine's check of the entity's action record against *kind: false while the entity has
// none; otherwise true, with *kind set to the priority of the last record.
bool CheckActionRecord(const WorldEntity* entity, int32_t* kind);
// The priority the entity's actions run at: that of its last posted record, 3 while none was.
int32_t GetActionPriority(const WorldEntity* entity);
void ForgetActionRecords(const WorldEntity* entity);

}  // namespace Entity
