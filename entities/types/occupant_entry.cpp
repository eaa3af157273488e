/*
 * Picks where and how an occupant gets onto its target, then starts the animations and queues the
 * messages that go with it. BeginEntry takes an entry kind from ChooseEntryKind, turns it into an
 * animation with EntryAnimName, aligns the entry slot to GetSeatTransform and registers the kind
 * with the carrier. BeginAlign and PlaySeatPose place the occupant by the same transform, which
 * comes from FindSeatRecord or, without a seat, from the model's named point. The target handle is
 * resolved again in each operation, so a target that has gone ends the operation early or leads to
 * a fallback. Two things are shared by all components: the seat-kind record, under a mutex, and
 * the surface walk, an atomic pointer.
 */
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/actors/carrier_seating.h"
#include "engine/animation/anim_reach.h"
#include "engine/animation/anim_surfaces.h"
#include "engine/animation/animation.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/memory/profile_scope.h"
#include "engine/motion/entity_attachment.h"
#include "engine/navigation/path_service.h"
#include "engine/platform/session.h"
#include "engine/players/player_entities.h"
#include "engine/spatial/part_ref.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/types/occupant_component.h"

namespace {

constexpr uint64_t kKindPlain = 0xe84ffc513a095335;
constexpr uint64_t kKindSide = 0x534a7a2784f0ca79;
constexpr uint64_t kKindHigh = 0x9a46ff9baa276602;
constexpr uint64_t kKindPlayer = 0x538b8c566e9e4b38;
// Never chosen as an entry kind itself: ChooseEntryKind only asks whether the target offers it,
// and without it a player cannot have kKindPlayer accepted.
constexpr uint64_t kKindPlayerOffer = 0x1fb174928228aa5e;
constexpr uint64_t kDefaultEntryAnim = 0xa552e666f913d49b;
constexpr uint64_t kEntryRequest = 0xb55a32bf7dc8b0b;
constexpr uint64_t kEnterMessage = 0x8a7902bc97be8e77;
constexpr uint64_t kEntryPlayMessage = 0x55359e1822896248;
constexpr uint64_t kLinkedUseClass = 0xb7f3c49575b3d23b;
constexpr uint64_t kSeatPoseState = 0xd7a3edaf36614e3c;
// The nearest candidate is looked for within this range and below this limit.
constexpr float kCandidateRange = 6.0f;
// The starting best distance. With the range check off, a candidate this far away or farther is
// still passed over unless it is the wanted one.
constexpr float kCandidateLimit = 1.0e9f;
// The entry alignment's two values, and the player's first value by kind.
constexpr float kEntryAlignA = 0.3f;
constexpr float kEntryAlignB = 0.6f;
constexpr float kPlayerAlignSide = 0.2f;
constexpr float kPlayerAlignPlain = 0.25f;
constexpr float kPlayerAlignOther = 0.35f;
// The carrier's motion value below which an idle seat shows the default label.
constexpr float kIdleMotionValue = 0.1f;

struct EntryAnimRow {
    uint64_t kind;
    uint64_t names[3];  // modes 1, 2, 3
};
constexpr EntryAnimRow kEntryAnims[4] = {
    {kKindSide, {0x33489fcb883f9ca6, 0x470a394db0ca0d54, 0xa8518271c882477b}},
    {kKindPlayer, {0x85cba813bcce9ac9, 0xd8fee14625da496c, 0x8fca67e50eba5b50}},
    {kKindHigh, {0x96d25525ae7f851d, 0x25460c06c1b60a6a, 0xb247e27404cc1bfa}},
    {kKindPlain, {kDefaultEntryAnim, 0x23b7422a7956a50a, 0x3b2f2621fd3cfe77}},
};

// The id-to-kind table of the seat-kind source: {id, kind for mode 2, kind for mode 3}; 9 is none.
constexpr uint32_t kSeatKindRows[7][3] = {{1, 0, 1}, {2, 1, 0}, {3, 2, 2}, {4, 3, 9},
                                          {5, 9, 3}, {6, 0, 0}, {3, 1, 3}};
constexpr uint32_t kNoSeatKind = 9;
// Indexed by the values in the last two columns of kSeatKindRows, so the order here must not
// change alone. Id 2 gives 1 in mode 2, which is kKindSide, and 0 in mode 3, which is kKindPlain.
constexpr uint64_t kCandidateKinds[4] = {kKindPlain, kKindSide, kKindHigh, kKindPlayer};

// Atomic because the walk can be replaced while a search runs. The reader loads it once into a
// local and tests and calls that copy, so a swap in between cannot turn a tested pointer into
// null.
std::atomic<OccupantComponent::SurfaceOwnerWalk> g_surfaceOwnerWalk{nullptr};

// An entity of the world walk that may lend its surface: flagged, and its animation
// component carries one under the key.
bool LendsSurface(const WorldEntity* entity, uint64_t key) {
    return entity != nullptr && (entity->flags & OccupantComponent::kSurfaceOwnerFlag) != 0 &&
           AnimSurfaces::Find(Entity::GetAnimationComponent(entity), key) != nullptr;
}

// Guards the record pointer and also the reads through it. Once SetSeatKindTable has returned,
// ChooseNearestCandidate no longer reads the previous record.
std::mutex g_seatKindMutex;
const uint32_t* g_seatKindRecord = nullptr;
GameTime g_seatKindStamp = kNeverTime;

bool HasClass(const WorldEntity* entity, uint64_t typeHash) {
    return entity != nullptr && IsOfClass(entity->typeRecord, TypeRegistry::Find(typeHash));
}

int32_t FindBoneIndex(const WorldEntity* entity, uint64_t name) {
    const PoseComponent* pose = Entity::GetPoseComponent(entity);
    const Skeleton* skeleton =
        pose != nullptr && pose->skeleton != nullptr ? pose->skeleton : Entity::GetSeatSkeleton(entity);
    return skeleton != nullptr ? Skeleton::FindBone(skeleton, name) : -1;
}

// Makes the same choice as FindBoneIndex: the pose's skeleton first, else the seat skeleton. The
// two must stay in step, because a bone index is only meaningful in the skeleton it was found in.
const Skeleton* SkeletonOf(const WorldEntity* entity) {
    const PoseComponent* pose = Entity::GetPoseComponent(entity);
    return pose != nullptr && pose->skeleton != nullptr ? pose->skeleton : Entity::GetSeatSkeleton(entity);
}

// A model without its named point is a fault of the data: said once per entity, and the
// seat falls back to the entity's own transform.
void ReportMissingPoint(const WorldEntity* entity) {
    static std::mutex mutex;
    // Only the last entity reported is remembered, and its pointer is compared, never followed.
    // Repeats in a row stay silent, while the sequence A, B, A reports three times.
    static const WorldEntity* last = nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    if (last == entity) return;
    last = entity;
    AssertReport("named point", "the target's model lacks its named point");
}

}  // namespace

// Anything that is not an anchor, null included, gets the carrier's point name.
uint64_t OccupantComponent::GetNamedPointName(const WorldEntity* entity) {
    return HasClass(entity, SeatAnchorEntity::kTypeHash) ? SeatAnchorEntity::kNamedPoint
                                                         : SeatCarrierEntity::kNamedPoint;
}

// Goes from point name to bone index to the body part attached to that bone. The answer is null
// for a null entity, a missing bone or a bone without a part, and only the missing bone is
// reported. The pointer leads into the entity's own part list, so it is valid no longer than that
// list.
BodyPart* OccupantComponent::GetNamedPointRecord(const WorldEntity* entity) {
    if (entity == nullptr) return nullptr;
    const int32_t bone = FindBoneIndex(entity, GetNamedPointName(entity));
    if (bone < 0) {
        ReportMissingPoint(entity);
        return nullptr;
    }
    BodyPartList* list = entity->physicsParts;
    const int32_t part = BodyParts::FindByBone(list, SkeletonOf(entity), bone, 0);
    return part >= 0 ? &list->parts[part] : nullptr;
}

// Always fills `out`: the bone's transform, else the entity's own transform when the model lacks
// the point, else identity for a null entity. Callers can therefore pass an unresolved target
// without a test of their own.
Transform* OccupantComponent::GetNamedPointTransform(Transform* out, const WorldEntity* entity) {
    const int32_t bone = entity != nullptr ? FindBoneIndex(entity, GetNamedPointName(entity)) : -1;
    if (bone < 0) {
        if (entity != nullptr) ReportMissingPoint(entity);
        if (entity != nullptr)
            *out = entity->transform;
        else
            Transform::InitIdentity(out);
        return out;
    }
    Skeleton::GetBoneTransform(SkeletonOf(entity), bone, out);
    return out;
}

// Null covers three cases at once: a stale handle, an inactive entity and an entity that is not a
// carrier. Methods built on it therefore do nothing, or answer no, when the target is an anchor.
WorldEntity* OccupantComponent::HandleToTaggedEntity(const EntityHandle& handle) {
    WorldEntity* entity = handle.Resolve();
    if (entity == nullptr || entity->IsInactive() || !HasClass(entity, SeatCarrierEntity::kTypeHash))
        return nullptr;
    return entity;
}

WorldEntity* OccupantComponent::HandleToAnchor(const EntityHandle& handle) {
    WorldEntity* entity = handle.Resolve();
    if (entity == nullptr || entity->IsInactive() || !HasClass(entity, SeatAnchorEntity::kTypeHash))
        return nullptr;
    return entity;
}

// Keeps the pointer without copying the words, so the record must stay alive until it is replaced.
// It must point at the id word, with the 8-byte tag directly in front of it. Null takes the source
// away.
void OccupantComponent::SetSeatKindTable(const uint32_t* record) {
    std::lock_guard<std::mutex> lock(g_seatKindMutex);
    g_seatKindRecord = record;
    g_seatKindStamp = GetEntityClock()->now;
}

uint64_t OccupantComponent::EntryAnimName(int32_t mode, uint64_t kind) {
    // Tested before the table because names is indexed by mode - 1: mode 2 with kKindSide reads
    // names[1]. Other modes, like unknown kinds, end in the default animation.
    if (mode < 1 || mode > 3) return kDefaultEntryAnim;
    for (const EntryAnimRow& row : kEntryAnims)
        if (row.kind == kind) return row.names[mode - 1];
    return kDefaultEntryAnim;
}

// Works in two passes. The first keeps the kinds that are offered, open and, for a player,
// reachable; the second takes the first of those that is free and not the taken one. The result is
// never 0, so BeginEntry always has a kind to work with.
uint64_t OccupantComponent::ChooseEntryKind(const WorldEntity* entryTarget, uint64_t preferred) const {
    const bool player = PlayerEntities::HasPlayerClass(owner);
    const SeatedEntity* seated = SeatedEntity::Cast(entryTarget);
    const EntryPointTable* table = seated != nullptr ? &seated->entryPoints : nullptr;
    const bool offersPlayer = EntryPointTable::Offers(table, kKindPlayerOffer);
    // The order is the priority, with the caller's wish first. The preferred kind may appear
    // twice; that changes nothing in the result and only repeats its tests. `accepted` has the
    // same size, so it cannot overflow.
    const uint64_t candidates[5] = {preferred, kKindPlain, kKindSide, kKindHigh, kKindPlayer};
    uint64_t accepted[5] = {};
    int32_t count = 0;
    for (uint64_t d : candidates) {
        // The occupancy read below uses `seated` without a test of its own and counts on this line
        // turning away a null table.
        if (d == 0 || !EntryPointTable::Offers(table, d)) continue;
        if (player && d == kKindPlayer && !offersPlayer) continue;
        if (!OccupancyRecord::IsOpen(&seated->occupancy, EntryKindIndex(d))) continue;
        // Comes after the cheaper tests, so the path search runs only for kinds that could be used
        // otherwise.
        if (player && !CanReachSeat(entryTarget, EntryAnimName(GetMode(), d))) continue;
        accepted[count++] = d;
    }
    // A value of 0 excludes nothing in the loop below, since a kind of 0 is never accepted.
    const uint64_t taken = seated != nullptr ? seated->occupancy.takenKind : 0;
    for (int32_t i = 0; i < count; ++i)
        if (EntryPointTable::IsFree(table, accepted[i]) && accepted[i] != taken) return accepted[i];
    // Every accepted kind is in use or is the taken one, so the first in priority is shared rather
    // than the entry refused.
    if (count > 0) return accepted[0];
    // Nothing passed the tests. This kind is handed out untested, so a caller must not read the
    // answer as proof that the way is open.
    return player && offersPlayer ? kKindPlayer : kKindPlain;
}

// Two conditions must hold: the animation can bring the owner to the seat within kEntryReach, and
// navigation finds a path to the seat's position. The reach test comes first and saves the path
// search when it fails.
bool OccupantComponent::CanReachSeat(const WorldEntity* entryTarget, uint64_t animation) const {
    if (entryTarget == nullptr || owner == nullptr) return false;
    Transform seat;
    const_cast<OccupantComponent*>(this)->GetSeatTransform(&seat, entryTarget);
    if (!AnimReach::CanReach(owner, animation, seat, kEntryReach)) return false;
    int32_t agent = -1;
    owner->GetNavAgentId(&agent);
    PathRequest request;
    PathObject path;
    static ProfileRecord profile{"OccupantComponent::CanReachSeat"};
    const uint64_t profileStart = ProfileScope::Begin(&profile);
    // FindPath answers 0 on success. The result is held in a local so that the profile scope is
    // closed before returning.
    const bool found = PathService::FindPath(PathService::Get(), agent, &request,
                                             LocationRef::FromPoint(seat.position), &path) == 0;
    ProfileScope::End(&profile, profileStart);
    return found;
}

// Answers the wanted candidate if it is collected and in range, else the nearest one in range,
// else null. The wanted one comes from the seat-kind record when tableChoice is set, otherwise
// from the request.
const EntryCandidate* OccupantComponent::ChooseNearestCandidate(const CandidateRequest* request) {
    const EntryCandidate* list[32] = {};
    const int32_t count = CollectCandidates(request, list);
    const WorldEntity* live = target.Resolve();
    Transform seat;
    GetSeatTransform(&seat, live);
    const EntryCandidate* wanted = nullptr;
    if (request->tableChoice != 0) {
        uint32_t kind = kNoSeatKind;
        {
            std::lock_guard<std::mutex> lock(g_seatKindMutex);
            const uint32_t* record = g_seatKindRecord;
            uint64_t tag = 0;
            // The tag occupies the two 32-bit words before the id. It is copied with memcpy
            // because the record is only known to be aligned for 32-bit words.
            if (record != nullptr) std::memcpy(&tag, record - 2, sizeof(tag));
            for (int32_t row = 0; record != nullptr && tag == kSeatKindTag && row < 7; ++row) {
                // The loop does not stop at a match, so the last row with the id decides. Id 3 in
                // mode 3 first gives 2 and then, from the final row, 3. Modes other than 2 and 3
                // leave the kind at kNoSeatKind, and nothing is wanted.
                if (kSeatKindRows[row][0] != record[0]) continue;
                if (request->mode == 2) kind = kSeatKindRows[row][1];
                if (request->mode == 3) kind = kSeatKindRows[row][2];
            }
        }
        // The bound of 4 protects the index into kCandidateKinds. When several candidates share
        // the kind, the first collected is the wanted one, not the nearest.
        for (int32_t i = 0; kind != kNoSeatKind && kind < 4 && i < count && wanted == nullptr; ++i)
            if (list[i]->kind == kCandidateKinds[kind]) wanted = list[i];
    } else {
        // Compared by address further down, so it must be one of the pointers CollectCandidates
        // hands out. A copy with equal contents would not match, and the nearest candidate would
        // be taken.
        wanted = request->preferred;
    }
    Transform point;
    GetNamedPointTransform(&point, live);
    const EntryCandidate* best = nullptr;
    float bestDistance = kCandidateLimit;
    for (int32_t i = 0; i < count; ++i) {
        Transform at;
        GetCandidateTransform(&at, list[i], &point);
        const float h = Length3(at.position - owner->transform.position);
        const bool inRange = request->ignoreRange != 0 || request->hasRange == 0 || h < kCandidateRange;
        // The wanted candidate need not be the nearest, but it must be in range. With the range on
        // and candidates at 3 and 5, a wanted one at 5 is returned; were it at 7, it would be
        // skipped and the one at 3 returned. On equal distances the earlier candidate stays.
        if (!inRange || !(h < bestDistance || list[i] == wanted)) continue;
        if (list[i] == wanted) return list[i];
        best = list[i];
        bestDistance = h;
    }
    return best;
}

// Looks for the seat key first and falls back to the seat number. Null keys are skipped, so a
// seatKey of 0 goes straight to the number, where the first match wins. The answer points into the
// target's own seat array.
const SeatRecord* OccupantComponent::FindSeatRecord() const {
    const SeatedEntity* seated = SeatedEntity::Cast(target.Resolve());
    if (seated == nullptr) return nullptr;
    for (int32_t i = 0; i < seated->seats.count; ++i)
        if (seated->seats.records[i].key != nullptr &&
            reinterpret_cast<uintptr_t>(seated->seats.records[i].key) == seatKey)
            return &seated->seats.records[i];
    for (int32_t i = 0; i < seated->seats.count; ++i)
        if (seated->seats.records[i].seatNumber == seatIndex) return &seated->seats.records[i];
    return nullptr;
}

int32_t OccupantComponent::CollectMatchingSeats(const WorldEntity* seatTarget, uint8_t secondary,
                                                uint32_t mask, const uint64_t selection[2],
                                                const SeatRecord* preferred, const SeatRecord** out,
                                                int32_t count, int32_t capacity, int32_t a) const {
    const SeatedEntity* seated = SeatedEntity::Cast(seatTarget);
    if (seated == nullptr || policy == nullptr) return count;
    const bool accepts = policy->Accepts(owner, const_cast<WorldEntity*>(seatTarget), a);
    for (int32_t i = 0; i < seated->seats.count && count < capacity; ++i) {
        const SeatRecord* seat = &seated->seats.records[i];
        // Either both masks are zero, or both are set and the seat's filter holds every requested
        // bit. A request of 0x5 fits a filter of 0x7 but not one of 0x4.
        const bool masks =
            (seat->mask == 0) == (mask == 0) && (mask == 0 || (mask & seat->maskFilter) == mask);
        const bool matches = (seat->accepts != 0) == accepts && (seat->secondary != 0) == (secondary != 0) &&
                             masks && seat->selection[0] == selection[0] &&
                             seat->selection[1] == selection[1];
        // The preferred seat skips the tests, yet it is added only if it belongs to this target
        // and there is still room. Writing at `count` lets one array be filled over several calls.
        if (matches || seat == preferred) out[count++] = seat;
    }
    return count;
}

// The first rule that applies decides: networked kind, message override, idle carrier, then mode.
// An override is returned as a pointer to the member buffer, so its text changes when the buffer
// does.
const char* OccupantComponent::GetSeatLabel() const {
    if (GetSessionMode() == kNetworkedLabelKind) return kLabelA;
    // Eight characters are compared, so any override that starts with "seat.def" counts as none
    // and the later rules apply.
    if (labelOverride[0] != '\0' && std::strncmp(labelOverride, kDefaultLabel, 8) != 0) return labelOverride;
    const WorldEntity* carrier = HandleToTaggedEntity(GetTargetHandle());
    if (!AnimRequestSlot::HasActive(&entrySlot) && entrySlot.requestCount != 1 && carrier != nullptr &&
        SeatedEntity::Cast(carrier)->motionValue < kIdleMotionValue)
        return kDefaultLabel;
    return GetMode() == 2 ? kLabelB : kDefaultLabel;
}

bool OccupantComponent::IsCarrierEnterable() const {
    const WorldEntity* carrier = HandleToTaggedEntity(target);
    if (carrier == nullptr) return false;
    // A carrier whose entry parameter stands at 0 is open; else, outside a networked game,
    // its blocking test closes it.
    AnimationComponent* animation = Entity::GetAnimationComponent(carrier);
    const AnimParameter* entry =
        animation != nullptr ? AnimationComponent::FindParameter(animation, kEntryParameter) : nullptr;
    if (entry != nullptr && entry->value == 0.0f) return true;
    // A parameter other than 0 does not close the carrier by itself. With a value of 1 and
    // `blocked` at 0 it can still be entered, and in a networked session `blocked` is not
    // consulted.
    return IsNetworkedSession() || SeatedEntity::Cast(carrier)->blocked == 0;
}

// Unlike CanEnter, this does not honour holdForced, so a running hold countdown stops leaving in
// every case. An anchor target also answers false, because the carrier test fails for it.
bool OccupantComponent::CanLeave() const {
    if (!IsCarrierEnterable() || holdCountdown != 0) return false;
    const int32_t currentMode = GetMode();
    return ((currentMode == 2 || currentMode == 3) && GetSeatCapability(6) != 0) || IsSeatReady();
}

// Does nothing without a live carrier or the policy's state. Past that point the entry is counted,
// announced and registered even if the animation slot declines the request.
void OccupantComponent::BeginEntry(uint64_t preferred) {
    OccupantState* state = GetPolicyState();
    WorldEntity* carrier = HandleToTaggedEntity(target);
    if (carrier == nullptr || state == nullptr) return;
    CountOccupantEntry();
    const uint64_t kind = ChooseEntryKind(carrier, preferred);
    state->entryAnimName = EntryAnimName(GetMode(), kind);
    aligned = 0;
    Transform seat;
    GetSeatTransform(&seat, carrier);
    float first = kEntryAlignA;
    float second = kEntryAlignB;
    if (PlayerEntities::HasPlayerClass(owner)) {
        // A player on kKindSide aligns with 0.2 and 0.3, on kKindHigh with 0.35 and 0.3. Any other
        // owner keeps 0.3 and 0.6. The second value is also the one handed to Play.
        first = kind == kKindSide    ? kPlayerAlignSide
                : kind == kKindPlain ? kPlayerAlignPlain
                                     : kPlayerAlignOther;
        second = kEntryAlignA;
    }
    AnimAlignSlot::SetAlignment(&entrySlot, seat, 2, first, second);
    AnimRequestSlot::Bind(&entrySlot, Entity::GetAnimationComponent(owner));
    if (AnimRequestSlot::Play(&entrySlot, kEntryRequest, 0, second)) {
        AnimRequestSlot::SetReference(&entrySlot, seat);
        // Written only after Play accepted the request, so a declined request leaves the slot's
        // clip as it was.
        entrySlot.clip = state->entryAnimName;
    }
    entryKind = kind;
    UpdateAnimSet();
    const EntityHandle self = EntityHandle::FromEntity(owner);
    if (GetMode() == 1) {
        QueueNamedMessage(self, GetGlobalMessageQueue(), kEnterMessage, target,
                          TypedValue::MakeKey(owner->scriptId));
        if (kind == kKindPlain) {
            const uint64_t play[2] = {0xb37261c0cf54a035, 1};
            TypedValue request;
            // Twelve bytes are taken: the whole first word and the low half of the second, which
            // holds the 1 on a little-endian platform.
            TypedValue::Assign(&request, play, 12, ValueTag::MessageRecord);
            QueueNamedMessage(self, GetGlobalMessageQueue(), kEntryPlayMessage, target, request);
        }
    }
    // Has to follow ChooseEntryKind, which reads this same record to see which kinds are open or
    // taken.
    OccupancyRecord::Register(&SeatedEntity::Cast(carrier)->occupancy, kind);
}

// Without `force`, an occupant that is already aligned, or whose alignment slot has a request
// count of 1, is left alone.
void OccupantComponent::PlaySeatPose(bool force) {
    WorldEntity* live = target.ResolveAndTouch();
    if (live == nullptr || live->IsInactive()) return;
    if (!force && (IsAlignedNow() || alignSlot.requestCount == 1)) return;
    uint64_t request = 0;
    if (HasClass(live, kLinkedUseClass)) {
        const OccupantAnimParameters* held = GetAnimParameters();
        if (AnimGraph::GetActiveStateId(AnimationComponent::GetGraph(Entity::GetAnimationComponent(owner))) ==
                kSeatPoseState &&
            held->firstName == poseOverride.firstName) {
            // Reached when the pose state is active and the first names agree. The pose is kept if
            // the second names agree and are not 0, or if they differ while the first name is set.
            // Held (A, B) against (A, B) or (A, C) returns; (A, 0) against (A, 0) goes on and
            // plays again.
            const bool sameSecond = held->secondName == poseOverride.secondName;
            if ((sameSecond && held->secondName != 0) || (!sameSecond && poseOverride.firstName != 0)) return;
        }
        if (!ApplyPoseOverride()) {
            // The override could not be applied, so the request stays marked as open. The mark is
            // cleared only by a call that gets to the end of this method.
            requestActive = 1;
            return;
        }
        request = kSeatPoseState;
    } else {
        switch (GetMode()) {
            case 1:
                request = 0x3a7d1818c5a5c421;
                break;
            case 2:
                request = 0x1df7ea5d360cc8fa;
                break;
            case 3:
                request = 0xa3af5406c03c993f;
                break;
            default:
                // Outside modes 1 to 3 a pose is played only when a seat key is set; otherwise the
                // method ends without touching requestActive.
                request = seatKey != 0 ? 0x3f366ddb34632d8 : 0;
                break;
        }
        if (request == 0) return;
    }
    Transform seat;
    GetSeatTransform(&seat, live);
    AnimRequestSlot::Bind(&animSlotA, Entity::GetAnimationComponent(owner));
    if (AnimRequestSlot::Play(&animSlotA, request, 5, 0.0f)) AnimRequestSlot::SetReference(&animSlotA, seat);
    PartRef part;
    PartRef::Set(&part, GetNamedPointRecord(live));
    Entity::SetPartReference(owner, part.value);
    requestActive = 0;
    // Stores the coming frame, not the current one: a call in frame 100 stores 101.
    alignFrame = static_cast<int64_t>(GetEntityClock()->frame) + 1;
}

Transform* OccupantComponent::GetSeatTransform(Transform* out, const WorldEntity* seatTarget) {
    const SeatedEntity* seated = SeatedEntity::Cast(seatTarget);
    // FindSeatRecord searches this component's own target. For any other entity its record would
    // be a seat of the wrong object, so such an entity gets its named point instead.
    const SeatRecord* seat = seated == target.Resolve() ? FindSeatRecord() : nullptr;
    if (seated != nullptr && seat != nullptr) {
        *out = SeatedEntity::GetSeatWorldTransform(seated, seat);
        return out;
    }
    return GetNamedPointTransform(out, seatTarget);
}

void OccupantComponent::BeginAlign(const OccupantAlignRequest* request, const Transform* offset) {
    // Comes before the checks, so a null request or a lost carrier still clears the previous
    // alignment.
    AnimAlignSlot::Clear(&alignSlot);
    WorldEntity* carrier = HandleToTaggedEntity(target);
    if (request == nullptr || carrier == nullptr) return;
    if (OccupantState* state = GetPolicyState()) {
        state->requestWord = request->word;
        state->flag = request->secondaryWord != 0 ? 1 : 0;
    }
    alignFrame = static_cast<int64_t>(GetEntityClock()->frame) + 1;
    Transform seat;
    GetSeatTransform(&seat, carrier);
    if (offset != nullptr) Transform::Multiply(&seat, offset, &seat);
    AnimAlignSlot::SetAlignment(&alignSlot, seat, 2, kEntryAlignA, kEntryAlignB);
    // A targetValue of 0 is a real value and beats the fallback; only a negative one, such as the
    // default -1, lets the request's own value through.
    const float value = targetValue >= 0.0f ? targetValue : request->fallbackValue;
    AnimRequestSlot::Bind(&alignSlot, Entity::GetAnimationComponent(owner));
    AnimRequestSlot::Play(&alignSlot, request->secondaryWord != 0 ? 0x856a82568b1f815 : 0x62f81c4baccf5f6f, 0,
                          value);
    const EntityHandle self = EntityHandle::FromEntity(owner);
    QueueNamedMessage(self, GetGlobalMessageQueue(), 0x47fd1e6b232aa240, target,
                      TypedValue::MakePointer(request, ValueTag::Record));
    if (request->notifyWord == 1) {
        TypedValue out;
        SendNamedMessage(&out, target, 0x2d8c53e14dfa6b1a, self,
                         TypedValue::MakePointer(request, ValueTag::Record));
    }
}

void OccupantComponent::PlayMountAccent() {
    constexpr float kAccentTime = 0.4f;
    constexpr float kAccentFadeRate = 0.3f;
    WorldEntity* carrier = HandleToTaggedEntity(target);
    if (carrier == nullptr || GetMode() != 1) return;
    Transform seat;
    GetSeatTransform(&seat, carrier);
    AnimationComponent* animation = Entity::GetAnimationComponent(owner);
    AnimRequestSlot::Bind(&animSlotA, animation);
    if (AnimRequestSlot::Play(&animSlotA, 0x612891b832b594c9, 0, kAccentTime))
        AnimRequestSlot::SetReference(&animSlotA, seat);
    AnimParameter* lean =
        animation != nullptr ? AnimationComponent::FindParameter(animation, 0xe1e12a8e8409c0ba) : nullptr;
    // The parameter is brought to 0 even when Play declined the accent, and is skipped when the
    // owner's animation has none.
    if (lean != nullptr) AnimParameter::SetFloat(lean, 0.0f, kAccentFadeRate, 0);
}

// The answer points into the carrier itself, so it shows later changes and must not be kept beyond
// the carrier's life.
const float* OccupantComponent::GetSeatLabelValue() const {
    const SeatedEntity* carrier = SeatedEntity::Cast(HandleToTaggedEntity(GetTargetHandle()));
    if (carrier == nullptr) return nullptr;
    const char* label = GetSeatLabel();
    // Only prefixes are compared: "seat.s" or "seat.ne" selects parameter 6, anything else
    // parameter 5. A message override can therefore switch the parameter by its first letters
    // alone.
    const bool second = std::strncmp(label, kLabelB, 6) == 0 || std::strncmp(label, kLabelA, 7) == 0;
    return &carrier->parameters[second ? 6 : 5];
}

// The entry counts as done from 90 percent of its phase, or as soon as the slot's request count
// passes 1, whatever the phase.
bool OccupantComponent::IsEntryDone() const {
    constexpr float kEntryDonePhase = 0.9f;
    return entrySlot.phase >= kEntryDonePhase || entrySlot.requestCount > 1;
}

uint64_t OccupantComponent::GetPolicySeatName() const {
    const AnimSideSource* source =
        AnimGraph::GetSideSource(AnimationComponent::GetGraph(Entity::GetAnimationComponent(owner)));
    const uint64_t clip = AnimSideSource::GetClipKey(source);
    if (clip == 0 || policy == nullptr) return 0;
    return policy->GetSeatName(owner, clip);
}

uint64_t OccupantComponent::MakeSeatName(const EntityHandle& handle, int32_t a) const {
    const SeatedEntity* seated = SeatedEntity::Cast(handle.Resolve());
    const char* ownerText = owner != nullptr ? owner->GetDebugName() : "";
    if (seated == nullptr || seated->seatName == nullptr || seated->seatName[0] == '\0') {
        LogToChannel(3, "seat name: %s has no named seat object; 0", ownerText);
        return 0;
    }
    // Seat name "bench", `a` of 2 and owner "guard" hash the text "bench.2.guard". Changing the
    // order or the dots changes every name made here.
    const std::string name = std::string(seated->seatName) + "." + std::to_string(a) + "." + ownerText;
    return HashName64(std::string_view(name));
}

// Handing back the old walk lets a caller put it in for a while and restore the earlier one
// afterwards.
OccupantComponent::SurfaceOwnerWalk OccupantComponent::SetSurfaceOwnerWalk(SurfaceOwnerWalk walk) {
    return g_surfaceOwnerWalk.exchange(walk);
}

Transform* OccupantComponent::FindNearestSurfacePoint(Transform* out, const AnimationComponent* surface,
                                                      uint64_t key, const Transform& origin, int32_t steps,
                                                      bool flatten, bool search, uint8_t* found) {
    // A given surface is the only source tried: if it lacks the key, neither the areas nor the
    // world walk step in. `search` governs the area lookup alone; the walk runs without it too.
    const AnimSurface* data = surface != nullptr ? AnimSurfaces::Find(surface, key) : nullptr;
    if (surface == nullptr && search) data = AnimSurfaces::FindInArea(key, origin.position);
    if (surface == nullptr && data == nullptr) {
        const SurfaceOwnerWalk walk = g_surfaceOwnerWalk.load();
        const WorldEntity* lender = walk != nullptr ? walk(&LendsSurface, key) : nullptr;
        if (lender != nullptr) data = AnimSurfaces::Find(Entity::GetAnimationComponent(lender), key);
    }
    // Steps become a distance through the surface's own step length: 4 steps of 0.5 search within
    // 2.0. Without a surface the radius is 0.
    const float radius = data != nullptr ? static_cast<float>(steps) * data->stepLength : 0.0f;
    Transform point;
    if (!AnimSurfaces::FindNearestPoint(data, origin, radius, kSurfaceQueryKind, &point)) {
        *out = origin;
        if (found != nullptr) *found = 0;
        return out;
    }
    if (flatten) {
        // Removes the part of the offset that runs along the origin's up axis. With the origin at
        // (0, 1, 0), up (0, 1, 0) and a point at (3, 4, 0), `along` is 3 and the result is (3, 1,
        // 0).
        const Vec4 up = Transform::Rotate(&origin, Vec4{0.0f, 1.0f, 0.0f, 0.0f});
        const Vec4 offset = point.position - origin.position;
        const float along = offset.x * up.x + offset.y * up.y + offset.z * up.z;
        point.position = point.position - up * along;
        // The vector arithmetic above also runs over w, so w is set back to the 1 of a position.
        point.position.w = 1.0f;
    }
    Transform identity;
    Transform::InitIdentity(&identity);
    Transform::Multiply(out, &point, &identity);
    if (found != nullptr) *found = 1;
    return out;
}

// Passes no `found` flag, so a miss looks the same as a point lying exactly at the origin. An
// owner with an animation component that lacks the key gets the origin back, since the wider
// search needs an owner without that component.
Transform* OccupantComponent::FindOwnerSurfacePoint(Transform* out, uint64_t key, const Transform& origin,
                                                    int32_t steps) {
    return FindNearestSurfacePoint(out, Entity::GetAnimationComponent(owner), key, origin, steps, false, true,
                                   nullptr);
}
