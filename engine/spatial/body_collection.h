#pragma once

// The physics kit's body collection: every body's bounding sphere and 32-bit collision info by
// a stable index. Each step its broad phase lists the candidate pairs (bodies in the same or
// neighbouring cells of a grid) and asks the installed collision filter which of them may
// collide; the kept pairs are the step's pairs until the next step.

#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/world/transform.h"

struct CollisionBody {
    Vec4 centre;
    float radius = 0.0f;
    uint32_t collisionInfo = 0;
    uint32_t generation = 0;  // bumped each time the index is handed out again
    uint8_t live = 0;
};

// Counts of what the broad phase did since the collection started (or was cleared).
struct BroadPhaseTotals {
    uint64_t steps = 0;
    uint64_t pairsOffered = 0;  // candidate pairs handed to the filter
    uint64_t pairsKept = 0;
    uint32_t peakBodies = 0;
};

class BodyCollection {
public:
    // Indexes fit the 24 bits a pair entry gives them.
    static constexpr uint32_t kCapacity = 4096;
    // The broad phase's grid: bodies in the same or a neighbouring cell are candidates.
    static constexpr float kCellSize = 8.0f;

    // The index of a new body, or -1 when the collection is full. `generation` receives the
    // index's generation, which Update and Remove must be given.
    int32_t Add(const Vec4& centre, float radius, uint32_t collisionInfo, uint32_t* generation);
    // Both do nothing for an index whose generation moved on (the body left or was cleared);
    // Update then answers false.
    bool Update(int32_t index, uint32_t generation, const Vec4& centre, uint32_t collisionInfo);
    void Remove(int32_t index, uint32_t generation);
    // Every body leaves; the totals start again.
    void Clear();

    // The body's collision info (0 for an index no body holds). The filter reads it during a
    // step, under the collection's lock.
    uint32_t CollisionInfoOf(uint32_t index) const { return index < infos_.size() ? infos_[index] : 0; }
    uint32_t BodyCount() const;
    // One broad-phase step; returns the number of pairs kept.
    int32_t Step();
    std::vector<uint64_t> KeptPairs() const;
    BroadPhaseTotals Totals() const;

private:
    bool Neighbours(const CollisionBody& a, const CollisionBody& b) const;

    mutable std::mutex mutex_;
    std::vector<CollisionBody> bodies_;
    // Each index's collision info, 0 while no body holds it: the pair filter's reads stay in one
    // small array.
    std::vector<uint32_t> infos_;
    std::vector<uint32_t> freeIndexes_;
    std::vector<uint64_t> pairs_;
    uint32_t liveCount_ = 0;
    BroadPhaseTotals totals_;
};

// The kit's one collection, never destroyed while the program runs, so a body leaving at exit
// still finds it.
BodyCollection* GetBodyCollection();

// A body's place in the kit's collection: it leaves the collection with its owner, and a copy
// is not a member (the original keeps the place).
struct BodyMembership {
    int32_t index = -1;  // -1 before the first placement
    uint32_t generation = 0;

    BodyMembership() = default;
    BodyMembership(const BodyMembership&) {}
    BodyMembership& operator=(const BodyMembership&) { return *this; }
    ~BodyMembership();

    // Joins the collection at `centre`, or moves there; a place the collection no longer holds
    // (it was cleared) is taken again.
    void Place(const Vec4& centre, float radius, uint32_t collisionInfo);
};
