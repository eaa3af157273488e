/*
 * Implements two character classes, one over variant C and one over variant A, and the line that
 * reports their totals in the run's summary. Most overrides run the parent's version and then add
 * to or correct its result; a parent spawn that fails ends the additions. For C1, spawn prepares
 * the state record, bone index and point table that messages, readiness checks and updates read
 * later, and its update refreshes the area match that the entry decision relies on. For A2, spawn
 * makes an engine marker that updates move with the character and that removal or destruction
 * gives back. Both classes add to process-wide atomic totals.
 */
#include "character/variants/character_variant_finals_ca.h"

#include <cmath>
#include <source_location>
#include <string>

#include "behaviour/behaviour_module.h"
#include "behaviour/behaviour_module_table.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/item_records.h"
#include "character/class/scalar_source.h"
#include "character/core/character_definition.h"
#include "character/variants/character_variant_e.h"
#include "character/variants/character_variant_finals.h"
#include "components/character_component5.h"
#include "engine/actors/presence_areas.h"
#include "engine/animation/animation_set.h"
#include "engine/core/global_mode.h"
#include "engine/core/log.h"
#include "engine/core/run_summary.h"
#include "engine/core/services.h"
#include "engine/core/session_kind.h"
#include "engine/data/asset_lookup.h"
#include "engine/data/asset_resolve_record.h"
#include "engine/data/data_ref.h"
#include "engine/data/global_switch.h"
#include "engine/data/keyed_vector.h"
#include "engine/data/named_ref.h"
#include "engine/platform/stats_service.h"
#include "engine/world/engine_markers.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/registered_class.h"
#include "engine/world/world.h"
#include "entities/events/event_message.h"
#include "gameplay/area_registry.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "world/handle_and_transform.h"

namespace {

CharacterVariantC1::Counts g_c1Counts;
CharacterVariantA2::Counts g_a2Counts;

// Relaxed order is enough because these are independent totals: no increment is lost, but a reader
// may conclude nothing about other memory from the value it sees.
void Count(std::atomic<uint64_t>& counter) {
    counter.fetch_add(1, std::memory_order_relaxed);
}

constexpr uint32_t kStateClearedBit = 0x04;
constexpr uint32_t kStateSetBit = 0x08;
constexpr int32_t kStatisticsServiceId = 9;
// Compared with a length, not a squared length; at or below it NormalisedOr gives its fallback.
constexpr float kShortDirection = 1.0e-4f;

struct AssetSubstitution {
    uint64_t asset;
    uint64_t replacement;
};
// Searched from the top, and the first row whose asset matches ends the search, so an asset
// belongs in one row. A replacement is not looked up in the table again.
constexpr AssetSubstitution kAssetSubstitutions[] = {{0x874e1420a0bc301b, 0x554547d41647a0b5},
                                                     {0x37611226c7ef37fe, 0xd841646eea6a2700},
                                                     {0x975ac78c141423e2, 0x37a33b2d8dd284c0},
                                                     {0xfc9626f7d30c43d2, 0xf48dce9f751dfd98},
                                                     {0x84be71ebd0c609fd, 0x398f0584915c3317}};

Vec4 Horizontal(const Vec4& v) {
    return Vec4{v.x, 0.0f, v.z, 0.0f};
}

// v scaled to unit length, or `fallback` when it is too short to divide by.
Vec4 NormalisedOr(const Vec4& v, const Vec4& fallback) {
    // The length is tested before the division, so a zero vector yields the fallback, which is
    // returned as it stands. For example (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
    const float length = std::sqrt(Dot3(v, v));
    if (length <= kShortDirection) return fallback;
    return Vec4{v.x / length, v.y / length, v.z / length, 0.0f};
}

// Turns the local +z axis by the character's transform, which makes z forward for the direction
// tests below.
Vec4 ForwardOf(const Character* character) {
    return Transform::Rotate(&character->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
}

// A null record answers false, so callers can pass a lookup's result unchecked and use the record
// once this returns true.
bool RecordAnswers(const KnowledgeEntryBase* record) {
    return record != nullptr && (record->IsValid() || record->PositionTestA());
}

}  // namespace

// ---- C1 ----

ClassDescriptor* CharacterVariantC1::Descriptor() {
    return FiledDescriptor<CharacterVariantC1, CharacterVariantC>(
        {kTypeHash, kParentHash, &CharacterVariantC1::Create, kRegistrationWord});
}

CharacterVariantC1::CharacterVariantC1() {
    // Runs after the base constructors, so C1's own type record replaces whatever they stored.
    typeRecord = TypeRegistry::RecordOf(Descriptor());
    pointSetHeader = NamedPointSetHeader{};
}

void* CharacterVariantC1::Create(void* /*context*/, void* memory) {
    return FactoryCreate<CharacterVariantC1>(memory);
}

CharacterVariantC1* CharacterVariantC1::CastAny(WorldEntity* object) {
    return CastByClass<CharacterVariantC1>(object, Descriptor());
}

void CharacterVariantC1::InitialiseFromSpawn(SpawnResult* out, const SpawnParameterSet* params) {
    // Set ahead of the parent's spawn, which therefore starts with this team in place; it happens
    // even when that spawn then fails.
    SetTeam(kTeam);
    CharacterVariantC::InitialiseFromSpawn(out, params);
    // A code of 1 or more is a failure: the parent's result goes back unchanged, and nothing below
    // is set up or counted.
    if (out->code >= 1) return;
    // Changes two bits and keeps the others: flags of 0x07 become 0x03 once 0x04 is cleared, then
    // 0x0b once 0x08 is set.
    if (behaviourState != nullptr)
        behaviourState->flags = (behaviourState->flags & ~kStateClearedBit) | kStateSetBit;
    steeringSettings[1] = kSteeringValue;
    // Looked up once here and kept, since IsReferenceBoneBehind needs it on each call; that method
    // takes -1 to mean there is no such bone.
    referenceBoneIndex =
        static_cast<int16_t>(Skeleton::FindBone(GetAnimationDriver()->skeleton, kReferenceBone));
    const bool typed = IsTypeCode16(this);
    if (typed && behaviourState != nullptr) {
        const CharacterTypeRecord* type = typeRef.typeRecord;
        // The level comes through two pointers, and if either is null the fixed level is used
        // instead.
        const int32_t level =
            type != nullptr && type->profileEntry != nullptr ? *type->profileEntry : kLevelWithoutProfile;
        behaviourState->secondFlags |= kTypedLevelBit;
        behaviourState->level = level;
    }
    // Fills this instance's own table, the one UpdateNamedPoints hands to the registry.
    CharacterVariantE::FillNamedPoints(points);
    // Both counters start at 0 for type code 16 and at 1 for other characters.
    if (behaviourState != nullptr) behaviourState->counters[0] = behaviourState->counters[1] = typed ? 0 : 1;
    areaMatch = 0;
    areaForced = 0;
    *out = SpawnResult{};
    Count(g_c1Counts.spawned);
}

void CharacterVariantC1::OnComponentsRegistered() {
    CharacterVariantC::OnComponentsRegistered();
    // Written after the parent's pass, so this value stands even if variant C fills the same word.
    stanceProfile[kProfileWord] = kProfileWordValue;
}

// The attached-kind question is answered here without the parent seeing it, the event message is
// handled around the parent's own handling, and other messages go straight to the parent.
void CharacterVariantC1::HandleMessage(NamedMessage* message) {
    if (message->id == kAttachedKindMessage) {
        // With no attached record the reply is a definite false, not an empty value.
        // CheckReadiness sends this question to the character's own handle.
        const bool attached = attachedRecord != nullptr && attachedRecord->value == kAttachedKind;
        message->result = TypedValue::MakeBool(attached);
        return;
    }
    if (message->id != kEventMessage) {
        CharacterVariantC::HandleMessage(message);
        return;
    }
    // The gate is sampled on both sides of the parent's handling, so a change in either direction
    // made by that call can be noticed below.
    const bool before = ActionGate();
    CharacterVariantC::HandleMessage(message);
    const bool after = ActionGate();
    if (!IsTypeCode16(this) || behaviourState == nullptr) return;
    // A scalar below the limit drops the level to 0; at exactly the limit the level is kept.
    if (scalarSource != nullptr && scalarSource->GetValue() < kScalarLimit) behaviourState->level = 0;
    const auto* hit = static_cast<const EventMessageBase*>(EventArg::GetObject(message->Arg(0)));
    if (hit != nullptr && hit->kind != kEventKindExternal) {
        const Character* source = Character::CastAny(hit->source.Resolve());
        // A source that resolves to no character counts as a hit just as the counted kind does; a
        // character of another kind leaves the byte as it was.
        if (source == nullptr || source->kindId == kCountedSourceKind) behaviourState->hitByte = 1;
    }
    // The byte set just above also silences the event for this same message. This method never
    // clears it, so later gate changes stay unreported while it is set.
    if (before == after || behaviourState->hitByte != 0 || behaviourState->guardByte != 0) return;
    if (auto* stats = static_cast<StatsService*>(ServiceLocator::Get(kStatisticsServiceId)))
        StatsService::Notify(stats, 1, kGateChangeEvent, 0);
    // Counts the gate change itself, so the total rises even when no statistics service was found.
    Count(g_c1Counts.gateEvents);
}

void CharacterVariantC1::Update() {
    CharacterVariantC::Update();
    // Keeps the registry's answer for CanEnterArea, which therefore works with the state as of the
    // last update.
    areaMatch = AreaRegistry::Test(AreaRegistry::Get(), scriptId, kAreaSlot) ? 1 : 0;
}

int32_t CharacterVariantC1::OnRemoveFromWorld(int32_t a, int32_t b, int32_t c) {
    // Gives up the slot that CanEnterArea claims under this script id, before the parent takes the
    // character out of the world.
    AreaRegistry::Clear(AreaRegistry::Get(), scriptId, kAreaSlot);
    return CharacterVariantC::OnRemoveFromWorld(a, b, c);
}

// The claim comes last because it changes the registry: an area refused by an earlier test leaves
// no claim behind.
bool CharacterVariantC1::CanEnterArea(const EnterableArea* area) {
    // Tested before the area is looked at, so a character already matched is accepted even with a
    // null area.
    if (areaMatch != 0) return true;
    if (area == nullptr || (area->flags & EnterableArea::kEnterable) == 0) return false;
    // The forced flag skips the knowledge, distance and direction tests and makes no claim, but
    // the area must still be enterable.
    if (areaForced != 0) return true;
    const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(this);
    if (!RecordAnswers(primary)) return false;
    HandleAndTransform known;
    HandleAndTransform::Init(&known);
    primary->GetPosition(&known);
    const Vec4 subject = known.transform.position;
    // Measures from the area's anchor to where the subject is known to be, not from the character.
    // Both sides of the comparison are squared, which saves a root: an offset of (3, 0, 4) gives
    // 25.
    const Vec4 fromAnchor = subject - area->anchor;
    if (Dot3(fromAnchor, fromAnchor) > kAreaReachSq) return false;
    // Falls back to the character's forward direction when it stands on the known position and no
    // direction can be formed.
    const Vec4 toSubject = NormalisedOr(subject - transform.position, ForwardOf(this));
    // If the anchor and the entry point coincide, the direction to the subject stands in for the
    // entry side, so the cosine below comes out at about 1.
    const Vec4 entrySide = NormalisedOr(area->anchor - area->entryPoint, toSubject);
    // Both vectors have unit length, so their dot product is the cosine of the angle between them:
    // 60 degrees gives 0.5, and a wider angle gives less.
    if (Dot3(toSubject, entrySide) < kAreaCosineLimit) return false;
    const bool claimed = AreaRegistry::Claim(AreaRegistry::Get(), scriptId, kAreaSlot);
    if (claimed) Count(g_c1Counts.areaClaims);
    return claimed;
}

void CharacterVariantC1::ResolveAssetRecord(AssetResolveRecord* out, uint64_t request) {
    CharacterVariantC::ResolveAssetRecord(out, request);
    for (const AssetSubstitution& substitution : kAssetSubstitutions) {
        if (substitution.asset != out->asset) continue;
        // The substitute is recorded only if the lookup finds it; otherwise the parent's record
        // stays as it was. The return below ends the search in both cases.
        if (substitution.replacement != out->asset && AssetLookup::Find(substitution.replacement, nullptr)) {
            out->substitute = substitution.replacement;
            out->retained = 1;
        }
        return;
    }
}

void CharacterVariantC1::ResolveDefinitionRef(SpawnResult* out) {
    CharacterVariantC::ResolveDefinitionRef(out);
    // Only the character with this one script id takes the named record; the others keep the
    // reference the parent resolved.
    if (scriptId == kBoundScriptId) BindDefinitionNamedRecord(this, out);
}

void CharacterVariantC1::BindAnimationSet(SpawnResult* out) {
    CharacterVariantC::BindAnimationSet(out);
    if (out->code >= 1) return;
    const AnimationSet* set = Entity::GetAnimationSet(this);
    // The parent may report success without a set existing. That becomes a failure here, and the
    // result is cleared before the code is written so that no other field of the parent's answer
    // remains.
    if (set == nullptr) {
        LogError("%s (id %d): the engine made no animation set for it; none is bound", GetDisplayName(), id);
        *out = SpawnResult{};
        out->code = kNoAnimationSet;
        return;
    }
    // The sub-record is optional: a set without one still binds successfully.
    if (set->subRecord != nullptr) Entity::ApplyAnimationSubRecord(this, set->subRecord);
    *out = SpawnResult{};
}

void CharacterVariantC1::UpdateNamedPoints() {
    CharacterVariantC::UpdateNamedPoints();
    // Passes the instance's own table and no descriptor, unlike the D finals, which share one
    // table per class. The count of 17 must not exceed the length of points.
    NamedPointTable::Update(NamedPointTable::GetRegistry(), this, 0, 17, points, 0, 0, 0, 0, kPointMode,
                            nullptr, 0, 0, &pointSetHeader, false, true, false, false, false);
}

bool CharacterVariantC1::IsReferenceBoneBehind() const {
    if (referenceBoneIndex == -1) return false;
    Transform bone;
    if (!Skeleton::GetBoneTransform(animationDriver.skeleton, referenceBoneIndex, &bone)) return false;
    // Projects the bone's offset onto the forward axis, negative behind the character: standing at
    // z 10 and facing +z, a bone at z 9.5 gives -0.5. False is also the answer when the bone is
    // missing or cannot be read.
    return Dot3(bone.position - transform.position, ForwardOf(this)) < kBehindThreshold;
}

uint64_t* CharacterVariantC1::GetTypedKeyA(uint64_t* out) const {
    // Zero means there is no key. The assignment yields *out itself, so the caller's own pointer
    // comes back with the value written.
    return &(*out = IsTypeCode16(this) && GetGlobalMode() == 0 ? kTypedKeyA : 0);
}

uint64_t* CharacterVariantC1::GetTypedKeyB(uint64_t* out) const {
    return &(*out = IsTypeCode16(this) && GetGlobalMode() == 0 ? kTypedKeyB : 0);
}

bool CharacterVariantC1::HasPairedItemRecord() const {
    if (!IsTypeCode16(this)) return false;
    const ItemRecord* record = GetItemRecord();
    return record != nullptr && (record->count == 2 || record->count == 3);
}

bool CharacterVariantC1::IsTuningFlagActive(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) const {
    // Needs all three: the switch on, the feature bit set, and a character that cannot act at the
    // moment.
    return GlobalSwitches::IsOn(kTuningSwitch) && !Character::CanActNow(this) &&
           (featureWord & kTuningFeatureBit) != 0;
}

// Blocking conditions are ruled out first; then the action gate picks one of two separate sets of
// tests.
bool CharacterVariantC1::CheckReadiness() {
    if (Character::IsInBlockingState(this) || Entity::IsHeldByEngine(this)) return false;
    if (scalarSource != nullptr && scalarSource->GetState(0) == kHeldSourceState) return false;
    if (ActionGate()) {
        if (GlobalModeFlag != 0) return false;
        // The tag alone does not make the character unready; it does so only once the elapsed time
        // has passed the span.
        if (HasTag(this, kRetiringTag) && GetElapsedTime() > kRetiringSpan) return false;
        return !Entity::IsStateSwitchPending(this);
    }
    // The cast gives null both for an empty slot and for a component of another type, and the
    // question below is then skipped.
    const auto* slotFive = dynamic_cast<const CharacterComponent5*>(ComponentTable::Get(componentTable, 5));
    if (slotFive != nullptr && slotFive->lastRecordKind == kMessageReadyKind) {
        TypedValue reply;
        // The character asks itself, and HandleMessage supplies the answer. An empty or false
        // reply leaves the decision to the engine.
        SendNamedMessage(&reply, GetHandle(), kAttachedKindMessage, EntityHandle{});
        if (!reply.IsEmpty() && reply.LowByte() != 0) return true;
        return Entity::AcceptsAction(this);
    }
    // The keyed store is read under its own lock: other jobs write it.
    TypedValue value;
    const uint64_t key = kNotReadyKey;
    // Only a stored 1 blocks; a missing key or any other value goes on to the last test.
    if (LockedKeyVector::TryGetValue(GetKeyedStore(), &key, &value) && value.GetInt() == 1) return false;
    return Entity::AcceptsAction(this) || !IsBusy();
}

void CharacterVariantC1::StepAwayFrom(const Vec4& point) {
    // The step has unit length however far off the point is: a character at (5, 0, 0) avoiding (2,
    // 0, 0) aims for (6, 0, 0). The fixed direction serves when it stands on the point.
    const Vec4 away = NormalisedOr(transform.position - point, kStepAwayDirection);
    const Vec4 end = transform.position + away;
    LocationRef reachable;
    LocationRef::FindNearest(&reachable, end, 1, 0.0f, Vec4{}, kStepAwayReach, kStepAwayReach, 0xffff);
    // Without a valid location near the end point no request is made, and the character's current
    // one is left alone.
    if (!LocationRef::IsValid(reachable)) return;
    // Taken in this body so that the request carries this function's file, line and name.
    const std::source_location here = std::source_location::current();
    MoveRequest request;
    request.active = 1;
    request.target = reachable;
    request.direction = away;
    request.speedClass = kStepAwaySpeedClass;
    request.value = kStepAwaySpeed;
    request.sourceFile = here.file_name();
    request.sourceLine = here.line();
    request.sourceFunction = here.function_name();
    Character::SetMoveRequest(this, request);
}

OutcomeKey* CharacterVariantC1::SelectOutcomeKey(OutcomeKey* out, int32_t kind, int32_t /*b*/) {
    *out = OutcomeKey{};
    const bool flagged = GetSelectedRecord() != nullptr || IsIncapacitated();
    // Only the low byte is replaced by the flag; 0x1200 with the flag set would become 0x1201.
    out->flags = static_cast<uint16_t>((out->flags & 0xff00) | (flagged ? 1 : 0));
    const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(this);
    // For kinds 0 to 4 only 3 is a hit, whatever the character knows. Outside that range,
    // negatives included, the primary knowledge record decides.
    const bool hit = kind >= 0 && kind <= 4 ? kind == 3 : RecordAnswers(primary);
    if (hit) {
        out->key = kHitOutcome;
        return out;
    }
    // Used as an index into the two outcome tables: 1 when a secondary record exists, else 0.
    const int32_t secondary = Character::GetSecondaryKnowledgeRecord(this) != nullptr ? 1 : 0;
    bool near = false;
    const WorldEntity* player = GetPlayerCharacter();
    if (knowledge != nullptr && player != nullptr) {
        const KnowledgeEntryBase* entry = ActorKnowledge::FindNewestByHandle(knowledge, player->GetHandle());
        near = entry != nullptr && entry->IsSeenRecently();
    }
    // Having seen the player recently matters only for kinds above 4; kind 4 takes the near
    // outcome regardless.
    if ((kind > 4 && near) || kind == 4) {
        out->key = kNearOutcomes[secondary];
        return out;
    }
    // Kind 2 takes the far outcome in any session, and the other kinds left here do so only in
    // session kind 2. So kind 0 in session kind 1 gets the other-session outcome.
    out->key = kind != 2 && SessionKind::Get() != 2 ? kOtherSessionOutcome : kFarOutcomes[secondary];
    return out;
}

CharacterVariantC1::Counts& CharacterVariantC1::GetCounts() {
    return g_c1Counts;
}

void CharacterVariantC1::ResetCounts() {
    // Loops over addresses because atomics cannot be copied. The totals are cleared one by one,
    // not as a single snapshot.
    for (std::atomic<uint64_t>* count : {&g_c1Counts.spawned, &g_c1Counts.areaClaims, &g_c1Counts.gateEvents})
        count->store(0, std::memory_order_relaxed);
}

// ---- A2 ----

ClassDescriptor* CharacterVariantA2::Descriptor() {
    return FiledDescriptor<CharacterVariantA2, CharacterVariantA>(
        {kTypeHash, kParentHash, &CharacterVariantA2::Create, kRegistrationWord});
}

CharacterVariantA2::CharacterVariantA2() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
    // Stays null until a spawn succeeds; the methods that use the marker test for that.
    markerObject = nullptr;
}

CharacterVariantA2::~CharacterVariantA2() {
    // Gives back a marker still held at destruction. OnRemoveFromWorld nulls the pointer after its
    // own release, so the same marker is not released twice.
    EngineMarkers::Release(markerObject);
}

void* CharacterVariantA2::Create(void* /*context*/, void* memory) {
    return FactoryCreate<CharacterVariantA2>(memory);
}

CharacterVariantA2* CharacterVariantA2::CastAny(WorldEntity* object) {
    return CastByClass<CharacterVariantA2>(object, Descriptor());
}

Vec4 CharacterVariantA2::MarkerDirection() const {
    // The offset is added after the rotation, so it lies along world axes and does not turn with
    // the character.
    return ForwardOf(this) + kDirectionOffset;
}

void CharacterVariantA2::InitialiseFromSpawn(SpawnResult* out, const SpawnParameterSet* params) {
    CharacterVariantA::InitialiseFromSpawn(out, params);
    if (out->code > 0) return;
    // Made only after the parent's spawn has succeeded, so a failed spawn holds no marker.
    markerObject = EngineMarkers::Make(transform.position, MarkerDirection(), kMarkerKey);
    *out = SpawnResult{};
    Count(g_a2Counts.spawned);
}

bool CharacterVariantA2::HandleModuleEvent(const NamedEventSource* event) {
    // Returns true without passing the event on, so for this type key variant A's handling never
    // runs.
    if (Character::GetTypeKey(this) == kIgnoredEventsTypeKey) return true;
    return CharacterVariantA::HandleModuleEvent(event);
}

int32_t CharacterVariantA2::OnRemoveFromWorld(int32_t a, int32_t b, int32_t c) {
    const int32_t result = Character::OnRemoveFromWorld(a, b, c);
    // Covers both a character that never got a marker and a repeated removal: the release happens
    // and is counted once per marker.
    if (markerObject == nullptr) return result;
    EngineMarkers::Release(markerObject);
    markerObject = nullptr;
    Count(g_a2Counts.markersReleased);
    return result;
}

void CharacterVariantA2::UpdateMarker(int32_t a, int32_t b, int32_t c) {
    CharacterVariantA::UpdateMarker(a, b, c);
    if (markerObject == nullptr) return;
    markerObject->position = transform.position;
    markerObject->direction = MarkerDirection();
    Vec4 motion{};
    GetMotionPosition(&motion);
    // Only the motion across the ground reaches the marker; the vertical part is dropped.
    markerObject->motion = Horizontal(motion);
    Count(g_a2Counts.markerUpdates);
}

void CharacterVariantA2::UpdatePresenceRecord() {
    const EngineMarker* marker = markerObject;
    // The marker shapes the presence area only when it is active, has its record switched on and
    // there is a record to write; otherwise variant A's version does the work.
    if (marker == nullptr || marker->recordOn == 0 || marker->active == 0 || ownPresence == nullptr) {
        CharacterVariantA::UpdatePresenceRecord();
        return;
    }
    // The extents are half sizes, the second along forward and the first sideways. At the origin
    // with no rotation, extents of 1 and 2 give corners (1, 0, 2), (-1, 0, 2), (-1, 0, -2) and (1,
    // 0, -2), in order round the rectangle.
    const Vec4 forward = Transform::Rotate(&transform, Vec4{0.0f, 0.0f, marker->extents[1], 0.0f});
    const Vec4 side = Transform::Rotate(&transform, Vec4{marker->extents[0], 0.0f, 0.0f, 0.0f});
    const Vec4 corners[PresenceAreas::kCorners] = {
        transform.position + forward + side, transform.position + forward - side,
        transform.position - forward - side, transform.position - forward + side};
    PresenceAreas::Update(ownPresence, corners);
    ownPresence->vector = transform.position;
    ownPresence->team = team;
    Count(g_a2Counts.areaUpdates);
}

// Zero also stands for no active marker, no module table or no module in the slot, so callers
// cannot tell these from a module whose value is 0.
int32_t CharacterVariantA2::GetMarkerModuleValue() const {
    if (markerObject == nullptr || markerObject->active == 0) return 0;
    const BehaviourModule* module = behaviourModules != nullptr
                                        ? BehaviourModuleTable::GetModule(behaviourModules, kMarkerModuleSlot)
                                        : nullptr;
    return module != nullptr ? module->GetIntValue() : 0;
}

CharacterVariantA2::Counts& CharacterVariantA2::GetCounts() {
    return g_a2Counts;
}

void CharacterVariantA2::ResetCounts() {
    for (std::atomic<uint64_t>* count : {&g_a2Counts.spawned, &g_a2Counts.markerUpdates,
                                         &g_a2Counts.markersReleased, &g_a2Counts.areaUpdates})
        count->store(0, std::memory_order_relaxed);
}

// Registered from static initialisers like every class, so the registry knows them at start-up.
static ClassDescriptor* const kFinalDescriptorsCA[] = {CharacterVariantC1::Descriptor(),
                                                       CharacterVariantA2::Descriptor()};

// ---- the run's summary ----

namespace {

uint64_t Read(const std::atomic<uint64_t>& count) {
    return count.load(std::memory_order_relaxed);
}

// "final classes over C and A: 0 C1 spawned (0 area claims, 0 gate events); 1 A2 spawned (600
// marker updates, 0 markers released, 0 marker areas)"
std::string DescribeFinalsCA() {
    // The totals are read one after another while characters may still be adding to them, so the
    // figures need not belong to the same instant.
    return std::to_string(Read(g_c1Counts.spawned)) + " C1 spawned (" +
           std::to_string(Read(g_c1Counts.areaClaims)) + " area claims, " +
           std::to_string(Read(g_c1Counts.gateEvents)) + " gate events); " +
           std::to_string(Read(g_a2Counts.spawned)) + " A2 spawned (" +
           std::to_string(Read(g_a2Counts.markerUpdates)) + " marker updates, " +
           std::to_string(Read(g_a2Counts.markersReleased)) + " markers released, " +
           std::to_string(Read(g_a2Counts.areaUpdates)) + " marker areas)";
}

// Hands over the function rather than its text, so the totals are read when the summary calls it
// and not at start-up.
const RunSummary::Registration kFinalsCASummary{"final classes over C and A", &DescribeFinalsCA};

}  // namespace
