// The characters' presentation gathered once a frame in phase 2: where each looks and where it
// is going (16 characters each), the spheres of what the presentation keeps clear, and level
// grids around the hinged objects and the level's areas, handed to the engine's volume system.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "character/character_fwd.h"
#include "character/class/character_snapshot.h"
#include "character/variants/character_variants.h"
#include "engine/actors/look_query.h"
#include "engine/memory/profile_scope.h"
#include "engine/navigation/point_sequence.h"
#include "engine/render/volume_system.h"
#include "engine/render/volume_table.h"
#include "engine/spatial/volume_sources.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_targets.h"
#include "engine/world/population.h"
#include "engine/world/vector_math.h"
#include "engine/world/world.h"
#include "engine/world/world_answers.h"
#include "entities/hinged_object.h"
#include "knowledge/look_profiles.h"
#include "options/sphere_volumes.h"
#include "world/attached_state.h"
#include "world/entity_pool.h"
#include "world/level_grid.h"
#include "world/presentation_run_counts.h"
#include "world/world_entity_manager.h"

namespace {

constexpr int32_t kRecordCapacity = VolumeSystem::kRecordCapacity;
constexpr int32_t kSphereCapacity = VolumeSystem::kSphereCapacity;
constexpr int32_t kGridCapacity = VolumeSystem::kGridCapacity;
constexpr int32_t kHingedCapacity = 256;
constexpr int32_t kAreaCapacity = AreaList::kCapacity;
// The grids are submitted as one array, so the stride must match the engine's record size.
static_assert(sizeof(LevelGrid) == VolumeSystem::kGridRecordSize);

// The module whose activity in a variant-D character sets the frame's variant flag, and the
// game mode that clears it when no variant-D character has a snapshot.
constexpr int32_t kVariantModule = 36;
constexpr int32_t kPlainGameMode = 3;
// Characters in this mode are left out of both the look and the goal pass.
constexpr int32_t kExcludedMode = 3;

constexpr Vec4 kForwardAxis{0.0f, 0.0f, 1.0f, 0.0f};
constexpr Vec4 kUp{0.0f, 1.0f, 0.0f, 0.0f};
constexpr Vec4 kDefaultDirection{0.0f, 0.0f, 1.0f, 0.0f};
// Compared with a squared length, so it stands for a horizontal length of 0.001.
constexpr float kFlatEpsilon = 1.0e-6f;
// How far a look turns from the character's forward toward its look source, and the sine
// below which the two directions are blended in a line instead.
constexpr float kLookFraction = 0.5f;
constexpr float kSlerpEpsilon = 1.0e-4f;
// The goal pass asks for the goal at these two distances ahead.
constexpr float kNearGoalDistance = 1.5f;
constexpr float kFarGoalDistance = 4.0f;

// Added to the radii of sphere volumes and listed bodies; the other sphere sources go without it.
constexpr float kSphereMargin = 0.25f;
// Tested against a snapshot point's w; a point below it becomes a sphere of the fixed radius that
// follows.
constexpr float kSnapshotPointThreshold = 0.5f;
constexpr float kSnapshotPointRadius = 0.75f;
constexpr float kInterestRadius = 1.0f;
constexpr float kVolumeQueryRadius = 4.0f;

// The two target angles of a hinged object, and how far its angle may lie from the target
// before the object counts as moving.
constexpr float kClosedAngle = 0.0f;
constexpr float kOpenAngle = 1.57079637f;
constexpr float kMovingThreshold = 0.05f;
// A character reaching for a part is using it when its path ends this near (bit 1 of its
// option byte gives the wider threshold).
constexpr float kNearUseThreshold = 1.5f;
constexpr float kFarUseThreshold = 3.0f;
constexpr uint8_t kFarUseOption = 0x02;
constexpr float kTrimStart = 0.1f;
constexpr float kTrimEnd = 0.9f;
// Five units wide, and under 5.5 after the corner is snapped, so a hinged grid needs at most 11 by
// 11 = 121 cells and stays within LevelGrid::kMaxCells.
constexpr Vec4 kHingedHalfExtent{2.5f, 1.0f, 2.5f, 0.0f};
constexpr float kAreaMargin = 0.5f;
// Inverted on purpose: the first corner folded in replaces both seeds. They also reveal an area
// item that wrote no bounds.
constexpr Vec4 kSeedLow{1.0e30f, 1.0e30f, 1.0e30f, 0.0f};
constexpr Vec4 kSeedHigh{-1.0e30f, -1.0e30f, -1.0e30f, 0.0f};
// Kind 3 marks the span of a moving object, 4 the path it sweeps, and 7 a still object or an area.
constexpr int32_t kMovingGridKind = 3;
constexpr int32_t kSweepGridKind = 4;
constexpr int32_t kStillGridKind = 7;

// An approximate reciprocal square root refined by one Newton step.
float InverseSqrt(float x) {
    // Shifting the bits halves the exponent, and the subtraction negates it. x must be positive;
    // Flatten ensures that by returning early for tiny lengths.
    const float y = std::bit_cast<float>(0x5f3759dfu - (std::bit_cast<uint32_t>(x) >> 1));
    return y * (1.5f - 0.5f * x * y * y);
}

// The horizontal part of v at unit length; the default direction when it has next to none.
Vec4 Flatten(const Vec4& v) {
    const float lengthSquared = v.x * v.x + v.z * v.z;
    if (lengthSquared < kFlatEpsilon) return kDefaultDirection;
    const float r = InverseSqrt(lengthSquared);
    return Vec4{v.x * r, 0.0f, v.z * r, 0.0f};
}

Vec4 Slerp(const Vec4& from, const Vec4& to, float t) {
    // Rounding can push the dot product of two unit vectors just past 1, where acos would give
    // NaN.
    const float angle = std::acos(std::clamp(Dot3(from, to), -1.0f, 1.0f));
    const float s = std::sin(angle);
    // The sine vanishes for equal and for opposite directions, and the division below would blow
    // up. For exact opposites at t = 0.5 the blend is zero as well, and Flatten answers the
    // default direction.
    if (s < kSlerpEpsilon) return Flatten(from * (1.0f - t) + to * t);
    return from * (std::sin((1.0f - t) * angle) / s) + to * (std::sin(t * angle) / s);
}

bool TakesPart(const Character* c) {
    return !c->IsOutOfAction() && !c->IsDormant() && !Population::IsExcluded(c) &&
           c->GetMode() != kExcludedMode;
}

bool HasBody(const Character* c) {
    return c->physicsBody.membership.index >= 0;
}

// The variant pass: the first live variant-D character's snapshot, and whether one of them
// runs the variant module.
const CharacterSnapshot* ReadVariant(WorldEntityManager* manager, bool* variant) {
    const CharacterSnapshot* snapshot = nullptr;
    *variant = false;
    // In these walks the callback returns true to go on to the next entity and false to stop.
    WalkEntityPool(&manager->entityPool, &manager->worldLock, EntityFilter::All, [&](WorldEntity* entity) {
        if (entity->IsOutOfAction()) return true;
        CharacterVariantD* d = CharacterVariantD::Cast(entity);
        if (d == nullptr) return true;
        // Keeps the first snapshot that is not null; later characters are then visited only for
        // their active module.
        if (snapshot == nullptr) snapshot = GetAttachedSnapshot(d);
        if (Character::GetActiveModuleIndex(d) != kVariantModule) return true;
        *variant = true;
        return false;
    });
    // Without a snapshot the game mode alone decides, overriding whatever the walk stored in the
    // flag.
    if (snapshot == nullptr) *variant = WorldQuery::GameMode() != kPlainGameMode;
    return snapshot;
}

// Fills the fields that look and goal records share; the caller sets both transforms and the
// object id.
void FillCommon(VolumeRecord* record, const Character* c, const LookProfile* profile) {
    record->profileValues[0] = profile->values[0];
    record->profileValues[1] = profile->values[1];
    Character::GetHeadPosition(c, &record->headPosition);
}

// The look direction and the object looked at; false for a character the look leaves out.
bool ChooseLook(const Character* c, Vec4* direction, const EngineObject** object) {
    // Tries three sources in order: the current target, the object the look query finds, and
    // failing both a direction halfway between the character's forward and its look source.
    const Transform* world = Transform::WorldPtr(&c->transform);
    const Vec4 forward = Flatten(Transform::Rotate(world, kForwardAxis));
    const Vec4 body = world->position;
    *direction = forward;
    *object = nullptr;
    const auto* target = static_cast<const EngineObject*>(c->GetCurrentTarget());
    // The target counts only while it is a world object whose owner still resolves; otherwise the
    // choice falls through to the look query.
    if (target != nullptr && target->kind == EngineObject::kWorldKind && target->owner.Resolve() != nullptr) {
        *direction = Flatten(target->position - body);
        *object = target;
        return true;
    }
    // Only a character without a usable target needs a body, so this test has to follow the target
    // branch.
    if (!HasBody(c)) return false;
    Quat source;
    c->GetLookSourceRotation(&source);
    // The look source supplies only a rotation; the body position completes the frame, and
    // rotating an axis does not use it.
    const Transform sourceFrame{body, source};
    *direction = Slerp(forward, Flatten(Transform::Rotate(&sourceFrame, kForwardAxis)), kLookFraction);
    EngineObject* found = nullptr;
    const int32_t answer = LookQuery::Ask(body, *direction, c, &found);
    // found is read only for these two answers. With any other answer the halfway direction stands
    // and the object stays null.
    if (answer == LookQuery::kNarrow || answer == LookQuery::kWide) {
        *direction = Flatten(found->position - body);
        *object = found;
    }
    return true;
}

int32_t GatherLooks(WorldEntityManager* manager, bool variant, VolumeRecord* records) {
    int32_t made = 0;
    WalkEntityPool(&manager->entityPool, &manager->worldLock, EntityFilter::All, [&](WorldEntity* entity) {
        const Character* c = Character::Cast(entity);
        if (c == nullptr || !TakesPart(c)) return true;
        // The profile set depends on the frame's variant flag, which is why ReadVariant has to run
        // before this pass.
        const LookProfile* profile = LookProfiles::Get(Character::GetLookProfileIndex(c), !variant);
        if (profile->lookWeight == 0.0f) return true;
        Vec4 direction;
        const EngineObject* object = nullptr;
        if (!ChooseLook(c, &direction, &object)) return true;
        // A slot is taken only after every reason to skip has been tested, so the filled records
        // stay contiguous from index 0.
        VolumeRecord* record = &records[made++];
        FillCommon(record, c, profile);
        record->first.position = record->headPosition;
        Quat::FromDirection(&record->first.rotation, direction, kUp, Quat::kAboutUp);
        record->second = *Transform::WorldPtr(&c->transform);
        record->objectId = object != nullptr ? object->id : 0;
        // Stops the walk once the last slot is filled, before another character could write past
        // the array.
        return made < kRecordCapacity;
    });
    return made;
}

int32_t GatherGoals(WorldEntityManager* manager, bool variant, VolumeRecord* records) {
    int32_t made = 0;
    WalkEntityPool(&manager->entityPool, &manager->worldLock, EntityFilter::All, [&](WorldEntity* entity) {
        const Character* c = Character::Cast(entity);
        if (c == nullptr || !TakesPart(c)) return true;
        const LookProfile* profile = LookProfiles::Get(Character::GetLookProfileIndex(c), !variant);
        if (profile->goalWeight == 0.0f) return true;
        Transform nearGoal;
        uint64_t nearObject = 0;
        uint64_t nearId = 0;
        Character::ComputeGoalPointAndFacing(c, &nearGoal, kNearGoalDistance, &nearObject, &nearId);
        // A zero object means there is no goal, and the character takes no slot.
        if (nearObject == 0) return true;
        Transform farGoal;
        uint64_t farObject = 0;
        uint64_t farId = 0;
        Character::ComputeGoalPointAndFacing(c, &farGoal, kFarGoalDistance, &farObject, &farId);
        VolumeRecord* record = &records[made++];
        FillCommon(record, c, profile);
        record->first = nearGoal;
        // When nothing lies at the far distance, the near goal serves as both ends, so the second
        // transform is always filled.
        record->second = farObject != 0 ? farGoal : nearGoal;
        // The id comes from the near query even when the second transform is the far goal.
        record->objectId = nearObject;
        return made < kRecordCapacity;
    });
    return made;
}

struct SphereBatch {
    Vec4 spheres[kSphereCapacity];
    int32_t count = 0;

    // Packs the radius into w. A full batch refuses the sphere and leaves the earlier ones
    // untouched.
    bool Add(const Vec4& centre, float radius) {
        if (count == kSphereCapacity) return false;
        spheres[count++] = Vec4{centre.x, centre.y, centre.z, radius};
        return true;
    }
};

// The order of the sources is their priority: Add's answer is ignored, so once the batch is full,
// spheres from later sources are dropped. Only the first count entries hold data.
void GatherSpheres(bool variant, const CharacterSnapshot* variantSnapshot, SphereBatch* batch) {
    const SphereVolumeSet* set = GetSphereVolumeSet();
    const GameTime now = NowOf(nullptr);
    for (uint32_t i = 0; i < set->count; ++i) {
        const SphereVolume* volume = &set->volumes[i];
        Vec4 sphere;
        if (!SphereVolume::IsExpired(volume, now))
            batch->Add(*SphereVolume::GetSphere(volume, &sphere), volume->radius + kSphereMargin);
    }
    // Listed bodies are gathered only while the variant flag is clear. The spin lock is held for
    // the whole loop, so work added here lengthens the time others wait.
    if (!variant) {
        BodyList* bodies = GetBodyList();
        SpinHold hold(&bodies->lock);
        for (int32_t i = 0; i < bodies->count; ++i) {
            const ListedBody* body = &bodies->bodies[i];
            const WorldEntity* entity = body->entity.Resolve();
            Vec4 sphere;
            // A body counts only when its entity still resolves, is out of action and is marked as
            // giving a sphere.
            if (entity == nullptr || !entity->IsOutOfAction() || body->givesSphere == 0) continue;
            if (BodyList::GetSphere(body, &sphere)) batch->Add(sphere, sphere.w + kSphereMargin);
        }
    }
    if (variantSnapshot != nullptr) {
        for (int32_t i = 0; i < variantSnapshot->nearPointCount; ++i) {
            // Here w is a value to test, not a radius; Add replaces it with the fixed radius.
            const Vec4& point = variantSnapshot->nearPoints[i];
            if (point.w < kSnapshotPointThreshold) batch->Add(point, kSnapshotPointRadius);
        }
    }
    const InterestList* interest = GetInterestList();
    for (int32_t i = 0; i < interest->count; ++i) {
        if (const WorldEntity* entity = interest->entities[i].Resolve())
            batch->Add(entity->transform.position, kInterestRadius);
    }
    const VolumeTable* table = GetVolumeTable();
    for (const VolumeTableEntry& entry : table->entries) {
        // All three flags must be set before the entry is queried.
        if (entry.flags[0] == 0 || entry.flags[1] == 0 || entry.flags[2] == 0) continue;
        Vec4 results[VolumeTableEntry::kResultCapacity];
        const int32_t found =
            VolumeTable::Query(&entry, kVolumeQueryRadius, results, VolumeTableEntry::kResultCapacity);
        // Each result already carries its radius in w and is added without a margin.
        for (int32_t i = 0; i < found; ++i) batch->Add(results[i], results[i].w);
    }
}

// The character using the hinged object through its attachment part, and that part (the
// part's parent when the part's own entity is no character); null for an unused object.
const Character* UserOf(const HingedObject* object, const EngineObject** usedPart) {
    const EngineObject* part = object->GetAttachment();
    if (part == nullptr || part->kind != EngineObject::kWorldKind) return nullptr;
    const Character* c = Character::Cast(part->owner.Resolve());
    if (c == nullptr) {
        // Climbs one level only: a part held by something that is itself attached to a character
        // still leads to that character, but deeper chains do not.
        part = part->parent;
        if (part == nullptr || part->kind != EngineObject::kWorldKind) return nullptr;
        c = Character::Cast(part->owner.Resolve());
        if (c == nullptr) return nullptr;
    }
    *usedPart = part;
    return c;
}

// Use is recognised in two ways: the character's current target is the part itself, or the
// character is on the last point of its path and that end, plus its reach value, lies close to the
// part.
bool IsInUse(const HingedObject* object) {
    const EngineObject* part = nullptr;
    const Character* c = UserOf(object, &part);
    if (c == nullptr) return false;
    if (c->GetCurrentTarget() == part) return true;
    const float reach = c->GetReachValue();
    // The negated form turns away NaN as well as zero and negative values.
    if (!(reach > 0.0f)) return false;
    const PointSequence* path = c->GetMovementPath();
    // The path must have at least two points and stand on its last one; with 5 points the index
    // must be 4.
    if (path == nullptr || path->count < 2 || path->GetIndex() < path->count - 1) return false;
    Vec4 last;
    path->GetPoint(path->count - 1, &last);
    // Path points are relative to the character, so the last one is brought into world space
    // before it is measured against the part.
    const Vec4 end = Transform::TransformPoint(Transform::WorldPtr(&c->transform), last);
    const float threshold =
        (c->entityOptionFlags & kFarUseOption) != 0 ? kFarUseThreshold : kNearUseThreshold;
    // With a distance of 1.0, a reach value of 0.4 gives 1.4 and counts as use; 0.6 gives 1.6 and
    // counts only under the wider threshold of 3.
    return Distance3(end, part->position) + reach < threshold;
}

// Cuts a tenth off each end: a segment from 0 to 2 becomes 0.2 to 1.8.
Segment Trim(const Segment& s) {
    const Vec4 along = s.b - s.a;
    return Segment{s.a + along * kTrimStart, s.a + along * kTrimEnd};
}

// k is the first free grid and the answer is the next one, so AddAreaGrids can carry on from
// there. An object takes one grid, or two while it is moving.
int32_t AddHingedGrids(LevelGrid* grids, int32_t k) {
    HingedObject* objects[kHingedCapacity];
    const int32_t count = HingedObjectPool::CollectLive(GetHingedObjectPool(), objects, kHingedCapacity);
    for (int32_t i = 0; i < count && k < kGridCapacity; ++i) {
        const HingedObject* object = objects[i];
        bool moving = false;
        Segment sweep{};
        // An unused object counts as still whatever its angle, and its empty sweep is never read.
        if (IsInUse(object)) {
            const float target = object->GetStateFlag() ? kOpenAngle : kClosedAngle;
            float current = object->GetCurrentAngle();
            float wrapped = target;
            WorldEntityManager::WrapAngle(&current);
            WorldEntityManager::WrapAngle(&wrapped);
            // Both angles are wrapped first, since ShortestAngleTo shifts its answer by at most
            // one full turn. The difference is then the short way round.
            moving = std::fabs(current - WorldEntityManager::ShortestAngleTo(&current, &wrapped)) >
                     kMovingThreshold;
            if (moving) sweep = Trim(object->GetSweepSegment(target));
        }
        const Segment span = Trim(object->GetSpanSegment());
        const Vec4 anchor = object->GetAnchor();
        const GridBox box{anchor - kHingedHalfExtent, anchor + kHingedHalfExtent};
        const float base = anchor.y;
        const float top = base + object->GetHeight();
        // The base is the outer value and the top the inner one: with the anchor at 0 and a height
        // of 2, cells within 1 unit of the span get 2, those out to 3 units get 0, and the rest
        // get none.
        const GridSegment spanShape{span.a, span.b, base, top};
        LevelGrid::FromSegment(&grids[k++], &spanShape, &box, moving ? kMovingGridKind : kStillGridKind);
        // The span grid may have taken the last slot, so the capacity is tested again before the
        // sweep grid is added.
        if (!moving || k == kGridCapacity) continue;
        const GridSegment sweepShape{sweep.a, sweep.b, base, top};
        LevelGrid::FromSegment(&grids[k++], &sweepShape, &box, kSweepGridKind);
    }
    return k;
}

Vec4 Min3(const Vec4& a, const Vec4& b) {
    return Vec4{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z), 0.0f};
}

Vec4 Max3(const Vec4& a, const Vec4& b) {
    return Vec4{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z), 0.0f};
}

// Areas get only the slots that the hinged objects left over.
int32_t AddAreaGrids(LevelGrid* grids, int32_t k) {
    if (k >= kGridCapacity) return k;
    const AreaList* list = GetAreaList();
    AreaItemRef refs[kAreaCapacity];
    const int32_t count = AreaList::Fetch(list, refs, kAreaCapacity);
    constexpr Vec4 kMargin{kAreaMargin, kAreaMargin, kAreaMargin, 0.0f};
    for (int32_t i = 0; i < count && k < kGridCapacity; ++i) {
        const AreaListItem* item = AreaList::Resolve(list, refs[i]);
        // A reference that no longer resolves is passed over without using up a grid.
        if (item == nullptr) continue;
        Vec4 corners[4];
        AreaList::GetCorners(item, corners);
        Transform world;
        Vec4 bounds[2] = {kSeedLow, kSeedHigh};
        AreaList::GetWorldTransformAndBounds(item, &world, bounds);
        // An item that gives no bounds has none: its heights are its own position's, as the
        // seeds would make them too large to grade.
        if (bounds[0] == kSeedLow && bounds[1] == kSeedHigh) bounds[0] = bounds[1] = Vec4{};
        Vec4 low = kSeedLow;
        Vec4 high = kSeedHigh;
        // The four corners fix the box horizontally, while the heights come from the item's
        // bounds.
        for (const Vec4& corner : corners) {
            low = Min3(low, corner);
            high = Max3(high, corner);
        }
        const GridBox box{low - kMargin, high + kMargin};
        // The bounds are in the item's own space; only the y of each transformed point is kept, as
        // the low and high cell value.
        const float base = Transform::TransformPoint(&world, bounds[0]).y;
        const float top = Transform::TransformPoint(&world, bounds[1]).y;
        // Holds a pointer to the local corners, which is enough because FromQuad uses them only
        // during the call.
        const GridQuad quad{corners, base, top};
        LevelGrid::FromQuad(&grids[k++], &quad, &box, kStillGridKind);
    }
    return k;
}

}  // namespace

void WorldEntityManager::WrapAngle(float* angle) {
    // fmod keeps the sign and leaves less than one full turn, so a single correction is enough:
    // 1.25 turns becomes 0.25, and 0.75 becomes -0.25.
    float a = std::fmod(*angle, kFullTurn);
    if (a < -kHalfTurn) {
        a += kFullTurn;
    } else if (a > kHalfTurn) {
        a -= kFullTurn;
    }
    *angle = a;
}

// Answers b, moved by a full turn if needed, so that it lies on the short side of a. With a at
// 0.45 turns and b at -0.45 the difference is 0.9, the answer is 0.55, and the two are 0.1 apart.
float WorldEntityManager::ShortestAngleTo(const float* a, const float* b) {
    const float d = *a - *b;
    if (d >= kHalfTurn) return *b + kFullTurn;
    if (d <= -kHalfTurn) return *b - kFullTurn;
    return *b;
}

// Reads the variant state first, because the look, goal and sphere passes depend on it, then fills
// and submits one kind of data at a time from arrays on the stack.
void WorldEntityManager::GatherPresentation() {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return;
    VolumeSystem* system = GetVolumeSystem();
    bool variant = false;
    const CharacterSnapshot* variantSnapshot = ReadVariant(manager, &variant);
    static ProfileRecord profile{"GatherPresentation"};
    const uint64_t profileStart = ProfileScope::Begin(&profile);

    VolumeRecord looks[kRecordCapacity];
    // SubmitRecords is given no count, so slots that no character filled must read as zero.
    std::memset(static_cast<void*>(looks), 0, sizeof(looks));
    const int32_t lookCount = GatherLooks(manager, variant, looks);
    VolumeSystem::SubmitRecords(system, VolumeSystem::kLookKind, looks);

    VolumeRecord goals[kRecordCapacity];
    std::memset(static_cast<void*>(goals), 0, sizeof(goals));
    const int32_t goalCount = GatherGoals(manager, variant, goals);
    VolumeSystem::SubmitRecords(system, VolumeSystem::kGoalKind, goals);

    SphereBatch spheres;
    GatherSpheres(variant, variantSnapshot, &spheres);
    VolumeSystem::SubmitSpheres(system, spheres.spheres, spheres.count);

    LevelGrid grids[kGridCapacity];
    // The builders never write these words, and the array starts out uninitialised.
    for (LevelGrid& grid : grids) grid.reserved[0] = grid.reserved[1] = 0;
    // Hinged objects go first and so have first claim on the grid slots; only the k grids built
    // are submitted.
    int32_t k = AddHingedGrids(grids, 0);
    k = AddAreaGrids(grids, k);
    VolumeSystem::SubmitGrids(system, grids, k);
    ProfileScope::End(&profile, profileStart);
    PresentationRunCounts::NoteGather(lookCount, goalCount);
}
