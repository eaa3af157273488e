/*
 * Implements interaction points, their processor and ground probe, and the table that ties placed
 * points to an owner's point set. The table owns the placed points; a set only borrows pointers to
 * them. Place and Bind may come in either order: whichever is second hands the points to the set.
 * Releasing the set or resetting the placements destroys the points, so pointers to them must not
 * be used after that. One mutex guards the table.
 */
#include "engine/interaction/carrier_interaction_points.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/memory/memory.h"
#include "engine/spatial/static_level.h"
#include "engine/world/entity_state.h"

// The distance is written even when the answer is not usable. With reach 2 and scale 1.5, a point
// up to and including 3 away is in reach. Only the sign of the dot product counts, so the
// direction need not be unit length, and a point exactly sideways is startable.
int32_t CarrierInteractionPoint::Evaluate(const WorldEntity* /*owner*/, const Vec4& from,
                                          const Vec4& direction, float scale, float* distance) {
    const Vec4 offset = position - from;
    *distance = Length3(offset);
    if (enabled == 0 || *distance > reach * scale) return kNotUsable;
    return Dot3(offset, direction) >= 0.0f ? kStartable : kWaiting;
}

void CarrierInteractionPoint::Begin(const WorldEntity* owner) {
    user = EntityHandle::FromEntity(owner);
    // Cleared so that a point that ended earlier can run again; a clip of 0 starts no animation.
    finished = 0;
    ++begun;
    AnimationComponent* animation = owner != nullptr ? Entity::GetAnimationComponent(owner) : nullptr;
    if (clip != 0) AnimGraph::StartClipNode(AnimationComponent::GetGraphB(animation), clip);
}

void CarrierInteractionPoint::Reset() {
    finished = 0;
    user.Clear();
}

int32_t CarrierInteractionPoint::SetModeOrFill(int32_t value, FilledRecord* buffer) {
    if (buffer == nullptr) {
        mode = value;
        return 0;
    }
    // Limits the room asked for to what is offered: with 3 offered, a value of 5 writes 3 records
    // and -1 writes none. The buffer needs space for that many, and each record gets the same
    // position, kind and priority.
    const int32_t written = std::clamp(std::min(value, offered), 0, offered);
    for (int32_t i = 0; i < written; ++i) {
        buffer[i] = FilledRecord{};
        buffer[i].position = position;
        buffer[i].kind = kind;
        buffer[i].priority = priority;
    }
    return written;
}

void CarrierPointProcessor::Process(const WorldEntity* rider, const Vec4& position, const Vec4& direction,
                                    float queryValue, int32_t recordCount) {
    lastRider = rider;
    lastPosition = position;
    lastDirection = direction;
    lastQueryValue = queryValue;
    lastRecordCount = recordCount;
    ++runs;
}

CarrierPointProcessor* CarrierPointProcessor::Create() {
    void* block = MemAlloc(sizeof(CarrierPointProcessor));
    if (block == nullptr) return nullptr;
    // Zeroing has to come before construction; done afterwards it would wipe the virtual table
    // pointer and the members' initial values.
    std::memset(block, 0, sizeof(CarrierPointProcessor));
    return new (block) CarrierPointProcessor();
}

void CarrierPointProcessor::Destroy(CarrierPointProcessor* processor) {
    if (processor == nullptr) return;
    // The object was built by placement new, so its destructor is called by hand before the block
    // goes back with the same size Create asked for.
    processor->~CarrierPointProcessor();
    MemFree(processor, sizeof(CarrierPointProcessor));
}

void CarrierPointProbe::Start(CarrierPointProbe* probe, const Vec4& from, const Vec4& to, int32_t line,
                              int64_t frame) {
    probe->running = 1;
    probe->startFrame = frame;
    probe->from = from;
    probe->to = to;
    probe->resultCount = 0;
    probe->line = line;
    ++probe->starts;
}

bool CarrierPointProbe::IsFinished(CarrierPointProbe* probe, int64_t frame) {
    // A probe started in frame 10 answers false in frame 10 and casts in frame 11 or later.
    // Finishing clears running, so true comes once per start; later calls return false while the
    // result stays readable in the probe.
    if (probe->running == 0 || frame <= probe->startFrame) return false;
    StaticLevelHit hit{};
    probe->resultCount = StaticLevel::CastSphere(probe->from, probe->to, 0.01f, ~uint64_t{0}, &hit) ? 1 : 0;
    probe->hitPosition = probe->resultCount > 0 ? hit.position : Vec4{};
    probe->running = 0;
    return true;
}

void CarrierPointProbe::Release(CarrierPointProbe* probe) {
    probe->running = 0;
    ++probe->releases;
}

bool CarrierInteractionPointSet::Add(CarrierInteractionPointSet* set, CarrierInteractionPoint* point) {
    if (point == nullptr || point->kind < 0 || point->kind >= kKindCount) return false;
    // A reference, so the increment below updates the set's own count. Each kind has its own limit
    // of 16, and duplicates are not looked for here; Bind checks with Contains first.
    int32_t& count = set->counts[point->kind];
    if (count >= kCapacity) return false;
    set->points[point->kind][count++] = point;
    return true;
}

// Assigning a default set also drops the owner and the relocation count. The points themselves are
// not deleted, since the set does not own them.
void CarrierInteractionPointSet::Clear(CarrierInteractionPointSet* set) {
    *set = CarrierInteractionPointSet{};
}

namespace {

// One owner's points and the set bound to it, null until Bind. Each point is a separate
// allocation, so the pointers held by the set and by callers of Place stay valid when the vector
// grows.
struct Placed {
    CarrierInteractionPointSet* set = nullptr;
    std::vector<std::unique_ptr<CarrierInteractionPoint>> points;
};
struct Placements {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, Placed> byOwner;
};
Placements& AllPlacements() {
    // Never deleted, so the table can still be used while other static objects are destroyed at
    // exit.
    static Placements* const placements = new Placements;
    return *placements;
}

}  // namespace

bool CarrierInteractionPointSet::Contains(const CarrierInteractionPointSet* set,
                                          const CarrierInteractionPoint* point) {
    if (point == nullptr || point->kind < 0 || point->kind >= kKindCount) return false;
    for (int32_t i = 0; i < set->counts[point->kind]; ++i)
        if (set->points[point->kind][i] == point) return true;
    return false;
}

void CarrierInteractionPointSet::Bind(CarrierInteractionPointSet* set, const WorldEntity* owner) {
    set->owner = owner;
    if (owner == nullptr) return;
    Placements& all = AllPlacements();
    std::lock_guard<std::mutex> lock(all.mutex);
    // Makes an entry even for an owner with no points yet, so that a later Place finds the set.
    // The Contains check below lets the same set be bound again without listing a point twice.
    Placed& placed = all.byOwner[owner];
    placed.set = set;
    for (const auto& point : placed.points)
        if (!Contains(set, point.get())) Add(set, point.get());
}

void CarrierInteractionPointSet::Release(CarrierInteractionPointSet* set) {
    // The set lets go of its pointers before the erase below destroys the points they refer to.
    Clear(set);
    // Found by the set, not by its owner field: a set emptied by Clear has lost its owner but is
    // still the one the placements would write into.
    Placements& all = AllPlacements();
    std::lock_guard<std::mutex> lock(all.mutex);
    std::erase_if(all.byOwner, [set](const auto& entry) { return entry.second.set == set; });
}

namespace CarrierPointPlacements {

CarrierInteractionPoint* Place(const WorldEntity* owner, const CarrierInteractionPoint& point) {
    if (owner == nullptr || point.kind < 0 || point.kind >= CarrierInteractionPointSet::kKindCount)
        return nullptr;
    Placements& all = AllPlacements();
    std::lock_guard<std::mutex> lock(all.mutex);
    Placed& placed = all.byOwner[owner];
    // The copy is a plain CarrierInteractionPoint, whatever derived type was passed in.
    placed.points.push_back(std::make_unique<CarrierInteractionPoint>(point));
    CarrierInteractionPoint* made = placed.points.back().get();
    // When the kind is already full the set does not take the point, but the table still owns it,
    // CountFor counts it and the caller gets it back.
    if (placed.set != nullptr) CarrierInteractionPointSet::Add(placed.set, made);
    return made;
}

int32_t CountFor(const WorldEntity* owner) {
    Placements& all = AllPlacements();
    std::lock_guard<std::mutex> lock(all.mutex);
    auto found = all.byOwner.find(owner);
    return found != all.byOwner.end() ? static_cast<int32_t>(found->second.points.size()) : 0;
}

void Reset() {
    Placements& all = AllPlacements();
    std::lock_guard<std::mutex> lock(all.mutex);
    // A set still bound keeps its owner but drops the points that go now.
    for (auto& [owner, placed] : all.byOwner) {
        if (placed.set == nullptr) continue;
        // Clear wipes the owner, so it is written back afterwards. All sets are emptied before the
        // table is, which leaves none pointing at destroyed points. The link to the set goes with
        // the table entry, so later placements reach the set only after another Bind.
        CarrierInteractionPointSet::Clear(placed.set);
        placed.set->owner = owner;
    }
    all.byOwner.clear();
}

}  // namespace CarrierPointPlacements
