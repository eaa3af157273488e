// A hit reaching a character: whether it counts, what it deals, and what the character does
// with it (damage, the hit response set, knowledge of the attacker, the reaction and the
// allies' alert).

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/character_type_ref.h"
#include "character/class/shared_settings.h"
#include "character/core/character_definition.h"
#include "character/core/character_group_registry.h"
#include "character/core/hit_event_fields.h"
#include "character/core/hit_feedback.h"
#include "character/core/hit_response_set.h"
#include "character/core/hit_result.h"
#include "character/core/hit_run_counts.h"
#include "character/core/hit_working_copy.h"
#include "character/core/interactive_entity.h"
#include "character/core/look_ahead_validator.h"
#include "character/variants/character_variants.h"
#include "components/character_component3.h"
#include "components/character_component5.h"
#include "engine/actors/held_item.h"
#include "engine/actors/held_item_records.h"
#include "engine/core/name_hash.h"
#include "engine/effects/effect_entity.h"
#include "engine/interaction/item_users.h"
#include "engine/platform/session.h"
#include "engine/platform/stats.h"
#include "engine/render/camera.h"
#include "engine/world/entity_now.h"
#include "engine/world/marked_entity_set.h"
#include "engine/world/messages.h"
#include "engine/world/tracked_entity.h"
#include "engine/world/world.h"
#include "entities/base/owner_action.h"
#include "entities/types/entity_request_slots.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "events/sorted_key_vector.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/stimulus_ring.h"
#include "navigation/sight/sight_profile.h"
#include "navigation/sight/variant_selector.h"
#include "navigation/sight/view_volume.h"
#include "navigation/timed_status.h"
#include "options/local_player_team.h"

namespace {

constexpr uint8_t kIgnoreAlliedHits = 0x04;  // statusFlags byte 0
constexpr uint8_t kHitReactionsOn = 0x08;    // statusFlags byte 0
constexpr uint8_t kKeepsLastPoint = 0x04;    // statusFlags byte 1
constexpr uint8_t kMarkedHitFlag = 0x40;     // statusFlags byte 8
// GameTime is fixed point with 32 fractional bits, so a whole number of time units goes in the
// upper half. The shift makes this 9000 units, not 9000 ticks.
constexpr GameTime kLongPause = GameTime{9000} << 32;
constexpr GameTime kAlertRecordAge = GameTime{300} << 32;
constexpr uint64_t kSilentBlockedReaction = 0x59d82de012fe95cb;
constexpr uint64_t kHitReportMessage = 0xe58beb5438b2010d;
constexpr uint64_t kNoReactionCauseA = 0xa2aa922866d0479d;
constexpr uint64_t kNoReactionCauseB = 0x8502a9c43b674354;
// Causes whose started reactions leave a marker while the option is on.
constexpr uint64_t kMarkedCauseA = 0xf9236d1e24832c9a;
constexpr uint64_t kMarkedCauseB = 0xe11aca4625d26fa9;
constexpr int32_t kResetReactionKind = 8;
constexpr uint64_t kQuietSharedUseFlag = uint64_t{1} << 4;  // of a use item's definition
constexpr uint64_t kUntoldGroupFlags = (uint64_t{1} << 51) | (uint64_t{1} << 32);
constexpr int32_t kSubType3 = 3;
constexpr int32_t kSubType4 = 4;
constexpr int32_t kSubType6 = 6;
constexpr uint8_t kFullSpawnParts = 0x02;  // bit 1 of entityFlags
// A held item with this property under this key makes a sub-type 4 hit on its holder lethal.
constexpr int32_t kLethalItemProperty = 188;
constexpr uint64_t kLethalItemKey = HashName64("lethal item");
constexpr int32_t kAllyAlertMode = 4;
constexpr uint64_t kAttackStimulus = 0x984d5c7541f1216b;
constexpr uint64_t kAttackStimulusFromE = 0xce96777174ffe08a;
const Vec4 kFirstStimulusOffset{0.0f, 1.0f, 0.0f, 0.0f};
const Vec4 kSecondStimulusOffset{0.0f, 1.5f, 0.0f, 0.0f};
constexpr uint64_t kEngagedStimulus = 0xb08bacce4737cb7a;
constexpr uint64_t kEngagementKey = 0xd306a96ce5f5f48;
constexpr float kUnitRange = 1.0f;
constexpr int32_t kSlot5 = 5;
constexpr uint8_t kNotifiesTarget = 0x01;  // targetNotifyFlags
constexpr uint64_t kImpactCauseKey = HashName64("impact cause");
constexpr uint64_t kQuietAlertCause = 0x15e921059eff70c9;
constexpr uint64_t kVictimNameKey = 0x9e2d34a8843a2bd7;
constexpr uint64_t kVictimIdKey = 0x3f1de4b255059713;
constexpr uint64_t kNearKey = 0x211a45e78604eed5;
constexpr uint64_t kKnownAttackerEvent = 0x3297b5a2ac565495;
constexpr uint64_t kKnownAttackerEventE = 0xa175c2cff42efc4c;
constexpr uint64_t kGroupAttackedEvent = 0xa8397428b249e81d;
// The same bit as kFullSpawnParts. This name is tested on the attacker in AlertGroupOfAttack, the
// other on the character that was hit, so a change of the bit must reach both constants.
constexpr uint8_t kFullSpawnPartsFlag = 0x02;  // bit 1 of entityFlags
constexpr float kDefaultReactionGapSeconds = 0.5f;
constexpr float kDefaultResponseWindow = 5.0f;  // time units

// A missing source counts as team 0, and that 0 goes on into the alliance tests and into the
// statistics key.
uint8_t TeamOf(const WorldEntity* entity) {
    return entity != nullptr ? entity->team : 0;
}

// Impacts are exempt, so an ally's impact gets through even while the character ignores allied
// hits.
bool IgnoresAllied(const Character* c, const WorldEntity* source, int32_t kind) {
    return kind != HitEvent::kImpact && TeamRelations::AreAllied(TeamOf(source), c->team) &&
           (c->statusFlags[0] & kIgnoreAlliedHits) != 0;
}

// Without a session, or on the session's authority, direct hits wait out the cooldown.
bool InCooldown(const Character* c, int32_t kind) {
    return (!IsNetworkedSession() || Session::IsAuthority()) && kind == HitEvent::kDirect &&
           c->hitCooldown > 0.0f;
}

// Copies the event into a form that the response set gets by pointer, apart from the event itself.
// The sub-type and event flags are read only for direct hits and the area values only for area
// hits; for other kinds those fields stay as HitWorkingCopy was constructed. The extra value is
// read for every kind.
void FillWorkingCopy(const EventMessage* e, HitWorkingCopy* data) {
    data->block = e->hit;
    if (e->kind == HitEvent::kDirect) {
        data->subType3 = HitEvent::SubType(e) == kSubType3 ? 1 : 0;
        data->flagBit7 = (HitEvent::EventFlags(e) & HitEvent::kCopiedFlag) != 0 ? 1 : 0;
        data->preferFlag = (HitEvent::EventFlags(e) & HitEvent::kPreferEntry) != 0 ? 1 : 0;
    } else if (e->kind == HitEvent::kImpact) {
        data->isImpact = 1;
    }
    data->extraValue = HitEvent::ExtraValue(e);
    if (e->kind == HitEvent::kArea) {
        data->areaVector = HitEvent::AreaVector(e);
        data->areaCount = HitEvent::AreaCount(e);
        data->areaValueA = HitEvent::AreaValueA(e);
        data->areaValueB = HitEvent::AreaValueB(e);
        data->isArea = 1;
    }
}

// A fully spawned character of the local player's side, struck by an ally while it may be, does
// not react to a sub-type 6 hit.
bool IsSubType6Exempt(const Character* c, const WorldEntity* source, int32_t state) {
    // Starts at 0 so that the alliance test below has a defined value even if the call writes
    // nothing.
    uint8_t localTeam = 0;
    GetLocalPlayerTeam(&localTeam);
    return (c->flags & kFullSpawnParts) != 0 && TeamRelations::AreAllied(c->team, localTeam) &&
           source != nullptr && TeamRelations::AreAllied(source->team, c->team) &&
           c->IsAlliedReactionExempt() && state != VitalsComponent::kIgnoresHits;
}

bool IsLethalItemHit(const Character* c, const EventMessage* e) {
    if (e->kind != HitEvent::kDirect || HitEvent::SubType(e) != kSubType4) return false;
    const auto* item = static_cast<const HeldItem*>(c->GetHeldItem());
    return item != nullptr && HeldItem::FindProperty(item, kLethalItemProperty, kLethalItemKey);
}

// A protected source (a variant-D character) leaves the type's floor of points.
float ProtectedAmount(const Character* c, const WorldEntity* source, float amount) {
    // With 100 points, a hit of 70 and hitValueA at 40, 30 points would be left, so the amount is
    // cut to 60. With 50 points, a hit of 80 and hitValueB at 1, the hit would kill, so the other
    // floor applies and the amount becomes 49.
    const CharacterTypeRecord* type = c->typeRef.typeRecord;
    if (type == nullptr || CharacterVariantD::Cast(const_cast<WorldEntity*>(source)) == nullptr)
        return amount;
    const int32_t points = VitalsComponent::GetPoints(&c->vitals);
    // The fraction is dropped before the subtraction, so a hit of 9.8 counts as 9 against the
    // floor. The 64-bit difference may go negative, which picks hitValueB.
    const int64_t d = static_cast<int64_t>(points) - static_cast<int64_t>(std::trunc(amount));
    const int32_t minimum = d > 0 ? type->hitValueA : type->hitValueB;
    // When the points already lie below the floor, the result is negative.
    // ApplyToVitalsAndResponses applies damage only above 0, so such a hit takes nothing.
    return d < minimum ? static_cast<float>(points - minimum) : amount;
}

CharacterComponent5* Slot5Of(const Character* c) {
    // Gives null both for an empty slot and for a component of another type, so callers test the
    // result before using it.
    return dynamic_cast<CharacterComponent5*>(ComponentTable::Get(c->componentTable, kSlot5));
}

// The source's hit shakes the view when the source is marked, or when both it and the victim
// matter to the viewer and such shakes are not suppressed.
bool SourceShakesView(const Character* c, const WorldEntity* source, bool marked) {
    if (marked) return true;
    const Character* from = Character::Cast(const_cast<WorldEntity*>(source));
    return from != nullptr && HitFeedback::gSuppressed == 0 &&
           from->viewerRelevance > HitFeedback::kRelevanceLimit &&
           c->viewerRelevance > HitFeedback::kRelevanceLimit;
}

// An impact: the slot-5 component hears where it struck, its effect plays at the location
// facing out of the surface, and a hit path close in front of the view shakes it.
void ApplyImpact(Character* c, const EventMessage* e, const WorldEntity* source, bool marked) {
    // The caller has checked that the event holds at least one location, which makes the first
    // point readable here.
    const HitPoint& first = e->hit.points[0];
    if (CharacterComponent5* c5 = Slot5Of(c))
        c5->OnImpact(source != nullptr ? source->scriptId : 0, first.position, first.direction);
    if (!IsUnsetPoint(first.position) && HitEvent::ImpactEffectId(e) != 0) {
        // A zero-length normal gives no direction to turn the effect to, so the effect faces along
        // the y axis instead.
        const Vec4 facing =
            Dot3(first.normal, first.normal) > 0.0f ? first.normal : Vec4{0.0f, 1.0f, 0.0f, 0.0f};
        if (EffectEntity* effect = EffectEntity::Spawn(HitEvent::ImpactEffectId(e), c->GetHandle(), 0,
                                                       Transform{first.position, Quat::FromForward(facing)}))
            EffectEntity::SetParameter(effect, kImpactCauseKey, TypedValue::MakeKey(HitEvent::Cause(e)));
    }
    // Written as a negated comparison so that a strength that is not a number is turned away along
    // with zero and negative ones.
    if (!SourceShakesView(c, source, marked) || !(HitEvent::FeedbackStrength(e) > 0.0f) ||
        (HitEvent::FeedbackFlags(e) & HitEvent::kNoFeedback) != 0)
        return;
    const float intensity = HitFeedback::PathIntensity(Camera::Get(0), first.position, first.direction,
                                                       HitEvent::FeedbackStrength(e));
    // PathIntensity answers -1 when the path should not shake the view, so no request is queued.
    if (intensity < 0.0f) return;
    DelayedPlayerEffect request = DelayedPlayerEffect::Idle();
    request.vector = first.direction;
    request.duration = 0.0f;
    request.value = intensity;
    EntityRequestSlots::AddDelayedPlayerEffect(GetEntityRequestSlots(), request);
}

// A character using an interactive object as its target tells the object that it was hit.
void NotifyTargetOfHit(Character* c) {
    if ((c->targetNotifyFlags & kNotifiesTarget) == 0) return;
    InteractiveEntity* target = InteractiveEntity::CastKind0Any(c->GetCurrentTarget());
    if (target == nullptr) return;
    InteractiveEntity::NotifyUserHit(target, c,
                                     c->behaviourState != nullptr ? c->behaviourState->notifyValue : 0);
}

// One statistics sample per applied hit: what it dealt, keyed by the team it came from.
void RecordHitSample(const Character* c, float amount, uint8_t sourceTeam) {
    // The sample takes the result's amount before the caps in ApplyToVitalsAndResponses, and also
    // for an ally's hit that is then ignored, so it can be higher than the points really lost. A
    // typical key is "hit taken from team 2".
    char key[StatsSample::kKeyLength];
    std::snprintf(key, sizeof(key), "hit taken from team %u", static_cast<unsigned>(sourceTeam));
    Stats::Record(key, static_cast<int32_t>(std::trunc(amount)), c->transform.position);
}

GameTime ReactionGap() {
    return SecondsToTime(kDefaultReactionGapSeconds);
}

// When a reaction last started: as the hit reaction component noted it, or as the character
// did without one.
GameTime LastReactionStamp(const Character* c) {
    // The component's stamp wins whenever the component exists. The character's own stamp, which
    // React writes, counts only without one.
    const auto* reaction = static_cast<const CharacterComponent3*>(
        ComponentTable::Get(c->componentTable, CharacterComponentTable::kHitReactionSlot));
    return reaction != nullptr ? reaction->lastReactionTime : c->lastReactionStamp;
}

bool ShouldReact(Character* c, const EventMessage* e, const HitResult* r, bool allied, int32_t state) {
    if ((c->statusFlags[0] & kHitReactionsOn) == 0 || !c->CanReactToHitKind(e->kind)) return false;
    // An ally's area hit passes this test, so it can still cause a reaction although
    // ApplyHitResult has skipped its damage for a character that ignores allied hits.
    if (allied && (c->statusFlags[0] & kIgnoreAlliedHits) != 0 && e->kind != HitEvent::kArea) return false;
    if (Character::IsHitReactionSuppressed(e, c)) return false;
    // With a gap of 0.5 seconds, a reaction at 10.0 holds back one at 10.3 but not one at 10.6. A
    // result that forces a reaction, or a character whose actions are blocked, does not wait for
    // the gap.
    const bool late = NowOf(c) - LastReactionStamp(c) > ReactionGap();
    if (!late && r->forceReaction == 0 && !c->IsActionBlocked()) return false;
    // The state is the one ApplyHitResult read before the damage, so a hit that itself changes the
    // state is still judged by the state it met.
    return state != VitalsComponent::kIgnoresHits;
}

void React(Character* c, const EventMessage* e, HitResult* r) {
    CharacterGroupRegistry* groups = GetCharacterGroupRegistry();
    // The shared hold lasts to the end of the function, across the reaction, the marker and the
    // report message. Nothing called from here may take the registry lock exclusively, or it would
    // wait on this hold.
    RwSharedHold hold(&groups->lock);
    const uint64_t cause = HitEvent::Cause(e);
    bool started = false;
    // Direct hits with either of these causes start no reaction, but the report at the end still
    // goes out for them.
    if (!(e->kind == HitEvent::kDirect && (cause == kNoReactionCauseA || cause == kNoReactionCauseB)))
        started = Character::ReactToHit(c, e, nullptr) != 0;
    (void)r;
    if (started) {
        // Stamped only when a reaction really started, so a failed attempt does not hold back the
        // next one.
        c->lastReactionStamp = NowOf(c);
        HitRunCounts::NoteReaction();
        if (HitFeedback::gReactionMarkers != 0 && (cause == kMarkedCauseA || cause == kMarkedCauseB))
            HitResponseSet::SpawnEffectAt(c->hitResponses, c, HitFeedback::kReactionMarker, c->transform);
    }
    // A started reaction ends the look-ahead validator's run.
    if (started && c->lookAheadValidator != nullptr && LookAheadValidator::IsRunning(c->lookAheadValidator))
        LookAheadValidator::Stop(c->lookAheadValidator);
    EntityHandle report;
    // The report does not depend on a reaction having started; it is left out only when the handle
    // resolves to nothing.
    if (WorldEntity* target = c->GetHitReportHandle(&report)->ResolveAndTouch()) {
        TypedValue out;
        SendNamedMessage(&out, target->GetHandle(), kHitReportMessage, EntityHandle{},
                         TypedValue::MakeHandle(c->GetHandle()), TypedValue::MakeHandle(e->source));
    }
}

// The hit's damage and the response set's part in it; a change of the set's activity is
// stamped and reported in the result.
void ApplyToVitalsAndResponses(Character* c, const EventMessage* e, HitResult* r, float before, int32_t state,
                               bool report, bool evaluation, bool sub6) {
    WorldEntity* source = e->source.Resolve();
    // Read before NotifyHit and Apply, since either of them may change the set's activity. The
    // comparison at the end covers both.
    const bool activeBefore = HitResponseSet::AnyActive(c->hitResponses);
    if (state != VitalsComponent::kIgnoresHits && c->hitResponses != nullptr) {
        c->hitResponses->NotifyHit(c, e, r);
        // The response takes the stamp of the last hit, not the current time. ApplyHitResult
        // renews that stamp for direct hits only, so an area hit or impact passes on the time of
        // the last direct one.
        if (r->responded != 0) c->lastResponseStamp = c->lastHitStamp;
    }
    // Read after NotifyHit, which receives the result by pointer, so any change it makes to the
    // amount counts here.
    float f = r->amount;
    const int32_t points = VitalsComponent::GetPoints(&c->vitals);
    // With 10 points, a hit of 25 is cut to 9. With 1 point left it is cut to 0, and the damage
    // step below is skipped.
    if ((c->statusFlags[1] & kKeepsLastPoint) != 0 && f > 0.0f && points > 0 &&
        f > static_cast<float>(points - 1))
        f = static_cast<float>(points - 1);
    // Uses the capped amount and runs before the points come off. A hit that touched zones but
    // deals nothing is passed over, while a hit without zones is evaluated even at 0.
    if (report && (r->zoneCount == 0 || f > 0.0f) && state != VitalsComponent::kIgnoresHits &&
        OwnerAction::gEvaluationSwitch == 0 && !sub6)
        EvaluateOwnerAction(c, e, evaluation);
    // The comparison includes equality because a hit for exactly the remaining points would also
    // kill: 10 points and a hit of 10 become 9. With no points left the amount becomes 0.
    if (e->kind == HitEvent::kDirect && (HitEvent::EventFlags2(e) & HitEvent::kNeverLethal) != 0 &&
        CharacterVariantD::Cast(source) != nullptr && f >= static_cast<float>(points))
        f = static_cast<float>(points > 0 ? points - 1 : 0);
    if (f > 0.0f) {
        c->ApplyDamage(f, e->kind == HitEvent::kArea, 0, e->kind == HitEvent::kDirect);
        // Counts the points really lost, taken as the difference around ApplyDamage, rather than
        // the amount asked for.
        HitRunCounts::NotePointsApplied(points - VitalsComponent::GetPoints(&c->vitals));
        const float after = VitalsComponent::GetLevel(&c->vitals);
        // The set gets the level from before the hit, read at the start of ApplyHitResult, and the
        // level just after the damage, so it can see what the hit crossed.
        if (HitResponseSet::Apply(c->hitResponses, c, e, before, after))
            c->lastResponseStamp = c->lastHitStamp;
    }
    if (HitResponseSet::AnyActive(c->hitResponses) != activeBefore) {
        c->responseChangeStamp = c->lastHitStamp;
        r->responseSetChanged = 1;
    }
}

// What the walk over the victim's group found: the members it lists, the nearest of them,
// whether one of them is alert to the attacker and whether one saw the victim close by.
struct GroupAlertWalk {
    Character* listed[MemberSet::kBucketSize];
    int32_t count = 0;
    Character* nearest = nullptr;
    // Has a meaning only once nearest is set; the walk tests nearest first, so the initial 0 is
    // never compared.
    float nearestDistance = 0.0f;
    bool knowsAttacker = false;
    bool near = false;
};

// The points travel by address and must stay alive for the whole call. The ally is counted only
// when the record is accepted.
void SubmitAlertRecord(Character* member, const EntityHandle& about, int32_t kind, const Vec4* first,
                       const Vec4* second, bool flagB) {
    TargetRecordOptions options;
    TargetRecordOptions::Init(&options);
    options.flagB = flagB ? 1 : 0;
    TargetExtraRecord extra;
    extra.pointA = first;
    extra.pointB = second;
    if (Character::SubmitTargetRecord(member, about, kind, &options, &extra)) HitRunCounts::NoteAllyAlerted();
}

// One listed member learns of the attack: the bound character of the victim itself, a member
// alert to the attacker a close record of it, any other a record of where it came from.
void TellOfAttack(Character* member, Character* c, WorldEntity* attacker, const Character* bound,
                  const GroupAlertWalk& walk, bool quietCause) {
    const Vec4& victimAt = c->transform.position;
    // While nobody in the walk is alert to the attacker, the bound character gets a record about
    // the victim rather than the attacker, with both points at the victim's position.
    if (member == bound && !walk.knowsAttacker) {
        SubmitAlertRecord(member, c->GetHandle(), 2, &victimAt, &victimAt, false);
        if (member->timedStatus != nullptr) TimedStatus::Stamp(member->timedStatus, NowOf(c), true);
    } else if (walk.knowsAttacker && !quietCause) {
        // knowsAttacker belongs to the whole walk, so a single alert member is enough for every
        // listed one to get this record, the bound character included. It carries no points.
        SubmitAlertRecord(member, attacker->GetHandle(), 2, nullptr, nullptr, true);
    } else {
        // A quiet cause does not give away the attacker's position: both points are then the
        // victim's. This branch also serves a quiet cause when the attacker is already known.
        SubmitAlertRecord(member, attacker->GetHandle(), 3,
                          quietCause ? &victimAt : &attacker->transform.position, &victimAt, false);
    }
    if (!walk.near) member->allyAlertHandle = c->GetHandle();
}

// The group's event of the attack: who was hit, by name and id, and whether a member stood
// close; the nearest listed member is its actor.
void RaiseGroupAlert(Character* c, WorldEntity* attacker, const Character* bound, const GroupAlertWalk& walk,
                     bool attackerIsE, const EventMessage* e) {
    (void)e;
    // The values live in this stack storage; three keys go in, well below its 32 places.
    KeyedValue storage[32];
    LockedKeyVector values;
    values.vector.items = storage;
    values.vector.capacity = 32;
    SortedKeyInsertResult out;
    uint64_t name = 0;
    LockedKeyVector::InsertOrAssign(&values, &out, &kVictimNameKey,
                                    TypedValue::MakeKey(*Character::GetEffectiveNameHash(c, &name)));
    LockedKeyVector::InsertOrAssign(&values, &out, &kVictimIdKey, TypedValue::MakeKey(c->scriptId));
    LockedKeyVector::InsertOrAssign(&values, &out, &kNearKey, TypedValue::MakeBool(walk.near));
    uint64_t event = 0;
    // An alert member always selects one of the two known-attacker events. Otherwise the general
    // event is chosen, except when the bound character is the only one listed: it has had its own
    // record, and no event is raised.
    if (walk.knowsAttacker) {
        event = attackerIsE ? kKnownAttackerEventE : kKnownAttackerEvent;
    } else if (!(bound != nullptr && bound == walk.nearest && walk.count <= 1)) {
        event = kGroupAttackedEvent;
    }
    (void)attacker;
    // An empty list leaves nearest null, and with no actor for the context nothing is raised
    // whichever event was chosen.
    if (event != 0 && walk.nearest != nullptr) {
        EventContextWithNearby context;
        EventContext::ConstructWithNearby(&context, walk.nearest->GetHandle(), 0, 1, nullptr);
        EventService::RaiseFromContext(EventService::Get(), event, &context, &values, nullptr, 0);
        HitRunCounts::NoteGroupAlertRaised();
    }
    SortedKeyVector::Free(&values.vector);
}

// How far the character's sight reaches for no particular subject, at least the unit range;
// 0 when it has no sight profile.
float RangeOf(const Character* c) {
    const SightProfile* profile = VariantSelector::SelectForTarget(&c->variantSelector, nullptr, true);
    // A 0 from here fails every distance test against it, so without a sight profile only the
    // alert radius and the bond can list a member.
    return profile != nullptr ? std::max(GetLastPointValue(&profile->primaryView), kUnitRange) : 0.0f;
}

// A use item whose definition has bit 51 or bit 32 keeps its user's group untold of an attack.
bool UseItemKeepsGroupUntold(const Character* c) {
    const auto* item = static_cast<const WorldEntity*>(c->GetUseItem());
    const HeldItem* held = item != nullptr ? HeldItemRecords::Find(item) : nullptr;
    // Either bit is enough. With no use item, no held record or no definition, the group may be
    // told.
    return held != nullptr && held->definition != nullptr &&
           (held->definition->flagWord & kUntoldGroupFlags) != 0;
}

}  // namespace

// Works out what a hit deals; the points themselves come off in ApplyHitResult. The early returns
// leave the caller's result untouched, so the caller must set it up before the call to tell a
// refused hit from one that counted.
void Character::ProcessHitEvent(Character* c, const EventMessage* e, HitResult* out) {
    if (c == nullptr || e == nullptr) return;
    if (InCooldown(c, e->kind)) return;
    if (VitalsComponent::GetState(&c->vitals, e->kind == HitEvent::kArea) == VitalsComponent::kIgnoresHits ||
        c->IsActionBlocked())
        return;
    WorldEntity* source = e->source.Resolve();
    if (IgnoresAllied(c, source, e->kind)) return;
    if (e->kind == HitEvent::kDirect || e->kind == HitEvent::kImpact || e->kind == HitEvent::kArea)
        HitRunCounts::NoteHitTaken();
    HitResult local;
    HitWorkingCopy data;
    FillWorkingCopy(e, &data);
    HitResponseSet* set = c->hitResponses;
    float amount = 0.0f;
    // Without a response set the amount stays 0, and only the lethal item rule below can raise it.
    if (set != nullptr) {
        amount = e->kind == HitEvent::kArea ? set->ComputeHitAmountArea(c, &data, &local)
                                            : set->ComputeHitAmount(c, &data, &local);
    }
    local.levelBefore = VitalsComponent::GetLevel(&c->vitals);
    local.amount = ProtectedAmount(c, source, amount);
    // Comes after ProtectedAmount on purpose of order: the lethal item replaces the amount with
    // all remaining points, whatever floor was just applied.
    if (IsLethalItemHit(c, e)) local.amount = static_cast<float>(VitalsComponent::GetPoints(&c->vitals));
    if (out != nullptr) *out = local;
}

// Carries out a computed result: stamps and hooks first, then the knowledge of the attacker, then
// damage and responses, then the reaction. Both the event and the result must be non-null. A
// character whose actions are blocked is affected here by impacts only.
void Character::ApplyHitResult(Character* c, const EventMessage* e, HitResult* r, bool report,
                               bool evaluation) {
    if (c->IsActionBlocked() && e->kind != HitEvent::kImpact) return;
    // The level and the state are both read before anything changes the vitals, as later steps
    // need the values the hit met.
    const float before = VitalsComponent::GetLevel(&c->vitals);
    const int32_t state = VitalsComponent::GetState(&c->vitals, e->kind == HitEvent::kArea);
    WorldEntity* source = e->source.Resolve();
    const uint8_t sourceTeam = TeamOf(source);
    // Impacts never count as allied here, so they pass each of the alliance tests below.
    const bool allied = TeamRelations::AreAllied(sourceTeam, c->team) && e->kind != HitEvent::kImpact;
    const bool marked = WorldEntity::IsMarked(source);
    const GameTime now = NowOf(c);
    RecordHitSample(c, r->amount, sourceTeam);
    bool sub6 = false;
    if (e->kind == HitEvent::kDirect) {
        // Must run before the stamp is renewed on the next line, or the pause would measure as 0.
        // The flag is set here and not cleared again in this function.
        if (c->longPauseFlag == 0 && now - c->lastHitStamp > kLongPause) c->longPauseFlag = 1;
        c->lastHitStamp = now;
        const bool noCall = (HitEvent::EventFlags2(e) & HitEvent::kNoSubTypeCall) != 0;
        if (HitEvent::SubType(e) == kSubType6) {
            // Set even when the sub-type call is withheld, because it also keeps the owner action
            // from being evaluated later on.
            sub6 = true;
            if (!noCall && !IsSubType6Exempt(c, source, state)) c->OnHitSubType6(source);
        } else if (HitEvent::SubType(e) == kSubType4) {
            if (!noCall) c->OnHitSubType4(source);
        } else if ((HitEvent::EventFlags(e) & HitEvent::kSkipHook) != 0 && marked) {
            VitalsComponent::ApplyHitFeedback(&source->vitals, 1.0f);
        }
    }
    if (e->kind != HitEvent::kImpact) {
        if (marked) c->statusFlags[8] |= kMarkedHitFlag;
        if (CharacterComponent5* c5 = Slot5Of(c)) c5->OnHit(e, now);
    }
    if (e->kind == HitEvent::kImpact && HitEvent::LocationCount(e) > 0) ApplyImpact(c, e, source, marked);
    // Tests the result's amount before any cap, so a hit later cut to 0 by the last-point rule
    // still names its source as the last attacker. Hits by allies, impacts and hits for nothing
    // leave the record alone.
    if (!allied && e->kind != HitEvent::kImpact && r->amount > 0.0f && c->knowledge != nullptr) {
        LastHitRecord* last = c->knowledge->GetLastHitRecord();
        last->stamp = now;
        last->source = e->source;
        last->team = sourceTeam;
    }
    if (!allied) NotifyTargetOfHit(c);
    // An ignored ally's hit stops short of damage and responses only; the stamps, the sub-type
    // calls and the slot-5 component above have already had it.
    if (!allied || (c->statusFlags[0] & kIgnoreAlliedHits) == 0)
        ApplyToVitalsAndResponses(c, e, r, before, state, report, evaluation, sub6);
    // Done before ShouldReact, which reads the time of the last reaction from this same component.
    if (e->kind == kResetReactionKind) {
        if (auto* reaction = static_cast<CharacterComponent3*>(
                ComponentTable::Get(c->componentTable, CharacterComponentTable::kHitReactionSlot)))
            CharacterComponent3::Reset(reaction);
    }
    // Tested a second time because the hit may have blocked the character's actions by now, and
    // because impacts pass the test at the top even for a blocked one.
    if (c->IsActionBlocked()) {
        if (e->kind == HitEvent::kArea && VitalsComponent::GetPoints(&c->vitals) == 0)
            VitalsComponent::SetDownFlag(&c->vitals);
        // Three outcomes: the silent name ends the hit without a reaction, any other name plays
        // that animation and ends it, and 0 falls through to the ordinary reaction test.
        uint64_t reaction = 0;
        c->GetReactionAnimationName(&reaction);
        if (reaction == kSilentBlockedReaction) return;
        if (reaction != 0) {
            Character::PlayNamedHitReaction(c, e, reaction);
            return;
        }
    }
    if (ShouldReact(c, e, r, allied, state)) React(c, e, r);
}

// Runs the responses and the reaction for a hit without taking points from the vitals. The answer
// tells whether a reaction started, with one exception: an ignored ally's hit answers true
// although nothing was done.
bool Character::ApplyHitResultWithoutDamage(Character* c, const EventMessage* e, HitResult* r) {
    WorldEntity* source = e->source.Resolve();
    const int32_t state = VitalsComponent::GetState(&c->vitals, e->kind == HitEvent::kArea);
    const bool allied = TeamRelations::AreAllied(TeamOf(source), c->team);
    // Only the tracked target's direct hits are stamped here.
    if (e->kind == HitEvent::kDirect && source != nullptr && source == GlobalTrackedEntityHandle()->Resolve())
        c->lastHitStamp = NowOf(c);
    if (allied && (c->statusFlags[0] & kIgnoreAlliedHits) != 0) return true;
    const bool activeBefore = HitResponseSet::AnyActive(c->hitResponses);
    if (state != VitalsComponent::kIgnoresHits && c->hitResponses != nullptr) {
        c->hitResponses->NotifyHit(c, e, r);
        // Looks at other fields of the result than ApplyToVitalsAndResponses does, which tests
        // responded.
        if (r->forceReaction != 0 || r->responseFlagB != 0) c->lastResponseStamp = c->lastHitStamp;
    }
    // Negative amounts become 0 before the conversion, since a negative float has no defined value
    // as an unsigned integer. The fraction is dropped: 12.7 gives 12, and 0.6 gives 0.
    uint32_t dealt = static_cast<uint32_t>(r->amount > 0.0f ? std::trunc(r->amount) : 0.0f);
    const int32_t points = VitalsComponent::GetPoints(&c->vitals);
    // The test for at least 1 point keeps points - 1 from going negative, which as an unsigned
    // number would be huge. With exactly 1 point the value becomes 0 and the set's Apply is
    // skipped.
    if ((c->statusFlags[1] & kKeepsLastPoint) != 0 && dealt != 0 && points >= 1 &&
        dealt > static_cast<uint32_t>(points - 1))
        dealt = static_cast<uint32_t>(points - 1);
    const bool sub6 = e->kind == HitEvent::kDirect && HitEvent::SubType(e) == kSubType6;
    if ((r->zoneCount == 0 || dealt != 0) && state != VitalsComponent::kIgnoresHits &&
        (c->flags & kFullSpawnParts) == 0 && OwnerAction::gEvaluationSwitch == 0 && !sub6)
        EvaluateOwnerAction(c, e, false);
    if (dealt != 0 &&
        HitResponseSet::Apply(c->hitResponses, c, e, VitalsComponent::GetPreviousLevel(&c->vitals),
                              VitalsComponent::GetLevel(&c->vitals)))
        c->lastResponseStamp = c->lastHitStamp;
    if (HitResponseSet::AnyActive(c->hitResponses) != activeBefore) c->responseChangeStamp = c->lastHitStamp;
    // Goes straight to ReactToHit: neither the gap between reactions nor the suppression test
    // applies, and lastReactionStamp is not written here.
    return Character::ReactToHit(c, e, nullptr) != 0;
}

// True means that the hit gets no reaction. ShouldReact asks this before it looks at the time
// since the last one.
bool Character::IsHitReactionSuppressed(const EventMessage* e, const Character* c) {
    if (e->kind == HitEvent::kImpact) {
        // With the flag an impact may cause a reaction on every machine. Without it, the reaction
        // is suppressed offline and on the session's authority, which leaves only the other
        // machines of a networked session to react.
        if ((HitEvent::ImpactFlags(e) & HitEvent::kReactOnAuthority) != 0) return false;
        return !IsNetworkedSession() || Session::IsAuthority();
    }
    const auto* item = static_cast<const WorldEntity*>(c->GetUseItem());
    const bool twoUsers = item != nullptr && ItemUsers::GetPrimaryUser(item) != nullptr &&
                          ItemUsers::GetSecondaryUser(item) != nullptr;
    // Away from the authority, a shared item never suppresses the reaction of a character free to
    // act; the definition and strength tests below are for the authority and for play without a
    // session.
    if (IsNetworkedSession() && !Session::IsAuthority() && !c->IsActionBlocked() && twoUsers) return false;
    if (e->kind != HitEvent::kDirect || !twoUsers || c->IsActionBlocked()) return false;
    const HeldItem* held = HeldItemRecords::Find(item);
    if (held == nullptr || !HeldItem::IsForced(held)) return false;
    // A shared item whose definition keeps its second use quiet takes a sub-type 4 hit without a
    // reaction; for the other sub-types, when the tracked target is one of the users, the
    // slot-5 component's test of the hit's strength decides.
    if (HitEvent::SubType(e) == kSubType4)
        return HeldItem::IsShared(held) && held->definition != nullptr &&
               (held->definition->flagWord & kQuietSharedUseFlag) != 0;
    const WorldEntity* tracked = GlobalTrackedEntityHandle()->Resolve();
    const bool trackedUser = tracked != nullptr && (ItemUsers::GetPrimaryUser(item) == tracked ||
                                                    ItemUsers::GetSecondaryUser(item) == tracked);
    const CharacterComponent5* c5 = Slot5Of(c);
    // Suppression needs all three: the tracked target among the users, a slot-5 component, and a
    // strength that fails its test. If one is missing the character may react.
    return trackedUser && c5 != nullptr && !c5->TestReaction(HitEvent::ReactionStrength(e));
}

// Tells nearby members of the victim's group where the attacker is. Members are gathered first and
// told afterwards, so no record submitted here can affect the test of another member.
void Character::AlertCoordinatedAllies(Character* c, WorldEntity* attacker) {
    if (attacker == nullptr || CharacterVariantE::CastAny(c) != nullptr || c->GetUseItem() != nullptr) return;
    const ActorCoordinator* coordinator = Character::GetCoordinator(c);
    if (coordinator == nullptr) return;
    if (ActorCoordinator::AnyMemberHasEntry(coordinator, c->team, attacker->team)) return;
    const GameTime now = NowOf(c);
    const float radius = GetSharedSettingsRecord()->alertRadius;
    Character* listed[MemberSet::kBucketSize];
    int32_t count = 0;
    // The count is part of the loop condition so that the array cannot overflow; once it is full,
    // the remaining members are not looked at.
    for (MemberSet::Iterator h = MemberSet::Begin(&coordinator->members);
         h != MemberSet::End(&coordinator->members) && count < MemberSet::kBucketSize; ++h) {
        Character* member = Character::Cast(h->ResolveAndTouch());
        if (member == nullptr || member == c || member->IsActionBlocked() || member->knowledge == nullptr)
            continue;
        // A member already alert to the attacker needs no word of it.
        const KnowledgeEntryBase* aboutAttacker =
            ActorKnowledge::FindNewestByHandle(member->knowledge, attacker->GetHandle());
        if (aboutAttacker != nullptr && (aboutAttacker->IsAlerted() || aboutAttacker->IsAlertable()))
            continue;
        const KnowledgeEntryBase* aboutVictim =
            ActorKnowledge::FindNewestByHandle(member->knowledge, c->GetHandle());
        if (aboutVictim == nullptr) continue;
        // Preset to never, so an entry that supplies no stamp is rejected below.
        GameTime stamp = kNeverTime;
        aboutVictim->GetNewestStamp(&stamp);
        // The member's entry about the victim must be less than 300 time units old: with a stamp
        // of 1000, it still counts at 1299 and no longer at 1300.
        if (stamp == kNeverTime || now - stamp >= kAlertRecordAge) continue;
        if (Distance3(member->transform.position, c->transform.position) >= radius) continue;
        listed[count++] = member;
    }
    TargetRecordOptions options;
    TargetRecordOptions::Init(&options);
    options.setMarkFlag = 0;
    options.stampTarget = 0;
    options.word = kAllyAlertMode;
    TargetExtraRecord extra;
    // Both points are addresses inside the two entities, shared by all submissions in the loop
    // below.
    extra.pointA = &attacker->transform.position;
    extra.pointB = &c->transform.position;
    for (int32_t i = 0; i < count; ++i) {
        if (Character::SubmitTargetRecord(listed[i], attacker->GetHandle(), 3, &options, &extra))
            HitRunCounts::NoteAllyAlerted();
    }
}

// The attacker comes from the id stored on the victim, not from the event's source. The event may
// therefore be null; the cause is then 0.
void Character::AlertGroupOfAttack(Character* c, const EventMessage* e) {
    WorldEntity* attacker = World::FindEntityById(c->lastAttackerId);
    if (attacker == nullptr) return;
    // Written before the group is looked up, so the attacker's record is updated even when the
    // victim has no coordinator or its group is not to be told.
    if (Character::CombatRecord* record = Character::GetCombatRecord(attacker)) {
        record->lastAttacked = c->GetHandle();
        record->stamp = NowOf(c);
    }
    ActorCoordinator* coordinator = Character::GetCoordinator(c);
    if (coordinator == nullptr || CharacterVariantE::CastAny(c) != nullptr || UseItemKeepsGroupUntold(c))
        return;
    const bool attackerIsE = CharacterVariantE::CastAny(attacker) != nullptr;
    StimulusRing::PostAtPosition(attackerIsE ? kAttackStimulusFromE : kAttackStimulus,
                                 c->transform.position + kFirstStimulusOffset, c->GetHandle(), 1.0f, nullptr);
    if (ActorCoordinator::TestKeyFor(coordinator, c, kEngagementKey))
        StimulusRing::PostAtPosition(kEngagedStimulus, c->transform.position + kSecondStimulusOffset,
                                     c->GetHandle(), 1.0f, nullptr);
    const float nearRadius = GetSharedSettingsRecord()->alertRadius;
    const float rangeRadius = RangeOf(c);
    const uint64_t cause = e != nullptr ? HitEvent::Cause(e) : 0;
    const bool quietCause = cause == kQuietAlertCause;
    Character* bound = Character::GetBoundCharacter(c);
    GroupAlertWalk walk;
    MemberSet::Iterator end = MemberSet::End(&coordinator->members);
    for (MemberSet::Iterator h = MemberSet::Begin(&coordinator->members); h != end; ++h) {
        Character* member = Character::Cast(h->ResolveAndTouch());
        if (member == nullptr || member == c || member->IsActionBlocked()) continue;
        // A member of variant A takes part only when it is the victim's bound character.
        if (CharacterVariantA::CastAny(member) != nullptr && member != bound) continue;
        if (member->knowledge == nullptr) continue;
        const KnowledgeEntryBase* aboutAttacker =
            ActorKnowledge::FindNewestByHandle(member->knowledge, attacker->GetHandle());
        // Counts before the distance and sight tests, so a member too far away to be listed can
        // still make the attacker known for the whole walk.
        if (aboutAttacker != nullptr && aboutAttacker->IsAlerted()) walk.knowsAttacker = true;
        const float d = Distance3(member->transform.position, c->transform.position);
        // The bound character is listed at any distance and without an entry about the victim. As
        // it skips the test below, it never sets near itself.
        bool listed = member == bound;
        if (!listed) {
            const KnowledgeEntryBase* aboutVictim =
                ActorKnowledge::FindNewestByHandle(member->knowledge, c->GetHandle());
            // Take an alert radius of 10 and a sight range of 25. A member whose entry says it saw
            // the victim is listed and sets near at 8, is only listed at 20, and is left out at
            // 30. A quiet cause lists the member at 8 but leaves near unset.
            if (aboutVictim != nullptr && aboutVictim->IsSeen() && d < nearRadius) {
                listed = true;
                if (!quietCause) walk.near = true;
            } else if (aboutVictim != nullptr && aboutVictim->IsSeen() && d < rangeRadius) {
                listed = true;
            }
        }
        // A full list does not end the walk, since later members can still set knowsAttacker and
        // near. They can no longer become the nearest, which must be a listed member.
        if (!listed || walk.count == MemberSet::kBucketSize) continue;
        walk.listed[walk.count++] = member;
        if (walk.nearest == nullptr || d < walk.nearestDistance) {
            walk.nearest = member;
            walk.nearestDistance = d;
        }
    }
    // An attacker with this bit gets no records submitted about its attack, but the group's event
    // below is still raised.
    if ((attacker->flags & kFullSpawnPartsFlag) == 0) {
        // Waits for the end of the walk because knowsAttacker and near decide what each member is
        // told, and the last member visited can still change them.
        for (int32_t i = 0; i < walk.count; ++i)
            TellOfAttack(walk.listed[i], c, attacker, bound, walk, quietCause);
    }
    RaiseGroupAlert(c, attacker, bound, walk, attackerIsE, e);
    if (walk.near && bound == nullptr) {
        MarkedEntitySet::Remove(c->GetHandle());
        LockedCounter::Increment(&coordinator->sharedCounter);
    }
}

bool Character::HasRecentResponseChange(const Character* c) {
    if (c->responseChangeStamp == kNeverTime) return false;
    const float window = Character::HasDefinitionRecord(c) ? Character::GetDefinitionRecord(c)->responseWindow
                                                           : kDefaultResponseWindow;
    // The product is formed in double and stored as GameTime, as 5 units times 2 to the 32nd no
    // longer fits in 32 bits. With a window of 5, a change at 100 is recent at 104.9 and not at
    // 105.
    return NowOf(c) - c->responseChangeStamp < static_cast<GameTime>(window * 4294967296.0);
}

uint8_t HitFeedback::gSuppressed = 0;
uint8_t HitFeedback::gReactionMarkers = 0;

// The pointer leads into the character itself and is valid only as long as the character is. An
// entity that is not a character gives null.
Character::CombatRecord* Character::GetCombatRecord(WorldEntity* entity) {
    Character* character = Character::Cast(entity);
    return character != nullptr ? &character->combatRecord : nullptr;
}

// Rates how strongly a hit path passing the camera shakes the view; -1 means not at all. The path
// is treated as an endless line, so its closest point may also lie behind the point that was hit.
float HitFeedback::PathIntensity(const Camera* camera, const Vec4& point, const Vec4& direction,
                                 float strength) {
    const float length = Length3(direction);
    // The length test also protects the division below from a zero direction.
    if (camera == nullptr || camera->active == 0 || !(length > 0.0f)) return -1.0f;
    const Vec4 along = direction * (1.0f / length);
    // Projects the camera onto the line. With the camera at the origin, a point at (-5, 0, 2) and
    // a path along x, the step is 5 and the closest point is (0, 0, 2), 2 away.
    const Vec4 nearest = point + along * Dot3(camera->position - point, along);
    const Vec4 offset = nearest - camera->position;
    if (!(Dot3(offset, camera->forward) > 0.0f) || Length3(offset) > kMaxDistance) return -1.0f;
    // A path straight across the view gives 1, one along the view direction gives 0, and one at 45
    // degrees about 0.29. The clamp then lifts weak results to the minimum, so a path that got
    // this far is never rated below it.
    const float across = 1.0f - std::fabs(Dot3(along, camera->forward));
    return std::clamp(strength * across, kMinIntensity, kMaxIntensity);
}

void Character::ApplyEventHit(const EventMessage* event, HitResult* result, bool report, bool evaluation) {
    ApplyHitResult(this, event, result, report, evaluation);
}
