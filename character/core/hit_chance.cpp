/*
 * Estimates how likely a character's action is to hit a target, how large its amount is, and
 * whether something stops it. ComputeHitChance multiplies the record's base chance, the aim value
 * and the product from ComputeHitChanceFactors, then applies options, the tier's floor, knowledge,
 * cover, variant D rules and the approach curve in an order that matters, because later refusals
 * can undo earlier gains. VariantDChance calls ComputeActionAmount to learn whether the action
 * would finish the target. IsTargetBlocked answers separately, but obeys the same aim override and
 * option bit as the chance. An optional reasons buffer receives a short text about the outcome.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "behaviour/behaviour_module.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/shared_settings.h"
#include "character/core/action_record.h"
#include "character/core/character_definition.h"
#include "character/core/item_data.h"
#include "character/core/spawn_flag.h"
#include "character/variants/character_variants.h"
#include "components/character_component0.h"
#include "components/character_component2.h"
#include "engine/actors/actor_capsule.h"
#include "engine/actors/actor_guard.h"
#include "engine/actors/damage_multiplier.h"
#include "engine/actors/held_item.h"
#include "engine/core/random.h"
#include "engine/data/curve.h"
#include "engine/platform/session.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "gameplay/aimed_use.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/event_tracker.h"
#include "navigation/inventory.h"
#include "navigation/sight/view_volume.h"
#include "options/frame_state.h"
#include "options/local_player_team.h"
#include "options/tier_record0.h"
#include "options/tier_record1.h"
#include "options/tier_record2.h"
#include "world/handle_and_transform.h"

namespace {

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
// An approaching target moves faster than this (units a second).
constexpr float kApproachSpeed = 0.5f;
// The windows are shifted left by 32 so that they compare directly with differences between game
// times and stamps.
constexpr GameTime kApproachStampWindow = GameTime{300} << 32;
constexpr GameTime kNotRecentlyHit = GameTime{450} << 32;
constexpr float kKnownWithinSeconds = 5.0f;
// Used twice in ComputeActionAmount: as the amount to raise to, and as the level a character
// target must be below to qualify.
constexpr int32_t kGuaranteedAmount = 100;
constexpr uint32_t kAlwaysHitsBit = 0x10;     // option word A
constexpr uint32_t kAlwaysBlockedBit = 0x01;  // option word B
constexpr uint64_t kItemDefinitionBit1 = uint64_t{1} << 1;
constexpr uint64_t kItemDefinitionBit10 = uint64_t{1} << 10;
constexpr uint64_t kItemReadyBit = uint64_t{1} << 55;
constexpr GameTime kPartnerWindow = GameTime{600} << 32;
// A variant D farther than this from the local player gets no action factor of its own.
constexpr float kFarFromPlayerDistance = 40.0f;

// A spawned target busy at an object (slot-2 state 4) that the shooter stands in front of is
// out of reach: the object covers it.
constexpr int32_t kAtObjectState = 4;
constexpr float kObjectCoverCosine = 0.5f;
// A variant D against the player: a weak player is easier to hit, a player in its first body
// state a little less so; a player it touches, or one that just acted, is spared.
constexpr float kLowPlayerCondition = 0.25f;
// Serves as both factor and offset, so a chance h becomes h * 0.5 + 0.5: 0.4 turns into 0.7, and 0
// into 0.5.
constexpr float kLowConditionFactor = 0.5f;
// With the bonus of 0.05 the break-even chance is 0.2: 0.4 drops to 0.35, while 0 rises to 0.05.
constexpr float kPlayerStateFactor = 0.75f;
constexpr float kPlayerStateBonus = 0.05f;
constexpr GameTime kContactWindow = GameTime{240} << 32;
constexpr float kRelativeSpeed = 1.0f;
// The cosine of about 134 degrees, so the relative velocity must lie within about 46 degrees of
// straight closing.
constexpr float kApproachCosine = -0.7f;
constexpr float kSlowMovement = 0.3f;
constexpr float kCloseToPlayer = 2.0f;
constexpr float kPlayerActedBaseSeconds = 0.5f;
constexpr float kPlayerActedSpreadSeconds = 1.0f;

// Factors pass through here so a developer display can show them; the value is unchanged.
float DebugTraceFactor(float value, const char* reason, char* reasons) {
    (void)reason, (void)reasons;
    return value;
}

// The buffer must hold at least 64 characters; longer text is cut. Each note replaces the one
// before it, and a null buffer is allowed.
void NoteReason(char* reasons, const char* text) {
    if (reasons != nullptr) std::snprintf(reasons, 64, "%s", text);
}

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// The override of the default module decides: 1 as the primary record allows, 2 never, 3 always.
const AimOverride* ActiveDefaultOverride(const Character* c) {
    uint64_t id = 0;
    Character::GetActiveModuleId(c, &id);
    // The override counts only while the default module is active. The returned pointer points
    // into the character itself, so it must not outlive it.
    if (id != Character::kDefaultModuleId || c->control.aimOverride.overrideActive == 0) return nullptr;
    return &c->control.aimOverride;
}

// A character without a behaviour state has no option set.
uint32_t OptionWordA(const Character* c) {
    return c->behaviourState != nullptr ? c->behaviourState->optionWordA : 0;
}

Vec4 RecordPosition(const KnowledgeEntryBase* record) {
    HandleAndTransform at;
    HandleAndTransform::Init(&at);
    record->GetPosition(&at);
    return at.transform.position;
}

// Having no record is no objection. An existing record is tested at the position it reports
// itself.
bool RecordAccepts(const KnowledgeEntryBase* record) {
    return record == nullptr || record->TestAt(RecordPosition(record));
}

const ActionRecord* ActionRecordOf(const Character* c) {
    return static_cast<const ActionRecord*>(c->GetActionRecord());
}

WorldEntity* Mutable(const WorldEntity* entity) {
    return const_cast<WorldEntity*>(entity);
}

// Empty hands give 0, so every bit test on the result fails.
uint64_t HeldItemFlags(const Character* c) {
    const auto* held = static_cast<const HeldItem*>(c->GetHeldItem());
    return held != nullptr ? held->stateWord : 0;
}

bool IsMoving(const Character* c) {
    const CharacterComponent0* motion = CharacterComponentTable::GetMotionComponent(c->GetComponentTable());
    return motion != nullptr && motion->IsMoving();
}

// The tier's difficulty factor of a hit chance; a networked session scales by its players instead.
float DifficultyFactor(const Character* c) {
    // The curve is read at the session's player count, and the tier is not consulted at all. A
    // missing curve leaves the chance unchanged.
    if (IsNetworkedSession()) {
        const Curve* players = GetSharedSettingsRecord()->playerCurve;
        if (players == nullptr) return 1.0f;
        return Curve::Evaluate(static_cast<float>(GetSessionPlayerTable()->count), players);
    }
    if (HasSpawnFlagOne(c)) return 1.0f;
    const TierRecord1* tier = GetTierRecord1();
    float t = tier->chanceFactor;
    const CharacterDefinition* definition = Character::GetDefinitionRecord(c);
    // This cancels chanceFactor only; the extra factor below still applies. With a chanceFactor of
    // 0.6 and an extra factor of 0.5, the result is 0.5 instead of 0.3.
    if (definition != nullptr && definition->alternateDifficulty != 0 && tier->chanceFactorSwitch == 0)
        t = 1.0f;
    if (SightDifficultySwitchA != 0 && SightDifficultySwitchB != 0) t *= tier->chanceExtraFactor;
    return t;
}

// The amount factor the tier gives an action of the record's kind against the target.
float TierAmountFactor(const ActionRecord* record, const WorldEntity* target) {
    // The factors multiply, so a record in target class mode can also take a kind multiplier.
    float f = 1.0f;
    if (record->mode == ActionRecord::kTargetClassMode)
        f = CharacterVariantB::IsTypeX(target) ? GetTierRecord0()->typeXFactor : 1.0f;
    if (record->kindKey == ActionRecord::kTierKindA) f *= GetTierRecord1()->kindMultiplierA;
    if (record->kindKey == ActionRecord::kTierKindB) f *= GetTierRecord1()->kindMultiplierB;
    return f;
}

// Against a character the action factor is all or nothing: whole while the player's item is in
// the target's hands or the target has just been its partner, else none. -1: not decided here.
float CharacterActionFactor(const Character* c, const Character* target, GameTime now, char* reasons) {
    const auto* player = Character::CastAny(GetPlayerCharacter());
    // These cases end in zero before the player's item or the partnership is looked at.
    if (HasSpawnFlagOne(c) || player == nullptr || (HeldItemFlags(target) & kItemDefinitionBit1) != 0) {
        NoteReason(reasons, "not a partner");
        return 0.0f;
    }
    const auto* playerItem = static_cast<const HeldItem*>(player->GetHeldItem());
    // The item counts only while its kItemReadyBit is clear and the target is its holder.
    if (playerItem != nullptr && (playerItem->stateWord & kItemReadyBit) == 0 &&
        HeldItem::GetHolder(playerItem) == target) {
        NoteReason(reasons, "holds the player's item");
        return 1.0f;
    }
    // Both must hold: the stamp is no older than the window, and the handle still resolves to the
    // current player.
    if (now - target->partnerStamp > kPartnerWindow || target->partnerHandle.Resolve() != player) {
        NoteReason(reasons, "not a partner");
        return 0.0f;
    }
    NoteReason(reasons, "a recent partner");
    return 1.0f;
}

// A variant D keeps a whole action factor while the player's lookup holds it and the tier says
// so, or while it is far from the local player. -1: the factor is computed.
float VariantDActionFactor(const Character* d, char* reasons) {
    // The lookup entry alone is not enough; the tier's flag must be set too.
    if (Character::HasDistinguishedLookupEntry(d) && GetTierRecord2()->lookupEntryFactorFlag != 0) {
        NoteReason(reasons, "in the player's lookup");
        return 1.0f;
    }
    const LocalPlayerRecord* player = GetLocalPlayerRecord();
    if (player != nullptr && Distance3(d->transform.position, player->position) > kFarFromPlayerDistance) {
        NoteReason(reasons, "far from the player");
        return 1.0f;
    }
    // Negative, so that ComputeActionFactor can tell an undecided result from a real factor of
    // zero.
    return -1.0f;
}

const CharacterComponent0* MotionOf(const Character* c) {
    return CharacterComponentTable::GetMotionComponent(c->GetComponentTable());
}

bool IsCoveredByObject(const Character* c, const Character* target) {
    // Cover by an object exists only for spawned targets.
    if (target == nullptr || !HasSpawnFlagOne(target)) return false;
    const auto* object = static_cast<const EngineObject*>(target->GetCurrentTarget());
    const CharacterComponentTable* table = target->GetComponentTable();
    // The cast gives null when slot 2 holds another kind of component, and the target then counts
    // as uncovered.
    const auto* slot2 =
        table != nullptr ? dynamic_cast<const CharacterComponent2*>(ComponentTable::Get(table, 2)) : nullptr;
    if (object == nullptr || object->kind != 0 || slot2 == nullptr ||
        slot2->ClassifyOwnerState() != kAtObjectState)
        return false;
    Vec4 m = c->transform.position - target->transform.position;
    // Height is ignored. A shooter directly above or below the target has no horizontal direction,
    // and is not blocked by the object.
    m.y = 0.0f;
    const float length = Length3(m);
    if (length <= 0.0f) return false;
    // The object's forward axis decides, not the target's. With the object facing +z, a shooter at
    // (1, 0, 2) from the target scores 0.89 and is covered out; one at (2, 0, 1) scores 0.45 and
    // is not.
    const Transform facing{object->position, object->rotation};
    return Dot3(m * (1.0f / length), Transform::Rotate(&facing, Vec4{0.0f, 0.0f, 1.0f, 0.0f})) >
           kObjectCoverCosine;
}

Vec4 VelocityOf(const Character* c) {
    Vec4 v{};
    c->GetMotionVector(&v);
    return v;
}

// The target touches (or just touched) the player, and either the action would not finish it
// or the player is free and the target slow or closing in.
bool IsSparedByContact(const Character* player, const Character* target, bool kill) {
    const CharacterComponent0* motion = MotionOf(target);
    if (motion == nullptr) return false;
    // A contact that has ended still counts until its stamp is as old as the window.
    const bool near = CharacterComponent0::HasContact(motion, 0) ||
                      NowOf(target) - CharacterComponent0::GetContactStamp(motion) < kContactWindow;
    if (!near) return false;
    // An action that would not finish the target spares it on contact alone; the tests below are
    // for finishing actions.
    if (!kill) return true;
    if (player->IsStateFlagL() || player->IsStateFlagM()) return false;
    if (CharacterComponent0::GetMovementValue(motion) < kSlowMovement) return true;
    // The player's velocity as seen from the target. If the player runs at 3 units a second
    // towards a still target, its cosine with toPlayer is -1, which counts as closing in.
    const Vec4 relative = VelocityOf(player) - VelocityOf(target);
    const Vec4 toPlayer = player->transform.position - target->transform.position;
    const float speed = Length3(relative);
    const float distance = Length3(toPlayer);
    const bool approaching = speed > kRelativeSpeed && distance > 0.0f &&
                             Dot3(relative * (1.0f / speed), toPlayer * (1.0f / distance)) < kApproachCosine;
    return distance < kCloseToPlayer && approaching;
}

// A variant D's chance against the player's side; one random draw for how long a player that
// acted is spared.
float VariantDChance(const Character* c, const Character* player, const Character* target, float h) {
    const CharacterComponent0* playerMotion = MotionOf(player);
    // Low condition takes precedence, so the two adjustments never stack.
    if (ConditionComponent::GetCondition(&player->condition) < kLowPlayerCondition)
        h = Clamp01(h * kLowConditionFactor + kLowConditionFactor);
    else if (playerMotion != nullptr && CharacterComponent0::TestStateA(playerMotion))
        h = Clamp01(h * kPlayerStateFactor + kPlayerStateBonus);
    // Whether this action would finish the target.
    const bool kill =
        target != nullptr && Character::ComputeActionAmount(c, target, true, c->TestActionValue()) >=
                                 ConditionComponent::GetLevel(&target->condition);
    if (target != nullptr) {
        if (Character::HasDistinguishedLookupEntry(target) && player->IsStateFlagJ()) return 0.0f;
        if (IsSparedByContact(player, target, kill)) return 0.0f;
    }
    // Between 0.5 and 1.5 seconds: a draw of 0.2 spares the player for 0.7. The draw comes after
    // the contact tests, so calls that returned above use up no random number.
    const float spared = RandomFloat01() * kPlayerActedSpreadSeconds + kPlayerActedBaseSeconds;
    if (NowOf(player) - player->lastActionStamp < SecondsToClockTicks(spared)) return 0.0f;
    // The event tracker is asked only about finishing actions, and its refusal makes the chance
    // zero. A true kill also guarantees that target is not null here.
    if (kill && c->eventTracker != nullptr && !EventTracker::EvaluateTriggers(c->eventTracker, c, target))
        return 0.0f;
    return h;
}

}  // namespace

// Scales the record's base amount by tier, distance, behaviour state and stage, then applies the
// guaranteed amount and finally the target's own multiplier.
int32_t Character::ComputeActionAmount(const Character* c, const WorldEntity* target, bool hit,
                                       bool secondStage) {
    const ActionRecord* record = ActionRecordOf(c);
    const ItemData* data = Item::GetData(static_cast<const InventoryItem*>(c->GetActionItem()));
    // Without an action record or item data there is nothing to scale, so the amount is zero.
    if (record == nullptr || data == nullptr) return 0;
    const int32_t count = data->count;
    // Spawned characters skip the tier's factors, but distance falloff and the scales below still
    // apply to them.
    float f = HasSpawnFlagOne(c) ? 1.0f : TierAmountFactor(record, target);
    if (target != nullptr && record->falloff != nullptr)
        f *= Curve::Evaluate(Distance3(c->transform.position, target->transform.position), record->falloff);
    if (c->behaviourState != nullptr) f *= c->behaviourState->amountScale;
    if (secondStage) f *= record->amountScale;
    // The fraction is cut off, not rounded: a base of 25 at a factor of 0.75 gives 18.
    int32_t a = static_cast<int32_t>(std::trunc(ActionRecord::GetBaseAmount(record) * f));
    const Character* other = Cast(const_cast<WorldEntity*>(target));
    // Raises a smaller amount to 100 if the tracker agrees. A character target at level 100 or
    // above keeps the computed amount; a target that is no character has no level to check.
    if (c->eventTracker != nullptr && a < kGuaranteedAmount &&
        record->mode == ActionRecord::kGuaranteedAmountMode &&
        EventTracker::MayTrigger(c->eventTracker, c, other) &&
        (other == nullptr || ConditionComponent::GetLevel(&other->condition) < kGuaranteedAmount))
        a = kGuaranteedAmount;
    if (target == nullptr) return a;
    // The multiplier applies only when the item's count is exactly 1. A character target also
    // needs a hit, while other targets take it either way.
    if ((other != nullptr && !hit) || count != 1) return a;
    const float m = Actor::GetDamageMultiplier(Entity::CastToActor(Mutable(target)));
    // Works on the already truncated amount: 18 times 1.25 is 22.5 and gives 22, where the uncut
    // 18.75 would have given 23.
    return static_cast<int32_t>(std::trunc(static_cast<float>(a) * m));
}

// Returns a raw product, which ComputeHitChance clamps. Missing curves give the neutral 1, so a
// record without them is judged by its base chance and the aim value alone.
float Character::ComputeHitChanceFactors(const Character* c, const WorldEntity* target,
                                         const ActionRecord* record, char* reasons, bool withDrift) {
    if (target == nullptr || record == nullptr || record->curves == nullptr) return 1.0f;
    const ActionCurveRecord* curves = record->curves;
    const ActionFactorRecord* factors = curves->factors;
    float chance = AimedUse::ComputeBaseChance(c, target, record, reasons);
    // Nothing multiplied in later could lift a zero, so the remaining lookups are skipped.
    if (chance == 0.0f) return 0.0f;
    const float distance = Distance3(c->transform.position, target->transform.position);
    if (const Character* other = Cast(const_cast<WorldEntity*>(target))) {
        // It is the shooter that moves, but the target's condition picks the factor: with a low of
        // 0.4 and a high of 0.8, a condition of 0.5 gives 0.6.
        if (factors != nullptr && IsMoving(c))
            chance *=
                DebugTraceFactor(MapRangeClamped(ConditionComponent::GetCondition(&other->condition), 0.0f,
                                                 1.0f, factors->movementLow, factors->movementHigh),
                                 "moving", reasons);
        const auto* held = static_cast<const HeldItem*>(c->GetHeldItem());
        if (factors != nullptr && held != nullptr && HeldItem::GetHolder(held) == target)
            chance *= DebugTraceFactor(factors->holderFactor, "held by the target", reasons);
        const GameTime now = NowOf(other);
        // Both stamps must be older than the window; one recent stamp is enough to leave this
        // factor out.
        if (factors != nullptr && now - other->targetStamps[0] > kNotRecentlyHit &&
            now - other->contactStamp > kNotRecentlyHit)
            chance *= DebugTraceFactor(factors->notRecentlyHitFactor, "not hit recently", reasons);
    }
    if (BehaviourModule* module = GetActiveModule(const_cast<Character*>(c))) {
        // The module's value cap is its chance modifier: it is handed the target and the record.
        const float modifier =
            module->GetValueCap(const_cast<Character*>(c), reinterpret_cast<uintptr_t>(target),
                                reinterpret_cast<uintptr_t>(record));
        // Clamped to 0..1, so a module can lower the chance but not raise it.
        chance *= DebugTraceFactor(Clamp01(modifier), "module", reasons);
    }
    if (factors != nullptr && IsEntityKnownWithin(c, target, kKnownWithinSeconds))
        chance *= DebugTraceFactor(factors->knownTargetFactor, "known target", reasons);
    chance *= DebugTraceFactor(c->aimWeight, "aim weight", reasons);
    chance *= DebugTraceFactor(DifficultyFactor(c), "difficulty", reasons);
    // The curve gives the aiming time needed at this distance. If it asks for 2 seconds, aiming
    // for 0.5 gives a factor of 0.25, and no aiming time gives zero.
    if (factors != nullptr && factors->aimTimeCurve != nullptr) {
        uint64_t aimTime = 0;
        c->GetAimTime(&aimTime);
        const float seconds = static_cast<float>(TimeToSeconds(static_cast<GameTime>(aimTime)));
        chance *= DebugTraceFactor(
            MapRangeClamped(seconds, 0.0f, Curve::Evaluate(distance, factors->aimTimeCurve), 0.0f, 1.0f),
            "aim time", reasons);
    }
    const KnowledgeEntryBase* primary = GetPrimaryKnowledgeRecord(c);
    if (primary == nullptr) return chance;
    Vec4 stored{};
    primary->GetLookPointA(&stored);
    // Drift depends on how far the record's position lies from its stored look point. Callers that
    // pass withDrift as false get the product without it.
    const float drift = Curve::Evaluate(Distance3(RecordPosition(primary), stored), curves->driftCurve);
    return withDrift ? chance * DebugTraceFactor(drift, "drift", reasons) : chance;
}

// The order of the steps decides the result: the override comes first, the gains next, and the
// refusals after the floor so that it cannot revive a refused chance.
float Character::ComputeHitChance(const Character* c, const WorldEntity* target, const ActionRecord* record,
                                  char* reasons, bool withDrift) {
    if (target == nullptr) {
        NoteReason(reasons, "no target");
        return 0.0f;
    }
    const KnowledgeEntryBase* primary = GetPrimaryKnowledgeRecord(c);
    const bool ok = RecordAccepts(primary);
    // Decided before the action record is needed, so a forced result works even without one. An
    // unlisted mode falls through to the normal computation.
    if (const AimOverride* override = ActiveDefaultOverride(c)) {
        if (override->hitMode == 1) return ok ? 1.0f : 0.0f;
        if (override->hitMode == 2) return 0.0f;
        if (override->hitMode == 3) return 1.0f;
    }
    const Character* other = Cast(const_cast<WorldEntity*>(target));
    // A target with a live linked entity cannot be hit by anyone; one that reacts to event
    // messages is spared only by spawned characters.
    if (other != nullptr &&
        (other->linkedEntity.IsLive() || (HasSpawnFlagOne(c) && other->ReactsToEventMessages())))
        return 0.0f;
    if (record == nullptr) return 0.0f;
    // Each part is clamped on its own, so a surplus in one cannot make up for another: 1.5 and 0.5
    // give 0.5, not 0.75.
    float h = Clamp01(DebugTraceFactor(record->chanceBase, "base", reasons)) *
              Clamp01(DebugTraceFactor(GetAimValue(c), "aim value", reasons)) *
              Clamp01(ComputeHitChanceFactors(c, target, record, reasons, withDrift));
    // Replaces even a zero product, but the refusals below can still bring the chance back to
    // zero.
    if ((OptionWordA(c) & kAlwaysHitsBit) != 0 || CanUseFeature(c)) h = 1.0f;
    // The bonus is a share of the chance, not a fixed addition: 0.5 with a bonus of 0.2 becomes
    // 0.6, and zero stays zero.
    h = Clamp01(h + Clamp01(record->chanceBonus) * h);
    const float floor = GetTierRecord1()->chanceFloor;
    uint8_t playerTeam = 0;
    // The floor lifts only a chance that is already above zero, and only if the team relation test
    // with the local player's team passes.
    if (h > 0.0f && floor > 0.0f && TeamRelations::Test(c->team, *GetLocalPlayerTeam(&playerTeam)))
        h = std::max(h, floor);
    // The record's verdict was taken at the top for the override's mode 1, and is used here for
    // the normal path.
    if (primary != nullptr && (!ok || primary->StateTestF())) return 0.0f;
    if (IsCoveredByObject(c, other)) return 0.0f;
    const Character* player = CastAny(GetPlayerCharacter());
    // Needs a player as well as a variant D shooter. The area scale and the approach curve below
    // still act on its result, even on a zero.
    if (player != nullptr && CharacterVariantD::CastAny(const_cast<Character*>(c)) != nullptr)
        h = VariantDChance(c, player, other, h);
    const ActionCurveRecord* curves = record->curves;
    if (curves != nullptr && curves->factors != nullptr && c->areaHandle.id >= 0 && !HasSpawnFlagOne(c))
        h *= DebugTraceFactor(curves->factors->areaScale, "area", reasons);
    // The approach curve can only raise the chance. Approachability is judged on the character's
    // tracked entity, while the distance used here is that of the target passed in.
    if (!IsTargetApproachable(c, false) || HasSpawnFlagOne(c) || curves == nullptr) return h;
    const float distance = Distance3(c->transform.position, target->transform.position);
    return std::max(h, Curve::Evaluate(distance, curves->approachCurve));
}

float Character::ComputeActionFactor(const Character* c, const WorldEntity* target,
                                     const ActionRecord* record, char* reasons) {
    if (target == nullptr) return 0.0f;
    const CharacterVariantD* variantD = CharacterVariantD::CastAny(Mutable(target));
    // Variant D is tested before the general character case, which would settle it as all or
    // nothing. Only an undecided variant D or a target that is no character reaches the
    // computation below.
    if (variantD != nullptr) {
        const float decided = VariantDActionFactor(variantD, reasons);
        if (decided >= 0.0f) return decided;
    } else if (const Character* other = Cast(Mutable(target))) {
        return CharacterActionFactor(c, other, NowOf(c), reasons);
    }
    float b = c->aimBlend;
    const ActionCurveRecord* curves = record != nullptr ? record->curves : nullptr;
    const ActionFactorRecord* factors = curves != nullptr ? curves->factors : nullptr;
    if (factors != nullptr && factors->actionConeCurve != nullptr) {
        Vec4 motion{};
        if (variantD != nullptr)
            variantD->GetMotionVector(&motion);
        else
            target->GetMotion(&motion);
        const Vec4 toTarget = target->transform.position - c->transform.position;
        const float motionLength = Length3(motion);
        const float toLength = Length3(toTarget);
        // The direction points from the character to the target, so a target moving away inside
        // the cone passes. At an angle of 30 degrees the cosine must be at least 0.866. A still
        // target fails the length test.
        if (motionLength > 0.0f && toLength > 0.0f &&
            Dot3(motion * (1.0f / motionLength), toTarget * (1.0f / toLength)) >=
                std::cos(factors->actionConeAngle * kDegreesToRadians))
            b = std::max(Curve::Evaluate(toLength, factors->actionConeCurve), b);
    }
    if (variantD != nullptr) b *= GetTierRecord2()->variantDFactor;
    return DebugTraceFactor(GetTierRecord0()->actionFactor * b, "action factor", reasons);
}

// True when the character's fallback tracked entity is coming at it fast enough, inside the cone,
// range and height limit of the current action record. No target is passed in, because the tracked
// entity is the one judged.
bool Character::IsTargetApproachable(const Character* c, bool useRecordInterval) {
    (void)useRecordInterval;
    const Character* actor = Cast(ResolveFallbackTrackedEntity(c));
    if (actor == nullptr || actor->IsStateFlagH() || actor->IsStateBlockG() || actor->IsIdle()) return false;
    // Uses the character's own stamp, not the tracked entity's; once it is older than the window,
    // nothing counts as approaching.
    if (NowOf(c) - c->targetStamps[0] > kApproachStampWindow) return false;
    const auto* held = static_cast<const HeldItem*>(actor->GetHeldItem());
    if (held != nullptr && ((held->stateWord & kItemDefinitionBit10) != 0 || HeldItem::GetHolder(held) == c))
        return false;
    const ActionRecord* record = ActionRecordOf(c);
    const ActionFactorRecord* cone =
        record != nullptr && record->curves != nullptr ? record->curves->factors : nullptr;
    if (cone == nullptr) return false;
    Vec4 v{};
    actor->GetMotionVector(&v);
    const Vec4 d = actor->transform.position - c->transform.position;
    const float speed = Length3(v);
    const float distance = Length3(d);
    // Also keeps the divisions below from a zero length.
    if (!(speed > kApproachSpeed) || distance <= 0.0f) return false;
    const float facing = Dot3(d * (1.0f / distance), v * (1.0f / speed));
    // The offset points at the tracked entity, so one heading straight for the character gives -1.
    // With a cone angle of 20 degrees the value must be -0.94 or lower.
    return facing <= -std::cos(cone->approachConeAngle * kDegreesToRadians) &&
           distance <= cone->approachRange && std::fabs(d.y) < cone->approachHeightLimit;
}

// Tests from the broadest rule to the narrowest: override, options, shield, use block, then the
// active module.
bool Character::IsTargetBlocked(const Character* c, const WorldEntity* target, char* reasons) {
    if (const AimOverride* override = ActiveDefaultOverride(c)) {
        // Matches ComputeHitChance: mode 2, which never hits, is always blocked, and modes 1 and 3
        // ignore shields and guards.
        if (override->hitMode == 2) return true;
        if (override->hitMode == 1 || override->hitMode == 3) return false;
    }
    const ItemData* data = Item::GetData(static_cast<const InventoryItem*>(c->GetActionItem()));
    // The always-hits option is tested before the always-blocked one, so it wins when both are
    // set.
    if (target == nullptr || data == nullptr || (OptionWordA(c) & kAlwaysHitsBit) != 0) return false;
    const uint32_t optionB = c->behaviourState != nullptr ? c->behaviourState->optionWordB : 0;
    if ((optionB & kAlwaysBlockedBit) != 0) {
        NoteReason(reasons, "always blocked");
        return true;
    }
    // Every character is of the tracked-target class, so a spawned character's shield is its
    // guard as a tracked actor: only its use test is its own.
    const Character* other = Cast(const_cast<WorldEntity*>(target));
    if (other == nullptr) return false;
    Transform muzzle;
    // The item's transform is combined with the character's, so the guard is tested from where the
    // item is, not from the character's origin.
    Transform::Multiply(&muzzle, Item::GetTransform(data), &c->transform);
    // The shield bit alone does not block; the guard test must also pass for the muzzle's
    // position.
    if ((Actor::GetGuardFlags(other) & Actor::kShieldBit) != 0 && Actor::GuardTest(other, muzzle.position)) {
        NoteReason(reasons, "shielded");
        return true;
    }
    if (HasSpawnFlagOne(other) && other->IsUseBlocked()) return true;
    uint64_t id = 0;
    GetActiveModuleId(c, &id);
    // Past the shield and use tests, a character in its default module is not blocked. In any
    // other module, a target whose stateWord is zero counts as guarded.
    if (id == kDefaultModuleId || other->stateWord != 0) return false;
    NoteReason(reasons, "guarded");
    return true;
}
