// A hit reaching a character: whether it counts, what it deals, and what the character does
// with it (damage, the hit response set, knowledge of the attacker, the reaction and the
// allies' alert).

#include <cmath>
#include <cstdio>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/character_type_ref.h"
#include "character/core/character_group_registry.h"
#include "character/core/hit_event_fields.h"
#include "character/core/hit_response_set.h"
#include "character/core/hit_result.h"
#include "character/core/hit_run_counts.h"
#include "character/core/hit_working_copy.h"
#include "character/core/look_ahead_validator.h"
#include "character/variants/character_variants.h"
#include "components/character_component3.h"
#include "components/character_component5.h"
#include "engine/actors/held_item.h"
#include "engine/core/name_hash.h"
#include "engine/platform/session.h"
#include "engine/platform/stats.h"
#include "engine/world/entity_now.h"
#include "engine/world/marked_entity_set.h"
#include "engine/world/messages.h"
#include "engine/world/tracked_entity.h"
#include "engine/world/world.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "events/sorted_key_vector.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/stimulus_ring.h"
#include "options/local_player_team.h"

namespace {

constexpr uint8_t kIgnoreAlliedHits = 0x04;  // statusFlags byte 0
constexpr uint8_t kHitReactionsOn = 0x08;    // statusFlags byte 0
constexpr uint8_t kKeepsLastPoint = 0x04;    // statusFlags byte 1
constexpr uint8_t kMarkedHitFlag = 0x40;     // statusFlags byte 8
constexpr GameTime kLongPause = GameTime{9000} << 32;
constexpr GameTime kAlertRecordAge = GameTime{300} << 32;
constexpr uint64_t kSilentBlockedReaction = 0x59d82de012fe95cb;
constexpr uint64_t kHitReportMessage = 0xe58beb5438b2010d;
constexpr uint64_t kNoReactionCauseA = 0xa2aa922866d0479d;
constexpr uint64_t kNoReactionCauseB = 0x8502a9c43b674354;
constexpr int32_t kResetReactionKind = 8;
constexpr int32_t kSubType3 = 3;
constexpr int32_t kSubType4 = 4;
constexpr int32_t kSubType6 = 6;
constexpr uint8_t kFullSpawnParts = 0x02;  // bit 1 of entityFlags
// A held item with this property under this key makes a sub-type 4 hit on its holder lethal.
constexpr int32_t kLethalItemProperty = 188;
constexpr uint64_t kLethalItemKey = HashName64("lethal item");
constexpr float kAlertRadius = 20.0f;
constexpr int32_t kAllyAlertMode = 4;
constexpr uint64_t kAttackStimulus = 0x984d5c7541f1216b;
constexpr uint64_t kAttackStimulusFromE = 0xce96777174ffe08a;
const Vec4 kFirstStimulusOffset{0.0f, 1.0f, 0.0f, 0.0f};
constexpr uint64_t kQuietAlertCause = 0x15e921059eff70c9;
constexpr uint64_t kVictimNameKey = 0x9e2d34a8843a2bd7;
constexpr uint64_t kVictimIdKey = 0x3f1de4b255059713;
constexpr uint64_t kNearKey = 0x211a45e78604eed5;
constexpr uint64_t kKnownAttackerEvent = 0x3297b5a2ac565495;
constexpr uint64_t kKnownAttackerEventE = 0xa175c2cff42efc4c;
constexpr uint64_t kGroupAttackedEvent = 0xa8397428b249e81d;
constexpr uint8_t kFullSpawnPartsFlag = 0x02;  // bit 1 of entityFlags
constexpr float kDefaultReactionGapSeconds = 0.5f;
constexpr GameTime kDefaultResponseWindow = GameTime{5} << 32;

uint8_t TeamOf(const WorldEntity* entity) {
    return entity != nullptr ? entity->team : 0;
}

bool IgnoresAllied(const Character* c, const WorldEntity* source, int32_t kind) {
    return kind != HitEvent::kImpact && TeamRelations::AreAllied(TeamOf(source), c->team) &&
           (c->statusFlags[0] & kIgnoreAlliedHits) != 0;
}

// Without a session, or on the session's authority, direct hits wait out the cooldown.
bool InCooldown(const Character* c, int32_t kind) {
    return (!IsNetworkedSession() || Session::IsAuthority()) && kind == HitEvent::kDirect &&
           c->hitCooldown > 0.0f;
}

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
    const CharacterTypeRecord* type = c->typeRef.typeRecord;
    if (type == nullptr || CharacterVariantD::Cast(const_cast<WorldEntity*>(source)) == nullptr)
        return amount;
    const int32_t points = VitalsComponent::GetPoints(&c->vitals);
    const int64_t d = static_cast<int64_t>(points) - static_cast<int64_t>(std::trunc(amount));
    const int32_t minimum = d > 0 ? type->hitValueA : type->hitValueB;
    return d < minimum ? static_cast<float>(points - minimum) : amount;
}

// One statistics sample per applied hit: what it dealt, keyed by the team it came from.
void RecordHitSample(const Character* c, float amount, uint8_t sourceTeam) {
    char key[StatsSample::kKeyLength];
    std::snprintf(key, sizeof(key), "hit taken from team %u", static_cast<unsigned>(sourceTeam));
    Stats::Record(key, static_cast<int32_t>(std::trunc(amount)), c->transform.position);
}

GameTime ReactionGap() {
    return SecondsToTime(kDefaultReactionGapSeconds);
}

bool ShouldReact(Character* c, const EventMessage* e, const HitResult* r, bool allied, int32_t state) {
    if ((c->statusFlags[0] & kHitReactionsOn) == 0 || !c->CanReactToHitKind(e->kind)) return false;
    if (allied && (c->statusFlags[0] & kIgnoreAlliedHits) != 0 && e->kind != HitEvent::kArea) return false;
    if (Character::IsHitReactionSuppressed(e, c)) return false;
    const bool late = NowOf(c) - c->lastReactionStamp > ReactionGap();
    if (!late && r->forceReaction == 0 && !c->IsActionBlocked()) return false;
    return state != VitalsComponent::kIgnoresHits;
}

void React(Character* c, const EventMessage* e, HitResult* r) {
    CharacterGroupRegistry* groups = GetCharacterGroupRegistry();
    RwSharedHold hold(&groups->lock);
    const uint64_t cause = HitEvent::Cause(e);
    bool started = false;
    if (!(e->kind == HitEvent::kDirect && (cause == kNoReactionCauseA || cause == kNoReactionCauseB)))
        started = Character::ReactToHit(c, e, nullptr) != 0;
    (void)r;
    if (started) {
        c->lastReactionStamp = NowOf(c);
        HitRunCounts::NoteReaction();
    }
    // A started reaction ends the look-ahead validator's run.
    if (started && c->lookAheadValidator != nullptr && LookAheadValidator::IsRunning(c->lookAheadValidator))
        LookAheadValidator::Stop(c->lookAheadValidator);
    EntityHandle report;
    if (WorldEntity* target = c->GetHitReportHandle(&report)->ResolveAndTouch()) {
        TypedValue out;
        SendNamedMessage(&out, target->GetHandle(), kHitReportMessage, EntityHandle{},
                         TypedValue::MakeHandle(c->GetHandle()), TypedValue::MakeHandle(e->source));
    }
}

// The hit's damage and the response set's part in it; a change of the set's activity is
// stamped and reported in the result.
void ApplyToVitalsAndResponses(Character* c, const EventMessage* e, HitResult* r, float before,
                               int32_t state) {
    WorldEntity* source = e->source.Resolve();
    const bool activeBefore = HitResponseSet::AnyActive(c->hitResponses);
    if (state != VitalsComponent::kIgnoresHits && c->hitResponses != nullptr) {
        c->hitResponses->NotifyHit(c, e, r);
        if (r->responded != 0) c->lastResponseStamp = c->lastHitStamp;
    }
    float f = r->amount;
    const int32_t points = VitalsComponent::GetPoints(&c->vitals);
    if ((c->statusFlags[1] & kKeepsLastPoint) != 0 && f > 0.0f && points > 0 &&
        f > static_cast<float>(points - 1))
        f = static_cast<float>(points - 1);
    if (e->kind == HitEvent::kDirect && (HitEvent::EventFlags2(e) & HitEvent::kNeverLethal) != 0 &&
        CharacterVariantD::Cast(source) != nullptr && f >= static_cast<float>(points))
        f = static_cast<float>(points > 0 ? points - 1 : 0);
    if (f > 0.0f) {
        c->ApplyDamage(f, e->kind == HitEvent::kArea, 0, e->kind == HitEvent::kDirect);
        HitRunCounts::NotePointsApplied(points - VitalsComponent::GetPoints(&c->vitals));
        const float after = VitalsComponent::GetLevel(&c->vitals);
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
    Character* listed[MemberHandleSet::kBucketSize];
    int32_t count = 0;
    Character* nearest = nullptr;
    float nearestDistance = 0.0f;
    bool knowsAttacker = false;
    bool near = false;
};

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
    if (member == bound && !walk.knowsAttacker) {
        SubmitAlertRecord(member, c->GetHandle(), 2, &victimAt, &victimAt, false);
    } else if (walk.knowsAttacker && !quietCause) {
        SubmitAlertRecord(member, attacker->GetHandle(), 2, nullptr, nullptr, true);
    } else {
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
    if (walk.knowsAttacker) {
        event = attackerIsE ? kKnownAttackerEventE : kKnownAttackerEvent;
    } else if (!(bound != nullptr && bound == walk.nearest && walk.count <= 1)) {
        event = kGroupAttackedEvent;
    }
    (void)attacker;
    if (event != 0 && walk.nearest != nullptr) {
        EventContextWithNearby context;
        EventContext::ConstructWithNearby(&context, walk.nearest->GetHandle(), 0, 1, nullptr);
        EventService::RaiseFromContext(EventService::Get(), event, &context, &values, nullptr, 0);
        HitRunCounts::NoteGroupAlertRaised();
    }
    SortedKeyVector::Free(&values.vector);
}

}  // namespace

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
    if (set != nullptr) {
        amount = e->kind == HitEvent::kArea ? set->ComputeHitAmountArea(c, &data, &local)
                                            : set->ComputeHitAmount(c, &data, &local);
    }
    local.levelBefore = VitalsComponent::GetLevel(&c->vitals);
    local.amount = ProtectedAmount(c, source, amount);
    if (IsLethalItemHit(c, e)) local.amount = static_cast<float>(VitalsComponent::GetPoints(&c->vitals));
    if (out != nullptr) *out = local;
}

void Character::ApplyHitResult(Character* c, const EventMessage* e, HitResult* r, bool report,
                               bool evaluation) {
    (void)report, (void)evaluation;
    if (c->IsActionBlocked() && e->kind != HitEvent::kImpact) return;
    const float before = VitalsComponent::GetLevel(&c->vitals);
    const int32_t state = VitalsComponent::GetState(&c->vitals, e->kind == HitEvent::kArea);
    WorldEntity* source = e->source.Resolve();
    const uint8_t sourceTeam = TeamOf(source);
    const bool allied = TeamRelations::AreAllied(sourceTeam, c->team) && e->kind != HitEvent::kImpact;
    const bool marked = WorldEntity::IsMarked(source);
    const GameTime now = NowOf(c);
    RecordHitSample(c, r->amount, sourceTeam);
    if (e->kind == HitEvent::kDirect) {
        if (c->longPauseFlag == 0 && now - c->lastHitStamp > kLongPause) c->longPauseFlag = 1;
        c->lastHitStamp = now;
        const bool noCall = (HitEvent::EventFlags2(e) & HitEvent::kNoSubTypeCall) != 0;
        if (HitEvent::SubType(e) == kSubType6) {
            if (!noCall && !IsSubType6Exempt(c, source, state)) c->OnHitSubType6(source);
        } else if (HitEvent::SubType(e) == kSubType4) {
            if (!noCall) c->OnHitSubType4(source);
        } else if ((HitEvent::EventFlags(e) & HitEvent::kSkipHook) != 0 && marked) {
            VitalsComponent::ApplyHitFeedback(&source->vitals, 1.0f);
        }
    }
    if (e->kind != HitEvent::kImpact && marked) c->statusFlags[8] |= kMarkedHitFlag;
    if (!allied && e->kind != HitEvent::kImpact && r->amount > 0.0f && c->knowledge != nullptr) {
        LastHitRecord* last = c->knowledge->GetLastHitRecord();
        last->stamp = now;
        last->source = e->source;
        last->team = sourceTeam;
    }
    if (!allied || (c->statusFlags[0] & kIgnoreAlliedHits) == 0)
        ApplyToVitalsAndResponses(c, e, r, before, state);
    if (e->kind == kResetReactionKind) {
        if (auto* reaction = static_cast<CharacterComponent3*>(
                ComponentTable::Get(c->componentTable, CharacterComponentTable::kHitReactionSlot)))
            CharacterComponent3::Reset(reaction);
    }
    if (c->IsActionBlocked()) {
        if (e->kind == HitEvent::kArea && VitalsComponent::GetPoints(&c->vitals) == 0)
            VitalsComponent::SetDownFlag(&c->vitals);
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
        if (r->forceReaction != 0 || r->responseFlagB != 0) c->lastResponseStamp = c->lastHitStamp;
    }
    uint32_t dealt = static_cast<uint32_t>(r->amount > 0.0f ? std::trunc(r->amount) : 0.0f);
    const int32_t points = VitalsComponent::GetPoints(&c->vitals);
    if ((c->statusFlags[1] & kKeepsLastPoint) != 0 && dealt != 0 && points >= 1 &&
        dealt > static_cast<uint32_t>(points - 1))
        dealt = static_cast<uint32_t>(points - 1);
    if (dealt != 0 &&
        HitResponseSet::Apply(c->hitResponses, c, e, VitalsComponent::GetPreviousLevel(&c->vitals),
                              VitalsComponent::GetLevel(&c->vitals)))
        c->lastResponseStamp = c->lastHitStamp;
    if (HitResponseSet::AnyActive(c->hitResponses) != activeBefore) c->responseChangeStamp = c->lastHitStamp;
    return Character::ReactToHit(c, e, nullptr) != 0;
}

bool Character::IsHitReactionSuppressed(const EventMessage* e, const Character* c) {
    if (e->kind == HitEvent::kImpact) {
        if ((HitEvent::ImpactFlags(e) & HitEvent::kReactOnAuthority) != 0) return false;
        return !IsNetworkedSession() || Session::IsAuthority();
    }
    // Other kinds are suppressed only for a use item held by two users, which items do not
    // keep yet.
    (void)c;
    return false;
}

void Character::AlertCoordinatedAllies(Character* c, WorldEntity* attacker) {
    if (attacker == nullptr || CharacterVariantE::CastAny(c) != nullptr || c->GetUseItem() != nullptr) return;
    const ActorCoordinator* coordinator = Character::GetCoordinator(c);
    if (coordinator == nullptr) return;
    if (ActorCoordinator::AnyMemberHasEntry(coordinator, c->team, attacker->team)) return;
    const GameTime now = NowOf(c);
    Character* listed[MemberHandleSet::kBucketSize];
    int32_t count = 0;
    for (const EntityHandle* h = MemberHandleSet::Begin(&coordinator->members);
         h != MemberHandleSet::End(&coordinator->members) && count < MemberHandleSet::kBucketSize; ++h) {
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
        GameTime stamp = kNeverTime;
        aboutVictim->GetNewestStamp(&stamp);
        if (stamp == kNeverTime || now - stamp >= kAlertRecordAge) continue;
        if (Distance3(member->transform.position, c->transform.position) >= kAlertRadius) continue;
        listed[count++] = member;
    }
    TargetRecordOptions options;
    TargetRecordOptions::Init(&options);
    options.setMarkFlag = 0;
    options.stampTarget = 0;
    options.word = kAllyAlertMode;
    TargetExtraRecord extra;
    extra.pointA = &attacker->transform.position;
    extra.pointB = &c->transform.position;
    for (int32_t i = 0; i < count; ++i) {
        if (Character::SubmitTargetRecord(listed[i], attacker->GetHandle(), 3, &options, &extra))
            HitRunCounts::NoteAllyAlerted();
    }
}

void Character::AlertGroupOfAttack(Character* c, const EventMessage* e) {
    WorldEntity* attacker = World::FindEntityById(c->lastAttackerId);
    if (attacker == nullptr) return;
    ActorCoordinator* coordinator = Character::GetCoordinator(c);
    if (coordinator == nullptr || CharacterVariantE::CastAny(c) != nullptr) return;
    const bool attackerIsE = CharacterVariantE::CastAny(attacker) != nullptr;
    StimulusRing::PostAtPosition(attackerIsE ? kAttackStimulusFromE : kAttackStimulus,
                                 c->transform.position + kFirstStimulusOffset, c->GetHandle(), 1.0f, nullptr);
    const uint64_t cause = e != nullptr ? HitEvent::Cause(e) : 0;
    const bool quietCause = cause == kQuietAlertCause;
    Character* bound = Character::GetBoundCharacter(c);
    GroupAlertWalk walk;
    const EntityHandle* end = MemberHandleSet::End(&coordinator->members);
    for (const EntityHandle* h = MemberHandleSet::Begin(&coordinator->members); h != end; ++h) {
        Character* member = Character::Cast(h->ResolveAndTouch());
        if (member == nullptr || member == c || member->IsActionBlocked()) continue;
        if (CharacterVariantA::CastAny(member) != nullptr && member != bound) continue;
        if (member->knowledge == nullptr) continue;
        const KnowledgeEntryBase* aboutAttacker =
            ActorKnowledge::FindNewestByHandle(member->knowledge, attacker->GetHandle());
        if (aboutAttacker != nullptr && aboutAttacker->IsAlerted()) walk.knowsAttacker = true;
        const float d = Distance3(member->transform.position, c->transform.position);
        bool listed = member == bound;
        if (!listed) {
            const KnowledgeEntryBase* aboutVictim =
                ActorKnowledge::FindNewestByHandle(member->knowledge, c->GetHandle());
            if (aboutVictim != nullptr && aboutVictim->IsSeen() && d < kAlertRadius) {
                listed = true;
                if (!quietCause) walk.near = true;
            }
        }
        if (!listed || walk.count == MemberHandleSet::kBucketSize) continue;
        walk.listed[walk.count++] = member;
        if (walk.nearest == nullptr || d < walk.nearestDistance) {
            walk.nearest = member;
            walk.nearestDistance = d;
        }
    }
    if ((attacker->flags & kFullSpawnPartsFlag) == 0) {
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
    return NowOf(c) - c->responseChangeStamp < kDefaultResponseWindow;
}

void Character::ApplyEventHit(const EventMessage* event, HitResult* result, bool report, bool evaluation) {
    ApplyHitResult(this, event, result, report, evaluation);
}
