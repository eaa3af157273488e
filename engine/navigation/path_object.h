#pragma once

// A navigation path as the path service fills it, the record of one navigation ray query,
// and the navigation location both speak of.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "engine/world/location_ref.h"
#include "engine/world/transform.h"

// What the path keeps beside each of its points.
struct PathPointEntry {
    uint64_t words[2] = {};
};

// The path service writes the points, the length and the low three flag bits; bit 0 says a
// path was produced. Movement, family-A entities and navigation share the record.
class alignas(16) PathObject {
public:
    static constexpr int32_t kPointCapacity = 32;
    static constexpr uint8_t kPathFlagMask = 0x07;
    static constexpr uint8_t kProducedFlag = 0x01;

    // Count 0, index -1, state cleared, path flags clear.
    PathObject();
    // Takes the points and their entries; the rest starts as a new path does.
    PathObject(const PathObject& other);
    // Takes every field the path service or a follower writes.
    PathObject& operator=(const PathObject& other);
    virtual ~PathObject() = default;
    // Copies the point count and every point with its entry; returns dst.
    static PathObject* Assign(PathObject* dst, const PathObject* src);

    // The points and their entries in the opposite order; the length and flags stay.
    static void Reverse(PathObject* path);
    // *out := the point `startOffset` further along the path than the point of the path
    // nearest the pursuer (the path's end when that lies beyond it). False, out untouched,
    // for a stale pursuer or a path that was not produced or holds fewer than two points.
    static bool FindFollowPoint(const EntityHandle& pursuer, const PathObject* path, Vec4* out,
                                float startOffset);

    virtual int32_t PointCount() const { return count; }
    // out := point `index`; an index outside the stored points is a failed check.
    virtual Vec4* PointAt(Vec4* out, int32_t index) const;

    int32_t count = 0;
    alignas(16) Vec4 points[kPointCapacity];
    PathPointEntry entries[kPointCapacity];
    int32_t index = -1;
    uint8_t state[72] = {};
    alignas(16) Vec4 vectors[2];
    uint32_t value32 = 0;
    float length = 0.0f;
    GameTime time = 0;  // the engine clock when the path service produced the path
    uint32_t values[8] = {};
    uint8_t flags = 0;  // low three bits: path flags
};
static_assert(sizeof(PathObject) == 1216);

// One navigation ray query: filled by its user, answered by the spatial query.
struct NavRayRequest {
    uint64_t startNode = 0;
    uint64_t value64 = 0;
    uint64_t queryFilter = 0;
    uint8_t cleared[32] = {};
    uint8_t flags[4] = {};  // every user sets the first to 1
    uint16_t areaMask = 0;
    uint8_t option = 0;
    Vec4 start;  // start point and ray vector in the region's local frame
    Vec4 ray;
    float reach = 0.0f;
    float tolerance = 0.0f;
    uint64_t words[2] = {};
    // Results.
    void* endRegion = nullptr;  // set when the ray arrived
    void* endNode = nullptr;
    uint64_t resultWord = 0;
    uint8_t resultByte = 0;
    uint32_t resultValue = 0;
    Vec4 endPoint;
    uint64_t resultWords[2] = {};
    int32_t index = 0;

    static constexpr uint16_t kDefaultAreaMask = 127;

    // Everything cleared, then flags 0, 0, 1, 0, area mask 127, tolerance FLT_EPSILON and
    // index -1.
    static NavRayRequest* Init(NavRayRequest* request);
};
