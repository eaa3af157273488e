#pragma once

// The interaction points a carrier's component engages, in eight kinds (0 to 7): each has a
// priority (lower wins), a place and reach, the marks of its clip's phase, and answers whether
// an owner at a position may use it now (2), later (1) or not at all (0).

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

class CarrierInteractionPoint {
public:
    static constexpr int32_t kNotUsable = 0;
    static constexpr int32_t kWaiting = 1;
    static constexpr int32_t kStartable = 2;
    virtual ~CarrierInteractionPoint() = default;
    // Within reach: startable when it lies ahead along the direction, waiting when behind;
    // out of reach, not usable. *distance := the distance from the position.
    virtual int32_t Evaluate(const WorldEntity* owner, const Vec4& position, const Vec4& direction,
                             float scale, float* distance);
    // Begun by an owner, its clip starts on the owner's second animation graph at phase 0 (the
    // engine's pose pass moves it on); ended, it is finished.
    virtual void Begin(const WorldEntity* owner);
    virtual void End() { finished = 1; }
    virtual bool IsFinished() const { return finished != 0; }
    virtual bool WantsToContinue() const { return wantsToContinue != 0; }
    virtual bool NeedsDeferral() const { return deferral != 0; }
    virtual void Reset();

    int32_t kind = 0;
    int32_t priority = 0;
    uint8_t enabled = 1;
    uint8_t finished = 0;
    uint8_t wantsToContinue = 0;
    uint8_t deferral = 0;
    Vec4 position{};
    float reach = 2.0f;
    float earlyMark = 0.2f;
    float midMark = 0.5f;
    float endMark = 0.9f;
    uint64_t clip = 0;  // the clip it plays on its owner
    EntityHandle user;
    uint32_t begun = 0;
    // What the point gives the rider's controller link as it begins.
    int32_t controllerValue = 0;
    virtual int32_t GetControllerValue() const { return controllerValue; }
    // What it gives its owner's animation record as it begins, the node key its drive plays
    // and where it aligns its owner on a node.
    uint8_t animByte = 0;
    float animFloat = 0.0f;
    uint64_t nodeKey = 0;
    Transform alignTransform{};
    uint64_t lastAlignNode = 0;
    virtual uint8_t GetAnimByte(const WorldEntity* owner) const {
        (void)owner;
        return animByte;
    }
    virtual float GetAnimFloat() const { return animFloat; }
    virtual uint64_t GetNodeKey() const { return nodeKey; }
    virtual Transform GetAlignTransform(const WorldEntity* owner, uint64_t node) {
        (void)owner;
        lastAlignNode = node;
        return alignTransform;
    }
    // Kinds 6 and 7: a mode set, a refresh, a query and records filled for the owner. A
    // kind-7 point offers `offered` records; filling writes up to the count asked.
    struct FilledRecord {
        Vec4 position;
        int32_t kind;
        int32_t priority;
        uint8_t unused[24];
    };
    int32_t mode = 0;
    int32_t offered = 0;
    uint32_t refreshes = 0;
    int32_t lastQuery = 0;
    uint8_t queryAnswer = 0;
    // With no buffer the value is a mode; with one it is the room left, and the answer is how
    // many records were written.
    virtual int32_t SetModeOrFill(int32_t value, FilledRecord* buffer);
    virtual void Refresh() { ++refreshes; }
    virtual bool Query(int32_t a) {
        lastQuery = a;
        return queryAnswer != 0;
    }
    // The rotation the owner's travel turned it by, the last one applied.
    Vec4 appliedRotation{0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t rotations = 0;
    virtual void ApplyRotation(const Vec4& rotation) {
        appliedRotation = rotation;
        ++rotations;
    }
    // A deferred point waits in its owner's pending block; committed, it becomes the active one.
    uint32_t deferrals = 0;
    uint32_t commits = 0;
    virtual void Defer() { ++deferrals; }
    virtual void CommitDeferred() { ++commits; }
    // The owner's refresh with its rider's query records, and the pass after it.
    uint32_t ownerUpdates = 0;
    int32_t lastRecordCount = 0;
    uint8_t updatedAsActive = 0;
    uint32_t postUpdates = 0;
    virtual void UpdateForOwner(const WorldEntity* owner, const Vec4& ownerPosition, const Vec4& direction,
                                float scale, int32_t recordCount, bool isActive) {
        (void)owner, (void)ownerPosition, (void)direction, (void)scale;
        lastRecordCount = recordCount;
        updatedAsActive = isActive ? 1 : 0;
        ++ownerUpdates;
    }
    virtual void PostUpdate() { ++postUpdates; }
    // The value it blends an owner's speed toward.
    float blendValue = 0.0f;
    virtual float BlendValue(float x) const { return blendValue > 0.0f ? blendValue : x; }
};

static_assert(sizeof(CarrierInteractionPoint::FilledRecord) == 48, "filled records are 48 bytes");

// An engine object a carrier's component hands its points' work to each refresh: the rider,
// the carrier's position, the direction, the rider's query value and how many records it has.
class CarrierPointProcessor {
public:
    virtual ~CarrierPointProcessor() = default;
    virtual void Process(const WorldEntity* rider, const Vec4& position, const Vec4& direction,
                         float queryValue, int32_t recordCount);
    virtual void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
        (void)delta, (void)oldBegin, (void)oldEnd;
        ++relocations;
    }
    const WorldEntity* lastRider = nullptr;
    Vec4 lastPosition{};
    Vec4 lastDirection{};
    float lastQueryValue = 0.0f;
    int32_t lastRecordCount = 0;
    uint32_t runs = 0;
    uint32_t relocations = 0;
    // Zero-filled from the engine heap; null when allocation fails.
    static CarrierPointProcessor* Create();
    static void Destroy(CarrierPointProcessor* processor);
};

// The downward probe of a deferred point: started in one frame, finished from the next, with
// room for 16 results of which the nearest is kept.
struct CarrierPointProbe {
    static constexpr int32_t kCapacity = 16;
    uint8_t running = 0;
    int64_t startFrame = 0;
    Vec4 from{};
    Vec4 to{};
    int32_t resultCount = 0;
    Vec4 hitPosition{};
    int32_t line = 0;
    uint32_t starts = 0;
    uint32_t releases = 0;
    uint32_t relocations = 0;

    static void Start(CarrierPointProbe* probe, const Vec4& from, const Vec4& to, int32_t line,
                      int64_t frame);
    // Finished once a later frame has come; the level is asked then.
    static bool IsFinished(CarrierPointProbe* probe, int64_t frame);
    static void Release(CarrierPointProbe* probe);
    static void Relocate(CarrierPointProbe* probe) { ++probe->relocations; }
};

// The points of one owner by kind.
struct CarrierInteractionPointSet {
    static constexpr int32_t kKindCount = 8;
    static constexpr int32_t kCapacity = 16;
    CarrierInteractionPoint* points[kKindCount][kCapacity] = {};
    int32_t counts[kKindCount] = {};
    // False for a kind outside 0 to 7 or a full kind.
    static bool Add(CarrierInteractionPointSet* set, CarrierInteractionPoint* point);
    static void Clear(CarrierInteractionPointSet* set);
    // The owner the set's points work for.
    const WorldEntity* owner = nullptr;
    uint32_t relocations = 0;
    // Bound to its owner, the set takes the points placed for the owner (and any placed later);
    // released, it is emptied and the owner's placed points go.
    static void Bind(CarrierInteractionPointSet* set, const WorldEntity* owner);
    static void Release(CarrierInteractionPointSet* set);
    static bool Contains(const CarrierInteractionPointSet* set, const CarrierInteractionPoint* point);
};

// The points start-up data places for an owner: each is a copy the engine keeps until the
// owner's point set is released, handed to that set while it is bound.
namespace CarrierPointPlacements {
// A copy of the point placed for the owner; null for no owner or a kind outside 0 to 7.
CarrierInteractionPoint* Place(const WorldEntity* owner, const CarrierInteractionPoint& point);
int32_t CountFor(const WorldEntity* owner);
void Reset();
}  // namespace CarrierPointPlacements
