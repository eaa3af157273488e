/*
 * Moves a knowledge weight, a float the caller owns, one frame's step toward a target of 0 or 1.
 * Early tests return a constant or force the weight to 0. After them a tracked character's item
 * may choose the target, and four conditions can override it to 0. A curve over distance, or a
 * fixed time, gives the seconds a full change takes, and the last step limits the change to this
 * frame's share.
 */
#include <cmath>
#include <cstdint>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/action_record.h"
#include "character/variants/character_variants.h"
#include "components/character_component0.h"
#include "engine/actors/held_item.h"
#include "engine/core/time.h"
#include "engine/world/entity_now.h"
#include "knowledge/entries/knowledge_entry_base.h"

namespace {

// The subject counts as gone from the known position beyond this squared distance.
constexpr float kMovedAwaySquared = 2.0f * 2.0f;
// A curve gives seconds; the character's root stamp is in game-clock units.
constexpr double kTicksFactor = static_cast<double>(kTimeUnitsPerSecond);
// Below this the weight takes its target at once (the move-to minimum distance).
constexpr float kMinimumTime = 0.1f;
constexpr uint32_t kItemKeepsWeightFlag = 0x400;  // definition flag bit 10

float Distance(const Vec4& a, const Vec4& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float SquaredDistance(const Vec4& a, const Vec4& b) {
    const float d = Distance(a, b);
    return d * d;
}

bool MovementOrItemHolds(const Character* c) {
    const CharacterComponent0* movement = CharacterComponentTable::GetMotionComponent(c->GetComponentTable());
    if (movement != nullptr && movement->IsHolding()) return true;
    const auto* held = static_cast<const HeldItem*>(c->GetHeldItem());
    return held != nullptr && Character::IsHeldItemEngagedFor(held, c);
}

bool ActedRecently(const Character* c, float duration) {
    if (!Character::CanUseFeature(c)) return false;
    int64_t root = 0;
    const int64_t since = NowOf(c) - *c->GetActivityStamp(&root);
    return since < static_cast<int64_t>(static_cast<double>(duration) * kTicksFactor);
}

// An item whose definition has the flag clear sends the weight to 0; empty hands, or an item
// without a definition, do not.
bool HoldsItemWithoutFlag10(const Character* c) {
    const auto* held = static_cast<const HeldItem*>(c->GetHeldItem());
    return held != nullptr && held->definition != nullptr &&
           (held->definition->flags & kItemKeepsWeightFlag) == 0;
}

}  // namespace

float Character::StepKnowledgeWeight(float* weight, Character* c, const KnowledgeEntryBase* record) {
    // The exits down to the IsValid test return a constant and leave *weight as it was, unlike the
    // holding and HasStateB exits, which also store 0.
    if (c == nullptr) return 0.0f;
    if (record == nullptr) return 1.0f;
    const Character* subject = Character::CastAny(record->GetSubjectEntity());
    if (subject == nullptr) return 1.0f;
    const auto* action = static_cast<const ActionRecord*>(c->GetActionRecord());
    if (action == nullptr || action->curveSet == nullptr || !record->IsValid()) return 0.0f;
    const ActionCurveEntry& curves = action->curveSet[0];
    if (MovementOrItemHolds(c)) {
        *weight = 0.0f;
        return 0.0f;
    }
    HandleAndTransform place;
    const Vec4 known = record->GetPosition(&place)->transform.position;
    const bool movedAway = SquaredDistance(known, subject->transform.position) > kMovedAwaySquared;
    float duration = Curve::Evaluate(Distance(known, c->transform.position), &curves.weightCurveA);
    // Judged with the curve A duration; the fixed time that may replace it below has no effect on
    // this test.
    const bool recent = ActedRecently(c, duration);
    const bool itemFlag = HoldsItemWithoutFlag10(c);
    float target = 1.0f;
    if (CharacterVariantD::CastAny(c) == nullptr) {
        const Character* tracked = Character::CastAny(c->GetFallbackTrackedEntity());
        const auto* item =
            tracked != nullptr ? static_cast<const HeldItem*>(tracked->GetHeldItem()) : nullptr;
        if (item != nullptr) {
            const WorldEntity* owner = HeldItem::GetHolder(item);
            if (owner != nullptr && owner->scriptId == c->scriptId) {
                target = 0.0f;
            } else if (HeldItem::IsShared(item)) {
                // Leaves before the override and the HasStateB test, so a shared item freezes the
                // weight even when either of them would send it to 0.
                return *weight;
            }
            duration = curves.weightFixedTime;
        }
    }
    // Comes after the item rules because it replaces both the target and the duration they chose.
    if (movedAway || recent || !record->TestReach() || itemFlag) {
        target = 0.0f;
        Vec4 reference;
        duration =
            Curve::Evaluate(Distance(known, *record->GetReferencePosition(&reference)), &curves.weightCurveB);
    }
    if (!record->HasStateB()) {
        *weight = 0.0f;
        return 0.0f;
    }
    if (duration < kMinimumTime) {
        *weight = target;
        return target;
    }
    // The largest step for this frame: a 0.1 s frame with a duration of 2 s gives 0.05, so a
    // weight of 0.5 heading for 1 becomes 0.55. The exit above keeps a zero duration out of this
    // division.
    const float rate = std::fmax(GetFrameDeltaTime() / duration, 0.0f);
    const float diff = target - *weight;
    *weight += std::fmin(std::fmax(diff, -rate), rate);
    return *weight;
}
