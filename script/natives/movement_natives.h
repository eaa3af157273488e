#pragma once

// The move routines every movement native shares: each reads or takes a request, checks it,
// hands it to one of the character's request setters and, when asked to wait, suspends the
// calling script until the character reports back. Each writes the native's result to out
// and returns out.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct ScriptArgReader;
class Character;

// A move along a navigation path between the projections of two points.
struct PathMoveRequest {
    int32_t speedValue;
    uint64_t keyA;
    int32_t modeValue;
    uint64_t keyB;
    uint64_t pathKey;
    Vec4 startPoint;
    Vec4 endPoint;
    uint8_t wait;
    uint8_t flagA;
    uint8_t flagB;  // read from scripts, not used by the routine
};

// A move to a transform; a data key selects the object form with its target object.
struct TransformMoveRequest {
    const Transform* target;
    const Transform* second;
    int32_t speedValue;
    uint64_t keyA;
    int32_t modeValue;
    uint64_t dataKey;
    EntityHandle targetObject;
    uint64_t keyB;
    uint8_t wait;
    uint8_t objectFlag;
    uint8_t flagA;
    uint8_t flagB;
    uint8_t flagC;
};

// 1 when the request was issued, 0 otherwise (a missing character or path key silently).
uint64_t* ScriptMoveFollowPath(uint64_t* out, ScriptArgReader* reader, Character* character,
                               const PathMoveRequest* request, float speed);
// Reads character, world object, speed value and key A. 1 when issued, else 0.
uint64_t* ScriptMoveToWorldObject(uint64_t* out, ScriptArgReader* reader, bool wait);
// Reads character, clip key, reference transform and the rest. 1 when issued, else 0.
uint64_t* ScriptMoveAnimated(uint64_t* out, ScriptArgReader* reader, bool wait);
// 1 when issued or when there was nothing to do (no character or target), 0 on an error.
uint64_t* ScriptMoveToTransform(uint64_t* out, ScriptArgReader* reader, Character* character,
                                const TransformMoveRequest* request);
// Reads character, slot value and the rest; 1 always.
uint64_t* ScriptMoveToSlot(uint64_t* out, ScriptArgReader* reader, const uint64_t* scriptFrame, bool wait,
                           bool slotFlag);
// Reads character, route key (as a placed object too) and the rest; 1 unless the route's
// start cannot be used.
uint64_t* ScriptMoveAlongRoute(uint64_t* out, ScriptArgReader* reader, bool wait);
