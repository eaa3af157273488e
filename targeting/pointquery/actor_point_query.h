#pragma once

// The game's point query: it belongs to one querying character, reads that character's
// snapshot (re-resolved from the owner handle on every use) and decides which candidates are
// generated for each query type, which point kinds are allowed, which points are rejected and
// where points are clamped to the character's area. Without a live owner snapshot every
// operation falls back to the engine's.

#include <cstdint>

#include "engine/points/point_mask.h"
#include "engine/points/point_query.h"
#include "engine/world/entity.h"

class CharacterSnapshot;
struct Area;

class ActorPointQuery : public PointQuery {
public:
    // options
    static constexpr uint32_t kProjectOnAgent = 0x1;
    static constexpr uint32_t kAreaNoMargin = 0x2;
    static constexpr uint32_t kAreaOwnMargin = 0x4;
    static constexpr uint32_t kAreaUnlessRoaming = 0x8;

    static ActorPointQuery* Construct(ActorPointQuery* query, const EntityHandle& owner,
                                      const PointQueryTemplate* queryTemplate);
    // The template found by key and type (flag 0); without one the query keeps only its owner.
    static ActorPointQuery* ConstructFromKey(ActorPointQuery* query, const EntityHandle& owner, uint64_t key,
                                             int32_t type);
    static const CharacterSnapshot* GetOwnerSnapshot(const ActorPointQuery* query);

    void Prepare(const PointQueryTemplate* queryTemplate) override;
    void GenerateCandidates(int32_t type, const PointFilterArguments* arguments, int32_t flag) override;
    bool RejectPoint(const PointFilterArguments* arguments, uint16_t index, uint32_t extra) override;
    Vec4* ClampPointToArea(Vec4* out, const Vec4& point) override;
    bool GetContextFrame(int32_t type, const AttachedState* snapshot, PointContextFrame* out,
                         uint64_t value) override;

    // The type-12 point: the approach point toward the linked entity; false without one.
    static bool ApproachPoint(const CharacterSnapshot* snapshot, Vec4* out);

    static void MarkDynamicPoints(ActorPointQuery* query, PointMarkRequest* request);
    static void MarkMaskPoints(ActorPointQuery* query, PointMarkRequest* request,
                               const CharacterSnapshot* snapshot, const PointMask* mask);

    EntityHandle owner;

private:
    // Type 12: around the approach point toward the linked entity.
    void GenerateApproach(const CharacterSnapshot* snapshot, float kindRadius);
    // Type 21: boxes along the querier's path.
    void GenerateAlongPath(const CharacterSnapshot* snapshot);
};

// True when the area holds the point entry's position (margin 0).
bool AreaContainsPointCallback(const PointEntry* entry, const Area* area);
