#pragma once

// The entity a use-mode-3 object operates (a mounted device, say): the station's user, whether
// it was activated, and the aim its operator hands it each frame. An entity that is operated
// files its record here; the object's use data names the entity.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct OperatedEntity {
    EntityHandle user;  // the station's user (empty: none)
    uint8_t active = 0;
    uint32_t activations = 0;
    Vec4 aimVector{};
    float aimValues[2] = {};
    uint32_t aims = 0;

    // The record the entity filed, or null.
    static OperatedEntity* Of(const WorldEntity* entity);
    // Files the record for the entity (null takes it away); the caller keeps it alive.
    static void File(const WorldEntity* entity, OperatedEntity* record);
    static void Activate(OperatedEntity* operated) {
        operated->active = 1;
        ++operated->activations;
    }
    static void Aim(OperatedEntity* operated, const Vec4& vector, float a, float b) {
        operated->aimVector = vector;
        operated->aimValues[0] = a;
        operated->aimValues[1] = b;
        ++operated->aims;
    }
};

namespace Station {
// The station's user: the handle of `user` (null: none).
void SetUser(OperatedEntity* operated, const WorldEntity* user);
}  // namespace Station

struct TargetParamsPair;

namespace Entity {
// The request an operation starts from, filled for its operator: both transforms the
// operator's, no object, no action key and no blend of its own (-1).
void FillOperationRequest(const EntityHandle& owner, TargetParamsPair* pair);
// The operation ends without its stop action: the entity's animation layers are dropped and
// the end counted.
void EndOperation(const WorldEntity* entity);
uint32_t GetEndedOperations(const WorldEntity* entity);
}  // namespace Entity
