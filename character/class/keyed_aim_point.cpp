/*
 * Moves an aimed point onto a nearby keyed target entry and remembers the choice, so that an entry
 * still in the ring of recent picks is passed over. SelectKeyedTargetNearSegment walks a bit set
 * of candidate entries, judges each by the caller's filter or by geometry, and takes the one
 * nearest the aimed point. The ring is shared state under g_ringLock; the other ring functions
 * take that lock themselves, so they must not be called while it is held.
 */
#include "character/class/keyed_aim_point.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <mutex>

#include "character/class/aim_point.h"
#include "character/class/character.h"
#include "character/class/character_class_globals.h"
#include "engine/world/vector_math.h"
#include "navigation/target_slots.h"

namespace {

constexpr int32_t kVisitedIndices = 128;
constexpr float kNormalSideways = 2.0f;
constexpr float kNormalHeight = 2.0f;
constexpr float kNormalAngle = 0.35f;  // radians
constexpr float kStrictSideways = 1.0f;
constexpr float kStrictHeight = 1.0f;
constexpr float kStrictAngle = 0.2f;
constexpr Vec4 kUp{0.0f, 1.0f, 0.0f, 0.0f};

// The ring is shared by every character and written from the frame's jobs.
std::mutex g_ringLock;
std::atomic<uint64_t> g_choices{0};

// Both the lookup and the append build their item here, so an entry is compared in the same form
// in which it was stored.
PickedTargetItem ItemOf(const TargetEntry* entry) {
    PickedTargetItem item{};
    item.kindWord = static_cast<uint32_t>(TargetEntry::GetType(entry));
    item.part = static_cast<uint8_t>(entry->partIndex);
    item.pointId = entry->pointIndex;
    item.recordIndex = static_cast<uint32_t>(entry->recordIndex);
    item.entity = TargetEntry::GetHandle(entry);
    return item;
}

// `c` is the unit direction from origin to target. With the origin at zero, the target at (0, 0,
// 10) and a candidate at (1.5, 0, 10), sideways is 1.5, height 0 and turn about 0.15, which passes
// the normal limits but not the strict sideways one. Distance along the line is not limited.
bool PassesGeometry(const Vec4& candidate, const Vec4& origin, const Vec4& target, const Vec4& c,
                    bool strict) {
    const Vec4 off = candidate - target;
    const float sideways = std::fabs(off.x * c.z - off.z * c.x);
    const float height = std::fabs(target.y - candidate.y);
    const float turn = std::fabs(SignedAngleAboutAxis(NormaliseOr(candidate - origin, Vec4{}), c, kUp));
    return sideways < (strict ? kStrictSideways : kNormalSideways) &&
           height < (strict ? kStrictHeight : kNormalHeight) && turn < (strict ? kStrictAngle : kNormalAngle);
}

bool IsStrictShooter(const EntityHandle& shooter) {
    const Character* character = Character::CastAny(shooter.Resolve());
    return character != nullptr && (character->worldFlags & Character::kPlayerTeamFlag) != 0;
}

// The caller must already hold g_ringLock. IsRecentAimEntry would lock the mutex a second time,
// which std::mutex does not allow.
bool IsRecentLocked(const TargetEntry* entry) {
    return RecentTargetPicks::Contains(&recentTargetPicks, ItemOf(entry));
}

}  // namespace

int32_t IsRecentAimEntry(const TargetEntry* entry) {
    const PickedTargetItem item = ItemOf(entry);
    std::lock_guard<std::mutex> hold(g_ringLock);
    return RecentTargetPicks::Contains(&recentTargetPicks, item) ? 1 : 0;
}

void AppendRecentAimEntry(const TargetEntry* entry) {
    const PickedTargetItem item = ItemOf(entry);
    std::lock_guard<std::mutex> hold(g_ringLock);
    RecentTargetPicks::Append(&recentTargetPicks, item);
}

int32_t RecentAimEntryCount() {
    std::lock_guard<std::mutex> hold(g_ringLock);
    return recentTargetPicks.count;
}

uint64_t KeyedAimChoiceCount() {
    // Relaxed order is enough, as the number guards no other data.
    return g_choices.load(std::memory_order_relaxed);
}

void ResetRecentAimEntries() {
    std::lock_guard<std::mutex> hold(g_ringLock);
    RecentTargetPicks::Init(&recentTargetPicks);
    g_choices = 0;
}

bool SelectKeyedTargetNearSegment(const EntityHandle& shooter, TargetSlots* slots, const Vec4& origin,
                                  Vec4* targetPoint, WorldEntity** outEntity, AimPointFilter* filter) {
    const Vec4 target = *targetPoint;
    const Vec4 c = NormaliseOr(target - origin, Vec4{});
    if (slots == nullptr) return false;
    const auto* set = static_cast<const uint64_t*>(TargetSlots::FindPayload(slots, kKeyedAimKey));
    if (set == nullptr) return false;
    const bool strict = IsStrictShooter(shooter);
    // One lock over the search and the append: two shooters never take one entry together.
    std::lock_guard<std::mutex> hold(g_ringLock);
    int32_t best = -1;
    // Also the upper limit: an entry at this distance or farther is not taken, even if it is the
    // only one accepted.
    float bestDistance = AimTuning::kBlockedScore;
    for (int32_t word = 0; word < 2; ++word) {
        // Each round clears the lowest set bit, so indexes come in ascending order; bit 5 of word
        // 1 is index 69. Because a later entry must be strictly nearer, a tie keeps the lower
        // index.
        for (uint64_t bits = set[word]; bits != 0; bits &= bits - 1) {
            const int32_t i = word * 64 + std::countr_zero(bits);
            if (i >= kVisitedIndices) break;
            const TargetEntry* entry = TargetSlots::GetEntry(slots, i);
            Vec4 candidate;
            if (entry == nullptr || IsRecentLocked(entry) || !TargetEntry::ResolvePosition(entry, &candidate))
                continue;
            uint8_t decision = 0;
            // When the filter gives a judgement, it replaces the geometry test in both directions.
            // Geometry decides only without a filter or when JudgePoint returns false.
            const bool accepted = filter != nullptr && filter->JudgePoint(candidate, &decision)
                                      ? decision != 0
                                      : PassesGeometry(candidate, origin, target, c, strict);
            const float distance = Distance3(candidate, target);
            if (accepted && distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
    }
    if (best < 0) return false;
    const TargetEntry* chosen = TargetSlots::GetEntry(slots, best);
    Vec4 position;
    // The outputs, the ring and the counter are touched only past this point, so a false result
    // leaves the caller's point and entity as they were.
    if (chosen == nullptr || !TargetEntry::ResolvePosition(chosen, &position)) return false;
    *targetPoint = position;
    if (outEntity != nullptr)
        *outEntity = TargetEntry::GetType(chosen) == TargetEntry::kRegisteredPoint
                         ? nullptr
                         : TargetEntry::GetHandle(chosen).Resolve();
    // Appends directly because the lock is still held from the search.
    RecentTargetPicks::Append(&recentTargetPicks, ItemOf(chosen));
    g_choices.fetch_add(1, std::memory_order_relaxed);
    return true;
}
