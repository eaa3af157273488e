/*
 * Answers whether a swept probe from a character gets through, toward a displacement, toward
 * another entity, or toward each nearby free body. The three entry points build a ClearLineFilter
 * on their stack and hand it to ProbeClear, which finds the physics scene, runs the probe and
 * turns "nothing met" into 1. The engine calls ClearLineProbeFilter back for hits, with that same
 * record. The first two probe as the collision owner, with the filter registered for the length of
 * the probe; the gathering call probes in the default group without registering.
 */
#include "character/class/clear_line_probes.h"

#include <cmath>

#include "character/class/aim_point.h"
#include "character/class/character.h"
#include "character/class/character_type_ref.h"
#include "engine/memory/profile_scope.h"
#include "engine/memory/zone_scope.h"
#include "engine/spatial/body_kinds.h"
#include "engine/spatial/collision_object.h"
#include "engine/spatial/swept_probe.h"

namespace {

constexpr int32_t kFreeBodyKind = 6;
constexpr uint64_t kWideLimitType = 0xe0b75b19922bd249;
constexpr float kWideLimit = 6.0f;
constexpr float kNarrowLimit = 3.0f;
constexpr float kGatherRadius = 8.0f;
constexpr float kFacingLimit = 0.0f;
constexpr float kDistanceLimit = 0.5f;
constexpr float kDirectionLimit = -0.2f;
constexpr int16_t kDefaultGroup = 127;

ProfileRecord g_toPointProfile{"Character::ProbeClearToPoint"};
ProfileRecord g_toEntityProfile{"Character::ProbeClearToEntity"};
ProfileRecord g_bodiesAheadProfile{"GatherClearBodiesAhead"};

float HorizontalDot(const Vec4& a, const Vec4& b) {
    return a.x * b.x + a.z * b.z;
}

// False for a null entity and also when the type hash has no registered descriptor, so an unknown
// type simply gets the narrow limit.
bool OfType(const WorldEntity* entity, uint64_t typeHash) {
    ClassDescriptor* descriptor = TypeRegistry::Find(typeHash);
    return entity != nullptr && descriptor != nullptr && IsOfClass(entity->typeRecord, descriptor);
}

// The group the character's probes run in: its collision owner's timed group when the owner
// has a collision object, else 127; 0 (meeting everything) for an owner whose type asks it.
int16_t ProbeGroup(const WorldEntity* owner, bool registered) {
    // Later cases override earlier ones: the default 127 yields to the timed group, and an owner
    // type with coreFlag set ends at 0 whatever was read before. The timed group is only looked up
    // after a successful registration.
    int16_t group = kDefaultGroup;
    CollisionObject object;
    if (registered && CollisionObjects::Read(owner, &object))
        group = static_cast<int16_t>(GetTimedValue16(&object));
    const Character* ownerCharacter = Character::CastAny(const_cast<WorldEntity*>(owner));
    if (ownerCharacter != nullptr && ownerCharacter->typeRef.typeRecord != nullptr &&
        ownerCharacter->typeRef.typeRecord->coreFlag)
        group = 0;
    return group;
}

// A probe from `start` along `sweep` in the world: 1 when nothing that counts is met. As the
// collision owner it runs in the owner's group with the filter registered on its object;
// otherwise in group 127.
int32_t ProbeClear(const Character* character, const Vec4& start, const Vec4& sweep, float radius,
                   ClearLineFilter* filter, uint8_t filterValue, bool asOwner) {
    const ProbeRegion* region = FindRegionAt(start);
    const PhysicsScene* scene = GetRegionScene(region);
    // A start outside any region or scene gives 0, the same answer as a blocked way, so callers
    // can't tell the two apart.
    if (region == nullptr || scene == nullptr) return 0;
    const WorldEntity* owner = GetCollisionOwner(character);
    const bool registered =
        asOwner && CollisionObjects::RegisterProbeFilter(owner, &ClearLineProbeFilter, filter, filterValue);
    SweptProbe probe;
    InitProbe(&probe);
    probe.region = region;
    probe.prober = character->GetHandle();
    probe.filter = &ClearLineProbeFilter;
    probe.filterRecord = filter;
    probe.filterValue = filterValue;
    probe.group = asOwner ? ProbeGroup(owner, registered) : kDefaultGroup;
    // The start is a position and the sweep a displacement, so they need different conversions
    // into the scene's frame; converting the sweep as a position would mix the frame's origin into
    // it.
    probe.start = ToSceneFrame(scene, start);
    probe.sweep = ToSceneVector(scene, sweep);
    probe.radius = radius;
    const int32_t clear = RunProbe(&probe) == 0 ? 1 : 0;
    // The registered filter record lives on the caller's stack, so it must come off the owner
    // before returning. A failed registration has nothing to release.
    if (registered) CollisionObjects::ReleaseProbeFilter(owner, filter);
    return clear;
}

}  // namespace

uint8_t ClearLineProbeFilter(const EntityHandle& hit, void* record, uint8_t /*value*/) {
    const auto* filter = static_cast<const ClearLineFilter*>(record);
    WorldEntity* entity = hit.Resolve();
    // A handle that no longer resolves to an entity doesn't block the way.
    if (entity == nullptr) return 0;
    if (entity == filter->prober || (filter->other != nullptr && entity == filter->other)) return 0;
    const Character* character = Character::CastAny(entity);
    if (character != nullptr) {
        // A busy character still blocks when characters are ignored. The else below pairs with the
        // character test, so ignoreOthers has no bearing on characters.
        if (filter->ignoreClass != 0 && !character->IsBusy()) return 0;
    } else if (filter->ignoreOthers != 0) {
        return 0;
    }
    return 1;
}

// The sweep is a displacement from the character's probe position, not a world point: from (1, 1,
// 0), a sweep of (3, 0, 0) ends at (4, 1, 0). A null character gives 0.
int32_t Character::ProbeClearToPoint(const Character* character, const Vec4& sweep, float radius,
                                     bool ignoreClass, bool ignoreOthers, uint8_t filterValue) {
    const ScopedProfile profile(&g_toPointProfile);
    if (character == nullptr) return 0;
    Vec4 start;
    character->GetProbePosition(&start);
    ClearLineFilter filter{static_cast<uint8_t>(ignoreClass), static_cast<uint8_t>(ignoreOthers), character,
                           nullptr};
    return ProbeClear(character, start, sweep, radius, &filter, filterValue, true);
}

int32_t Character::ProbeClearToEntity(const Character* character, const WorldEntity* other, float radius,
                                      bool ignoreClass, bool ignoreOthers, uint8_t filterValue) {
    const ScopedProfile profile(&g_toEntityProfile);
    if (character == nullptr || other == nullptr) return 0;
    Vec4 start;
    character->GetProbePosition(&start);
    Vec4 end = other->transform.position;
    // Another character is aimed at by its own probe position, so both ends use the same kind of
    // point; other entities keep their transform position.
    if (const Character* otherCharacter = Character::CastAny(const_cast<WorldEntity*>(other)))
        otherCharacter->GetProbePosition(&end);
    ClearLineFilter filter{static_cast<uint8_t>(ignoreClass), static_cast<uint8_t>(ignoreOthers), character,
                           other};
    return ProbeClear(character, start, end - start, radius, &filter, filterValue, true);
}

// Takes free bodies within 8 units of the character and keeps those that pass the tests on
// direction, distance to the point and a clear probe. The capacity bounds the candidates queried,
// before these tests, so fewer may be written even when more bodies would qualify.
int32_t GatherClearBodiesAhead(const Character* character, const Vec4& point, WorldEntity** out,
                               int32_t capacity) {
    if (character == nullptr || out == nullptr || capacity <= 0) return 0;
    const float limit = OfType(character, kWideLimitType) ? kWideLimit : kNarrowLimit;
    const ScopedProfile profile(&g_bodiesAheadProfile);
    Vec4 probeAt;
    character->GetProbePosition(&probeAt);
    // Leaving here, before the temporary zone opens, means this path has no zone to close.
    if (GetRegionScene(FindRegionAt(probeAt)) == nullptr) return 0;
    const Vec4 c = character->transform.position;
    // A point at the character's own position gives a zero direction; its dot product is then 0,
    // which passes the -0.2 test for every body.
    const Vec4 dir = NormaliseOr(point - c, Vec4{});
    ZoneRecord zone{"clear bodies ahead", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 0, &zone);
    auto* bodies =
        static_cast<WorldEntity**>(TempAlloc(sizeof(WorldEntity*) * static_cast<size_t>(capacity)));
    // A failed allocation counts as no bodies found, so the loop is skipped and the zone is still
    // closed below.
    const int32_t found = bodies == nullptr
                              ? 0
                              : QueryBodiesOfKind(SpatialIndex::Get(), kFreeBodyKind,
                                                  QuerySphere{c, kGatherRadius}, bodies, capacity);
    int32_t count = 0;
    for (int32_t i = 0; i < found; ++i) {
        const Vec4 b = bodies[i]->transform.position;
        const Vec4 f = Transform::Forward(&bodies[i]->transform) * -1.0f;
        const Vec4 h = NormaliseOr(b - c, f);
        if (HorizontalDot(h, f) < kFacingLimit && HorizontalDot(b - c, f) > kDistanceLimit) continue;
        // Since f is the body's forward reversed, this drops bodies facing the way the character
        // would go. With dir (1, 0, 0), a body facing (1, 0, 0) gives -1 and is dropped, one
        // facing (0, 0, 1) gives 0 and stays.
        if (HorizontalDot(dir, f) < kDirectionLimit) continue;
        if (HorizontalDistance(b, point) > limit) continue;
        // Naming the body as the other entity keeps the probe, which ends at its position, from
        // being blocked by the body itself. Both ignore flags are off, so other characters and
        // objects do block.
        ClearLineFilter filter{0, 0, character, bodies[i]};
        if (ProbeClear(character, c, b - c, 0.0f, &filter, 0, false) == 1) out[count++] = bodies[i];
    }
    // Ends the zone holding the candidate array; out received the entity pointers themselves, so
    // the result doesn't refer to that array.
    ZoneScope::End(&scope);
    return count;
}

namespace ClearLineProfiles {

const ProfileRecord* ToPoint() {
    return &g_toPointProfile;
}

const ProfileRecord* ToEntity() {
    return &g_toEntityProfile;
}

const ProfileRecord* BodiesAhead() {
    return &g_bodiesAheadProfile;
}

}  // namespace ClearLineProfiles
