#pragma once

// A point trail: a short ring of an entity's recent transforms, sampled at a fixed interval or
// whenever the entity has moved far enough. Followers ask it for points near them; scripts
// read the age and position of recent points.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/navigation/point_projection.h"
#include "engine/sync/sync.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

class Character;

// The rotation a point holds before anything is written to it.
constexpr Vec4 kTrailDefaultVector{0.0f, 0.0f, 0.0f, 1.0f};
// Where points are drawn and handed out relative to the recorded position: a little above it.
constexpr Vec4 kTrailUpAxis{0.0f, 1.0f, 0.0f, 0.0f};
constexpr Vec4 kTrailLift{0.25f, 0.25f, 0.25f, 0.0f};
// What the age of a point that does not exist reads as: the largest float.
constexpr float kTrailDefaultAge = 3.4028235e38f;
// The path length a follow search starts from.
constexpr float kTrailDefaultLength = 0.0f;
// A move this far (metres) from the last sample takes a new one at once.
constexpr float kTrailMinMoveDistance = 1.0f;
// Points stamped before this are not the world's: a search stops at them.
constexpr GameTime kTrailEarliestValidTime = kNeverThreshold;

// Developer toggles: draw every trail, and the path pass of follow searches.
extern uint8_t TrailDebugDraw;
extern uint8_t TrailCollectDebugDraw;
// Labels show a point's age instead of its time.
extern uint8_t TrailDebugDrawAges;

struct TrailPoint {
    Vec4 position;
    Vec4 rotation;
    GameTime time;
    uint8_t breakFlag;

    static void Construct(TrailPoint* point);
};

// A follow point handed to a follower: kind -1 is the owner's current location, else the index
// of the trail point counted from the newest (0 first).
struct TrailPointEntry {
    int8_t kind;
    GameTime time;
    Vec4 valueA;
    Vec4 valueB;
    ProjectedPoint projected;
    EntityHandle owner;

    static void Init(TrailPointEntry* entry);
};

class PointTrail {
public:
    static constexpr int32_t kCapacity = 32;
    // Bits of `flags`.
    static constexpr uint8_t kSeenValid = 0x01;
    static constexpr uint8_t kHandedOut = 0x02;
    static constexpr uint8_t kBreakMark = 0x04;

    PointTrail() { Construct(this); }
    // The per-frame step, under the exclusive lock.
    virtual void Update();

    static void Construct(PointTrail* trail);
    static void Init(PointTrail* trail, const EntityHandle& owner, GameTime interval);
    static void Clear(PointTrail* trail);
    // The caller holds the lock: appends {transform, time, no break}.
    static void Push(PointTrail* trail, const Transform& transform, GameTime time);
    // The caller holds the lock: appends the owner's location now, when its state resolves.
    static void Sample(PointTrail* trail);
    // The caller holds the lock: points inside an exclusion volume get the never time.
    static void DropExcludedPoints(PointTrail* trail);
    // Seconds since the n-th most recent point (0 the newest); kTrailDefaultAge past the count.
    static float AgeOfRecentPoint(PointTrail* trail, int32_t n);
    // out := the n-th most recent position lifted by the draw offset; zero when the owner is
    // gone or n is past the count.
    static Vec4* GetRecentPoint(PointTrail* trail, Vec4* out, int32_t n);
    // Writes at most `max` follow points for the follower; returns how many.
    static int32_t CollectFollowPoints(PointTrail* trail, Character* follower, TrailPointEntry* out,
                                       int32_t max, const GameTime* threshold);
    static void DebugDraw(PointTrail* trail);

    // The ring index of the n-th most recent point; n must be below count.
    static int32_t RecentIndex(const PointTrail* trail, int32_t n);

    RwLock lock;
    EntityHandle owner;
    GameTime interval;
    GameTime lastSampleStamp;
    GameTime secondStamp;
    Transform lastTransform;
    int32_t start;
    int32_t write;
    int32_t count;
    TrailPoint* points;
    int32_t capacity;
    TrailPoint ring[kCapacity];
    int8_t validCounter;
    uint8_t flags;
};

// The draw offset added to recorded positions.
Vec4 TrailDrawOffset();
