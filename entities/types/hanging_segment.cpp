/*
 * Keeps a registry of segments that hang straight down from a top point, and answers which of them
 * are near a point or best suit a direction. SpawnInit reads the parameters, Activate seeds the
 * swing animation, and the component's first Tick registers the segment and probes the ground to
 * set its length; every Tick then runs Step, which handles the swing. The registry is one shared
 * array of entity handles, walked under its own lock. FindNearest collects candidates with
 * FindSegmentsNear and ranks them by SegmentDistance, which also refuses those that face the wrong
 * way.
 */
#include "entities/types/hanging_segment.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/animation/animation.h"
#include "engine/core/random.h"
#include "engine/core/run_summary.h"
#include "engine/core/time.h"
#include "engine/data/definition_store.h"
#include "engine/spatial/spatial.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "entities/base/class_registry.h"
#include "entities/events/event_message.h"

ClassDescriptor HangingSegmentEntity::descriptor{};

namespace {

// The comma operator runs the base's Descriptor() before this class is registered under the base's
// hash.
const bool kRegistered =
    (SegmentEntityBase::Descriptor(),
     RegisterClass<HangingSegmentEntity>(HangingSegmentEntity::kTypeHash, SegmentEntityBase::kTypeHash, 0,
                                         ClassFactoryOf<HangingSegmentEntity>));

const Vec4 kUpAxis{0.0f, 1.0f, 0.0f, 0.0f};
// DistanceToSegment compares this with a squared length, so there it means segments shorter than
// 0.001; Normalised compares it with a plain length.
constexpr float kEpsilon = 1.0e-6f;
// Within this distance of the top the record's own up axis and the direction are tested.
constexpr float kNearDistance = 0.25f;
// For unit vectors a dot product of 0.5 is an angle of 60 degrees, so anything further apart is
// refused.
constexpr float kDirectionThreshold = 0.5f;
const Vec4 kSecondDirectionBias{0.0f, 0.0f, 0.0f, 0.0f};
constexpr int32_t kNearestCandidates = 8;

EntityHandleArray32 g_registry;
// Read by GatherInRange alone; FindSegmentsNear and FindNearest go on answering while it is set.
std::atomic<bool> g_gatherDisabled{false};
std::atomic<int32_t> g_registered{0};
std::atomic<int32_t> g_unregistered{0};
std::atomic<int32_t> g_groundProbes{0};
std::atomic<int32_t> g_groundHits{0};
std::atomic<int32_t> g_swingSteps{0};
std::atomic<int32_t> g_live{0};

std::string DescribeSegments() {
    const SegmentRegistry::Counts c = SegmentRegistry::GetCounts();
    return std::to_string(c.registered) + " registered, " + std::to_string(c.unregistered) +
           " unregistered, " + std::to_string(c.groundProbes) + " ground probes, " +
           std::to_string(c.groundHits) + " ground hits, " + std::to_string(c.swingSteps) + " swing steps";
}

const RunSummary::Registration kSegmentSummary{"hanging segments", &DescribeSegments};

// The point of the segment from top to end nearest `point`: t clamped to [0, 1].
float DistanceToSegment(const Vec4& point, const Vec4& top, const Vec4& end) {
    const Vec4 along = end - top;
    const float lengthSquared = Dot3(along, along);
    // A segment with almost no length is treated as its top point, which also avoids a division by
    // nearly zero. Otherwise, with top (0, 3, 0), end (0, 0, 0) and point (1, 1, 0), t is 6 / 9,
    // the nearest point is (0, 1, 0) and the distance is 1.
    if (lengthSquared < kEpsilon) return Length3(point - top);
    const float t = std::clamp(Dot3(point - top, along) / lengthSquared, 0.0f, 1.0f);
    return Length3(point - (top + along * t));
}

Vec4 Normalised(const Vec4& v) {
    const float length = Length3(v);
    // A vector too short to have a direction becomes zero, so its dot product with any axis is 0
    // and fails the direction threshold.
    return length > kEpsilon ? v * (1.0f / length) : Vec4{};
}

Vec4 FilledWith(float value) {
    return Vec4{value, value, value, value};
}

}  // namespace

// ---- the registry ----

bool EntityHandleArray32::Add(EntityHandleArray32* array, const WorldEntity* entity) {
    std::lock_guard hold(array->lock);
    for (EntityHandle& slot : array->slots) {
        // A slot whose entity has gone counts as free and is reused. The array is not searched for
        // the entity first, so adding it twice would take two slots; false means every slot is
        // live.
        if (slot.IsLive()) continue;
        slot = EntityHandle::FromEntity(entity);
        return true;
    }
    return false;
}

bool EntityHandleArray32::Remove(EntityHandleArray32* array, const WorldEntity* entity) {
    std::lock_guard hold(array->lock);
    for (EntityHandle& slot : array->slots) {
        // The null check matters because an empty slot resolves to null and would otherwise match
        // a null entity.
        if (entity == nullptr || slot.Resolve() != entity) continue;
        slot.Clear();
        return true;
    }
    return false;
}

void EntityHandleArray32::Clear(EntityHandleArray32* array) {
    std::lock_guard hold(array->lock);
    for (EntityHandle& slot : array->slots) slot.Clear();
}

EntityHandleArray32* SegmentRegistry::Get() {
    return &g_registry;
}

void SegmentRegistry::SetGatherDisabled(bool disabled) {
    g_gatherDisabled.store(disabled);
}

int32_t SegmentRegistry::GatherInRange(EntityHandleArray32* array, const Vec4& point, float radius,
                                       SegmentInRange* out, int32_t capacity) {
    if (g_gatherDisabled.load()) return 0;
    // Entries past the returned count read as null with distance 0. When gathering is disabled the
    // function has already returned and out is left untouched.
    std::fill(out, out + capacity, SegmentInRange{nullptr, 0.0f});
    int32_t count = 0;
    std::lock_guard hold(array->lock);
    for (const EntityHandle& slot : array->slots) {
        if (count >= capacity) break;
        // The cast is unchecked, so the array may hold only entities derived from
        // SegmentEntityBase.
        auto* segment = static_cast<SegmentEntityBase*>(slot.Resolve());
        if (segment == nullptr) continue;
        const float distance = Length3(SegmentEntityBase::GetReferencePoint(segment, point) - point);
        if (distance < radius) out[count++] = {segment, distance};
    }
    return count;
}

int32_t SegmentRegistry::FindSegmentsNear(EntityHandleArray32* array, const Vec4& point, float radius,
                                          WorldEntity** out, int32_t capacity, const WorldEntity* exclude) {
    if (capacity < 1) return 0;
    int32_t count = 0;
    std::lock_guard hold(array->lock);
    for (const EntityHandle& slot : array->slots) {
        // The walk stops at capacity in slot order, so a full result holds the first matches
        // found, not the closest ones.
        if (count >= capacity) break;
        HangingSegmentEntity* segment = HangingSegmentEntity::Cast(slot.Resolve());
        if (segment == nullptr || segment == exclude || !SegmentEntityBase::IsActive(segment)) continue;
        if (DistanceToSegment(point, segment->topPoint, segment->GetBottomPoint()) < radius)
            out[count++] = segment;
    }
    return count;
}

WorldEntity* SegmentRegistry::FindNearest(EntityHandleArray32* array, const Vec4& direction, float radius,
                                          const PointRecord& record, const WorldEntity* exclude,
                                          const Vec4* secondDirection) {
    WorldEntity* candidates[kNearestCandidates];
    const int32_t count =
        FindSegmentsNear(array, record.point, radius, candidates, kNearestCandidates, exclude);
    WorldEntity* best = nullptr;
    // The search starts from the value SegmentDistance gives a refused candidate. With the strict
    // comparison below, a refused candidate can never become the best, and null comes back when
    // all are refused.
    float bestDistance = UnsetPoint.x;
    for (int32_t i = 0; i < count; ++i) {
        if (candidates[i] == exclude) continue;
        Vec4 distance;
        SegmentDistance(&distance, candidates[i], record, direction, secondDirection);
        if (distance.x < bestDistance) {
            bestDistance = distance.x;
            best = candidates[i];
        }
    }
    return bestDistance < UnsetPoint.x ? best : nullptr;
}

Vec4* SegmentDistance(Vec4* out, const WorldEntity* entity, const SegmentRegistry::PointRecord& record,
                      const Vec4& direction, const Vec4* secondDirection) {
    *out = UnsetPoint;
    const auto* segment = HangingSegmentEntity::Cast(const_cast<WorldEntity*>(entity));
    if (segment == nullptr) return out;
    const Vec4& top = segment->topPoint;
    // A top that lies behind the direction is refused. A dot product of exactly 0 passes, so a
    // record standing at the top itself gets through to the later tests.
    if (Dot3(top - record.point, direction) < 0.0f) return out;
    const Vec4 segmentUp = segment->GetReferenceAxis();
    if (secondDirection != nullptr &&
        Dot3(segmentUp + kSecondDirectionBias, *secondDirection) < kDirectionThreshold)
        return out;
    // Close to the top, the vector towards it is too short to judge by, and at the top itself it
    // would normalise to zero and always fail. Further away that vector is tested: for an upright
    // segment, a point 2 to the side and 1 below the top gives 1 / 2.236 = 0.447 and is refused.
    if (Length3(record.point - top) < kNearDistance) {
        const Transform recordFrame{record.point, record.rotation};
        const Vec4 recordUp = Transform::Rotate(&recordFrame, kUpAxis);
        if (Dot3(recordUp, segmentUp) < kDirectionThreshold ||
            Dot3(direction, segmentUp) < kDirectionThreshold)
            return out;
    } else if (Dot3(Normalised(top - record.point), segmentUp) < kDirectionThreshold) {
        // The segment's point a hanger reaches for is its top.
        return out;
    }
    *out = FilledWith(DistanceToSegment(record.point, top, segment->GetBottomPoint()));
    return out;
}

SegmentRegistry::Counts SegmentRegistry::GetCounts() {
    return {g_registered.load(), g_unregistered.load(), g_groundProbes.load(), g_groundHits.load(),
            g_swingSteps.load()};
}

void SegmentRegistry::ResetCounts() {
    // The live count is left alone, since it follows constructors and destructors and not a run's
    // statistics.
    g_registered = 0;
    g_unregistered = 0;
    g_groundProbes = 0;
    g_groundHits = 0;
    g_swingSteps = 0;
}

// ---- the entity ----

HangingSegmentEntity::HangingSegmentEntity() {
    typeRecord = ClassRecord<HangingSegmentEntity>();
    ++g_live;
}

HangingSegmentEntity::~HangingSegmentEntity() {
    --g_live;
}

int32_t HangingSegmentEntity::LiveCount() {
    return g_live.load();
}

HangingSegmentEntity* HangingSegmentEntity::Cast(WorldEntity* entity) {
    return CheckedCast<HangingSegmentEntity>(entity);
}

void HangingSegmentEntity::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    // The length stays 0 until the first Tick probes the ground. These fields are set before the
    // base call, so they hold their values even when the base refuses the spawn.
    length = 0.0f;
    configuredLength = SpawnParameterSet::GetFloat(params, kLengthKey, -1.0f);
    tuning = SpawnParameterSet::GetFloat(params, kTuningKey, 0.0f);
    swingEnabled = SpawnParameterSet::GetBool(params, kSwingKey, false) ? 1 : 0;
    SegmentEntityBase::InitFromParameters(this, out, params);
    if (out->code >= 1) return;
    DefinitionStore::NoteClass(kDefinitionClassKey);
}

void HangingSegmentEntity::Activate(SpawnResult* out, const SpawnParameterSet* /*params*/) {
    if (swingEnabled != 0) {
        AnimationComponent* animation = Entity::GetAnimationComponent(this);
        // The random starting value keeps segments activated together from swinging in step.
        // Without a parameter to write to, activation still goes on.
        if (AnimParameter* swingValue = AnimationComponent::AddParameter(animation, kSwingParameter))
            AnimParameter::SetFloat(swingValue, RandomFloat01(), 0.0f, 0);
    }
    *out = SpawnResult{};
    // The base runs after out is reset, so whatever result it writes is the one the caller sees.
    SegmentEntityBase::Activate(this, out);
}

void HangingSegmentEntity::HandleMessage(NamedMessage* message) {
    switch (message->id) {
        case kClearFlagA:
            flagA = 0;
            return;
        case kSetFlagA:
            flagA = 1;
            return;
        case kSetFlagB:
            flagB = 1;
            return;
        case kClearFlagB:
            flagB = 0;
            return;
        case kRegisterAgain:
            // Add does not look for an existing entry, so the old one is removed first; otherwise
            // the segment would hold two slots and turn up twice in searches.
            EntityHandleArray32::Remove(SegmentRegistry::Get(), this);
            EntityHandleArray32::Add(SegmentRegistry::Get(), this);
            return;
        case kUnregister:
            EntityHandleArray32::Remove(SegmentRegistry::Get(), this);
            return;
        default:
            SegmentEntityBase::HandleMessage(message);
    }
}

LogicComponent* HangingSegmentEntity::CreateLogicComponent(void* argument) {
    auto* component = new HangingSegmentComponent;
    component->argument = argument;
    return component;
}

// The segment hangs along the world's up axis whatever the entity's rotation, unlike
// GetReferenceAxis, which turns with it. A top at height 5 and a length of 3 put the bottom at
// height 2.
Vec4 HangingSegmentEntity::GetBottomPoint() const {
    return topPoint - kUpAxis * GetLength();
}

bool HangingSegmentEntity::IsNearGround() const {
    const float h = GetLength();
    // Both bounds are strict, so a ground distance exactly on either one is not near. After a
    // probe that hit nothing, the ground distance compared here is 0.
    return groundDistance > h + kNearGroundBelow && h + kNearGroundAbove > groundDistance;
}

Vec4 HangingSegmentEntity::GetReferenceAxis() const {
    return Transform::Rotate(&transform, kUpAxis);
}

Quat HangingSegmentEntity::GetFacing() const {
    Quat facing;
    const Vec4 back = Transform::Forward(&transform) * -1.0f;
    Quat::FromDirection(&facing, back, kUpAxis, Quat::kAboutUp);
    return facing;
}

void HangingSegmentEntity::RegisterAndProbe() {
    if (EntityHandleArray32::Add(SegmentRegistry::Get(), this)) {
        ++g_registered;
    } else {
        ++g_unregistered;
    }
    const Vec4 start = topPoint + kUpAxis * kProbeRise;
    // The cast starts above the top, so its centre reaches baseLength + kProbeMargin - kProbeRise
    // below the top point.
    const Vec4 end = start - kUpAxis * (baseLength + kProbeMargin);
    SphereHit hit;
    ++g_groundProbes;
    if (SpatialScene::CastSphere(start, end, kProbeRadius, kProbeFilter, &hit)) {
        ++g_groundHits;
        // The distance is taken from the top and not from the raised start. With a base length of
        // 4, ground at 2.5 shortens the segment to 2.5, while ground at 4.2 leaves it at 4 and
        // keeps 4.2 as the ground distance.
        groundDistance = Length3(topPoint - hit.point);
        length = std::min(groundDistance, baseLength);
    } else {
        groundDistance = 0.0f;
        length = baseLength;
    }
}

// ---- the component ----

void HangingSegmentComponent::Tick() {
    if (tableStarted == 0) {
        // The flag is set before the cast, so registration and the probe are tried once per
        // component, even when the owner turns out to be another class.
        tableStarted = 1;
        if (HangingSegmentEntity* owner = HangingSegmentEntity::Cast(entity)) owner->RegisterAndProbe();
    }
    Step();
}

void HangingSegmentComponent::Step() {
    EntityTicker::Step(this);
    HangingSegmentEntity* owner = HangingSegmentEntity::Cast(entity);
    if (owner == nullptr) return;
    // While the touched flag is set, the swing is held at full and does not decay.
    if ((owner->segmentFlags & SegmentEntityBase::kTouchedFlag) != 0) {
        owner->swing = 1.0f;
        return;
    }
    if (!SegmentEntityBase::IsActive(owner) || owner->swingEnabled == 0) return;
    // The exact comparison works because the touched branch stores exactly 1.0. The first step
    // after a touch picks a new random value; the decay below then takes the swing under 1, unless
    // the frame time is 0, in which case the next step picks again.
    if (owner->swing == 1.0f) {
        AnimationComponent* animation = Entity::GetAnimationComponent(owner);
        if (AnimParameter* swingValue =
                AnimationComponent::AddParameter(animation, HangingSegmentEntity::kSwingParameter))
            AnimParameter::SetFloat(swingValue, RandomFloat01(), 0.0f, 0);
    }
    // A negative frame time counts as 0, so the swing cannot grow here. The second clamp stops it
    // at 0: a swing of 0.2 with a step of 0.3 ends at 0.
    const float step = std::max(0.0f, GetFrameDeltaTime() * HangingSegmentEntity::kSwingDecayRate);
    owner->swing = std::max(0.0f, owner->swing - step);
    ++g_swingSteps;
}
