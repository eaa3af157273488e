#pragma once

// Short gameplay requests turned into effects placed in the world: up to 16 entity requests,
// each an effect on the ground under a point of an entity (probed by one vertical and eight
// radial rays, turned towards the widest free gap, scaled by its strength), and up to 4
// delayed effects on the player character. One global object, updated once per frame.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/spatial/ground_point_query.h"
#include "engine/spatial/segment_probe.h"
#include "engine/spatial/spatial.h"
#include "engine/sync/sync.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct EntityRequest {
    // The strength and effect rate a request is posted with unless its poster names its own.
    static constexpr float kDefaultStrength = 1.0f;
    static constexpr float kDefaultRate = 1.0f;

    EntityHandle target;
    Vec4 offset;  // in the target's rotation frame
    uint64_t targetId;
    uint64_t pointName;     // a bone or a named point of the target; 0 for its origin
    float strength;         // the effect's scale; a slot is taken while it is above 0
    float effectParameter;  // handed to the effect when 0 or more
    int32_t probeIndex;     // the slot's vertical ray; -1 while not probed
    uint8_t deferred;

    // The free slot's values.
    static EntityRequest Idle();
};

struct DelayedPlayerEffect {
    Vec4 vector;
    GameTime dueTime;
    float duration;  // seconds
    float value;     // active while 0 or more

    static DelayedPlayerEffect Idle();
};

// An event aimed from an origin along a direction: the entities in its cone that react to
// directed events are probed at their best-aimed named point.
struct DirectedEvent {
    Vec4 origin;
    Vec4 direction;  // unit length
    const WorldEntity* source;
    uint32_t typeMask;
};

// One entry of the directed-event table: the types it answers, what it spawns at a hit, and
// the flight it aims by.
struct DirectedEventEntry {
    uint32_t mask;
    uint32_t reserved;
    uint64_t spawnArgument;
    float speed;
    float drop;
};

// The table's record: the count, then that many entries.
struct DirectedEventTable {
    uint32_t count;
    uint32_t reserved;

    const DirectedEventEntry* Entries() const {
        return reinterpret_cast<const DirectedEventEntry*>(this + 1);
    }
};

// What a directed event's probe hands its callback.
struct EventProbeContext {
    EntityHandle target;
    uint64_t spawnArgument;
    float cosine;  // of the event's direction and the target's offset
};

struct EntityRequestSlots {
    static constexpr int32_t kSlotCount = 16;
    static constexpr int32_t kDelayedCount = 4;
    static constexpr int32_t kRadialRays = 8;

    // Effects and parameters.
    static constexpr uint64_t kDelayedEffect = 0x4b1e84fb0b3138b4;
    static constexpr uint64_t kDelayedValueKey = 0x8a6145ed11802021;
    static constexpr uint64_t kDelayedVectorKey = 0xb098b9b48f931c01;
    static constexpr uint64_t kEffectParameterKey = 0x7b8b1d517b654ba6;
    static constexpr uint64_t kAboveEffect = 0xfb97e43f7ef7d9a0;
    static constexpr uint64_t kGroundEffect = 0xffa75d950ef8d4da;
    static constexpr uint64_t kGroundEffectAlternate = 0xf96896b03a6dc602;
    static constexpr uint64_t kDirectedEffect = 0x10fc057197e4d074;
    static constexpr uint64_t kDirectedEffectAlternate = 0xa2a7682ff5e5c080;
    static constexpr uint64_t kSlopeRecord = 0x37f3765a9921d4ae;
    // Radians an effect on ground that is not flat leans from the ground's normal.
    static constexpr float kTiltAngle = 0.25f;

    // Directed events.
    static constexpr uint64_t kEventTableRecord = 0xe7e361f3cf94f568;
    static constexpr int32_t kEventPointCount = 9;
    static constexpr uint64_t kFlatWeightedPoint = 0x48372f989dc9d75a;
    // The named points an event may be aimed at, in the order they are tried.
    static constexpr uint64_t kEventPoints[kEventPointCount] = {
        0xdc0ab8c773338e11, 0x010c75d932597254, kFlatWeightedPoint, 0x7112d56057f17d20, 0xfc1345fc5c9fa1a6,
        0x024235637a064886, 0xf12a8893cfe66051, 0xf12a9293cfe6714f, 0xd67bd91aaa0125c7};
    static constexpr uint64_t kEventDistanceKey = 0xdd6fbd38986b7842;
    static constexpr uint64_t kEventFirstValueKey = 0x8c30080da895c1f4;
    static constexpr uint64_t kEventSecondValueKey = 0x8c300b0da895c70d;
    static constexpr uint64_t kEventReactionBone = 0x8b29524672c308d3;
    static constexpr uint64_t kEventReaction = 0x369310deb88ae95;

    RwLock lock;
    EntityRequest slots[kSlotCount];
    GroundPointQuery queries[kSlotCount];
    DelayedPlayerEffect delayed[kDelayedCount];
    ProbeQuery verticalRays;
    ProbeQuery radialRays;
    uint64_t updates;  // frames the object was updated in
    uint64_t spawned;  // effects placed from requests

    static bool Add(EntityRequestSlots* slots, const EntityRequest& request);
    static bool AddDelayedPlayerEffect(EntityRequestSlots* slots, const DelayedPlayerEffect& record);
    static void Reset(EntityRequestSlots* slots);
    static void Update(EntityRequestSlots* slots);
    static void FireDueDelayedEffects(EntityRequestSlots* slots);
    static void ProcessSlots(EntityRequestSlots* slots);
    // The world point of slot i: zero for a stale target; a named point the target lacks
    // clears the slot with a warning and gives zero.
    static Vec4* GetSlotPoint(EntityRequestSlots* slots, Vec4* out, int32_t i);
    // Turns the effect towards the widest run of free radial rays of probe r, when some are
    // free and some blocked; otherwise the name and rotation stay.
    static void ChooseFreeDirection(EntityRequestSlots* slots, int32_t r, uint64_t* effectName,
                                    Quat* rotation, bool alternate, const Vec4& up);
    static void FillRadialRays(EntityRequestSlots* slots, const Vec4& start, int32_t r);

    // Tests the event against the player character, then against every live entity of the
    // world that reacts to directed events (the player again among them). Uses no slot.
    static void BroadcastEvent(EntityRequestSlots* slots, const DirectedEvent& event);
    // Casts a probe at the entity's best-aimed point when it lies in the event's cone and
    // radius and the event table has an entry for the event's type.
    static void TestEventTarget(const DirectedEvent& event, WorldEntity* entity);
    // The probe's answer: a hit spawns the entry's effect at the target, which may react.
    static void OnEventProbeHit(const SegmentProbeResult* result, const void* context,
                                const Vec4& probeStart);
};

// The program's object, built by a static initialiser and living for the whole program.
EntityRequestSlots* GetEntityRequestSlots();
