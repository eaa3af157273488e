#pragma once

// The owner's use service: for a use object (kind 4) and the use record the owner's type files
// for the object's key, where the use places its user and what the use is: whether it is the
// special use, the source its action reports, and the time into the action at which the use
// counts as done.

#include <cstdint>

#include "engine/interaction/action_report.h"
#include "engine/world/transform.h"

struct EngineObject;
class WorldEntity;

// A use record of a character type, filed per object key.
struct ObjectUseRecord {
    int32_t value = 0;
    uint8_t special = 0;
    uint8_t hasSource = 0;
    ActionSource source;
    float time = -1.0f;  // below 0: the use is done when its action has played out
};

struct UseServiceResult {
    Transform placement{};
    uint8_t special = 0;
    uint8_t hasSource = 0;
    ActionSource source;
    float time = -1.0f;
};

namespace UseService {
// False (out untouched) without the owner, a kind-4 object or a record; else the placement is
// the object's use transform and the rest comes from the record.
bool Query(const WorldEntity* owner, const EngineObject* object, const ObjectUseRecord* record,
           UseServiceResult* out);
}  // namespace UseService
