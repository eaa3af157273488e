/*
 * Produces candidate points for a character's point query and narrows them by that character's
 * state. Construction stores the owner and loads a template, Prepare loads a template again and
 * adapts the selector, GenerateCandidates turns a type number into rings, discs, boxes or marked
 * point sets, and RejectPoint and ClampPointToArea hold points to the character's area. These
 * steps look up the owner's snapshot anew through GetOwnerSnapshot, so the owner handle must be
 * set before them. The area options can override the requested type, and their precedence matters
 * both in generation and in clamping.
 */
#include "targeting/pointquery/actor_point_query.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "character/class/character_snapshot.h"
#include "character/core/character_base_snapshot.h"
#include "character/core/choice_table.h"
#include "character/variants/character_variants.h"
#include "engine/navigation/nav_path.h"
#include "engine/navigation/navigation_agent.h"
#include "engine/points/point_table.h"
#include "engine/world/world.h"
#include "navigation/area_pool.h"
#include "targeting/pointquery/dynamic_point_pool.h"
#include "world/attached_state.h"

namespace {

constexpr uint32_t kKindZero = 1u << 0;
constexpr uint32_t kKindTwo = 1u << 2;
constexpr uint32_t kWideKinds = (1u << 1) | (1u << 6);
constexpr int32_t kForcedType = 25;
constexpr int32_t kAnyKindZeroType = 74;
constexpr uint32_t kSelectorNearA = (1u << 14) | (1u << 15);
constexpr uint32_t kSelectorNearB = 1u << 20;
constexpr uint32_t kAreaFilter = 0x4;  // filter flag: reject points outside the area
constexpr float kReadinessThreshold = 0.5f;
// Generator radii and ring constants.
constexpr float kStandardRadius = 8.0f;
constexpr float kWideRadius = 16.0f;
constexpr float kBaseRadius = 4.0f;
constexpr float kRingA = 12.0f;
constexpr float kRingB = 20.0f;
constexpr float kRingC = 2.0f;
constexpr float kRingD = 6.0f;
constexpr float kRingE = 3.0f;
constexpr float kRingF = 10.0f;
constexpr float kRingG = 5.0f;
constexpr float kRingH = 1.0f;
constexpr float kRingI = 6.0f;
constexpr float kRingJ = 14.0f;
constexpr float kDirectionEpsilon = 1e-6f;
constexpr Vec4 kDefaultDirection = {0.0f, 0.0f, 1.0f, 0.0f};
// Type 21: boxes along the path.
constexpr float kMinimumBoxLength = 2.0f;
constexpr float kBoxExtra = 1.0f;
constexpr float kBoxHalfWidth = 2.0f;
constexpr float kBoxHalfHeight = 2.0f;
constexpr float kMinimumMargin = 0.25f;
constexpr float kProjectionTolerance = 0.5f;
constexpr int32_t kCollectLimit = 512;
// Type 8's context points around the distinguished character.
constexpr Vec4 kContextOffsetA = {0.0f, 1.0f, 0.0f, 0.0f};
constexpr Vec4 kContextOffsetB = {0.0f, 1.6f, 0.0f, 0.0f};
constexpr uint64_t kContextTypeA = 0x14952548f253a0a3;
constexpr uint64_t kContextTypeB = 0xe0b75b19922bd249;
constexpr int32_t kStoredFrameType = 7;
constexpr int32_t kPlayerFrameType = 8;

// A null snapshot gives a null area, so callers can pass the result of GetOwnerSnapshot straight
// in and test only the area.
const Area* AreaOf(const CharacterSnapshot* snapshot) {
    return snapshot != nullptr ? AreaPool::Get(GetAreaPool(), snapshot->area) : nullptr;
}

bool IsRoaming(const CharacterSnapshot* snapshot) {
    return (snapshot->roamingFlags & CharacterSnapshot::kRoaming) != 0;
}

// The kind mask rules of a querier: kind 0 only with the capability (or for type 74, or when
// forced), kind 2 only with its capability.
uint32_t KindMaskFor(uint32_t kinds, const CharacterSnapshot* snapshot, const WorldEntity* owner,
                     int32_t type) {
    // This has to be worked out before the bit is cleared below, because forcing only keeps a kind
    // 0 bit that the template already had; it never adds one. For example, a mask of 0b101 with
    // neither capability ends as 0 for an ordinary type, as 0b001 for type 74, and as 0b001 for a
    // forced type 25.
    const bool force = (kinds & kKindZero) != 0 && GameModeFlag != 0 && type == kForcedType &&
                       CharacterVariantE::CastAny(const_cast<WorldEntity*>(owner)) != nullptr;
    if ((snapshot->capabilityFlags & CharacterSnapshot::kMayUseKindZero) == 0 && type != kAnyKindZeroType)
        kinds &= ~kKindZero;
    if (force) kinds |= kKindZero;
    if ((snapshot->capabilityFlags & CharacterSnapshot::kMayUseKindTwo) == 0) kinds &= ~kKindTwo;
    return kinds;
}

// A querier without a navigation agent fails this test for any point, so filters built on it then
// let nothing through.
bool ProjectsOnAgent(const CharacterSnapshot* snapshot, const Vec4& point) {
    return snapshot->navAgent != nullptr &&
           NavigationAgent::Projects(snapshot->navAgent, point, kProjectionTolerance);
}

bool IsTypeOrDerived(const WorldEntity* entity, uint64_t typeHash) {
    const ClassDescriptor* descriptor = TypeRegistry::Find(typeHash);
    return entity != nullptr && IsOfClass(entity->typeRecord, descriptor);
}

Vec4 ReferencePoint(const CharacterSnapshot* snapshot, int32_t i) {
    return snapshot->referencePoints[i];
}

}  // namespace

ActorPointQuery* ActorPointQuery::Construct(ActorPointQuery* query, const EntityHandle& owner,
                                            const PointQueryTemplate* queryTemplate) {
    // The owner comes first because GetOwnerSnapshot resolves it. If there is no snapshot yet, the
    // template's kind mask stays as loaded and is narrowed only when Prepare later finds one.
    query->owner = owner;
    InitFromTemplate(query, queryTemplate);
    const CharacterSnapshot* snapshot = GetOwnerSnapshot(query);
    if (snapshot == nullptr) return query;
    query->kindMask = KindMaskFor(query->kindMask, snapshot, owner.Resolve(), queryTemplate->typeId);
    return query;
}

// Looks the template up by key and type. When none is found, the owner is the only field written
// here, and no kind rules are applied.
ActorPointQuery* ActorPointQuery::ConstructFromKey(ActorPointQuery* query, const EntityHandle& owner,
                                                   uint64_t key, int32_t type) {
    const PointQueryTemplate* queryTemplate = PointQueryTemplates::Find(key, type, 0);
    if (queryTemplate != nullptr) return Construct(query, owner, queryTemplate);
    query->owner = owner;
    return query;
}

// Gives null when the owner no longer resolves, has no attached state, or has one that is not
// valid. Callers must handle null, since the owner can lose its state between two steps of the
// same query.
const CharacterSnapshot* ActorPointQuery::GetOwnerSnapshot(const ActorPointQuery* query) {
    const WorldEntity* entity = query->owner.Resolve();
    if (entity == nullptr || entity->attachedState == nullptr || !entity->attachedState->IsValid())
        return nullptr;
    return CharacterSnapshot::CastAny(entity->attachedState);
}

void ActorPointQuery::Prepare(const PointQueryTemplate* queryTemplate) {
    InitFromTemplate(this, queryTemplate);
    const CharacterSnapshot* snapshot = GetOwnerSnapshot(this);
    if (snapshot == nullptr) return;
    // Init takes the template's kind mask again; the querier's kind rules hold for the whole query.
    kindMask = KindMaskFor(kindMask, snapshot, owner.Resolve(), queryTemplate->typeId);
    const NavigationAgent* agent = snapshot->navAgent;
    // Navigation counts as ready only if the query asks for projection on the agent. Then either a
    // readiness of at least 0.5 is enough, or an existing agent that passes its test or has a
    // navigation object.
    const bool navigationReady = (options & kProjectOnAgent) != 0 &&
                                 (snapshot->navReadiness >= kReadinessThreshold ||
                                  (agent != nullptr && (NavigationAgent::Test(agent) > 0 ||
                                                        NavigationAgent::GetNavObject(agent) != nullptr)));
    const bool areaReady =
        (options & (kAreaNoMargin | kAreaOwnMargin | kAreaUnlessRoaming)) != 0 && AreaOf(snapshot) != nullptr;
    // With neither source ready, the selector bits stay exactly as the template set them.
    if (!navigationReady && !areaReady) return;
    const uint32_t old = selectorBits;
    // The bits are repacked into a small value, and the rest of the old bits are dropped. Either
    // of the two A bits gives 1 and the B bit gives 2, so an old value with bits 14 and 20 set
    // becomes 3. The old value is read first because the result overwrites the same field.
    selectorBits = ((old & kSelectorNearA) != 0 ? 1u : 0u) | ((old & kSelectorNearB) != 0 ? 2u : 0u);
}

// Picks the generator for a type, after the area options have had their say. Without an owner
// snapshot no candidates are generated. The arguments and the flag are only handed on to the
// default generator.
void ActorPointQuery::GenerateCandidates(int32_t type, const PointFilterArguments* arguments, int32_t flag) {
    const CharacterSnapshot* snapshot = GetOwnerSnapshot(this);
    if (snapshot == nullptr) return;
    const Area* area = AreaOf(snapshot);
    if (area != nullptr) {
        if ((options & (kAreaNoMargin | kAreaUnlessRoaming)) != 0) {
            // The area's own point set replaces the requested type, except for a roaming querier
            // that has kAreaUnlessRoaming without kAreaNoMargin. That querier keeps the requested
            // type and does not go on to the kAreaOwnMargin branch either.
            if (!(IsRoaming(snapshot) && (options & kAreaNoMargin) == 0)) type = 22;
        } else if ((options & kAreaOwnMargin) != 0) {
            // Here the requested type is ignored and the default generator runs as type 1. The
            // area's margin plays no part at this point; RejectPoint applies it when the filter
            // flag is set.
            GenerateDefault(1, arguments, flag);
            return;
        }
    }
    // One wide kind in the mask, 1 or 6, is enough to raise the radius from 8 to 16 for the whole
    // query, including its other kinds.
    const float kindRadius = (kindMask & kWideKinds) != 0 ? kWideRadius : kStandardRadius;
    const Vec4 own = snapshot->transform.position;
    const auto has = [snapshot](int32_t i) { return CharacterSnapshot::HasReferencePoint(snapshot, i); };
    // A missing reference point falls back to the default generator as type 1. The cases further
    // down that test a reference point themselves generate nothing instead.
    const auto ringAt = [&](int32_t point, float a, float b) {
        if (has(point)) {
            GenerateRing(ReferencePoint(snapshot, point), a, b);
        } else {
            GenerateDefault(1, arguments, flag);
        }
    };
    // Read before its validity is known, so the value may be used only where targetValid holds.
    const Vec4 target = ReferencePoint(snapshot, CharacterSnapshot::kTargetPoint);
    const bool targetValid = has(CharacterSnapshot::kTargetPoint);
    switch (type) {
        case 2:
            GenerateRing(own, kStandardRadius, kRingA);
            break;
        case 3:
            GenerateRing(own, kStandardRadius, kRingB);
            break;
        case 4:
            GenerateRing(own, kRingC, kRingD);
            break;
        case 5:
            ringAt(7, kRingE, kRingF);
            break;
        case 6:
            ringAt(7, kRingG, kRingF);
            break;
        case 7:
            ringAt(7, kRingC, kRingD);
            break;
        case 8:
            ringAt(8, kRingE, kRingF);
            break;
        case 9:
            ringAt(7, kBaseRadius, kRingF);
            break;
        case 10:
            ringAt(3, kRingE, kRingF);
            break;
        case 11:
            ringAt(4, kRingE, kRingF);
            break;
        case 12:
            if ((snapshot->behaviourFlags & CharacterSnapshot::kDefaultGeneratorForTwelve) != 0) {
                GenerateDefault(1, arguments, flag);
                break;
            }
            GenerateApproach(snapshot, kindRadius);
            break;
        case 13:
            if (targetValid) GenerateDisc(target, kBaseRadius);
            break;
        case 14:
            if (targetValid) GenerateRing3(target, kBaseRadius, kStandardRadius, kRingF);
            break;
        case 15:
            if (!targetValid) break;
            // A zone that resolves drops the base radius of 4 and leaves the pair 8 and 10;
            // otherwise all three radii are used.
            if (Zones::Resolve(snapshot->zone) != nullptr) {
                GenerateRing(target, kStandardRadius, kRingF);
            } else {
                GenerateRing3(target, kBaseRadius, kStandardRadius, kRingF);
            }
            break;
        case 16:
        case 17: {
            // The refresh must come before the marking, which reads the pool as it stands at that
            // moment.
            DynamicPointPool::RefreshAroundPlayer(GetDynamicPointPool(), type == 16);
            PointMask marked{};
            // A nonzero mode asks for the matching points to be set in the mask, so no single
            // index is given. Mode 0 would ask about one index and answer in the result field.
            PointMarkRequest request{1, kNoPoint, 0, &marked};
            MarkDynamicPoints(this, &request);
            GenerateFromMask(marked);
            break;
        }
        case 18:
            GenerateRing(own, kRingH, kRingA);
            break;
        case 19:
            GenerateRing(own, kBaseRadius, kBaseRadius);
            break;
        case 20:
            GenerateRing3(own, kRingI, kRingJ, kRingF);
            break;
        case 21:
            GenerateAlongPath(snapshot);
            break;
        case 22:
            // Type 22 is reached both by request and through the area override above. An area
            // without a point set yields no candidates, and there is no fallback.
            if (area != nullptr && area->points != nullptr) {
                PointMask marked{};
                PointMarkRequest request{1, kNoPoint, 0, &marked};
                MarkMaskPoints(this, &request, snapshot, area->points);
                GenerateFromMask(marked);
            }
            break;
        case 23:
            if (has(1)) GenerateDisc(ReferencePoint(snapshot, 1), kindRadius);
            break;
        case 24:
            if (has(11)) GenerateDisc(ReferencePoint(snapshot, 11), kindRadius);
            break;
        case 25:
            if (has(12)) GenerateDisc(ReferencePoint(snapshot, 12), kindRadius);
            break;
        case 26:
            // Type 26 yields no candidates on purpose of the switch: without this case it would
            // reach the default generator.
            break;
        default:
            GenerateDefault(type, arguments, flag);
            break;
    }
}

// Finds a point on the line from the linked entity towards the querier, at most
// maxApproachDistance from the linked entity. With the linked entity at x = 0, the querier at x =
// 10 and a limit of 4, the point is x = 4; with a limit of 20 the distance of 10 wins and the
// point is the querier's own position. On false, out is left unwritten.
bool ActorPointQuery::ApproachPoint(const CharacterSnapshot* snapshot, Vec4* out) {
    if (snapshot->linkedFlag == 0) return false;
    const WorldEntity* linked = snapshot->linkedEntity.Resolve();
    if (linked == nullptr || GetAttachedStateB(linked) == nullptr) return false;
    const Vec4 l = linked->transform.position;
    const Vec4 p = snapshot->transform.position;
    const Vec4 away = p - l;
    const float squared = Dot3(away, away);
    const float d = std::sqrt(squared);
    // Guards the division when both stand on the same spot. The limit is compared with the squared
    // distance, so 1e-6 means a distance of 0.001. The default direction hardly matters then,
    // because the offset is also capped by that tiny distance.
    const Vec4 direction = squared < kDirectionEpsilon ? kDefaultDirection : away * (1.0f / d);
    *out = l + direction * std::min(snapshot->maxApproachDistance, d);
    out->w = 1.0f;
    return true;
}

void ActorPointQuery::GenerateApproach(const CharacterSnapshot* snapshot, float kindRadius) {
    Vec4 approach;
    if (!ApproachPoint(snapshot, &approach)) return;
    // The height comes from the querier, the ground position from the approach point.
    const Vec4 p = snapshot->transform.position;
    const Vec4 centre = {approach.x, p.y, approach.z, 1.0f};
    GenerateAround(approach, centre, kindRadius);
}

// Lays level boxes along the path, one for each stretch of at least 2 units. With points at z = 0,
// 1.5 and 3, the first step is too short and start stays at 0; the next measures 3 from there and
// gives one box. Joined steps are covered by a straight box from start to end, not by one that
// follows the bend. A remainder under 2 units at the end of the path gets no box.
void ActorPointQuery::GenerateAlongPath(const CharacterSnapshot* snapshot) {
    const NavPath* path = snapshot->path;
    if (!ChoiceTable::TryPick(path)) return;
    Vec4 start = path->PointAt(0);
    // The capacity bound holds as well as the count, so a count above the capacity cannot lead to
    // a read beyond the stored points.
    for (uint32_t i = 1; i < path->count && i < NavPath::kCapacity; ++i) {
        const Vec4 end = path->PointAt(i);
        const Vec4 step = end - start;
        const float length = std::sqrt(Dot3(step, step));
        if (length < kMinimumBoxLength) continue;  // short steps add up until the minimum
        OrientedBox box;
        // The extra unit lies wholly beyond the end of the stretch, because the centre is moved
        // from start by the same half length. A stretch from z = 0 to 3 gives a half length of 2
        // and a centre at 2, so the box runs from 0 to 4.
        const float halfLength = (length + kBoxExtra) * 0.5f;
        const Vec4 direction = step * (1.0f / length);
        box.frame.position = start + direction * halfLength;
        const float heading = std::atan2(direction.x, direction.z);
        // A quaternion for a turn about the y axis alone, which points the box's z axis, its long
        // side, along the stretch. A stretch along +x has a heading of 90 degrees and gives about
        // (0, 0.707, 0, 0.707). On a slope the box stays level, though its centre and length
        // follow the slope.
        box.frame.rotation = {0.0f, std::sin(heading * 0.5f), 0.0f, std::cos(heading * 0.5f)};
        box.halfExtents = {kBoxHalfWidth, kBoxHalfHeight, halfLength, 0.0f};
        GenerateBox(box);
        // Moved only after a box is made; moving it on a skipped step would lose the length added
        // up so far.
        start = end;
    }
}

// Adds the area and blocked tests to those of the base class, which run first and can settle the
// matter alone. An owner without a snapshot has no area here, so only the area test falls away.
bool ActorPointQuery::RejectPoint(const PointFilterArguments* arguments, uint16_t index, uint32_t extra) {
    if (PointQuery::RejectPoint(arguments, index, extra)) return true;
    const PointEntry* entry = PointTable::Find(GetPointTable(), index);
    const Area* area = AreaOf(GetOwnerSnapshot(this));
    if (area != nullptr && (arguments->flags & kAreaFilter) != 0) {
        // The margin never goes below 0.25: an area margin of 0.1 is raised to 0.25, while 0.8
        // stays.
        const float margin = std::max(kMinimumMargin, area->margin);
        if (!Area::ContainsPoint(area, entry->position, margin, nullptr)) return true;
    }
    // The blocked flag counts for kind 1 alone; an entry of another kind with the same bit set is
    // kept.
    return PointEntry::Kind(entry) == 1 && (entry->descriptor & PointEntry::kBlocked) != 0;
}

// Returns the point itself when the area holds it with the margin, or else the nearest point the
// area reports. The base class decides when there is no area or no area option applies.
Vec4* ActorPointQuery::ClampPointToArea(Vec4* out, const Vec4& point) {
    const CharacterSnapshot* snapshot = GetOwnerSnapshot(this);
    const Area* area = AreaOf(snapshot);
    if (area == nullptr) return PointQuery::ClampPointToArea(out, point);
    float margin;
    // A non-null area implies a non-null snapshot, so IsRoaming may read it here. Despite its
    // name, kAreaNoMargin still uses the minimum of 0.25. A roaming querier with only
    // kAreaUnlessRoaming goes on to the base class, or to the area's margin if kAreaOwnMargin is
    // set too.
    if ((options & kAreaNoMargin) != 0 || ((options & kAreaUnlessRoaming) != 0 && !IsRoaming(snapshot))) {
        margin = kMinimumMargin;
    } else if ((options & kAreaOwnMargin) != 0) {
        margin = std::max(kMinimumMargin, area->margin);
    } else {
        return PointQuery::ClampPointToArea(out, point);
    }
    Vec4 nearest;
    *out = Area::ContainsPoint(area, point, margin, &nearest) ? point : nearest;
    return out;
}

// Answers for one index in mode 0, and otherwise sets the collected points in the request's mask.
// Bits are only added, never cleared, so the caller must start with an empty mask to get just
// these points.
void ActorPointQuery::MarkDynamicPoints(ActorPointQuery* query, PointMarkRequest* request) {
    const DynamicPointPool* pool = GetDynamicPointPool();
    if (request->mode == 0) {
        // The range test comes first, so an index below the dynamic range gives 0 without the pool
        // being asked.
        request->result = request->index >= DynamicPointPool::kFirstIndex &&
                                  DynamicPointPool::IsPointLive(pool, request->index)
                              ? 1
                              : 0;
        return;
    }
    const CharacterSnapshot* snapshot = GetOwnerSnapshot(query);
    // At most 512 points are collected, and the same limit is passed along with the buffer so the
    // two must change together.
    uint16_t listed[kCollectLimit];
    const int32_t count = DynamicPointPool::CollectPoints(pool, listed, kCollectLimit, query->options,
                                                          snapshot != nullptr ? snapshot->navAgent : nullptr);
    for (int32_t i = 0; i < count; ++i) PointMask::Set(request->out, listed[i]);
}

// Narrows a point mask to the entries this querier may use, with the same two modes as
// MarkDynamicPoints. The snapshot must not be null, since the projection test reads its agent.
void ActorPointQuery::MarkMaskPoints(ActorPointQuery* query, PointMarkRequest* request,
                                     const CharacterSnapshot* snapshot, const PointMask* mask) {
    // The shift binds tighter than the bitwise and, so this tests the entry's kind bit: a mask of
    // 0b100 passes kind 2 and no other. The mask test at the end matters in mode 0, where the
    // index comes from the request and not from the scan.
    const auto passes = [&](uint16_t index) {
        const PointEntry* entry = PointTable::Find(GetPointTable(), index);
        return entry != nullptr && (query->kindMask >> PointEntry::Kind(entry) & 1u) != 0 &&
               (entry->descriptor & PointEntry::kExcluded) == 0 &&
               ProjectsOnAgent(snapshot, entry->standing) && PointMask::Test(mask, index);
    };
    if (request->mode == 0) {
        request->result = passes(request->index) ? 1 : 0;
        return;
    }
    for (int32_t w = 0; w < PointMask::kWords; ++w) {
        // Visits just the set bits, as each round clears the lowest one. Word 1 with the bits
        // 0b101000 gives the indexes 67 and 69. The loop ends at zero, which __builtin_ctzll must
        // not be given.
        for (uint64_t bits = mask->words[w]; bits != 0; bits &= bits - 1) {
            const auto index = static_cast<uint16_t>(w * 64 + __builtin_ctzll(bits));
            if (passes(index)) PointMask::Set(request->out, index);
        }
    }
}

// Fills the frame from the querier's stored copy for type 7 or from the player for type 8, and
// leaves other types to the base class. Type 7 goes there too when the state is not a character
// snapshot.
bool ActorPointQuery::GetContextFrame(int32_t type, const AttachedState* snapshot, PointContextFrame* out,
                                      uint64_t value) {
    const CharacterSnapshot* querier = CharacterSnapshot::CastAny(snapshot);
    if (type == kStoredFrameType && querier != nullptr) {
        const CharacterSnapshot::ContextFrame& stored = querier->contextFrame;
        // The second flag marks a stored frame as filled in. On false, out has not been touched.
        if (stored.flags[1] == 0) return false;
        // The four vectors are the frame's handle words, its two points and its base position.
        static_assert(std::is_trivially_copyable_v<EntityHandle>);
        // The first vector carries the handle's raw bytes, not numbers, so they are copied without
        // any conversion. This relies on EntityHandle staying trivially copyable.
        std::memcpy(static_cast<void*>(&out->handle), &stored.vectors[0], sizeof(out->handle));
        out->pointA = stored.vectors[1];
        out->pointB = stored.vectors[2];
        out->base = stored.vectors[3];
        std::memcpy(out->flags, stored.flags, sizeof(out->flags));
        return true;
    }
    if (type == kPlayerFrameType) {
        const WorldEntity* player = GetPlayerCharacter();
        if (player == nullptr) return false;
        const Vec4 position = player->transform.position;
        const WorldEntity* self = owner.Resolve();
        const CharacterBaseSnapshot* state =
            player->attachedState != nullptr ? CharacterBaseSnapshot::Cast(player->attachedState) : nullptr;
        *out = PointContextFrame{
            player->GetHandle(), position + kContextOffsetA, position + kContextOffsetB, position, {}};
        // The first and last flags describe the querier, while the third describes the player. A
        // querier that no longer resolves gives 0 for both of its flags, and the frame is still
        // delivered.
        out->flags[0] = IsTypeOrDerived(self, kContextTypeA) ? 1 : 0;
        out->flags[1] = 1;
        out->flags[2] =
            state != nullptr && (state->contactFlags & CharacterBaseSnapshot::kEngaged) != 0 ? 1 : 0;
        out->flags[3] = IsTypeOrDerived(self, kContextTypeB) ? 1 : 0;
        return true;
    }
    return PointQuery::GetContextFrame(type, snapshot, out, value);
}

// Tests with no margin at all, whereas the query's own area checks keep at least 0.25.
bool AreaContainsPointCallback(const PointEntry* entry, const Area* area) {
    return Area::ContainsPoint(area, entry->position, 0.0f, nullptr);
}
