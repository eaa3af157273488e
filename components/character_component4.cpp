/*
 * Picks a sequence of animation clips that carries a character towards a target point and plays it
 * clip by clip. Start stores the request, ChooseSequence filters the entries of the character's
 * set and draws one at random, and PlayStep plays the clip at stepIndex. Update, run through
 * FrameWork, raises the two timed events, feeds target tracking and calls PlayStep again once a
 * clip has run out. PlayStep depends on the chosenEntry and startTransform that ChooseSequence
 * leaves, and Stop clears both. The stateFlags bits and the player state are shared by nearly all
 * of these steps.
 */
#include "components/character_component4.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "character/class/item_records.h"
#include "components/character_component7.h"
#include "components/component_frame_work.h"
#include "components/table_parts.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/animation/target_params.h"
#include "engine/core/random.h"
#include "engine/core/run_summary.h"
#include "engine/memory/memory.h"
#include "engine/motion/motion_mode.h"
#include "engine/navigation/surface_queries.h"
#include "engine/render/debug_draw.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "navigation/nav_agent.h"
#include "options/volume_set.h"
#include "world/entity_pool.h"
#include "world/tracker/tracker_queries.h"
#include "world/world_entity_manager.h"

namespace {

constexpr uint64_t kStepMessage = 0x949be7b7822d4798;
constexpr uint64_t kPlainAction = 0x17afd7ebb54c3a5b;
constexpr uint64_t kEventAction = 0xb87d4906557e4e8b;
constexpr uint64_t kRootKey = 0x5fed8d7a1d8cf89;
// Clip times here are normalised: 0 is the start of a clip and 1 its end, whatever its duration in
// seconds.
constexpr float kClipEndTime = 1.0f;
constexpr float kRadToDeg = 57.2957795f;
constexpr float kFreePathMargin = 0.5f;
constexpr float kSweepRadius = 0.3f;
constexpr uint32_t kFailureColour = 0xff0000ff;
constexpr Vec4 kDiagnosticOffset{0.0f, 2.0f, 0.0f, 0.0f};
constexpr Vec4 kDefaultTarget{0.0f, 0.0f, 0.0f, 1.0f};

// Atomic because any thread may attach or start; the increments are relaxed since no other data is
// published through these counts.
std::atomic<uint64_t> g_attached{0};
std::atomic<uint64_t> g_started{0};

std::string DescribeSequences() {
    return std::to_string(g_attached.load()) + " components, " + std::to_string(g_started.load()) +
           " sequences started";
}

// Registered during static initialisation. Both counters are constant-initialised, so they hold
// zero before this object is built.
const RunSummary::Registration kSequenceSummary{"move sequences", &DescribeSequences};

Transform Identity() {
    Transform t;
    t.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    t.rotation = Quat{};
    return t;
}

// Shared by OnAttach and Stop. The -1 in minTravel switches off the minimum travel exception in
// ChooseSequence, which asks for a value above zero. The player, stateFlags and the request stamp
// are left alone.
void RestoreRequestFields(CharacterComponent4* c) {
    c->targetPoint = kDefaultTarget;
    c->requestValue = 0;
    c->requestFlags = 0;
    c->minTravel = -1.0f;
    c->resultKind = 4;
    c->nodeFlags = 0;
    c->endTransform = Identity();
    c->hasEndTransform = 0;
    c->tracked = EntityHandle{};
}

// A null chosenEntry makes ClipCount return 0, so after Stop neither Update nor IsEngaged sees any
// step left to play.
void ClearCandidate(CharacterComponent4* c) {
    c->candidateClip = 0;
    c->startTransform = Identity();
    c->clipRoot = -1.0f;
    c->clipRootKind = 2;
    c->chosenEntry = nullptr;
}

// Null when the entity's animation component does not know the key or the handle does not resolve;
// callers have to test for it.
const AnimClip* FindClip(const CharacterComponent4* c, uint64_t key) {
    ClipHandle handle;
    if (AnimationComponent::FindClip(Entity::GetAnimationComponent(c->entity), &handle, key) == nullptr)
        return nullptr;
    return ResourceHandle::Resolve(&handle);
}

// Null entries and null clip lists count as empty, so a test such as k < ClipCount(s) also proves
// that s and its clip list exist.
int32_t ClipCount(const MoveSequenceEntry* entry) {
    return entry != nullptr && entry->clips != nullptr ? entry->clips->count : 0;
}

// Height is dropped, so the result turns about the up axis only. When the points nearly share a
// vertical line, closer than 0.001 horizontally, the direction falls back to +Z, which also keeps
// the division below away from zero.
Quat FacingTowards(const Vec4& from, const Vec4& to) {
    Vec4 d{to.x - from.x, 0.0f, to.z - from.z, 0.0f};
    if (Dot3(d, d) < 1.0e-6f) d = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    Quat q;
    Quat::FromDirection(&q, d * (1.0f / std::sqrt(Dot3(d, d))), Vec4{0.0f, 1.0f, 0.0f, 0.0f}, Quat::kAboutUp);
    return q;
}

// The classes the request's query values give.
struct Query {
    // Bit 128 is the wildcard for motion and bit 8 the one for priority: EntryMatches accepts them
    // from either the query or the entry.
    uint16_t motion = 128;
    uint8_t priority = 8;
    uint8_t mode = 2;
    uint8_t variant = 2;
    int32_t stance = 0;
    int32_t value = 0;
    uint8_t direction = 1;
    float distance = 0.0f;
};

// Turns a motion mode into one bit for the entry masks. Mode 3 gives 8, but mode 4 gives 32, so
// the bit is not simply 1 << mode. A mode outside 0 to 5 gives the wildcard 128, which matches
// every motion mask.
uint16_t MotionClass(int32_t mode) {
    static constexpr uint16_t kClasses[6] = {1, 2, 4, 8, 32, 64};
    return mode >= 0 && mode < 6 ? kClasses[mode] : 128;
}

// Priorities 1 and 2 share one class, and an unlisted priority becomes the wildcard 8 rather than
// a mismatch.
uint8_t PriorityClass(int32_t priority) {
    switch (priority) {
        case 0:
            return 2;
        case 1:
        case 2:
            return 4;
        case 3:
            return 1;
        default:
            return 8;
    }
}

// Classes pair up as 1 with 2 and 4 with 8. The forced class 32 is treated as 1, so its opposite
// is 2.
uint8_t OppositeClass(uint8_t direction) {
    switch (direction == 32 ? 1 : direction) {
        case 1:
            return 2;
        case 2:
            return 1;
        case 4:
            return 8;
        case 8:
            return 4;
        default:
            return 0;
    }
}

// The masks, the stance and the distance of the entry against the query.
bool EntryMatches(const MoveSequenceEntry& e, const Query& q, uint16_t flags) {
    const bool motion = (e.motionMask & q.motion) != 0 || (e.motionMask & 128) != 0 ||
                        (q.motion & 128) != 0 || (flags & CharacterComponent4::kAnyMotion) != 0;
    const uint32_t value = static_cast<uint32_t>(q.value);
    // Bit 12 has to be equal on both sides, and no wildcard lifts that. The remaining bits of the
    // query must all be present in the mask, unless either side has bit 19. A value of 3 passes
    // mask 7, since 3 & 7 is 3, but fails mask 1 without bit 19.
    const bool valueOk = ((value >> 12) & 1) == ((e.valueMask >> 12) & 1) &&
                         ((value & e.valueMask) == value || ((value | e.valueMask) & (1u << 19)) != 0);
    const bool priority = (e.priorityMask & q.priority) != 0 || ((e.priorityMask | q.priority) & 8) != 0 ||
                          (flags & CharacterComponent4::kAnyPriority) != 0;
    const bool mode = (e.modeMask & q.mode) != 0 || ((e.modeMask | q.mode) & 4) != 0;
    // Here the wildcard counts on the entry's side only, because the query is 1 or 2.
    const bool variant = (e.variantMask & 4) != 0 || (e.variantMask & q.variant) != 0;
    const bool stance = e.stance == q.stance &&
                        ((flags & CharacterComponent4::kNeedClearanceByte) == 0 || e.clearanceByte != 0);
    // A negative bound is open and both bounds are inclusive: with a minimum of 2 and a maximum of
    // -1, a distance of exactly 2 passes, as does anything beyond.
    const bool distance = (e.minDistance < 0.0f || e.minDistance <= q.distance) &&
                          (e.maxDistance < 0.0f || e.maxDistance >= q.distance);
    return motion && valueOk && priority && mode && variant && stance && distance;
}

// The nearby clips other engaged characters play, up to the list's capacity.
int32_t CollectEngagedClips(const CharacterComponent4* c, uint64_t* out) {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return 0;
    int32_t count = 0;
    // Held for the whole walk, because the iterator and the characters it yields belong to the
    // manager's pool.
    const ScopedSharedLock hold(&manager->worldLock);
    EntityPoolIterator it;
    EntityPoolIterator::Init(&it, manager, EntityFilter::Default);
    for (; !it.AtEnd(); EntityPoolIterator::Advance(&it)) {
        Character* other = CastToCharacter(EntityPoolIterator::Deref(&it)->ResolveAndTouch());
        // The owner is skipped, or a clip left from its own earlier sequence would count as one to
        // avoid.
        if (other == nullptr || EntityOf(other) == c->entity || IsCharacterActionBlocked(other)) continue;
        const CharacterComponent4* theirs = CharacterComponent4::Of(other);
        // The capacity test keeps the write below inside the caller's array of kMaxAvoidedClips;
        // characters past that limit are passed over.
        if (theirs == nullptr || !CharacterComponent4::IsEngaged(theirs) ||
            count >= CharacterComponent4::kMaxAvoidedClips)
            continue;
        // A character whose player has no action still takes a slot, with 0, the key PlayStep
        // treats as no clip.
        out[count++] = theirs->player.action != 0 ? theirs->candidateClip : 0;
    }
    return count;
}

// The entry pointer refers into the sequence set and is not owned. It outlives the candidate list,
// since the winner's pointer is stored in chosenEntry.
struct Candidate {
    uint64_t clip;
    Transform start;
    float root;
    int32_t rootKind;
    const MoveSequenceEntry* entry;
};

// The owner's agent passes the segment: a stop of the surface probe is a crossing the agent's
// area mask allows, and the whole segment keeps over the surface.
bool AgentPassesSegment(const Character* owner, const Vec4& from, const Vec4& to) {
    Navigation::SurfaceProbeHit hit;
    // A stop of the probe does not fail the segment by itself; it fails only when the agent's area
    // mask refuses the polygon. hit is read only after the probe has reported one.
    if (Navigation::ProbeSegment(from, to, &hit) &&
        !Navigation::AcceptsCrossing(GetTimedValue16(NavAgentSettingsOf(owner)), hit.polygon))
        return false;
    // The second argument is an offset from the start, not the end point.
    return Navigation::CheckClipPath(from, to - from);
}

// Walks the root motion of each clip in small pieces and tests each piece against the volumes and
// the owner's navigation. An unbound agent, a missing animation component or a single missing clip
// counts as not clear, so the entry is dropped.
bool ClearOfVolumes(const CharacterComponent4* c, const MoveSequenceEntry& entry, const Transform& start) {
    const Character* owner = CastAnyToCharacter(c->entity);
    if (owner == nullptr || NavAgentOf(owner)->index == NavAgentRecord::kUnbound ||
        Entity::GetAnimationComponent(c->entity) == nullptr)
        return false;
    for (int32_t i = 0; i < ClipCount(&entry); ++i) {
        const AnimClip* clip = FindClip(c, entry.clips->clips[i]);
        if (clip == nullptr) return false;
        // Every clip but the last is tested to its end; the last one only as far as the entry's
        // time limit, where playback is cut.
        const float end = i + 1 == ClipCount(&entry) ? entry.timeLimit : kClipEndTime;
        // One frame as a share of the clip: a frame time of 0.02 in a clip of 2 gives 0.01, about
        // a hundred pieces. The fallback of 0.25 keeps the step above zero, without which the loop
        // would not end.
        const float step =
            clip->frameTime > 0.0f && clip->duration > 0.0f ? clip->frameTime / clip->duration : 0.25f;
        Vec4 previous = start.position;
        for (float m = 0.0f; m <= end; m += step) {
            const Transform at = AnimClip::SampleRootMotionEnd(clip, std::min(m, end), start);
            if (TestSegmentAgainstVolumeSet(VolumeSet::Global(), previous, at.position, kSweepRadius, nullptr,
                                            nullptr) ||
                !AgentPassesSegment(owner, previous, at.position))
                return false;
            previous = at.position;
        }
    }
    return true;
}

}  // namespace

namespace MoveSequenceCounts {
uint64_t Attached() {
    return g_attached.load();
}
uint64_t Started() {
    return g_started.load();
}
// The counters are cleared one after the other, so a reader in between can see one already at zero
// and the other not.
void Reset() {
    g_attached = 0;
    g_started = 0;
}
}  // namespace MoveSequenceCounts

CharacterComponent4::CharacterComponent4() {
    targetPoint = kDefaultTarget;
    endTransform = Identity();
    startTransform = Identity();
    approach = Identity();
}

// Returns null when the allocation fails. Otherwise the component is attached before it is handed
// out, so callers get it with its entity and neutral request fields set.
CharacterComponent4* CharacterComponent4::Create(Character* character) {
    void* block = MemAlloc(sizeof(CharacterComponent4));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterComponent4));
    auto* component = new (block) CharacterComponent4();
    OnAttach(component, character);
    return component;
}

// Slot 4 of the entity's table holds this component. The dynamic_cast turns a slot holding another
// type into null, so callers have one result to check.
CharacterComponent4* CharacterComponent4::Of(const Character* character) {
    if (character == nullptr || EntityOf(character)->componentTable == nullptr) return nullptr;
    return dynamic_cast<CharacterComponent4*>(ComponentTable::Get(EntityOf(character)->componentTable, 4));
}

// Clears just bits 0x01 and 0x02, sets both stamps to kNeverTime because no step has played yet,
// and lifts the time limit with -1.
void CharacterComponent4::OnAttach(CharacterComponent4* c, Character* owner) {
    c->entity = EntityOf(owner);
    c->stateFlags &= static_cast<uint8_t>(~0x03);
    RestoreRequestFields(c);
    c->timeLimit = -1.0f;
    c->reportedKind = 4;
    c->startStamp = kNeverTime;
    c->frameStamp = kNeverTime;
    g_attached.fetch_add(1, std::memory_order_relaxed);
}

// Takes a signed bearing in degrees and returns one class bit: 4 on the positive side, 8 on the
// negative, 2 behind and 1 ahead. A bearing exactly on an outer edge counts as behind, one exactly
// on an inner edge as ahead. The side sectors are tested first so that the test for behind needs
// only the outer edges.
uint8_t CharacterComponent4::ClassifyDirection(float a) {
    if (kSectorPositiveLow < a && a < kSectorPositiveHigh) return 4;
    if (kSectorNegativeLow < a && a < kSectorNegativeHigh) return 8;
    if (a >= kSectorPositiveHigh || a <= kSectorNegativeLow) return 2;
    return 1;
}

// Returns true only when an entry was found and its first clip began to play. The request fields
// are stored first because ChooseSequence reads the target, flags, value and end transform from
// the component, not from the request.
bool CharacterComponent4::Start(CharacterComponent4* c, const Vec4& point, int32_t value,
                                const MoveSequenceRequest& request) {
    c->targetPoint = point;
    c->requestValue = value;
    c->requestFlags = request.flags;
    c->minTravel = request.minTravel;
    c->resultKind = request.kind;
    c->nodeFlags = static_cast<uint64_t>(request.nodeFlags);
    c->endTransform = request.endTransform;
    c->hasEndTransform = request.hasEndTransform;
    c->tracked = request.tracked;
    c->stepIndex = 0;
    // Bits 0x04 and 0x08 record that event A and event B have fired. They are cleared here and not
    // in PlayStep, so each event fires at most once per sequence, not once per clip.
    c->stateFlags &= static_cast<uint8_t>(~0x3c);
    c->eventATime = -1.0f;
    c->eventBTime = -1.0f;
    if (c->entity == nullptr || !ChooseSequence(c)) return false;
    // Counted before PlayStep, so a sequence whose first clip fails to play is included.
    g_started.fetch_add(1, std::memory_order_relaxed);
    return PlayStep(c);
}

// Packs the two flag fields into one word, flagsB in the upper byte: 0x04 and 0x01 become 0x0104.
// The parameter kind travels as the request value, while the request's size becomes the move's
// kind. Fields not set here keep the defaults of MoveSequenceRequest.
bool CharacterComponent4::Start(const Vec4& target, int32_t kind, const ComponentActionRequest& request) {
    MoveSequenceRequest move;
    move.flags = static_cast<uint16_t>(request.flags | (request.flagsB << 8));
    move.minTravel = request.value;
    move.kind = request.size;
    move.nodeFlags = static_cast<int64_t>(request.id);
    return Start(this, target, kind, move);
}

// Builds a query from the owner's state, keeps the entries that match it and have room, and draws
// one at random. On failure the candidate fields and chosenEntry are not written, though approach
// may be.
bool CharacterComponent4::ChooseSequence(CharacterComponent4* c) {
    Character* owner = CastAnyToCharacter(c->entity);
    if (owner == nullptr) return false;
    const Transform world = EntityOf(owner)->transform;
    Vec4 probe = world.position;
    ProbePositionOf(owner, &probe);
    Query q;
    q.distance = HorizontalDistance(probe, c->targetPoint);
    const Vec4 forward = Transform::Rotate(&world, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    Vec4 toTarget{c->targetPoint.x - probe.x, 0.0f, c->targetPoint.z - probe.z, 0.0f};
    const float length = std::sqrt(Dot3(toTarget, toTarget));
    // With the target on top of the probe position there is no direction to normalise, so forward
    // stands in and the bearing comes out as zero.
    toTarget = length > 1.0e-6f ? toTarget * (1.0f / length) : forward;
    // Gives the bearing its sign, which acos loses. Facing +Z with the target towards +X, the
    // cross is 1 and the angle stays +90; towards -X it is -1 and the angle becomes -90.
    const float cross = forward.z * toTarget.x - forward.x * toTarget.z;
    // Rounding can push the dot product slightly past 1, where acos returns NaN, hence the clamp.
    float angle = std::acos(std::clamp(Dot3(forward, toTarget), -1.0f, 1.0f)) * kRadToDeg;
    if (cross < 0.0f) angle = -angle;
    q.direction = (c->requestFlags & kClass32) != 0 ? 32 : ClassifyDirection(angle);
    // The caller's end transform wins over the computed placement, which stands at the probe
    // position and faces the target.
    c->approach =
        c->hasEndTransform != 0 ? c->endTransform : Transform{probe, FacingTowards(probe, c->targetPoint)};
    uint64_t itemId = 0;
    CurrentItemIdOf(owner, &itemId);
    // Two lookups lead to the set: the archetype names a key table, and the held item's index
    // picks a key in it. The casts rely on the registry holding these types under those keys.
    const auto* keys = static_cast<const MoveSequenceKeyTable*>(NameRegistry::Get(ArchetypeKeyOf(owner)));
    // An item without a definition names the first set.
    const ItemDefinitionRecord* definition =
        itemId != 0 ? ItemRecords::FindDefinitionOfItem(itemId) : nullptr;
    const int32_t index = definition != nullptr ? definition->sequenceSetIndex : 0;
    // An index outside the table yields no set, which ends in the message below rather than a read
    // past the keys.
    const auto* set = keys != nullptr && index >= 0 && index < keys->count
                          ? static_cast<const MoveSequenceSet*>(NameRegistry::Get(keys->keys[index]))
                          : nullptr;
    if (set == nullptr) {
        DebugDraw::Text(world.position + kDiagnosticOffset, "no move sequences", kFailureColour);
        return false;
    }
    q.motion = MotionClass(Entity::GetMotionMode(EntityOf(owner)));
    q.priority = PriorityClass(OverridePriorityOf(owner));
    q.mode = EntityOf(owner)->modeFlag == 0 ? 1 : 2;
    q.variant = (c->requestFlags & kVariant1) != 0 ? 1 : 2;
    const CharacterComponentTable* table = ComponentTableOf(owner);
    q.stance = table != nullptr && table->equipment != nullptr ? table->equipment->GetStance() : 0;
    q.value = c->requestValue;
    uint64_t avoided[kMaxAvoidedClips];
    const int32_t avoidedCount = CollectEngagedClips(c, avoided);
    std::vector<Candidate> candidates;
    candidates.reserve(static_cast<size_t>(set->count));
    for (int32_t i = 0; i < set->count; ++i) {
        const MoveSequenceEntry& e = set->entries[i];
        // The mask tests come first because they are cheap; clip lookups, sampling and sweeps
        // follow only for entries that pass.
        if (!EntryMatches(e, q, c->requestFlags) || ClipCount(&e) == 0) continue;
        const AnimClip* clip = FindClip(c, e.clips->clips[0]);
        if (clip == nullptr) continue;
        const bool inPlace = (e.directionFlags & 0x20) != 0;
        Transform start = c->approach;
        if (!inPlace) start = AnimClip::SampleRootMotionEnd(clip, 0.0f, c->approach);
        // Flag 0x10 accepts every direction; otherwise the entry must share a bit with the query's
        // class.
        const bool direct = (e.directionFlags & 0x10) != 0 || (e.directionFlags & q.direction) != 0;
        // The fallback admits entries for another direction, except those made for exactly the
        // opposite one. With the target ahead, class 1, an entry flagged 4 is admitted and one
        // flagged 2 is not. The whole field is compared, so 2 together with 0x20 differs from 2
        // and passes.
        const bool fallback = !direct && (c->requestFlags & kRearFallback) != 0 &&
                              e.directionFlags != OppositeClass(q.direction);
        if (!direct && !fallback) continue;
        // Requires an open line from where the clip ends to the target. An entry with a nonzero
        // clearanceByte skips this sweep and the volume test further down; a fallback entry
        // without one is refused outright.
        if ((c->requestFlags & kFreePath) != 0 && e.clearanceByte == 0) {
            if (fallback) continue;
            const Transform end = AnimClip::SampleRootMotionEnd(clip, kClipEndTime, c->approach);
            Vec4 towards = c->targetPoint - end.position;
            const float span = std::sqrt(Dot3(towards, towards));
            // Ends the sweep 0.5 before the target, so that whatever stands at the target does not
            // block it: a span of 3 is swept for 2.5. Spans of 0.5 or less are swept whole.
            if (span > kFreePathMargin) towards = towards * ((span - kFreePathMargin) / span);
            Vec4 hit;
            const bool blocked = TestSegmentAgainstVolumeSet(
                VolumeSet::Global(), end.position, end.position + towards, kSweepRadius, &hit, nullptr);
            // A blocked path is still accepted if the way up to the hit is long enough: with
            // minTravel 2, a hit at 2.4 passes and one at 1.5 does not. With minTravel at zero or
            // below, any hit rules the entry out.
            if (blocked && !(c->minTravel > 0.0f && Distance3(end.position, hit) >= c->minTravel)) continue;
        }
        // Left until last because it samples every clip of the entry and sweeps each piece.
        if ((c->requestFlags & kSkipClearance) == 0 && e.clearanceByte == 0 && !ClearOfVolumes(c, e, start))
            continue;
        candidates.push_back({e.clips->clips[0], start, clip->duration, 3, &e});
    }
    std::vector<Candidate> free;
    for (const Candidate& candidate : candidates)
        if (std::find(avoided, avoided + avoidedCount, candidate.clip) == avoided + avoidedCount)
            free.push_back(candidate);
    // Clips that others are playing are avoided only while there is an alternative; if every
    // candidate is taken, all of them compete again.
    const std::vector<Candidate>& pool = free.empty() ? candidates : free;
    // Also guards the modulo below against a size of zero.
    if (pool.empty()) return false;
    const Candidate& chosen = pool[RandomUInt() % static_cast<uint32_t>(pool.size())];
    c->candidateClip = chosen.clip;
    c->startTransform = chosen.start;
    c->clipRoot = chosen.root;
    c->clipRootKind = chosen.rootKind;
    c->chosenEntry = chosen.entry;
    return true;
}

namespace {

// Where step k should bring the owner: the approach placement, or, with a next clip to align
// to, where that clip has to start (in place: where the owner stands).
Transform AlignmentTarget(const CharacterComponent4* c, const MoveSequenceEntry* s, int32_t k,
                          const Transform& world) {
    // The approach placement applies on the last clip, when alignment is skipped, or when the
    // caller gave an end transform, which must not be overridden by the needs of the next clip.
    if (k + 1 >= ClipCount(s) || s->skipAlignment != 0 || c->hasEndTransform != 0) return c->approach;
    if ((s->directionFlags & 0x20) != 0) return world;
    const AnimClip* next = FindClip(c, s->clips->clips[k + 1]);
    if (next == nullptr) return c->approach;
    Transform from = world;
    if (s->placementByte != 0) {
        // The next clip ends facing the target.
        AnimClip::SampleRootMotion(0, next, kClipEndTime, world, kRootKey, &from, false);
        from.rotation = FacingTowards(from.position, c->targetPoint);
    }
    Transform placement = from;
    // Works back from the placement wanted at the end of the next clip to the one it has to start
    // from.
    AnimClip::FitToPoint(0, next, from, &placement, kClipEndTime, false);
    return placement;
}

// `to` in the frame of `from`: Multiply(result, from) gives `to` back.
Transform RelativeTo(const Transform& from, const Transform& to) {
    const Quat& p = from.rotation;
    const Transform turn{Vec4{}, to.rotation};
    // The conjugate undoes a rotation only for a unit quaternion, so from.rotation has to be
    // normalised.
    const Transform back{Vec4{}, Quat{-p.x, -p.y, -p.z, p.w}};
    Transform relative;
    Transform::Multiply(&relative, &turn, &back);
    relative.position = Transform::InverseRotate(&from, to.position - from.position);
    // Subtracting two positions leaves w at 0, so the w of the target position is put back. For
    // example, from (1, 0, 0) to (4, 0, 0) without rotation gives the offset (3, 0, 0).
    relative.position.w = to.position.w;
    return relative;
}

// The item mode component hears of event B only while the owner knows its target.
void NotifyItemOfEventB(const CharacterComponent4* c) {
    const Character* owner = CastAnyToCharacter(c->entity);
    // Without a knowledge record the notice is dropped, yet Update still counts event B and marks
    // it as fired.
    if (owner == nullptr || PrimaryKnowledgeRecordOf(owner) == nullptr) return;
    CharacterComponent7* item = CharacterComponentTable::GetItemModeComponent(
        dynamic_cast<const CharacterComponentTable*>(EntityOf(owner)->componentTable));
    if (item != nullptr) item->NotifyEventB();
}

}  // namespace

// Plays the clip at stepIndex and sets up its events, time limit and alignment. stepIndex moves on
// only at the very end, so after a failure Update asks for the same step again.
bool CharacterComponent4::PlayStep(CharacterComponent4* c) {
    const MoveSequenceEntry* s = c->chosenEntry;
    const int32_t k = c->stepIndex;
    // A null entry or an index past the list gives key 0 and so ends in the missing-clip branch.
    // After that branch s is known to be non-null.
    const uint64_t key = k >= 0 && k < ClipCount(s) ? s->clips->clips[k] : 0;
    const AnimClip* clip = key != 0 ? FindClip(c, key) : nullptr;
    if (clip == nullptr) {
        ++c->failedSteps;
        const Vec4 at = c->entity != nullptr ? c->entity->transform.position : Vec4{};
        DebugDraw::Text(at + kDiagnosticOffset, "move sequence clip missing", kFailureColour);
        return false;
    }
    Entity::PrepareAnimation(c->entity, key, 0);
    const uint64_t action = s->eventSource != nullptr ? kEventAction : kPlainAction;
    TypedValue answer;
    SendNamedMessage(&answer, EntityHandle{}, kStepMessage, c->entity->GetHandle());
    AnimationComponent* animation = Entity::GetAnimationComponent(c->entity);
    AnimGraph::ResetLayers(AnimationComponent::GetGraph(animation), 255);
    TargetParams params;
    TargetParams::Init(&params);
    TargetParams::SetTarget(&params, &c->startTransform);
    params.blendIn = s->blendIn;
    // A negative blendOut means the same as blendIn: 0.2 and -1 give 0.2 for both.
    params.blendOut = s->blendOut >= 0.0f ? s->blendOut : s->blendIn;
    // Returns before flags, stamps, limits or stepIndex change, so the component still describes
    // the previous step.
    if (!AnimActionPlayer::Play(&c->player, animation, action, &params, 2)) return false;
    c->stateFlags |= 0x01;
    c->stateFlags = static_cast<uint8_t>((c->stateFlags & ~0x02));
    // Built after Play because the record carries the player's id.
    c->actionRecord = ActionReport{};
    ActionReport::SetAction(&c->actionRecord, c->player.id, action);
    Entity::PostActionRecord(c->entity, c->actionRecord);
    c->timeLimit = s->timeLimit;
    // The first step takes the entry's times as they are; later steps fill in only a time that is
    // still negative.
    if (k == 0 || c->eventATime < 0.0f) c->eventATime = s->eventATime;
    if (k == 0 || c->eventBTime < 0.0f) c->eventBTime = s->eventBTime;
    c->stateFlags = static_cast<uint8_t>((c->stateFlags & ~0x30) | (s->eventAArg != 0 ? 0x10 : 0) |
                                         (s->eventBArg != 0 ? 0x20 : 0));
    c->startStamp = NowOf(c->entity);
    c->frameStamp = c->startStamp;
    // A mode of 6 or more leaves the owner's motion mode as it is.
    if (s->mode < 6) Entity::SetMotionMode(c->entity, s->mode, -1.0f);
    c->reportedKind = c->resultKind;
    if (s->skipAlignment == 0) {
        const Transform world = c->entity->transform;
        // Set after Play, as the blend belongs to the action now playing. It carries the owner
        // from its present placement to the alignment target by the entry's time limit, and k is
        // still the index of this clip.
        AnimActionPlayer::SetBlend(&c->player, RelativeTo(world, AlignmentTarget(c, s, k, world)),
                                   s->timeLimit);
    }
    c->entryCopy = *s;
    // From here stepIndex names the next clip, which is what IsEngaged and Update compare with the
    // clip count.
    ++c->stepIndex;
    return true;
}

// The order matters: the player advances first so that event times are tested against the new
// elapsed time, then events and tracking are served, and only then is the next step or a stop
// considered.
void CharacterComponent4::Update(CharacterComponent4* c) {
    if (c->entity == nullptr) return;
    AnimActionPlayer::Update(&c->player);
    if (c->player.state == AnimActionPlayer::kPlaying) {
        const float t = AnimActionPlayer::GetElapsed(&c->player);
        // The test is "at or past", so a long frame that jumps over the time still fires the
        // event. A negative time disables it, and bit 0x04 stops it from firing again on later
        // frames.
        if ((c->stateFlags & 0x04) == 0 && c->eventATime >= 0.0f && t >= c->eventATime) {
            ++c->eventsA;
            c->stateFlags |= 0x04;
        }
        if ((c->stateFlags & 0x08) == 0 && c->eventBTime >= 0.0f && t >= c->eventBTime) {
            NotifyItemOfEventB(c);
            ++c->eventsB;
            c->stateFlags |= 0x08;
        }
        AnimState* node = AnimActionPlayer::GetActiveNode(&c->player);
        // Applied on every update because the active node can change. The cast keeps just the
        // lower 32 bits of nodeFlags.
        if (node != nullptr) node->flags |= static_cast<uint32_t>(c->nodeFlags);
        c->frameStamp = NowOf(c->entity);
        if (node != nullptr && c->tracked.Resolve() != nullptr) {
            const TrackFrameData data{c->entity, c->tracked, c->startTransform, c->timeLimit};
            NodeCallbackHost::Register(NodeCallbacks::GetHost(c->entity), node, &TrackTarget, &data,
                                       sizeof data);
        }
    }
    // IsPlaying turns false once the time limit is passed, even if the player is still running:
    // with a limit of 0.8, the next clip begins at 0.81. The return leaves the activity check for
    // a later update.
    if (!IsPlaying(c)) {
        if (c->chosenEntry != nullptr && c->stepIndex < ClipCount(c->chosenEntry)) PlayStep(c);
        return;
    }
    // An object use that starts (or, with the finish-variant bit, gets under way) ends the
    // sequence.
    const Character* owner = CastAnyToCharacter(c->entity);
    const ActivityComponent* activity =
        owner != nullptr ? CharacterComponentTable::GetActivityComponent(ComponentTableOf(owner)) : nullptr;
    if (activity == nullptr) return;
    // Bit 0x80 chooses which of the activity's two tests ends the sequence; Stop clears it, so the
    // choice does not carry over.
    const bool active = (c->stateFlags & 0x80) != 0 ? activity->IsActiveAlt(0) : activity->IsActive();
    if (active) Stop(c);
}

// Index of the bit a subject needs in classBits to be turned by TrackTarget. A value outside 0 to
// 63 turns tracking off.
int32_t CharacterComponent4::gTrackedClassBit = 0;

namespace {

// The eased weight of the engine's curve of kind 6: slow at both ends.
float EaseBothEnds(float w) {
    // The slope is zero at 0 and at 1, so the turn starts and ends without a jerk: 0.25 gives
    // about 0.16, 0.5 gives 0.5.
    return w * w * (3.0f - 2.0f * w);
}

// The weight of the turn at normalised time t: none before kTrackStartTime, all by m.
float TrackWeight(float t, float timeLimit, float blendTime) {
    // The turn is to be complete two blend times before the limit: a limit of 0.9 with a blend of
    // 0.1 gives 0.7. The next line keeps this between kTrackMinEnd and 1.
    const float end = timeLimit - 2.0f * blendTime;
    const float m = end > 1.0f ? 1.0f : std::max(end, CharacterComponent4::kTrackMinEnd);
    const float s = CharacterComponent4::kTrackStartTime;
    // With start and end equal the ramp has no width, and dividing by it would fail, so the weight
    // becomes a plain step.
    if (m == s) return t >= s ? 1.0f : 0.0f;
    return EaseBothEnds(std::clamp((t - s) / (m - s), 0.0f, 1.0f));
}

}  // namespace

// Node callback that steers the playing clip so that it ends facing the tracked entity, wherever
// that has moved to. It finds the start placement that would give such an end and shifts the
// subject from the original start towards it by TrackWeight.
void CharacterComponent4::TrackTarget(const AnimState* node, NodeSubject* subject, const void* data) {
    const auto* frame = static_cast<const TrackFrameData*>(data);
    // The range test comes first because shifting a 64-bit value by a negative count or by more
    // than 63 is undefined.
    if (gTrackedClassBit < 0 || gTrackedClassBit > 63 || (subject->classBits >> gTrackedClassBit & 1) == 0)
        return;
    // Resolved again here, since the entity may have gone after Update registered the callback.
    const WorldEntity* tracked = frame->tracked.Resolve();
    if (tracked == nullptr) return;
    ClipHandle handle;
    // Looked up by the node's own key, so the clip sampled is the one this node plays, not
    // whatever step the component has reached.
    const AnimClip* clip = AnimationComponent::FindClip(Entity::GetAnimationComponent(frame->owner), &handle,
                                                        node->clipKey) != nullptr
                               ? ResourceHandle::Resolve(&handle)
                               : nullptr;
    Transform sampled;
    if (clip == nullptr || !AnimClip::SampleRootMotion(0, clip, frame->timeLimit, subject->world,
                                                       subject->alignmentKey, &sampled))
        return;
    // Only the facing changes; the position the clip reaches at the time limit is kept.
    sampled.rotation = FacingTowards(sampled.position, tracked->transform.position);
    Transform derived;
    if (!AnimClip::FitToPoint(0, clip, sampled, &derived, frame->timeLimit, false)) return;
    // Both placements are expressed relative to the subject's current one. Multiplied back onto
    // it, weight 0 gives the original start and weight 1 the derived start; 0.25 lies a quarter of
    // the way between them in position.
    const Transform to = RelativeTo(subject->placement, derived);
    const Transform from = RelativeTo(subject->placement, frame->start);
    const float w = TrackWeight(node->normalisedTime, frame->timeLimit, std::max(clip->blendBound, 0.0f));
    Transform blended;
    blended.position = from.position + (to.position - from.position) * w;
    blended.position.w = from.position.w;
    blended.rotation = Quat::Slerp(from.rotation, to.rotation, w);
    Transform::Multiply(&subject->placement, &blended, &subject->placement);
}

void CharacterComponent4::FrameWork() {
    ComponentFrameWork::Note(4);
    Update(this);
}

// Ends the sequence at once. Clearing bits 0x01, 0x02 and 0x80 leaves the event bits for the next
// Start to reset, and stepIndex keeps its value, which is harmless because chosenEntry becomes
// null. The result is 2 in every case.
int32_t CharacterComponent4::Stop(CharacterComponent4* c) {
    AnimActionPlayer::Stop(&c->player);
    c->stateFlags &= static_cast<uint8_t>(~0x83);
    RestoreRequestFields(c);
    ClearCandidate(c);
    c->timeLimit = -1.0f;
    c->reportedKind = 4;
    return 2;
}

// A negative time limit means no limit; otherwise the limit itself still counts as playing.
bool CharacterComponent4::IsPlaying(const CharacterComponent4* c) {
    if (c->player.state != AnimActionPlayer::kPlaying) return false;
    const float elapsed = AnimActionPlayer::GetElapsed(&c->player);
    return c->timeLimit < 0.0f || (elapsed >= 0.0f && elapsed <= c->timeLimit);
}

// Wider than IsPlaying: it ignores the time limit and stays true between clips while steps remain.
// A player state of 0 means not engaged even if steps are left.
bool CharacterComponent4::IsEngaged(const CharacterComponent4* c) {
    if (c->player.state == 0) return false;
    return c->player.state == AnimActionPlayer::kPlaying || c->stepIndex < ClipCount(c->chosenEntry);
}

bool CharacterComponent4::StepStarted(const CharacterComponent4* c) {
    return IsPlaying(c) && (c->stateFlags & 0x01) != 0;
}

// Points at the component's own copy, which the next successful PlayStep overwrites, so callers
// should not keep it across updates.
const MoveSequenceEntry* CharacterComponent4::ActiveEntry(const CharacterComponent4* c) {
    return IsEngaged(c) ? &c->entryCopy : nullptr;
}

// Bit 0x40 is not touched by Start, PlayStep or Stop, so it persists from one sequence to the
// next.
bool CharacterComponent4::EngagedFree(const CharacterComponent4* c) {
    return IsEngaged(c) && (c->stateFlags & 0x40) == 0;
}

// The test matters because Stop also resets the request fields, even when nothing is playing.
void CharacterComponent4::StopIfEngaged(CharacterComponent4* c) {
    if (IsEngaged(c)) Stop(c);
}

// Records the request and returns its stamp without starting a sequence. A newer request replaces
// the older one: after stamps 1 and 2 are given out, IsRequestRunning is false for 1.
uint32_t CharacterComponent4::SubmitRequest(CharacterComponent4* component, const ComponentRequest& request) {
    component->lastRequest = request;
    ++component->requestCount;
    // Stamps count up from 1 and skip 0 when they wrap, so 0 never names a request.
    component->requestStamp = component->requestStamp == UINT32_MAX ? 1 : component->requestStamp + 1;
    component->requestRunning = 1;
    return component->requestStamp;
}

bool CharacterComponent4::IsRequestRunning(const CharacterComponent4* component, uint32_t stamp) {
    return component->requestRunning != 0 && stamp != 0 && stamp == component->requestStamp;
}

// Asks the current action to exit, which differs from Stop: chosenEntry and stepIndex stay, so
// Update still plays the clips that remain.
void CharacterComponent4::SignalExit(CharacterComponent4* c) {
    if (c->player.state == AnimActionPlayer::kPlaying &&
        AnimActionPlayer::Signal(&c->player, kExitSignal, 5, nullptr)) {
        // Looked at only after the player has accepted the signal. The old target is cleared
        // before the linked placement is set as the new one.
        if (const ActionPlacement* placement = ActionPlacementRef::Resolve(c->player.linkedPlacement)) {
            AnimActionPlayer::ClearTarget(&c->player);
            AnimActionPlayer::SetTarget(&c->player, placement->transform);
        }
    }
    // Posted even when nothing was playing or the signal was refused, so the entity's record no
    // longer names an action.
    ActionReport::SetAction(&c->actionRecord, c->player.id, 0);
    if (c->entity != nullptr) Entity::PostActionRecord(c->entity, c->actionRecord);
}
