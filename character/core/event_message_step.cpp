// The character's handling of an event record (message kEventMessageId): the gates, the hit's
// computation and damage, knowledge of the attacker, the facts of the event, the note to the
// source and, when the character goes down, the cause and the awareness message.

#include <algorithm>
#include <cstring>

#include "character/class/attached_children.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/hit_event_fields.h"
#include "character/core/hit_hook_object.h"
#include "character/core/hit_response_set.h"
#include "character/core/hit_result.h"
#include "character/core/hit_run_counts.h"
#include "character/core/hit_summary_maker.h"
#include "character/variants/character_variants.h"
#include "components/table_parts.h"
#include "engine/actors/carrier_hit_record.h"
#include "engine/actors/carrier_view.h"
#include "engine/actors/held_item_records.h"
#include "engine/actors/step_driver.h"
#include "engine/core/global_mode.h"
#include "engine/core/log.h"
#include "engine/data/activity_postings.h"
#include "engine/data/named_records.h"
#include "engine/effects/cause_definitions.h"
#include "engine/effects/impact_effect_queue.h"
#include "engine/interaction/item_users.h"
#include "engine/platform/down_report.h"
#include "engine/platform/session.h"
#include "engine/platform/stats.h"
#include "engine/players/event_replication.h"
#include "engine/players/reference_list.h"
#include "engine/render/debug_draw.h"
#include "engine/render/view_grid.h"
#include "engine/spatial/part_ref.h"
#include "engine/spatial/surface_materials.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_spawner.h"
#include "engine/world/messages.h"
#include "engine/world/tracked_entity.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "entities/base/owner_action.h"
#include "entities/types/entity_request_slots.h"
#include "entities/types/impact_effects.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "events/sorted_key_vector.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/event_tracker.h"
#include "options/event_target_evaluation.h"

uint8_t HitHookSwitch = 0;
uint8_t HitDebugDrawSwitch = 0;

namespace {
HitSummaryMaker g_hitSummaryMaker = nullptr;
}  // namespace

bool SetHitSummaryMaker(HitSummaryMaker maker) {
    g_hitSummaryMaker = maker;
    return true;
}

const void* MakeHitSummaryOf(const EventMessage* event) {
    return g_hitSummaryMaker != nullptr && event != nullptr ? g_hitSummaryMaker(event) : nullptr;
}

namespace {

constexpr uint64_t kDealtMessage = 0x17635cc65f7fdd2e;
constexpr uint64_t kSourceNoteMessage = 0x0d96b589a3367885;
constexpr uint64_t kAwarenessMessage = 0xf0d7e84b29543a2f;
constexpr uint64_t kCauseFact = 0xce48edbe7c39d463;
constexpr uint64_t kKindFact = 0x6c998d50da238eff;
constexpr uint64_t kSkipHookFact = 0xdde5dfd9899a2563;
constexpr int32_t kTrackedTargetState = 3;
constexpr float kBlockedResponseLimit = 0.0f;
constexpr int32_t kWarningLevel3 = 3;
constexpr uint64_t kAwardTableName = 0xe9567600eca8e4b5;
constexpr uint64_t kReactionEvent = 0x5bf1311fdb600c78;
constexpr uint8_t kFullSpawnPartsFlag = 0x02;  // bit 1 of entityFlags
constexpr uint64_t kAwardMessage = 0x2197c021644c2fab;
constexpr uint64_t kHeldEvent = 0x6e11c28d0eba7ef3;
constexpr uint64_t kHeldNameFact = 0x8f01cb73ae66853c;
constexpr uint64_t kSideDefault = 0x24b477ada208116c;
constexpr uint64_t kSideHitBehind = 0x362a474f1e9a2114;
constexpr uint64_t kSideHitAhead = 0x76c868886fc7108b;
// A location this far above the character's position tells front from back.
constexpr float kSideHeightLimit = 0.5f;
// Below this squared length an effect direction gives no direction.
constexpr float kSmallDirection = 1e-6f;
constexpr uint64_t kPlayerType = 0x333dc56ddffd8ea0;
// Marks where the player brought a character down, while the application state asks for it.
constexpr uint64_t kDownMarkerType = 0xa78371b590fa2da7;
constexpr uint8_t kImpactStatusBit = 0x20;              // statusFlags byte 0, bit 5
constexpr uint64_t kSecondUserFlag = uint64_t{1} << 4;  // of a use item's definition
// What a direct hit's flags tell the spawner's report.
constexpr uint8_t kRespondedBit = 0x04;     // eventFlags
constexpr uint8_t kAskResponsesBit = 0x08;  // eventFlags
constexpr uint8_t kBlockingHitBit = 0x20;   // eventFlags
constexpr uint8_t kExposedSpotBit = 0x08;   // eventFlags2
constexpr uint8_t kShowsItselfBit = 0x20;   // statusFlags byte 11
constexpr GameTime kAwardMarkerLifetime = GameTime{600} << 32;
constexpr float kAwardMarkerHeight = 2.0f;
constexpr float kAwardMarkerRadius = 0.25f;

// The record as an event aimed onward: from where it came, along its first point's direction,
// with one type bit for its kind. A record with no such direction aims nowhere.
void BroadcastDirectedEvent(const EventMessage* e) {
    if (e->hit.pointCount == 0 || e->kind < 0 || e->kind > 31) return;
    const Vec4 direction = e->hit.points[0].direction;
    const float length = Length3(direction);
    if (!(length > 0.0f)) return;
    const DirectedEvent event{e->instigator.transform.position, direction * (1.0f / length),
                              e->source.Resolve(), 1u << static_cast<uint32_t>(e->kind)};
    EntityRequestSlots::BroadcastEvent(GetEntityRequestSlots(), event);
}

const char* const kKindTexts[] = {"direct", "impact", "area",   "volume",  "state", "kind 5", "kind 6",
                                  "swing",  "reset",  "kind 9", "kind 10", "plain", "kind 12"};

// The tracked-target class stands for the one entity the engine tracks.
bool SourceIsTrackedTarget(const EventMessage* e) {
    const WorldEntity* source = e->source.Resolve();
    return source != nullptr && source == GlobalTrackedEntityHandle()->Resolve();
}

void WriteEventFacts(Character* c, const EventMessage* e, const EventMessage* direct) {
    c->ownLock.Lock();
    SortedKeyInsertResult out;
    LockedKeyVector::InsertOrAssign(&c->factTable, &out, &kCauseFact,
                                    TypedValue::MakeKey(HitEvent::Cause(e)));
    LockedKeyVector::InsertOrAssign(&c->factTable, &out, &kKindFact, TypedValue::MakeInt(e->kind));
    const bool skipHook = direct != nullptr && (HitEvent::EventFlags(direct) & HitEvent::kSkipHook) != 0;
    LockedKeyVector::InsertOrAssign(&c->factTable, &out, &kSkipHookFact, TypedValue::MakeBool(skipHook));
    c->ownLock.Unlock();
    HitRunCounts::NoteEventFacts();
}

void PostDealt(Character* c, const EventMessage* e, int32_t dealt) {
    NamedMessage message;
    message.id = kDealtMessage;
    message.sender = c->GetHandle();
    message.args[0] = TypedValue::MakePointer(e);
    message.args[1] = TypedValue::MakeKey(c->scriptId);
    message.args[2] = TypedValue::MakeInt(dealt);
    message.argCount = 3;
    EventQueue::ForwardMessage(GetGlobalMessageQueue(), message);
}

int32_t DealtAmount(const Character* c, float amount) {
    const int32_t points = VitalsComponent::GetPoints(&c->vitals);
    if (!(amount > 0.0f)) return 0;
    return amount >= static_cast<float>(points) ? points : static_cast<int32_t>(amount);
}

void TellSource(Character* c, const EventMessage* e, const EventMessage* direct, int32_t dealt) {
    WorldEntity* source = e->source.ResolveAndTouch();
    TypedValue out;
    SendNamedMessage(&out, source != nullptr ? source->GetHandle() : EntityHandle{}, kSourceNoteMessage,
                     EntityHandle{}, TypedValue::MakeHandle(c->GetHandle()), TypedValue::MakePointer(direct),
                     TypedValue::MakeKey(HitEvent::Cause(e)), TypedValue::MakeInt(dealt));
}

void RecordDownSamples(const Character* c, const WorldEntity* s, int32_t kind, bool wasBlocked, bool awarded);

void ReportDownToSession(Character* c, const EventMessage* e, const WorldEntity* s, bool wasBlocked);

void ProcessDown(Character* c, const EventMessage* e, bool wasBlocked, bool shared, bool awarded) {
    c->lastAttackerId = 0;
    WorldEntity* source = e->source.Resolve();
    if (!wasBlocked) {
        c->lastAttackerHandle = source != nullptr ? source->GetHandle() : EntityHandle{};
        c->GetCauseName(&c->nameHash, e);
        const WorldEntity* attacker = c->lastAttackerHandle.Resolve();
        c->lastAttackerId = attacker != nullptr ? attacker->scriptId : 0;
        if (!shared) Character::AlertGroupOfAttack(c, e);
        c->lastAttackCause = NetworkSessionFlag != 0 && e->kind == HitEvent::kImpact
                                 ? HitEvent::ImpactEffectId(e)
                                 : HitEvent::Cause(e);
        CarrierView carrier;
        if (e->kind == HitEvent::kImpact && Entity::AsCarrier(source, &carrier))
            CarrierHitRecord::NoteDown(carrier.carrier->transform.position, c, HitEvent::Cause(e), 0, 0, true,
                                       GetGlobalMode() != 3);
        c->blockedLevel = GetGlobalMode();
    }
    c->attackerPeerId = 0;
    if (source != nullptr) RecordDownSamples(c, source, e->kind, wasBlocked, awarded);
    WorldEntity* told = e->source.ResolveAndTouch();
    TypedValue out;
    SendNamedMessage(&out, told != nullptr ? told->GetHandle() : EntityHandle{}, kAwarenessMessage,
                     EntityHandle{}, TypedValue::MakeHandle(c->GetHandle()), TypedValue::MakeInt(e->kind),
                     TypedValue::MakeKey(HitEvent::Cause(e)));
    ReportDownToSession(c, e, source, wasBlocked);
}

// An award table takes the hit of a variant-C or variant-E character not carried by anyone:
// an awarded hit never takes the last point, and the award goes to the global queue.
bool Award(Character* c, const EventMessage* e, const EventMessage* direct, const WorldEntity* s,
           const void* summary, HitResult* h) {
    auto* table = static_cast<ActivityTable*>(NameRegistry::Get(kAwardTableName));
    if (table == nullptr ||
        (CharacterVariantC::CastAny(c) == nullptr && CharacterVariantE::CastAny(c) == nullptr))
        return false;
    if (direct != nullptr && (HitEvent::EventFlags(direct) & HitEvent::kSkipHook) != 0) return false;
    if (c->carrierHandle.ResolveAndTouch() != nullptr) return false;
    uint32_t amountBits = 0;
    std::memcpy(&amountBits, &h->amount, sizeof(amountBits));
    const uint64_t values[5] = {c->scriptId, s != nullptr ? s->scriptId : 0, HitEvent::Cause(e),
                                reinterpret_cast<uintptr_t>(summary), amountBits};
    if (!Activity::PostValues(table, values, 5)) return false;
    const int32_t points = VitalsComponent::GetPoints(&c->vitals);
    if (h->amount > static_cast<float>(points)) h->amount = static_cast<float>(points - 1);
    NamedMessage message;
    message.id = kAwardMessage;
    message.sender = c->GetHandle();
    if (summary != nullptr) message.args[0] = TypedValue::MakePointer(summary);
    message.args[1] = TypedValue::MakeKey(s != nullptr ? s->scriptId : 0);
    message.args[2] = TypedValue::MakeKey(c->scriptId);
    message.argCount = 3;
    EventQueue::ForwardMessage(GetGlobalMessageQueue(), message);
    return true;
}

// A blocked character is still evaluated as the hit's owner, unless it takes no hits, keeps
// the full spawn parts or owner evaluation is switched off.
void EvaluateBlockedOwner(Character* c, const EventMessage* e) {
    if (VitalsComponent::GetState(&c->vitals, e->kind == HitEvent::kArea) == VitalsComponent::kIgnoresHits ||
        (c->flags & kFullSpawnPartsFlag) != 0 || OwnerAction::gEvaluationSwitch != 0)
        return;
    if (e->hit.amount > 0.0f) EvaluateOwnerAction(c, e, false);
}

// The targeting rules' evaluation, when the event asks for one: kept whole on the character,
// and its mode marks the hit as targeted (mode 3). 0 when nothing was evaluated.
int32_t EvaluateEventTargets(Character* c, const EventMessage* e, HitResult* h) {
    if ((HitEvent::EvaluationFlags(e) & HitEvent::kEvaluateTargets) == 0) return 0;
    EvaluateTargets(&c->lastEvaluation, e, c, c->GetMode());
    h->flagE = c->lastEvaluation.mode == 3 ? 1 : 0;
    return c->lastEvaluation.mode;
}

// An evaluation that names a key: the hit zone of a character that may act; a blocked one lets
// go of its hold and, the first time its step driver holds it, says so once.
void UseEvaluation(Character* c, bool blocked) {
    if (!blocked) {
        c->lastHitZone = c->lastEvaluation.key;
        return;
    }
    if (ReactionComponent* hold = CharacterComponentTable::GetReactionComponent(c->GetComponentTable()))
        if (hold->IsEngaged()) hold->Release();
    const StepDriver* driver = c->GetStepDriver();
    if (c->holdEventRaised != 0 || driver == nullptr || !driver->IsHolding()) return;
    c->holdEventRaised = 1;
    KeyedValue storage[32];
    LockedKeyVector facts;
    facts.vector.items = storage;
    facts.vector.capacity = 32;
    uint64_t name = 0;
    Character::GetEffectiveNameHash(c, &name);
    SortedKeyInsertResult out;
    LockedKeyVector::InsertOrAssign(&facts, &out, &kHeldNameFact, TypedValue::MakeKey(name));
    EventContextWithNearby context;
    EventContext::ConstructWithNearby(&context, c->GetHandle(), 1, 1, nullptr);
    EventService::RaiseFromContext(EventService::Get(), kHeldEvent, &context, &facts, nullptr, 0);
    SortedKeyVector::Free(&facts.vector);
}

// A target record of the hit's source, of the kind the hit and the knowledge of the source
// give: a source the character knows of is where it stands; the centre of an area hit stands
// for a source it does not know.
void SubmitSourceRecord(Character* c, const EventMessage* e, WorldEntity* s) {
    if (e->kind == HitEvent::kStateExposure) return;
    const KnowledgeEntryBase* known =
        c->knowledge != nullptr ? ActorKnowledge::FindNewestByHandle(c->knowledge, s->GetHandle()) : nullptr;
    const bool aware = known != nullptr && (known->HasStateB() || known->HasStateA());
    int32_t kind = aware ? 2 : 3;
    TargetExtraRecord extra;
    extra.pointA = &s->transform.position;
    if (e->kind == HitEvent::kArea) {
        kind = 3;
        if (!aware) extra.pointA = &HitEvent::AreaVector(e);
    } else if (e->kind == HitEvent::kImpact) {
        kind = 2;
    }
    TargetRecordOptions options;
    TargetRecordOptions::Init(&options);
    Character::SubmitTargetRecord(c, s->GetHandle(), kind, &options, &extra);
}

// Whether the cause's definition says its hits alert no one.
bool CauseWithoutAlert(uint64_t causeDetail) {
    const CauseDefinition* definition = CauseDefinitions::Find(causeDetail);
    return definition != nullptr && definition->noAlert != 0;
}

// A character still up takes a target record of the hit's source and shares its attention;
// when it shared nothing, its allies are told of the attack unless the cause says not.
// Answers whether it shared.
bool KnowTheSource(Character* c, const EventMessage* e, WorldEntity* s, WorldEntity* a) {
    if (s != nullptr && (c->flags & kFullSpawnPartsFlag) == 0) SubmitSourceRecord(c, e, s);
    const bool shared = Character::ShareAttention(c, false);
    if (!shared && !CauseWithoutAlert(HitEvent::CauseDetail(e))) Character::AlertCoordinatedAllies(c, a);
    return shared;
}

// The impact effect of a direct or impact hit that dealt something: at the first location,
// facing its effect direction, or against its push when that direction is too short.
void QueueImpactEffect(const Character* c, const EventMessage* e) {
    if ((e->kind != HitEvent::kDirect && e->kind != HitEvent::kImpact) || !(e->hit.amount > 0.0f) ||
        HitEvent::LocationCount(e) == 0)
        return;
    const HitPoint& first = e->hit.points[0];
    Vec4 d = Dot3(first.normal, first.normal) > kSmallDirection ? first.normal : first.direction * -1.0f;
    d.w = 0.0f;
    if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z) || !(Dot3(d, d) > 0.0f)) return;
    ImpactEffects::Queue(ImpactEffects::GetQueue(),
                         ImpactEffectRequest{c->GetHandle(), first.position, d, e->kind});
    HitRunCounts::NoteImpactEffectQueued();
}

// Which side of the character a high hit came from: from behind when the character stands
// ahead of the hit along its facing, else from ahead; a hit at body height, or without a
// location, has the default side.
uint64_t ReactionSide(const Character* c, const EventMessage* e) {
    if (HitEvent::LocationCount(e) == 0) return kSideDefault;
    const Vec4& at = e->hit.points[0].position;
    if (!(at.y - c->transform.position.y > kSideHeightLimit)) return kSideDefault;
    const Vec4 p = e->kind == HitEvent::kArea ? HitEvent::AreaVector(e) : at;
    return Dot3(c->transform.position - p, Transform::Forward(&c->transform)) > 0.0f ? kSideHitBehind
                                                                                     : kSideHitAhead;
}

// A use item whose definition keeps its second user to itself, with the character as that
// user: the event's handling ends with the reactions.
bool HoldsSecondUseOfItsItem(const Character* c) {
    const auto* item = static_cast<const WorldEntity*>(c->GetUseItem());
    const HeldItem* held = item != nullptr ? HeldItemRecords::Find(item) : nullptr;
    return held != nullptr && held->definition != nullptr &&
           (held->definition->flagWord & kSecondUserFlag) != 0 && ItemUsers::GetSecondaryUser(item) == c;
}

// The attached reaction objects of a hit whose record asks for one, and the reaction event.
// True when the handling ends here.
bool PlayAttachedReactions(Character* c, const EventMessage* e, float amount, bool down) {
    const uint8_t flags = HitEvent::EventReactionFlags(e);
    if ((c->flags & kFullSpawnPartsFlag) != 0 || (flags & (HitEvent::kReactionA | HitEvent::kReactionB)) == 0)
        return false;
    if (down) c->deathReactionFlag = 1;
    const uint64_t side = ReactionSide(c, e);
    if ((flags & HitEvent::kReactionA) != 0)
        Character::SpawnOrUpdateAttachedChild(c, side, amount);
    else
        Character::UpdateAttachedReaction(c, side, amount);
    EventQueue::PostNamed(GetGlobalMessageQueue(), kReactionEvent, TypedValue::MakeKey(c->scriptId));
    return HoldsSecondUseOfItsItem(c);
}

// In a session the peers hear of the record when it asks to be replicated, or when the character
// may act and is blocked.
// In a session the victim's reference entry notes the hit by the peer that plays its source.
void NoteSessionHit(const Character* c, const WorldEntity* s, float amount) {
    if (NetworkSessionFlag == 0 || !c->IsActionAllowed() || s == nullptr) return;
    ReferenceList* list = GetGlobalReferenceList();
    ReferenceEntry* entry = ReferenceList::Add(list, c->scriptId);
    const ReferenceEntry* from = ReferenceList::FindEntity(list, s);
    if (entry == nullptr || from == nullptr) return;
    const uint32_t id = from->id.load(std::memory_order_relaxed);
    if (id != 0) ReferenceEntry::NoteHit(entry, id, static_cast<int32_t>(amount));
}

// The session hears who brought the character down, and which other peers it goes to.
void ReportDownToSession(Character* c, const EventMessage* e, const WorldEntity* s, bool wasBlocked) {
    if (NetworkSessionFlag == 0) return;
    ReferenceList* list = GetGlobalReferenceList();
    if (const ReferenceEntry* from = ReferenceList::FindEntity(list, s)) {
        c->attackerPeerId = from->id.load(std::memory_order_relaxed);
        const Character* player = Character::CastAny(const_cast<WorldEntity*>(s));
        if (!wasBlocked && player != nullptr && player->typeKey == kPlayerType &&
            (HitEvent::EventReactionFlags(e) & HitEvent::kReplicate) != 0)
            c->OnDownedByPlayer(e);
    }
    if (!c->IsActionAllowed()) return;
    c->peerCount = 0;
    const SessionSet* peers = ReferenceList::GetSessionSet(list);
    for (int32_t i = 0; i < ReferenceList::kCapacity; ++i) {
        const ReferenceEntry* entry = ReferenceList::GetEntry(list, i);
        if (entry == nullptr) break;
        const uint32_t id = entry->id.load(std::memory_order_relaxed);
        if (id == c->attackerPeerId || !SessionSet::Contains(peers, id)) continue;
        c->peerIds[c->peerCount++] = id;
    }
    Session::ReportDown(c->scriptId, reinterpret_cast<uintptr_t>(c->GetOwnerRecord()), c->attackerPeerId,
                        c->lastAttackerId, c->peerIds, c->peerCount, c->nameHash, c->lastAttackCause);
}

void ReplicateToPeers(const Character* c, const EventMessage* e) {
    if (NetworkSessionFlag == 0) return;
    const bool send = (HitEvent::EventReactionFlags(e) & HitEvent::kReplicate) != 0 ||
                      (c->IsActionAllowed() && c->IsActionBlocked());
    if (!send) return;
    if (e->kind == HitEvent::kDirect) EventReplication::SendDirect(e);
    if (e->kind == HitEvent::kImpact) EventReplication::SendImpact(e);
    if (e->kind == HitEvent::kArea) EventReplication::SendArea(e, c, 0);
}

void SpawnDownMarker() {
    SpawnParams params;
    SpawnParams::InitForType(&params, kDownMarkerType, nullptr, 0);
    SpawnEntity(&params);
}

// Statistics of a character going down: by its type when the player brought it down, and by
// its hold state when it was held. An awarded down is marked above the character for the
// developer.
void RecordDownSamples(const Character* c, const WorldEntity* s, int32_t kind, bool wasBlocked,
                       bool awarded) {
    const Character* player = Character::CastAny(const_cast<WorldEntity*>(s));
    const bool byPlayer = player != nullptr && player->typeKey == kPlayerType && !wasBlocked;
    if (byPlayer) {
        Stats::Record("down by the player", 1, c->transform.position);
        if (c->eventTracker != nullptr) EventTracker::NoteHitByPlayer(c->eventTracker, c);
        const AppState* app = AppState::Get();
        if (app != nullptr && app->spawnCounter != 0 && kind != 0) SpawnDownMarker();
    }
    if (c->holdFlag != 0) Stats::Record("down while held", 1, c->transform.position);
    if (!awarded || HitDebugDrawSwitch == 0) return;
    DebugDrawOptions options{};
    options.lifetime = kAwardMarkerLifetime;
    Vec4 above = c->transform.position;
    above.y += kAwardMarkerHeight;
    DebugDraw::DrawMarker(options, above, kDebugColourYellow, kAwardMarkerRadius, "awarded");
}

// The amount rounded toward zero; one no 32-bit count can hold reads as 0.
int32_t TruncatedAmount(float amount) {
    if (!(amount > -2147483520.0f && amount < 2147483520.0f)) return 0;
    return static_cast<int32_t>(amount);
}

// A clean hit on an exposed character that nothing holds: a direct hit that does not block,
// marks an exposed spot and lands while the character shows itself.
bool IsExposedHit(const Character* c, const EventMessage* direct) {
    if (direct == nullptr || (HitEvent::EventFlags(direct) & kBlockingHitBit) != 0 ||
        (HitEvent::EventFlags2(direct) & kExposedSpotBit) == 0 || (c->statusFlags[11] & kShowsItselfBit) == 0)
        return false;
    const ReactionComponent* hold = CharacterComponentTable::GetReactionComponent(c->GetComponentTable());
    if (hold != nullptr && hold->IsEngaged()) return false;
    // A character anchored where it stands is not exposed.
    const CharacterComponentTable* table = c->GetComponentTable();
    const ControlComponent* control = table != nullptr ? table->GetControlComponent() : nullptr;
    return !(c->GetAnchor() != nullptr && control != nullptr && control->IsAnchored());
}

// Whether one of the hit's locations lies on a surface whose material forbids reports: the
// location's part when it still resolves, else the part it named.
bool LocationForbidsReports(const EventMessage* e) {
    const uint32_t count = std::min<uint32_t>(HitEvent::LocationCount(e), kMaxHitPoints);
    for (uint32_t i = 0; i < count; ++i) {
        const HitPoint& point = e->hit.points[i];
        const BodyPart* part = PartRef::Get(&point.part);
        if (SurfaceMaterials::ForbidsReports(part != nullptr ? part->name : point.partKey)) return true;
    }
    return false;
}

// Whether a hit response answered the hit: asked of the response set for a hit that asks for
// it, else the hit's own word or a response stamped by this very hit.
bool ResponseAnswered(const Character* c, const EventMessage* e, const EventMessage* direct) {
    if (LocationForbidsReports(e)) return false;
    const uint8_t flags = direct != nullptr ? HitEvent::EventFlags(direct) : 0;
    if ((flags & kAskResponsesBit) != 0)
        return Character::AnyHitResponseActive(c) || Character::HasRecentResponseChange(c);
    return (flags & kRespondedBit) != 0 ||
           (c->lastHitStamp != kNeverTime && c->lastResponseStamp == c->lastHitStamp);
}

// The spawner of a reporting character hears of each hit a carrier dealt it while it could
// still act, with the grid cell of the hit's first location (none: the top left cell).
void ReportHitToSpawner(Character* c, const EventMessage* e, const EventMessage* direct, bool wasBlocked,
                        bool fromCarrier, bool awarded, float amount) {
    EntitySpawner::Spawner* spawner = EntitySpawner::Get();
    if (spawner == nullptr || c->reportHits == 0 || wasBlocked ||
        (HitEvent::EvaluationFlags(e) & HitEvent::kReport) == 0 || !fromCarrier)
        return;
    float cell[2] = {0.0f, 0.0f};
    const ViewGrid* grid = GetViewGrid();
    if (grid != nullptr && HitEvent::LocationCount(e) > 0 &&
        !NavGrid::Locate(grid, e->hit.points[0].position, &cell[0], &cell[1]))
        cell[0] = cell[1] = 0.0f;
    uint64_t key = 0;
    c->GetHitSurfaceKey(&key);
    const bool downed =
        c->IsActionBlocked() || (direct != nullptr && (HitEvent::EventFlags(direct) & kBlockingHitBit) != 0);
    EntitySpawner::ReportHit(spawner, HitEvent::Cause(e), awarded, ResponseAnswered(c, e, direct), downed, 0,
                             IsExposedHit(c, direct), 1, cell, TruncatedAmount(amount), key, c->scriptId);
}

}  // namespace

const char* Character::GetEventKindText(int32_t kind) {
    if (kind < 0 || kind > 12) return "unknown kind";
    return kKindTexts[kind];
}

uint64_t* Character::GetCauseName(uint64_t* out, const EventMessage* e) const {
    *out = 0;
    if (e == nullptr) return out;
    switch (e->kind) {
        case 0:
            if (HitEvent::CauseDetail(e) == 0xb068d51fafe4bce2) {
                *out = 0xd0e9c4d4bb6577d1;
            } else if (HitEvent::SubType(e) == 3) {
                *out = 0xe66997ff69c41d3d;
            } else if ((HitEvent::EventFlags2(e) & 0x01) != 0) {
                *out = 0xbfc0c5c1103815be;
            } else if ((HitEvent::EventFlags(e) & 0x01) != 0) {
                *out = 0xd6e2aa9035768c37;
            } else {
                *out = 0x11a28374d735adbd;
            }
            return out;
        case 1: {
            const uint64_t cause = HitEvent::Cause(e);
            if ((HitEvent::ImpactFlags(e) & 0x08) != 0) {
                *out = 0x908b1604867e8e0;
            } else if (cause != 0 && cause != 0x40d735b0c39eff1d) {
                *out = 0xa5d778999ff019ff;
            } else {
                *out = 0x9bce620f9238400f;
            }
            return out;
        }
        case 2: {
            // An area definition's first byte says whether the area is lethal.
            const auto* definition =
                static_cast<const uint8_t*>(NameRegistry::Get(HitEvent::AreaDefinition(e)));
            *out = definition != nullptr && definition[0] != 0 ? 0xd0e9c4d4bb6577d1 : 0xe567fd5a494ffb82;
            return out;
        }
        case 3:
            *out = 0xc9bef0bec1f165ba;
            return out;
        case 4:
            *out = 0xd0e9c4d4bb6577d1;
            return out;
        case 5:
            *out = 0xa72b7a52b90f33e5;
            return out;
        case 6:
            *out = 0x81d07f0d580d48db;
            return out;
        case 8:
            *out = 0x6cea88aac316dee;
            return out;
        default:
            Log::Begin(kWarningLevel3);
            Log::Printf("no cause name for a %s event of %s", GetEventKindText(e->kind), GetNameText());
            return out;
    }
}

void Character::HandleEventMessage(Character* c, NamedMessage* m) {
    const bool blocked = c->IsActionBlocked();
    const EventMessage* e = GetFirstListItem(m);
    if (e == nullptr) {
        Log::Begin(kWarningLevel3);
        Log::Printf("an event message without its record reached %s", c->GetNameText());
        return;
    }
    const EventMessage* direct = e->kind == HitEvent::kDirect ? e : nullptr;
    if (e->kind == HitEvent::kArea && c->linkCheckByte != 0 && e->source.Resolve() == c) return;
    c->eventCounter = 0;
    if (blocked && HitHookSwitch != 0 && c->hitHookObject != nullptr) c->hitHookObject->OnBlockedHit(c, e, 0);
    if (VitalsComponent::GetState(&c->vitals, false) == kTrackedTargetState && !SourceIsTrackedTarget(e))
        return;
    if (HitEvent::LocationCount(e) > 0) {
        const BodyPart* surface = PartRef::Get(&e->hit.points[0].part);
        c->lastHitZone = surface != nullptr ? surface->name : e->hit.points[0].partKey;
    }
    if (e->kind == HitEvent::kImpact) c->hitFeedbackFlag = HitEvent::FeedbackFlags(e) & 0x01;
    HitResult h;
    Character::ProcessHitEvent(c, e, &h);
    ImpactHitRecord impact;
    ImpactHitRecord::FromEventMessage(&impact, e);
    SpawnImpactEffects(c, &impact, false);
    BroadcastDirectedEvent(e);
    QueueImpactEffect(c, e);
    WorldEntity* s = e->source.Resolve();
    const void* summary = MakeHitSummaryOf(e);
    if (CharacterVariantA* dealer = CharacterVariantA::CastAny(e->source.ResolveAndTouch()))
        CharacterVariantA::NoteHit(dealer, c);
    const bool awarded = Award(c, e, direct, s, summary, &h);
    const int32_t evaluationMode = awarded ? 0 : EvaluateEventTargets(c, e, &h);
    if (evaluationMode >= 2) UseEvaluation(c, blocked);
    if (blocked && e->kind != HitEvent::kImpact) {
        EvaluateBlockedOwner(c, e);
        if (HitResponseSet::Apply(c->hitResponses, c, e, kBlockedResponseLimit, kBlockedResponseLimit))
            c->lastResponseStamp = c->lastHitStamp;
        return;
    }
    WorldEntity* a = s != nullptr ? s->GetActor() : nullptr;
    if (e->kind == HitEvent::kImpact) {
        c->partnerStamp = NowOf(c);
        if (a != nullptr) c->partnerHandle = a->GetHandle();
    }
    c->holdFlag = a != nullptr && (a->flags & 0x02) != 0 ? 1 : 0;
    CarrierView carrier;
    const bool fromCarrier = Entity::AsCarrier(s, &carrier);
    if (fromCarrier && e->hit.amount > 0.0f)
        CarrierHitRecord::NoteHit(CarrierHitRecord::Of(carrier.carrier, true), c);
    const int32_t dealt = DealtAmount(c, h.amount);
    PostDealt(c, e, dealt);
    // The damage is taken once: by the hit's application when the character may act, here
    // before the reactions otherwise.
    const int32_t pointsBefore = VitalsComponent::GetPoints(&c->vitals);
    if (c->IsActionAllowed()) {
        const bool evaluate = (HitEvent::EvaluationFlags(e) & HitEvent::kEvaluateTargets) != 0 &&
                              (evaluationMode == 0 || c->lastEvaluation.accept != 0);
        c->ApplyEventHit(e, &h, evaluate, awarded);
    } else {
        VitalsComponent::ApplyDamage(&c->vitals, h.amount, 0, 0, direct != nullptr);
        HitRunCounts::NotePointsApplied(pointsBefore - VitalsComponent::GetPoints(&c->vitals));
        Character::ApplyHitResultWithoutDamage(c, e, &h);
    }
    const bool down = pointsBefore > 0 && VitalsComponent::GetPoints(&c->vitals) == 0;
    bool shared = false;
    if (down) {
        if (e->kind == HitEvent::kImpact) {
            c->statusFlags[0] =
                static_cast<uint8_t>((c->statusFlags[0] & ~kImpactStatusBit) |
                                     ((HitEvent::ImpactFlags(e) & 0x01) != 0 ? kImpactStatusBit : 0));
        }
        shared = Character::ShareAttention(c, true);
    } else {
        shared = KnowTheSource(c, e, s, a);
    }
    if (PlayAttachedReactions(c, e, h.amount, down)) return;
    NoteSessionHit(c, s, h.amount);
    ReplicateToPeers(c, e);
    WriteEventFacts(c, e, direct);
    if (c->eventTracker != nullptr) EventTracker::NoteDamage(c->eventTracker, dealt);
    TellSource(c, e, direct, dealt);
    HitRunCounts::NoteEventMessage(down);
    if (c->IsActionBlocked() || down) ProcessDown(c, e, blocked, shared, awarded);
    ReportHitToSpawner(c, e, direct, blocked, fromCarrier, awarded, e->hit.amount);
}
