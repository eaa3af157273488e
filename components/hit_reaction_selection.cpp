// Choosing a reaction for a hit: the sets consulted, each definition filtered against the
// hit, the survivors evaluated against the owner's pose, ranked and one picked.

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <limits>

#include "character/character_fwd.h"
#include "components/character_component3.h"
#include "components/character_reads.h"
#include "engine/animation/animation.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/data/registry_entries.h"
#include "engine/memory/zone_scope.h"
#include "engine/render/debug_draw.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "world/tracker/target_group_job.h"

namespace {

// Register and FindSet must use this same group and tag, otherwise a table that was registered
// could not be found again.
constexpr uint64_t kHitReactionTableGroup = HashName64("HitReactionTable");
constexpr uint64_t kHitReactionTableTag = HashName64("HitReactionTableRecord");

constexpr uint64_t kSpineBone = 0x40f32982f879fcdc;
constexpr uint64_t kHeadBone = 0xfaeac5795aca949a;
constexpr uint64_t kRootPoseTrack = 0xa354fd1ff0c467c5;
constexpr uint64_t kSpinePoseTrack = 0x1b490fa7b72daddf;
constexpr uint64_t kHeadPoseTrack = 0x5edd8c0d8300faed;
constexpr uint64_t kRootMotionTrack = 0x5fed8d7a1d8cf89;

// Bits 24 to 26. MatchesFlags treats them as a restriction, not as a reason to match: a group bit
// on the hit must also be on the definition, but sharing one is not enough to pass.
constexpr uint64_t kGroupBits = 0x7000000;
// Bits 36 and 41 bind in one direction. A hit that carries one needs a definition that carries it
// too, while a definition with the bit still accepts hits without it.
constexpr uint64_t kRequiredBitA = 1ull << 36;
constexpr uint64_t kRequiredBitB = 1ull << 41;
// Bits 35 and 37. They reject nothing while filtering; KeepPreferred uses them afterwards to
// narrow the survivors.
constexpr uint64_t kPreferredBits = 0x2800000000;
constexpr uint64_t kAttackerModeBit = 0x1;

// The blend mapping: B1 at a pose distance of D1 and below, B2 at D2 and above.
constexpr float kBlendDistanceNear = 0.05f;
constexpr float kBlendNear = 0.1f;
constexpr float kBlendDistanceFar = 0.5f;
constexpr float kBlendFar = 0.35f;
// Candidates whose pose distances lie this close to the best one's are equally good.
constexpr float kTieTolerance = 0.05f;
// Where an unknown pose distance ranks.
constexpr float kUnknownDistanceRank = 1.0e6f;
constexpr float kFlatEpsilon = 1.0e-6f;
constexpr Vec4 kDefaultFacing{0.0f, 0.0f, 1.0f, 0.0f};
constexpr Vec4 kUp{0.0f, 1.0f, 0.0f, 0.0f};
constexpr uint32_t kPoseDrawColour = 0xff00ffff;

// The three base values lie far enough apart that PriorityOf's small adjustments cannot move a
// candidate from one tier to another. The lowest reachable value is 1100 - 10 = 1090, above the
// highest plain one, 1006, and the highest unreachable linked one, 906, stays below the lowest
// plain one, 990.
constexpr uint32_t kBasePriority = 1000;
constexpr uint32_t kLinkedPriority = 900;
constexpr uint32_t kReachablePriority = 1100;

// The hit types the ring records.
bool IsRecordedHitType(int32_t hitType) {
    return hitType == 16 || hitType == 32 || hitType == 64 || hitType == 256 || hitType == 512;
}

// Kinds 1 to 4 are the partial ones. The filter's mode test and protection test both depend on
// this split, and PriorityOf ranks these kinds slightly lower.
bool IsPartialKind(uint8_t kind) {
    return kind >= 1 && kind <= 4;
}

bool HasKey(const HitReactionDef* def, uint64_t key) {
    return std::find(def->keys, def->keys + def->keyCount, key) != def->keys + def->keyCount;
}

GameTime SpanOfSeconds(float seconds) {
    return SecondsToClockTicks(seconds);
}

Transform OwnerTransform(const CharacterComponent3* component) {
    return component->entity != nullptr ? component->entity->transform : Transform{};
}

// Takes a world point into the owner's frame by subtracting the position first and then undoing
// the rotation. With an unrotated owner at (10, 0, 0), the point (10, 1.5, 0) becomes (0, 1.5, 0).
// Clearing w keeps the result a plain offset.
Vec4 Relative(const Transform& owner, const Vec4& point) {
    Vec4 local = Transform::InverseRotate(&owner, point - owner.position);
    local.w = 0.0f;
    return local;
}

// Hamilton product, which depends on operand order. BuildPoseReference passes the owner's inverse
// rotation first, so the result is the bone's rotation as seen from the owner.
Quat Product(const Quat& p, const Quat& q) {
    return Quat{p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
                p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

uint32_t RigOf(const CharacterComponent3* component) {
    const AnimationComponent* animation =
        component->entity != nullptr ? Entity::GetAnimationComponent(component->entity) : nullptr;
    return AnimationComponent::GetRigId(animation);
}

const Skeleton* SkeletonOf(const WorldEntity* owner) {
    const PoseComponent* pose = owner != nullptr ? Entity::GetPoseComponent(owner) : nullptr;
    return pose != nullptr ? pose->skeleton : nullptr;
}

// A negative result means the bone was not found; BuildPoseReference relies on that, so the signed
// type must be kept.
int16_t FindBoneIndex(const WorldEntity* owner, uint64_t bone) {
    return static_cast<int16_t>(Skeleton::FindBone(SkeletonOf(owner), bone));
}

// A negative limit leaves that end open, and both limits are inclusive. With low 2 and high -1, a
// value of 5 passes and a value of 1 fails.
bool InRange(const FloatRange* range, float value) {
    if (range->low >= 0.0f && range->low > value) return false;
    return !(range->high >= 0.0f && value > range->high);
}

// True while less than protectTime seconds have passed since lastFullStartTime. A hit with a
// protectOverride of zero or less, or with ignoreProtection set, bypasses the window, and so does
// a component whose protectTime is not positive.
bool ProtectionActive(const CharacterComponent3* component, const HitInfo& hit) {
    if (hit.protectOverride <= 0.0f || hit.ignoreProtection != 0) return false;
    if (component->protectTime <= 0.0f) return false;
    return NowOf(component->entity) - component->lastFullStartTime < SpanOfSeconds(component->protectTime);
}

// Counts the stamps younger than the window. RecordHitTime keeps the newest stamp first, so the
// first one that is too old ends the count. The current hit is included only if it was recorded
// before this runs.
int32_t RecentHitCount(const CharacterComponent3* component, float windowSeconds) {
    const GameTime window = SpanOfSeconds(windowSeconds);
    const GameTime now = NowOf(component->entity);
    int32_t count = 0;
    for (GameTime stamp : component->hitTimes) {
        if (now - stamp >= window) break;
        ++count;
    }
    return count;
}

// Steps 1 to 16 of the filter: false at the first test the definition fails.
bool PassesFilter(const CharacterComponent3* component, const HitReactionDef* def, const HitInfo& hit,
                  const PoseReference& reference, int32_t mode, float randomDraw, bool protectedOnly,
                  bool allowKind24, bool protection) {
    // In a protectedOnly pass a definition needs allowInWindow, or allowInWindowKind24 together
    // with the caller's allowKind24.
    if (protectedOnly && def->allowInWindow == 0 && !(def->allowInWindowKind24 != 0 && allowKind24))
        return false;
    if (def->clip == 0) return false;
    // A negative rejectBelow switches this test off. With 0.3, a draw of 0.2 rejects the
    // definition and a draw of 0.3 or more keeps it. The caller passes one draw for the whole set,
    // so definitions with equal thresholds pass or fail together.
    if (def->rejectBelow >= 0.0f && def->rejectBelow > randomDraw) return false;
    // For this mask and the ones below, zero means no restriction. The mode code is cut to its low
    // five bits so that the shift stays within 32 bits.
    if (def->modeMask != 0 && (def->modeMask & (1u << (reference.modeCode & 31))) == 0) return false;
    if (def->sectorMask != 0 && !CharacterComponent3::SectorMatches(
                                    CharacterComponent3::ClassifyDirection(component, hit), def->sectorMask))
        return false;
    // A hit that has no source bits passes, even when the definition asks for particular sources.
    if (def->sourceMask != 0 && hit.sourceMask != 0 && (def->sourceMask & hit.sourceMask) == 0) return false;
    if (def->hitTypeMask != 0 && (static_cast<uint32_t>(hit.hitType) & def->hitTypeMask) == 0) return false;
    if (!CharacterComponent3::MatchesFlags(hit.hitFlags, def)) return false;
    const bool partial = IsPartialKind(def->kind);
    // During protection a full reaction needs one of the two window permissions, while partial
    // kinds go through. Unlike the protectedOnly test, this one accepts allowInWindowKind24
    // without looking at allowKind24.
    if (protection && !partial && def->allowInWindow == 0 && def->allowInWindowKind24 == 0) return false;
    // Mode 1 accepts only partial kinds and mode 2 only full ones; other values accept both.
    if ((mode == 1 && !partial) || (mode == 2 && partial)) return false;
    if ((def->options & HitReactionDef::kOptionOptional) != 0 && hit.allowOptional == 0) return false;
    if (const IntRange* range = def->countRange) {
        if (range->min >= 0 && hit.count < static_cast<uint32_t>(range->min)) return false;
        if (range->max >= 0 && hit.count > static_cast<uint32_t>(range->max)) return false;
    }
    if (def->amountRange != nullptr && !InRange(def->amountRange, hit.amount)) return false;
    // A special hit satisfies a definition that lists the special tag, whatever the hit's own key
    // is. Otherwise the hit's key must be in the list, and an empty list accepts every key.
    const bool specialKey = hit.special != 0 && HasKey(def, CharacterComponent3::kSpecialKeyTag);
    uint64_t key = 0;
    if (!specialKey && def->keyCount != 0 && !HasKey(def, *CharacterComponent3::GetHitKey(hit, &key)))
        return false;
    if (def->hitCountRule != nullptr &&
        RecentHitCount(component, def->hitCountRule->window) < static_cast<int64_t>(def->hitCountRule->count))
        return false;
    // These two ranges do not follow InRange's open ends: a negative limit on either side, or a
    // negative value on the hit, skips the whole range. A range of 2 to -1 therefore lets a value
    // of 1 through here, where InRange would refuse it.
    for (const auto& [range, value] :
         {std::pair{def->rangeA, hit.valueA}, std::pair{def->rangeB, hit.valueB}}) {
        if (range == nullptr || range->low < 0.0f || range->high < 0.0f || value < 0.0f) continue;
        if (value < range->low || value > range->high) return false;
    }
    return def->speedRange == nullptr || InRange(def->speedRange, reference.speed);
}

// Candidates carrying a preferred bit the hit has move to the front, alone.
int32_t KeepPreferred(ReactionCandidate* candidates, int32_t count, uint64_t hitFlags) {
    if ((hitFlags & kPreferredBits) == 0) return count;
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        if ((candidates[i].def->flags & kPreferredBits) == 0) continue;
        if (kept != i) candidates[kept] = candidates[i];
        ++kept;
    }
    return kept != 0 ? kept : count;
}

// ---- ranking ----

float RankDistance(const CandidateRank& rank) {
    return rank.poseDistance < 0.0f ? kUnknownDistanceRank : rank.poseDistance;
}

// Strict ordering: higher priority first, then smaller pose distance. Equal ranks must give false
// both ways, because the partition scans in SortRanks stop on elements equal to the pivot.
bool RanksBefore(const CandidateRank& a, const CandidateRank& b) {
    if (a.priority != b.priority) return a.priority > b.priority;
    return RankDistance(a) < RankDistance(b);
}

// Both bounds are inclusive, and a range with high at or below low is left untouched. Equal
// elements keep their order within the range.
void InsertionSort(CandidateRank* ranks, int32_t low, int32_t high) {
    for (int32_t i = low + 1; i <= high; ++i) {
        const CandidateRank moving = ranks[i];
        int32_t j = i - 1;
        for (; j >= low && RanksBefore(moving, ranks[j]); --j) ranks[j + 1] = ranks[j];
        ranks[j + 1] = moving;
    }
}

// Orders low, middle and high and returns the middle one's value as the pivot.
CandidateRank MedianOfThree(CandidateRank* ranks, int32_t low, int32_t high) {
    // Written as an offset from low so that the sum of two large indices cannot overflow.
    const int32_t middle = low + (high - low) / 2;
    if (RanksBefore(ranks[middle], ranks[low])) std::swap(ranks[middle], ranks[low]);
    if (RanksBefore(ranks[high], ranks[low])) std::swap(ranks[high], ranks[low]);
    if (RanksBefore(ranks[high], ranks[middle])) std::swap(ranks[high], ranks[middle]);
    return ranks[middle];
}

// Ranges spanning eight index steps or more, that is nine elements and up, are partitioned;
// shorter ones go to InsertionSort.
constexpr int32_t kShortRange = 8;

// An in-place quicksort over an explicit stack of ranges in temporary memory; without that
// memory the ranks are sorted by insertion alone.
void SortRanks(CandidateRank* ranks, int32_t count) {
    struct Range {
        int32_t low;
        int32_t high;
    };
    // Pushing the larger side and looping on the smaller keeps the stack within log2(count).
    constexpr int32_t kStackDepth = 64;
    auto* stack = static_cast<Range*>(TempAlloc(sizeof(Range) * kStackDepth));
    if (stack == nullptr) {
        InsertionSort(ranks, 0, count - 1);
        return;
    }
    int32_t depth = 0;
    stack[depth++] = {0, count - 1};
    while (depth > 0) {
        Range range = stack[--depth];
        while (range.high - range.low >= kShortRange) {
            // The pivot is a copy, because the swaps below can move the element it came from.
            // MedianOfThree also leaves low no later than the pivot and high no earlier, so both
            // scans have an element to stop on in their first pass.
            const CandidateRank pivot = MedianOfThree(ranks, range.low, range.high);
            int32_t i = range.low;
            int32_t j = range.high;
            while (i <= j) {
                while (RanksBefore(ranks[i], pivot)) ++i;
                while (RanksBefore(pivot, ranks[j])) --j;
                // Both indices advance even when the elements are equal to the pivot, so a run of
                // equal ranks still splits near the middle and the loop ends.
                if (i <= j) std::swap(ranks[i++], ranks[j--]);
            }
            Range left{range.low, j};
            Range right{i, range.high};
            // After this swap left is the smaller side, whichever side it came from. The larger
            // one is pushed and the smaller one is processed at once.
            if (left.high - left.low > right.high - right.low) std::swap(left, right);
            stack[depth++] = right;
            range = left;
        }
        InsertionSort(ranks, range.low, std::max(range.low, range.high));
    }
}

// Starts from the tier value and adds small adjustments. A plain reaction of kind 3 with the
// special tag and a hit count rule gets 1000 - 9 + 5 + 1 = 997, still below an unadjusted full
// reaction at 1000. Linked reactions rise above plain ones only when an obstacle is given and can
// be reached; otherwise they fall below them.
uint32_t PriorityOf(CharacterComponent3* component, const ReactionCandidate& candidate,
                    const ReactionObstacle* obstacle) {
    const HitReactionDef* def = candidate.def;
    uint32_t priority = kBasePriority;
    if (def->links != nullptr && def->links->count != 0) {
        priority =
            obstacle != nullptr && CharacterComponent3::CanReachObstacle(component, candidate, obstacle)
                ? kReachablePriority
                : kLinkedPriority;
    }
    if (def->kind == 1 || def->kind == 2) priority -= 10;
    if (def->kind == 3 || def->kind == 4) priority -= 9;
    if (HasKey(def, CharacterComponent3::kSpecialKeyTag)) priority += 5;
    if (def->hitCountRule != nullptr) priority += 1;
    return priority;
}

// Called when EvaluateCandidate has no clip to play. Kind 3 gets its own message because an
// impulse profile would have let it run without a clip. An owner that is not a character is
// reported with id 0.
void ReportMissingClip(const CharacterComponent3* component, const HitReactionDef* def) {
    const Character* owner = CastToCharacter(component->entity);
    const uint64_t ownerId = owner != nullptr ? EntityOf(owner)->scriptId : 0;
    if (def->kind == 3) {
        LogWarning("hit reaction: impulse reaction of %016" PRIx64 " names clip %016" PRIx64
                   " and no impulse record",
                   ownerId, def->clip);
        return;
    }
    LogWarning("hit reaction: clip %016" PRIx64 " of %016" PRIx64 " is missing", def->clip, ownerId);
}

}  // namespace

// ---- the tables ----

const HitReactionSet* HitReactionTable::FindSet(uint64_t tableId, uint64_t key) {
    if (tableId == 0 || key == 0) return nullptr;
    const auto* table = RegistryRecord::As<HitReactionTable>(
        NameRegistry::FindIn(tableId, kHitReactionTableGroup, 0), kHitReactionTableTag);
    if (table == nullptr) return nullptr;
    int32_t low = 0;
    int32_t high = table->count - 1;
    while (low <= high) {
        const int32_t middle = (low + high) / 2;
        const uint64_t at = table->keys[middle];
        if (at == key) return table->sets[middle];
        if (at < key) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return nullptr;
}

// The cast only removes const to fit the registry call; FindSet reads the table back as const. The
// registry is handed the pointer itself, so the table should outlive its registration.
void HitReactionTable::Register(uint64_t tableId, const HitReactionTable* table) {
    NameRegistry::RegisterTagged(kHitReactionTableGroup, tableId, const_cast<HitReactionTable*>(table),
                                 kHitReactionTableTag);
}

// ---- the hit ring and the hit's classes ----

void CharacterComponent3::RecordHitTime(CharacterComponent3* component, const HitInfo& hit) {
    if (!IsRecordedHitType(hit.hitType)) return;
    std::copy_backward(component->hitTimes, component->hitTimes + kHitRingSize - 1,
                       component->hitTimes + kHitRingSize);
    component->hitTimes[0] = NowOf(component->entity);
}

// Returns 2 for a character attacker, 1 for the attacker flag or a group target, and 0 otherwise.
// The flag wins over everything else, and the attacker is resolved only for the two listed hit
// types. An attacker that no longer resolves counts as 0.
int32_t CharacterComponent3::ClassifyAttacker(const HitInfo& hit) {
    if ((hit.hitFlags & kAttackerModeBit) != 0) return 1;
    if (hit.hitType != 0x200000 && hit.hitType != 0x400000) return 0;
    WorldEntity* attacker = hit.attacker.Resolve();
    if (attacker == nullptr) return 0;
    if (CastToCharacter(attacker) != nullptr) return 2;
    return IsGroupTarget(attacker) ? 1 : 0;
}

// With the exact option the two flag words must be equal. Otherwise the hit's group bits must all
// be on the definition, and at least one bit outside the group must be shared. For a hit of
// 0x1000004, a definition of 0x1000004 passes, 0x4 lacks the group bit, and 0x1000000 shares
// nothing outside the group. A hit with no flags can pass only through the exact option.
bool CharacterComponent3::MatchesFlags(uint64_t hitFlags, const HitReactionDef* def) {
    if ((def->options & HitReactionDef::kOptionExactFlags) != 0) return hitFlags == def->flags;
    if ((hitFlags & kGroupBits & ~def->flags) != 0) return false;
    if ((hitFlags & def->flags & ~kGroupBits) == 0) return false;
    if ((hitFlags & kRequiredBitA) != 0 && (def->flags & kRequiredBitA) == 0) return false;
    return (hitFlags & kRequiredBitB) == 0 || (def->flags & kRequiredBitB) != 0;
}

// ---- filtering and evaluation ----

bool CharacterComponent3::BuildPoseReference(CharacterComponent3* component, const HitInfo& hit,
                                             PoseReference* out) {
    const WorldEntity* owner = component->entity;
    const int16_t head = FindBoneIndex(owner, kHeadBone);
    const int16_t spine = FindBoneIndex(owner, kSpineBone);
    if (head < 0 || spine < 0) return false;
    const Transform ownerTransform = OwnerTransform(component);
    // The conjugate, which equals the inverse only for a unit quaternion, so the owner's rotation
    // has to be normalised.
    const Quat inverse{-ownerTransform.rotation.x, -ownerTransform.rotation.y, -ownerTransform.rotation.z,
                       ownerTransform.rotation.w};
    // Index 0 stands for the root bone. The order root, spine, head must match the track list here
    // and the one in PoseDistance, since points and tracks are paired by index.
    const int16_t bones[PoseReference::kPointCount] = {0, spine, head};
    const uint64_t tracks[PoseReference::kPointCount] = {kRootPoseTrack, kSpinePoseTrack, kHeadPoseTrack};
    const Skeleton* skeleton = SkeletonOf(owner);
    for (int32_t i = 0; i < PoseReference::kPointCount; ++i) {
        Transform bone;
        if (!Skeleton::GetBoneTransform(skeleton, bones[i], &bone)) return false;
        PoseReference::Point& point = out->points[i];
        point.position = Relative(ownerTransform, bone.position);
        point.rotation = Product(inverse, bone.rotation);
        point.track = tracks[i];
        PoseQuery::Track& entry = out->query.tracks[i];
        entry.valid = 1;
        entry.track = tracks[i];
        entry.position = point.position;
    }
    // Only the address is kept, so the hit must outlive the reference. EvaluateCandidate reads it
    // again to compute the start rotation.
    out->hit = &hit;
    const Character* character = CastToCharacter(component->entity);
    // An owner that is not a character keeps the zero velocity, which gives speed 0 and mode code
    // 0.
    Vec4 velocity{};
    if (character != nullptr) VelocityOf(character, &velocity);
    out->speed = Length3(velocity);
    out->modeCode = character != nullptr ? ModeCodeOf(character) : 0;
    return true;
}

// Builds the pose reference once, then filters and evaluates the definitions in set order. It
// stops as soon as the output is full, so with a small capacity the later definitions are never
// considered. The cheap filter runs before EvaluateCandidate, which samples animation.
int32_t CharacterComponent3::FilterCandidates(CharacterComponent3* component, const HitReactionSet* set,
                                              const HitInfo& hit, int32_t mode, float randomDraw,
                                              ReactionCandidate* out, int32_t capacity, bool protectedOnly,
                                              bool allowKind24) {
    if (set == nullptr || out == nullptr || component->entity == nullptr) return 0;
    PoseReference reference;
    if (!BuildPoseReference(component, hit, &reference)) return 0;
    const bool protection = ProtectionActive(component, hit);
    int32_t count = 0;
    for (uint32_t i = 0; i < set->count && count < capacity; ++i) {
        const HitReactionDef* def = &set->defs[i];
        if (!PassesFilter(component, def, hit, reference, mode, randomDraw, protectedOnly, allowKind24,
                          protection))
            continue;
        const bool mirror = (def->options & HitReactionDef::kOptionMirror) != 0;
        // The slot is claimed only on success; after a failure the next definition overwrites it.
        if (EvaluateCandidate(component, def, static_cast<int32_t>(i), reference, mirror, &out[count]))
            ++count;
    }
    return KeepPreferred(out, count, hit.hitFlags);
}

// Linear between the two ends. A distance of 0.275 is halfway from 0.05 to 0.5, so the blend is
// 0.1 + 0.25 * 0.5 = 0.225. An unknown, negative distance gets the longest blend, as a pose far
// away would.
float CharacterComponent3::BlendForDistance(float distance) {
    if (distance < 0.0f) return kBlendFar;
    if (distance <= kBlendDistanceNear) return kBlendNear;
    if (distance >= kBlendDistanceFar) return kBlendFar;
    const float t = (distance - kBlendDistanceNear) / (kBlendDistanceFar - kBlendDistanceNear);
    return kBlendNear + (kBlendFar - kBlendNear) * t;
}

bool CharacterComponent3::EvaluateCandidate(CharacterComponent3* component, const HitReactionDef* def,
                                            int32_t index, const PoseReference& reference, bool mirror,
                                            ReactionCandidate* out) {
    const AnimationComponent* animation = Entity::GetAnimationComponent(component->entity);
    const AnimClip* clip = AnimationComponent::GetResource(animation, def->clip);
    // A kind 3 definition with an impulse profile may run without a clip, so the code below has to
    // cope with a null clip.
    const bool impulseOnly = def->kind == 3 && def->impulseProfile != 0;
    if (clip == nullptr && !impulseOnly) {
        ReportMissingClip(component, def);
        return false;
    }
    float start = def->startMin;
    // Only a real interval is searched for the time that best fits the current pose, and the
    // result is clamped to it. With limits 0.1 and 0.4, a best time of 0.6 gives 0.4 and 0.05
    // gives 0.1. Without an interval or a clip, startMin is used directly.
    if (def->startMin < def->startMax && clip != nullptr) {
        const float t = AnimClip::FindBestPoseTime(clip, &reference.query);
        start = t > def->startMax ? def->startMax : std::max(t, def->startMin);
    }
    const uint32_t rig = RigOf(component);
    const PoseDistanceResult distance = PoseDistance(component, rig, clip, start, reference.points[0],
                                                     reference.points[1], reference.points[2], false);
    out->clip = clip;
    out->def = def;
    out->index = index;
    out->startTime = start;
    // A blend time of zero is a valid authored value; only a negative one asks for the blend
    // derived from the pose distance.
    out->blendTime = def->blendTime >= 0.0f ? def->blendTime : BlendForDistance(distance.largest);
    out->poseDistance = distance.largest;
    out->mirror = mirror ? 1 : 0;
    Quat rotation;
    // Rotation comes first because the position depends on it. Both read clip, def, startTime and
    // mirror from the candidate, so those fields must be filled before this point.
    ComputeStartRotation(component, &rotation, *out, *reference.hit);
    Vec4 position;
    ComputeStartPosition(component, &position, *out, rotation);
    out->startTransform = OwnerTransform(component);
    out->startTransform.position = position;
    out->startTransform.rotation = rotation;
    return true;
}

PoseDistanceResult CharacterComponent3::PoseDistance(CharacterComponent3* component, uint32_t rigId,
                                                     const AnimClip* clip, float time,
                                                     const PoseReference::Point& point1,
                                                     const PoseReference::Point& point2,
                                                     const PoseReference::Point& point3, bool debugDraw) {
    const PoseReference::Point* points[PoseReference::kPointCount] = {&point1, &point2, &point3};
    const uint64_t tracks[PoseReference::kPointCount] = {kRootPoseTrack, kSpinePoseTrack, kHeadPoseTrack};
    float distances[PoseReference::kPointCount] = {};
    Vec4 sampled[PoseReference::kPointCount];
    for (int32_t i = 0; i < PoseReference::kPointCount; ++i) {
        Transform at;
        if (!AnimClip::SampleTrack(rigId, clip, tracks[i], time, &at)) return {-1.0f, -1.0f};
        sampled[i] = at.position;
        distances[i] = Distance3(at.position, points[i]->position);
    }
    if (debugDraw && component->entity != nullptr) {
        const Transform owner = OwnerTransform(component);
        for (int32_t i = 0; i < PoseReference::kPointCount; ++i) {
            // The samples are in the owner's frame and have to be taken to world space before
            // drawing.
            const Vec4 world = Transform::TransformPoint(&owner, sampled[i]);
            char text[32];
            std::snprintf(text, sizeof text, "%.3f", static_cast<double>(distances[i]));
            DebugDraw::Sphere(world, 0.0f, kPoseDrawColour);
            DebugDraw::Text(world, text, kPoseDrawColour);
        }
    }
    return {*std::max_element(distances, distances + PoseReference::kPointCount), distances[0]};
}

Quat* CharacterComponent3::ComputeStartRotation(CharacterComponent3* component, Quat* out,
                                                const ReactionCandidate& candidate, const HitInfo& hit) {
    const Transform owner = OwnerTransform(component);
    const HitReactionDef* def = candidate.def;
    // This flag keeps the orientation the clip itself fits to the owner and ignores the hit's
    // direction. If no fit is found, the owner's present rotation stays.
    if ((def->flags & HitReactionDef::kFlagKeepClipOrientation) != 0) {
        Transform fitted;
        const bool fits = AnimClip::FitToPoint(RigOf(component), candidate.clip, owner, &fitted,
                                               candidate.startTime, candidate.mirror != 0);
        *out = fits ? fitted.rotation : owner.rotation;
        return out;
    }
    Vec4 facing = hit.direction;
    // The local target replaces the hit's direction. Subtracting the owner's position turns the
    // transformed point into a world-space direction.
    if (component->useLocalTarget != 0) {
        facing = Transform::TransformPoint(&owner, component->localTargetPoint) - owner.position;
    }
    // Height is dropped before normalising so that the character turns only about the up axis. A
    // direction that is almost vertical has too little length left to normalise, and the default
    // facing takes its place.
    facing.y = 0.0f;
    facing.w = 0.0f;
    const float squared = Dot3(facing, facing);
    facing = squared > kFlatEpsilon ? facing * (1.0f / std::sqrt(squared)) : kDefaultFacing;
    // By default the owner turns against the direction, towards where the hit came from. A hit
    // travelling along (0, 0, 1) gives a facing of (0, 0, -1), and the flag keeps (0, 0, 1).
    if ((def->flags & HitReactionDef::kFlagFaceAlongHit) == 0) facing = facing * -1.0f;
    Quat::FromDirection(out, facing, kUp, Quat::kAboutUp);
    return out;
}

// Starts from the graph's root offset carried into world space. Without a clip, or when root
// motion cannot be sampled, that pivot is the answer.
Vec4* CharacterComponent3::ComputeStartPosition(CharacterComponent3* component, Vec4* out,
                                                const ReactionCandidate& candidate, const Quat& rotation) {
    const Transform owner = OwnerTransform(component);
    Transform pivot;
    AnimGraph::GetRootTransform(
        AnimationComponent::GetGraph(Entity::GetAnimationComponent(component->entity)), &pivot);
    Vec4 offset = pivot.position;
    offset.w = 0.0f;
    *out = owner.position + Transform::Rotate(&owner, offset);
    if (candidate.clip == nullptr) return out;
    const uint32_t rig = RigOf(component);
    const bool mirror = candidate.mirror != 0;
    // The same root motion is sampled from two starting transforms: from the pivot with the new
    // rotation, which gives the world orientation, and from identity, which gives the root's
    // offset within the clip.
    Transform from{*out, rotation};
    Transform identity;
    Transform::InitIdentity(&identity);
    Transform a;
    Transform b;
    if (!AnimClip::SampleRootMotion(rig, candidate.clip, candidate.startTime, from, kRootMotionTrack, &a,
                                    mirror))
        return out;
    if (!AnimClip::SampleRootMotion(rig, candidate.clip, candidate.startTime, identity, kRootMotionTrack, &b,
                                    mirror))
        return out;
    // Step back by the root's own offset at the start time, so the root lands on the pivot.
    const Vec4 back = Transform::InverseRotate(&b, Vec4{-b.position.x, -b.position.y, -b.position.z, 0.0f});
    *out = *out + Transform::Rotate(&a, back);
    return out;
}

// Returns an index into the candidates array, not into the sorted ranks, or kNoCandidate when
// there is nothing to choose from or no temporary memory.
uint16_t CharacterComponent3::ChooseCandidate(CharacterComponent3* component,
                                              const ReactionCandidate* candidates, int32_t count,
                                              const ReactionObstacle* obstacle) {
    if (count <= 0 || candidates == nullptr) return kNoCandidate;
    auto* ranks = static_cast<CandidateRank*>(TempAlloc(sizeof(CandidateRank) * static_cast<size_t>(count)));
    if (ranks == nullptr) return kNoCandidate;
    for (int32_t i = 0; i < count; ++i) {
        ranks[i] = {PriorityOf(component, candidates[i], obstacle), static_cast<uint32_t>(i),
                    candidates[i].poseDistance};
    }
    if (count >= 2) SortRanks(ranks, count);
    // Sorting has put equally good candidates next to each other, so the group is a prefix. Each
    // is measured against the best, not its neighbour: at equal priority, distances 0.10, 0.14 and
    // 0.16 give a group of two. Unknown distances share one rank value and therefore tie with each
    // other.
    int32_t group = 1;
    const float best = RankDistance(ranks[0]);
    while (group < count && ranks[group].priority == ranks[0].priority &&
           std::fabs(RankDistance(ranks[group]) - best) <= kTieTolerance) {
        ++group;
    }
    const uint32_t pick = RandomUInt() % static_cast<uint32_t>(group);
    return static_cast<uint16_t>(ranks[pick].candidate);
}

// ---- the developer coverage sweep ----

namespace {

constexpr uint64_t kCoverageExemptKey = 0xe5986422566daccf;
constexpr uint64_t kCoverageExemptName = HashName64("Fall");
constexpr uint64_t kSweepBitLimit = 1ull << 59;

// A definition with extra conditions answers only some of the hits in a combination, so the sweep
// does not count it as cover.
bool IsPlainDefinition(const HitReactionDef* def) {
    return def->hitCountRule == nullptr && def->countRange == nullptr && def->amountRange == nullptr &&
           def->rangeA == nullptr && (def->options & HitReactionDef::kOptionOptional) == 0;
}

bool Covers(const HitReactionDef* def, uint64_t bit, int32_t mode, uint16_t quadrant, int32_t hitType,
            uint64_t key) {
    if (!IsPlainDefinition(def)) return false;
    // Modes 0 to 5 have their own bits; higher ones share bit 31.
    const uint32_t modeBit = mode <= 5 ? 1u << mode : 1u << 31;
    if (def->modeMask != 0 && (def->modeMask & modeBit) == 0) return false;
    if (def->hitTypeMask != 0 && (def->hitTypeMask & static_cast<uint32_t>(hitType)) == 0) return false;
    if (def->flags != 0 && (def->flags & bit) == 0) return false;
    if (!CharacterComponent3::SectorMatches(quadrant, def->sectorMask)) return false;
    return def->keyCount == 0 || HasKey(def, key);
}

}  // namespace

// Tries each combination of flag bit, mode, quadrant, hit type and key against the set, logs the
// ones no plain definition covers and returns their number. A null set reports 0, the same as full
// coverage.
int32_t CharacterComponent3::CheckCoverage(const HitReactionSet* set, const CoverageSweep& sweep) {
    if (set == nullptr) return 0;
    static constexpr uint16_t kQuadrants[] = {kSectorBack, kSectorFront, kSectorLeft, kSectorRight};
    static constexpr int32_t kHitTypes[] = {16, 32, 64};
    int32_t reports = 0;
    // The bit doubles each round. The zero test matters for a firstBit of 0, which would stay 0
    // after every shift and never end the loop.
    for (uint64_t bit = sweep.firstBit; bit != 0 && bit <= sweep.lastBit && bit < kSweepBitLimit; bit <<= 1) {
        if ((bit & sweep.excludedBits) != 0) continue;
        for (int32_t mode = 0; mode < sweep.modeCount; ++mode) {
            if (sweep.modePresent != nullptr && sweep.modePresent[mode] == 0) continue;
            for (uint16_t quadrant : kQuadrants) {
                for (int32_t hitType : kHitTypes) {
                    for (int32_t k = 0; k < sweep.keyCount; ++k) {
                        const uint64_t key = sweep.keys[k];
                        // These two keys may go without a reaction, but only for bits outside the
                        // group; for group bits they are checked like the others.
                        const bool exempt = (key == kCoverageExemptName || key == kCoverageExemptKey) &&
                                            (bit & kGroupBits) == 0;
                        if (exempt) continue;
                        bool covered = false;
                        for (uint32_t i = 0; i < set->count && !covered; ++i)
                            covered = Covers(&set->defs[i], bit, mode, quadrant, hitType, key);
                        if (covered) continue;
                        ++reports;
                        LogWarning("hit reaction coverage: no reaction for flag %016" PRIx64
                                   " mode %d quadrant 0x%x hit type %d key %016" PRIx64,
                                   bit, mode, quadrant, hitType, key);
                    }
                }
            }
        }
    }
    return reports;
}
