// Variant E's geometry: the approach point toward a target outside its guarded zone, the facing
// cone, the tracked-target aim point, the navigation helper's queries, and the predicates
// behaviour modules and tasks ask before noticing or approaching.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "behaviour/behaviour_module.h"
#include "character/class/character_request.h"
#include "character/class/character_snapshot.h"
#include "character/variants/character_variants.h"
#include "engine/actors/entity_actions.h"
#include "engine/core/run_summary.h"
#include "engine/memory/profile_scope.h"
#include "engine/navigation/nav_path.h"
#include "engine/players/player_entities.h"
#include "engine/players/player_registry.h"
#include "engine/script/entity_variables.h"
#include "engine/spatial/collision_object.h"
#include "engine/spatial/intercept.h"
#include "engine/spatial/line_tests.h"
#include "engine/spatial/volume_query.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/entity_component.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "gameplay/nav_target_point.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/navigation_helper.h"

namespace {

// Squared length at or below which an offset has no usable direction; the cone test then takes the
// facing direction instead of dividing by a tiny number.
constexpr float kSameDirectionSquared = 1.0e-6f;
constexpr float kTurn = 6.28318531f;
constexpr float kHalfTurn = 3.14159265f;
constexpr uint32_t kVolumeQueryFlags = 0x10000;
// A whole unit sits 32 bits up in these spans: 0x12c is 300 and 0x258 is 600, each followed by
// eight zero hex digits of fraction.
constexpr GameTime kFreshRecordSpan = 0x12c00000000;  // 300 units
constexpr GameTime kReadinessSpan = 0x25800000000;    // 600 units
constexpr int32_t kLeadRefinements = 2;

// What the spatial tests answered over the run, for its summary.
std::atomic<uint64_t> g_readinessChecks{0};
std::atomic<uint64_t> g_readyAnswers{0};
std::atomic<uint64_t> g_approachQueries{0};
std::atomic<uint64_t> g_approachPoints{0};

// Relaxed order is enough because the counters are plain tallies; no other data is published
// through them.
void Count(std::atomic<uint64_t>& counter) {
    counter.fetch_add(1, std::memory_order_relaxed);
}

uint64_t Read(const std::atomic<uint64_t>& counter) {
    return counter.load(std::memory_order_relaxed);
}

// "variant-E spatial tests: 600 readiness checks (590 ready); 0 approach points asked (0 found)"
std::string DescribeSpatialTests() {
    return std::to_string(Read(g_readinessChecks)) + " readiness checks (" +
           std::to_string(Read(g_readyAnswers)) + " ready); " + std::to_string(Read(g_approachQueries)) +
           " approach points asked (" + std::to_string(Read(g_approachPoints)) + " found)";
}

const RunSummary::Registration kSpatialSummary{"variant-E spatial tests", &DescribeSpatialTests};

ProfileRecord g_approachProfile{"CharacterVariantE::ComputeApproachPoint"};
ProfileRecord g_helperProfile{"CharacterVariantE::QueryNavigationHelper"};

// Returns a copy, so a caller that needs several values from one moment should keep the result
// rather than call again.
Transform WorldOf(const WorldEntity* entity) {
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    return world;
}

// The offset of a world point from the character, turned into the character's frame.
Vec4 ToLocal(const Transform& frame, const Vec4& point) {
    return Transform::InverseRotate(&frame, point - frame.position);
}

Vec4 ToWorld(const Transform& frame, const Vec4& local) {
    Vec4 world = Transform::Rotate(&frame, local) + frame.position;
    world.w = 1.0f;
    return world;
}

// Forces w to 1 so that the position is a point whatever the caller's vector carried there.
Transform TransformAt(const Vec4& position, const Quat& rotation) {
    Transform out;
    Transform::InitIdentity(&out);
    out.position = Vec4{position.x, position.y, position.z, 1.0f};
    out.rotation = rotation;
    return out;
}

// The last point of the path, in the path's own frame, that still lies within `radius` of the
// centre before the path first leaves that circle; the path's start when it starts outside.
Vec4 PathPointWithin(const Vec4* points, uint32_t count, const Vec4& centre, float radius) {
    // Worked case with the centre at the origin, radius 5 and points at x = 0, 3 and 9: the first
    // segment stays inside, the second gives qa 36, qb 36, qc -16 and root 60, so t is 24/72 and
    // the answer is x = 5. Centre and points must share one frame, and count must be at least 1
    // for the final return.
    const float radiusSquared = radius * radius;
    for (uint32_t i = 0; i + 1 < count; ++i) {
        const Vec4 a = points[i];
        const Vec4 b = points[i + 1];
        // Can succeed only for the first point, since every later a was the previous segment's b
        // and passed the inside test.
        if (DistanceSquared3(a, centre) > radiusSquared) return a;
        if (DistanceSquared3(b, centre) <= radiusSquared) continue;
        // Where the segment crosses the circle: the larger root of |a + t(b - a) - c| = r.
        const Vec4 ab = b - a;
        const Vec4 ac = a - centre;
        const float qa = Dot3(ab, ab);
        const float qb = 2.0f * Dot3(ac, ab);
        const float qc = Dot3(ac, ac) - radiusSquared;
        // With a inside the circle qc is zero or less, so the discriminant should not be negative;
        // the max and the clamp below absorb rounding, and the qa test avoids dividing by zero on
        // a segment without length.
        const float root = std::sqrt(std::max(0.0f, qb * qb - 4.0f * qa * qc));
        const float t = qa > 0.0f ? std::clamp((-qb + root) / (2.0f * qa), 0.0f, 1.0f) : 0.0f;
        return a + ab * t;
    }
    // Reached when no segment leaves the circle, so the whole path is usable and its end is the
    // answer.
    return points[count - 1];
}

// Both script variables must exist for the zone to count. The radius may already be written when
// the anchor lookup fails, so callers must not use the outputs after a false return.
bool ReadZone(const CharacterVariantE* character, float* radius, uint64_t* anchorId) {
    TypedValue value;
    if (!EntityVariables::Find(character->scriptId, CharacterVariantE::kZoneRadiusVariable, &value))
        return false;
    *radius = value.GetFloat();
    if (!EntityVariables::Find(character->scriptId, CharacterVariantE::kZoneAnchorVariable, &value))
        return false;
    *anchorId = value.GetKey();
    return true;
}

// Gates run first: a primary record, the keyed enable value, a readable zone, a live anchor, and a
// target far enough out. The point then comes from the navigation path, or from a volume query
// when the path has no points. Nothing is written to out on failure.
bool FindApproachPoint(CharacterVariantE* e, Transform* out) {
    const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(e);
    if (primary == nullptr) return false;
    HandleAndTransform known;
    HandleAndTransform::Init(&known);
    // Copied by value, so the later steps do not depend on the record or on the local buffer that
    // GetPosition was given.
    const Vec4 target = primary->GetPosition(&known)->transform.position;

    // The shared hold ends here, before the navigation work below.
    LockedKeyVector* keyed = e->GetKeyedStore();
    if (keyed == nullptr) return false;
    TypedValue enabled;
    LockedKeyVector::FindOrDefault(keyed, &enabled, CharacterVariantE::kApproachEnabledKey, TypedValue{});
    if (enabled.payload[0] == 0) return false;

    float zoneRadius = 0.0f;
    uint64_t anchorId = 0;
    if (!ReadZone(e, &zoneRadius, &anchorId)) return false;
    const WorldEntity* anchor = World::FindEntityById(anchorId);
    if (anchor == nullptr) return false;
    const Vec4 anchorPosition = WorldOf(anchor).position;
    const float limit = zoneRadius + CharacterVariantE::kZoneMargin;
    // A target nearer the anchor than radius plus margin needs no approach point. One exactly at
    // the limit still gets one.
    if (limit > Distance3(target, anchorPosition)) return false;

    Transform result;
    const Transform self = WorldOf(e);
    NavPath path;
    Character::NavQueryInto(e, &path, LocationRef::At(target));
    // A single-point path has no segment to walk along, so the character's own probe position
    // becomes the answer, with its present rotation.
    if (path.count == 1) {
        Vec4 probe{};
        e->GetProbePosition(&probe);
        result = TransformAt(probe, self.rotation);
    } else if (path.count >= 2) {
        Vec4 local[NavPath::kCapacity];
        // Moving to the character's frame is a shift and a rotation, which keep distances, so the
        // limit needs no conversion. The anchor is converted the same way below, and the chosen
        // point is turned back to world space.
        for (uint32_t i = 0; i < path.count; ++i) local[i] = ToLocal(self, path.points[i]);
        const Vec4 point = PathPointWithin(local, path.count, ToLocal(self, anchorPosition), limit);
        result = TransformAt(ToWorld(self, point), self.rotation);
    } else if (!e->ApproachByVolumeQuery(target, limit, &result)) {
        return false;
    }
    // A null out is allowed: the caller then learns just whether a point exists. The volume query
    // above gets the local result, so it does not see that null.
    if (out != nullptr) *out = result;
    return true;
}

// Three ways to be ready once the opening refusals are passed. With the action gate open, the
// engine hold decides, after the tag's time limit; otherwise a passed engage test is enough by
// itself; failing that, the character must be neither on keyed hold nor busy.
bool PassesReadiness(CharacterVariantE* e) {
    if (!e->IsAvailable() || Character::IsInBlockingState(e) || e->PassesActionTest(0)) return false;
    if (e->ActionGate()) {
        // The time limit applies to tagged characters alone, and exactly 600 units still passes.
        if (HasTag(e, CharacterVariantE::kReadinessTag) && e->GetElapsedTime() > kReadinessSpan) return false;
        return !Entity::IsHeldByEngine(e);
    }
    if (e->PassesEngageTest(0)) return true;
    TypedValue hold;
    LockedKeyVector::FindOrDefault(e->GetKeyedStore(), &hold, CharacterVariantE::kHoldKeyedValue,
                                   TypedValue::MakeBool(false));
    if (hold.GetInt() == 1) return false;
    return !e->IsBusy();
}

// The entity the local player controls has a valid player controller with a flag of `bits`.
bool LocalPlayerControllerHas(uint32_t bits) {
    // Each lookup can come back empty, and any gap in the chain answers false. One shared bit
    // between flags and bits is enough; they need not all be set.
    PlayerRegistry* registry = GetPlayerRegistry();
    const PlayerObject* local = registry != nullptr ? PlayerRegistry::GetRecord(registry, -1) : nullptr;
    const WorldEntity* controlled = local != nullptr ? PlayerRegistry::GetControlledEntity(local) : nullptr;
    if (controlled == nullptr || !PlayerEntities::HasPlayerClass(controlled)) return false;
    const PlayerController* controller = PlayerEntities::GetController(controlled);
    return controller != nullptr && controller->valid != 0 && (controller->flags & bits) != 0;
}

}  // namespace

// Counts the question before the search and the answer after success, so the run summary can show
// how many queries found nothing.
bool CharacterVariantE::ComputeApproachPoint(Transform* out) {
    Count(g_approachQueries);
    if (!FindApproachPoint(this, out)) return false;
    Count(g_approachPoints);
    return true;
}

// Fallback for an empty navigation path: sweeps from the probe position toward the target. Needs a
// physics scene for the probe's region and an owned snapshot, which supplies the query layer.
bool CharacterVariantE::ApproachByVolumeQuery(const Vec4& target, float limit, Transform* out) {
    const ScopedProfile profile(&g_approachProfile);
    Vec4 probe{};
    GetProbePosition(&probe);
    const ProbeRegion* region = FindRegionAt(probe);
    const PhysicsScene* scene = GetRegionScene(region);
    if (scene == nullptr || ownedSnapshot == nullptr) return false;
    Vec4 displacement = target - probe;
    displacement.w = 0.0f;
    const float length = Length3(displacement);
    // Shortens the sweep while keeping its direction: a length of 12 against a limit of 8 is
    // scaled by 2/3. Shorter sweeps go through unchanged.
    if (length > limit) displacement = displacement * (limit / length);
    SceneVolumeQuery query;
    query.region = region;
    query.rotation = WorldOf(this).rotation;
    // The start is converted as a point and the displacement as a vector, so a shift of the
    // scene's origin must not be added to the displacement.
    query.start = ToSceneFrame(scene, probe);
    query.displacement = ToSceneVector(scene, displacement);
    query.flags = kVolumeQueryFlags;
    query.index = -1;
    query.layer = ownedSnapshot->navAgent;
    CollisionObject collision;
    // A failed read leaves the collision object without usable content, so group 0 is sent
    // instead.
    query.collisionGroup = CollisionObjects::Read(this, &collision) ? GetTimedValue16(&collision) : 0;
    return RunSpatialQuery(scene, &query, out);
}

// Collects candidates around the projected point, then, while path progress is below its
// threshold, drops those whose placement fails the navigation test. Returns how many remain at the
// front of the array; their order may change.
int32_t CharacterVariantE::FilterNavigationCandidates(const Vec4& point, float extraRadius, int32_t count,
                                                      NavCandidate** candidates, int32_t value) {
    if (GetMovementBody() == nullptr || candidates == nullptr || count <= 0) return 0;
    const Vec4 projected = NavCandidateBody::Project(WorldOf(this).position, point);
    const float saved = candidateBody.searchRadius;
    // The radius is widened to reach from the projected point to the requested one: 3 apart with 2
    // extra searches 5. The body's own value is put back straight after the collection, before the
    // extent is measured.
    candidateBody.searchRadius = Distance3(projected, point) + extraRadius;
    int32_t kept = NavCandidates::Collect(projected, candidateBody.searchRadius, value, candidates, count);
    candidateBody.searchRadius = saved;
    // At or past the threshold the collected list is returned without placement tests.
    if (!(pathProgress < candidateProgressThreshold)) return kept;
    const float extent = NavCandidateBody::LargestExtent(&candidateBody);
    // The index advances just when an entry is kept. With four entries and a failure at index 1,
    // entry 3 moves into slot 1, slot 3 becomes null, and slot 1 is tested again. Null entries are
    // kept and counted.
    for (int32_t i = 0; i < kept;) {
        Vec4 placement{};
        if (candidates[i] == nullptr ||
            (candidates[i]->GetPlacement(extent, &placement) && NavTestPoint(this, placement, 0))) {
            ++i;
            continue;
        }
        // The last candidate takes the failed one's place and is examined next.
        candidates[i] = candidates[--kept];
        candidates[kept] = nullptr;
    }
    return kept;
}

// Returns true only when the point was moved. The turn is about the vertical axis, so the point
// keeps its height and its horizontal distance from the character.
bool CharacterVariantE::ClampPointToFacingCone(Vec4* point) const {
    if (point == nullptr) return false;
    const Transform self = WorldOf(this);
    const Vec4 offset = *point - self.position;
    const Vec4 facing = Transform::Forward(&self);
    const float lengthSquared = Dot3(offset, offset);
    const Vec4 direction =
        lengthSquared > kSameDirectionSquared ? offset * (1.0f / std::sqrt(lengthSquared)) : facing;
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN;
    // the clamp prevents that.
    const float angle = std::acos(std::clamp(Dot3(direction, facing), -1.0f, 1.0f));
    if (angle <= facingConeHalfAngle) return false;

    // The side axis points left, so a point on the right (a negative component) turns by a
    // negative angle: toward the facing direction either way.
    const Vec4 side = Transform::Rotate(&self, Vec4{-1.0f, 0.0f, 0.0f, 0.0f});
    const float sign = Dot3(offset, side) < 0.0f ? -1.0f : 1.0f;
    // Turns by the excess over the half-angle. Facing +z with a half-angle of 0.5, an offset of
    // (1, 0, 0) is at 1.571, so the turn is -1.071 and the result is about (0.479, 0, 0.878),
    // which is 0.5 from the facing direction.
    float turn = std::fmod(sign * (angle - facingConeHalfAngle), kTurn);
    if (turn > kHalfTurn) turn -= kTurn;
    if (turn < -kHalfTurn) turn += kTurn;
    const float s = std::sin(turn);
    const float c = std::cos(turn);
    const Vec4 turned{offset.x * c + offset.z * s, offset.y, -offset.x * s + offset.z * c, 0.0f};
    *point = self.position + turned;
    point->w = 1.0f;
    return true;
}

// The output is cleared first, so a zero vector means no aim point: no record, subject or required
// entry, or an intercept beyond attack range.
Vec4* CharacterVariantE::GetTrackedTargetPoint(Vec4* out) const {
    *out = Vec4{};
    const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(this);
    const WorldEntity* subject = record != nullptr ? record->GetSubjectEntity() : nullptr;
    if (subject == nullptr || requiredEntry == nullptr) return out;
    HandleAndTransform known;
    HandleAndTransform::Init(&known);
    const Vec4 position = record->GetPosition(&known)->transform.position;
    GameTime age = 0;
    record->TimeSince(&age);
    // An old record gives its last known position, raised by the fixed offset, with no lead and no
    // range check. An age of exactly 300 units still counts as fresh.
    if (age > kFreshRecordSpan) {
        *out = position + Vec4{0.0f, kTrackedPointOffset, 0.0f, 0.0f};
        return out;
    }
    Vec4 motion{};
    record->GetMotion(&motion);
    const Vec4 origin = WorldOf(this).position;
    // Leads the target by its recorded motion, scaled by the entry, for something leaving the
    // character's position at launchSpeed. The range check below uses the led point, not the
    // present position.
    const Vec4 aim =
        SolveIntercept(position, motion * requiredEntry->aimLeadScale, origin, kLeadRefinements, launchSpeed);
    if (Distance3(aim, origin) <= requiredEntry->attackRangeMax) *out = aim;
    return out;
}

// The default stands for both a missing record and a failed query, so callers cannot tell the two
// apart.
float CharacterVariantE::GetNavPointValue() const {
    const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(this);
    if (record == nullptr) return kNavPointDefault;
    HandleAndTransform known;
    HandleAndTransform::Init(&known);
    int32_t value = 0;
    if (!NavQueryPointValue(this, record->GetPosition(&known)->transform.position, &value))
        return kNavPointDefault;
    return static_cast<float>(value);
}

// The entity must already have a knowledge entry; this predicate does not create one. The active
// module has the last word, and having no module counts as consent.
bool CharacterVariantE::CanNoticeEntity(const WorldEntity* entity) {
    if (entity == nullptr || Entity::IsExcluded(entity)) return false;
    if (ActionGate() || IsInBlockingState(this) || PassesEngageTest(0)) return false;
    if (IsModuleZeroActive(this) || TestBlockingState()) return false;
    if (const EntityComponent* main = Entity::GetMainComponent(this)) {
        // A main component that changed at this very time value refuses; the same question can
        // pass once the character's clock has moved on.
        if (main->blocked != 0 || main->lastChange == NowOfCharacter(this)) return false;
    }
    if (knowledge == nullptr) return false;
    if (ActorKnowledge::FindNewestByHandle(knowledge, entity->GetHandle()) == nullptr) return false;
    const BehaviourModule* module = GetActiveModule(this);
    return module == nullptr || !module->RefusesEntity(entity);
}

// Pose and navigation results are computed here solely for their success; neither is handed back
// to the caller.
bool CharacterVariantE::CanApproachTarget(bool ignoreMinimum) {
    if ((variantFlagsC & kApproachAllowed) == 0 || requiredEntry == nullptr) return false;
    const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(this);
    if (record == nullptr || record->StateTestA() || record->StateTestB()) return false;
    if (record->GetSubjectEntity() == nullptr || PassesActionTest(0)) return false;
    Transform pose;
    if (!QueryApproachPose(record, &pose)) return false;
    Vec4 target{};
    GetApproachTargetPoint(&target);
    const Vec4 own = WorldOf(this).position;
    const float distance = Distance3(own, target);
    // Both range ends are inclusive. With a minimum of 2 and a maximum of 10, distances 2 and 10
    // pass, while 1.5 passes only with ignoreMinimum set.
    if (!ignoreMinimum && distance < requiredEntry->attackRangeMin) return false;
    if (distance > requiredEntry->attackRangeMax) return false;
    // A target the character already sees, through its knowledge or along a clear line, is
    // acted on from where it stands rather than walked up to.
    if (knowledge != nullptr && knowledge->QueryFromOwner(target)) return false;
    if (LineTests::ClearLine(target, own, this)) return false;
    NavTargetResult aimed;
    return ComputeNavTargetPoint(this, nullptr, &target, NavTargetParams{}, &aimed);
}

// Gives the recorded position, not the subject's live one, and a zero vector when there is no
// primary record.
Vec4* CharacterVariantE::GetApproachTargetPoint(Vec4* out) const {
    *out = Vec4{};
    const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(this);
    if (record == nullptr) return out;
    HandleAndTransform known;
    HandleAndTransform::Init(&known);
    *out = record->GetPosition(&known)->transform.position;
    return out;
}

bool CharacterVariantE::CheckReadiness() {
    Count(g_readinessChecks);
    if (!PassesReadiness(this)) return false;
    Count(g_readyAnswers);
    return true;
}

// The player flag can only widen acceptance: when it is absent, a request of the player-driven
// kind still gets the base class's ordinary answer.
bool CharacterVariantE::AcceptsRequest(const CharacterRequest& request) const {
    if (request.kind == kPlayerDrivenRequestKind && LocalPlayerControllerHas(kPlayerDrivenFlags)) return true;
    return Character::AcceptsRequest(request);
}

void CharacterVariantE::ResetNavigationHelper() {
    if (navHelper != nullptr) navHelper->Reset();
}

// The helper works in the character's frame, so inputs are converted going in and the answer
// coming out. On failure out is left untouched.
bool CharacterVariantE::QueryNavigationHelper(const Vec4& point, float a, float b, Transform* out,
                                              const Vec4* extra, float c, bool retry) {
    const ScopedProfile profile(&g_helperProfile);
    if (out == nullptr || navHelper == nullptr) return false;
    const Transform self = WorldOf(this);
    const Vec4 local = ToLocal(self, point);
    Vec4 localExtra{};
    if (extra != nullptr) localExtra = ToLocal(self, *extra);
    // Null is passed on as null; handing over the zeroed local vector would look like a real point
    // at the character's own position.
    const Vec4* extraArgument = extra != nullptr ? &localExtra : nullptr;
    const Vec4* found = navHelper->Query(local, GetMovementBody(), a, b, extraArgument, c);
    // One retry at most, after a reset that discards the helper's state, so callers that rely on
    // that state should pass retry as false.
    if (found == nullptr && retry) {
        ResetNavigationHelper();
        found = navHelper->Query(local, GetMovementBody(), a, b, extraArgument, c);
    }
    if (found == nullptr) return false;
    *out = TransformAt(ToWorld(self, *found), self.rotation);
    return true;
}

// Matches on the polygon reference alone; the position inside the location plays no part.
bool CharacterVariantE::NavHelperContains(const LocationRef* point) const {
    if (point == nullptr || navHelper == nullptr) return false;
    return navHelper->HasKey(point->polygonRef);
}
