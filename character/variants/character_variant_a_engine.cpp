// What the engine asks of a variant-A character besides its spawn and update: its module
// events, its end of life and entry into the world, its two spatial queries, its presence
// record and its controller-record check.

#include <algorithm>
#include <cmath>

#include "character/class/character_component_table.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "engine/actors/parameter_set.h"
#include "engine/actors/selected_record.h"
#include "engine/bodies/entity_parts.h"
#include "engine/data/keyed_vector.h"
#include "engine/data/named_records.h"
#include "engine/effects/entry_cue_entity.h"
#include "engine/events/named_event_params.h"
#include "engine/events/named_event_source.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"
#include "entities/events/named_event.h"
#include "entities/types/collection_table.h"
#include "events/delayed_event.h"
#include "events/event_context.h"
#include "knowledge/stimulus_ring.h"

namespace {

// The look stimulus a listed event kind posts, at this value.
constexpr float kEventStimulusValue = 1.0f;
constexpr int32_t kLifecycleCueLevel = 2;

// The two query boxes: the lanes of the character's two point pairs at this share, the extent
// of the character's query and the share of it each box spans behind and ahead of its point.
constexpr uint64_t kBoxPointsA[2] = {0xcbec15625700ce0e, 0x708e93b33d50b504};
constexpr uint64_t kBoxPointsB[2] = {0x6f90ea24cba33952, 0x248a136f41cc0c60};
constexpr Vec4 kBoxShare{0.5f, 0.5f, 0.5f, 0.0f};
constexpr Vec4 kBoxAhead{1.5f, 1.5f, 1.5f, 0.0f};
constexpr Vec4 kQueryExtent{1.0f, 1.0f, 1.0f, 0.0f};
constexpr float kDefaultStep = 1.0f / 30.0f;
constexpr uint32_t kQueryMask = 64;
constexpr float kQueryRadius = 0.5f;
constexpr int32_t kQueryKind = 3;
constexpr int32_t kQueryLayer = 72;

// The presence level: the speed's share, its damping outside the quiet modules.
constexpr float kPresenceSpeedFactor = 0.25f;
constexpr float kPresenceDamping = 0.5f;
constexpr int32_t kQuietModules[3] = {13, 24, 27};
// The level a component whose level test holds keeps the presence at, at least.
constexpr float kPresenceFloor = 0.5f;

// The controller event: the bound character must know this one within this long and stand
// this near.
constexpr float kControllerKnownSeconds = 5.0f;
constexpr float kControllerNearSq = 100.0f;

int32_t CueLevelOf(const NamedEventParams* params) {
    const NamedEventParams::Parameter* level =
        NamedEventParams::Find(params, CharacterVariantA::kCueLevelParameter);
    return level != nullptr && static_cast<int64_t>(NamedEventParams::AsFloat(level)) > 0 ? 2 : 1;
}

bool IsCueEvent(const NamedEventParams* params) {
    if (params == nullptr || params->name != CharacterVariantA::kCueEventKind) return false;
    const NamedEventParams::Parameter* flag =
        NamedEventParams::Find(params, CharacterVariantA::kCueEventParameter);
    return flag != nullptr && static_cast<int64_t>(NamedEventParams::AsFloat(flag)) != 0;
}

// The component the modules consult is the one whose level test keeps the presence up.
const TableComponent* PresenceComponent(const Character* character) {
    const CharacterComponentTable* table = character->GetComponentTable();
    return table != nullptr ? table->GetModuleComponent() : nullptr;
}

// The list of event kinds that post the look stimulus, as the data files it.
bool IsStimulusKind(uint64_t kind) {
    NamedRef ref;
    NamedRef::Init(&ref, CharacterVariantA::kStimulusKindsRecord, 0);
    const auto* list = static_cast<const CollectionValueList*>(NamedRef::Get(&ref));
    if (list == nullptr) return false;
    return std::count(list->values, list->values + std::max(list->count, 0), kind) > 0;
}

Vec4 Lerp(const Vec4& a, const Vec4& b, const Vec4& t) {
    return Vec4{a.x + t.x * (b.x - a.x), a.y + t.y * (b.y - a.y), a.z + t.z * (b.z - a.z), 0.0f};
}

Vec4 PointOf(const ParameterSet* set, uint64_t key, const Vec4& fallback) {
    uint8_t index = ParameterSet::kNoIndex;
    Vec4 values[2];
    if (set == nullptr || !ParameterSet::TryGet(set, key, &index) ||
        !ParameterSet::GetVector(set, index, values))
        return fallback;
    return values[0];
}

// The point a box stands on: between the pair's two points at the share, moved on by a frame
// of the character's horizontal motion.
Vec4 BoxPoint(const CharacterVariantA* c, const uint64_t (&keys)[2], const Vec4& step) {
    const ParameterSet* set = Entity::GetPointParameterSet(c);
    const Vec4& here = c->transform.position;
    const Vec4 a = PointOf(set, keys[0], here);
    const Vec4 b = PointOf(set, keys[1], here);
    const Vec4 point = Lerp(a, b, kBoxShare);
    return Vec4{point.x + step.x, point.y + step.y, point.z + step.z, 0.0f};
}

Vec4 FrameMotion(const CharacterVariantA* c) {
    Vec4 velocity;
    c->GetVelocity(&velocity);
    const Vec4 world = Transform::Rotate(&c->transform, velocity);
    const double elapsed = TimeToSeconds(ClockOf(c)->elapsed);
    const float step = elapsed > 0.0 ? static_cast<float>(elapsed) : kDefaultStep;
    return Vec4{world.x * step, 0.0f, world.z * step, 0.0f};
}

// The extent of the character's queries: one constant for the class, whatever the mode.
Vec4 GetQueryExtent(int32_t /*mode*/) {
    return kQueryExtent;
}

void SubmitBox(CharacterVariantA* c, const Vec4& point, const Vec4& extent, int32_t index) {
    BoxQuery query;
    BoxQuery::Init(&query);
    query.boxMin = Vec4{point.x - kBoxShare.x * extent.x, point.y - kBoxShare.y * extent.y,
                        point.z - kBoxShare.z * extent.z, 0.0f};
    query.boxMax = Vec4{point.x + kBoxAhead.x * extent.x, point.y + kBoxAhead.y * extent.y,
                        point.z + kBoxAhead.z * extent.z, 0.0f};
    query.hit = BoxQueryHit{c->GetHandle(), index};
    query.mask = kQueryMask;
    query.ownerId = c->scriptId;
    query.radius = kQueryRadius;
    query.kind = kQueryKind;
    query.layer = kQueryLayer;
    query.onFound = &CharacterVariantA::StateRecordHitA;
    query.onDone = &CharacterVariantA::StateRecordHitB;
    if (BoxQueryService::Submit(query))
        CharacterVariantA::GetCounts().stateQueries.fetch_add(1, std::memory_order_relaxed);
}

// The state record a query's answer is for, when its asker still lives as a variant-A
// character.
FamilyAStateRecord* RecordOf(const BoxQueryHit& hit) {
    CharacterVariantA* c = CharacterVariantA::CastAny(hit.handle.ResolveAndTouch());
    if (c == nullptr || hit.index < 0 || hit.index > 1) return nullptr;
    return &c->stateRecords[hit.index];
}

void RaiseControllerEvent(CharacterVariantA* c, const Character* bound) {
    KeyedValueList<32> values;
    values.Set(CharacterVariantA::kControllerEventKey, TypedValue::MakeKey(c->scriptId));
    EventContextWithNearby context;
    EventContext::ConstructWithNearby(&context, bound->GetHandle(), 0, 3, nullptr);
    const GameTime due = 0;
    DelayedEventRequest request;
    DelayedEventRequest::Construct(&request, CharacterVariantA::kControllerEvent, &context, &values.values,
                                   &due, nullptr, EntityHandle{}, 0);
    if (SpawnEntity(&request.params) != nullptr)
        CharacterVariantA::GetCounts().controllerEvents.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

bool CharacterVariantA::HandleModuleEvent(const NamedEventSource* event) {
    const NamedEventParams* params = event != nullptr ? event->params : nullptr;
    if (!IsCueEvent(params)) return Character::HandleModuleEvent(event);
    // Spawned characters have a cue player; one whose allocation failed still takes the event
    // and posts its stimulus, with no subject to set.
    if (cuePlayer != nullptr) {
        NamedEvent hit;
        NamedEvent::Init(nullptr, &hit, event, this, nullptr, 0, 0);
        WorldEntity* source = hit.entity.ResolveAndTouch();
        const EntityHandle subject =
            Character::Cast(source) != nullptr ? source->GetHandle() : EntityHandle{};
        CuePlayer::SetSubject(cuePlayer, subject, CueLevelOf(params));
    }
    GetCounts().cueEvents.fetch_add(1, std::memory_order_relaxed);
    if (IsStimulusKind(params->name))
        StimulusRing::PostAtPosition(kEventStimulus, transform.position, GetHandle(), kEventStimulusValue,
                                     nullptr);
    return true;
}

void CharacterVariantA::OnLifecycleEvent() {
    Character::OnLifecycleEvent();
    if (cuePlayer == nullptr) return;
    CuePlayer::Release(cuePlayer);
    const CueTableRecord* table = cuePlayer->cueTable;
    if (table == nullptr) return;
    CuePlayer::Play(cuePlayer, SelectLifecycleCue(this, table), 0, kLifecycleCueLevel);
}

PhaseResult* CharacterVariantA::OnEnterWorld(PhaseResult* out, const void* placement, const void* unused) {
    const CueTableRecord* table = cuePlayer != nullptr ? cuePlayer->cueTable : nullptr;
    if (table != nullptr && table->words[CueTableRecord::kEntryCue] != 0 &&
        EntryCueEntity::SpawnFor(CuePlayer::Remapped(cuePlayer, table->words[CueTableRecord::kEntryCue]),
                                 this) != nullptr)
        GetCounts().entryCues.fetch_add(1, std::memory_order_relaxed);
    Character::OnEnterWorld(out, placement, unused);
    if (boundCharacter.IsLive() || linkedEntityId == 0) return out;
    if (const WorldEntity* linked = World::FindEntityById(linkedEntityId)) {
        const Character* linkedCharacter = Character::Cast(const_cast<WorldEntity*>(linked));
        Vec4 position = linked->transform.position;
        if (linkedCharacter != nullptr) linkedCharacter->GetProbePosition(&position);
        CharacterGroupRegistry::NoteLinkedEntityAt(GetCharacterGroupRegistry(), this, position);
    }
    return out;
}

void CharacterVariantA::RunStateRecordQueries(int32_t mode, int32_t a, int32_t b) {
    if (mode != 0) {
        Character::RunStateRecordQueries(mode, a, b);
        return;
    }
    const Vec4 extent = GetQueryExtent(0);
    const Vec4 step = FrameMotion(this);
    SubmitBox(this, BoxPoint(this, kBoxPointsA, step), extent, 0);
    SubmitBox(this, BoxPoint(this, kBoxPointsB, step), extent, 1);
}

void CharacterVariantA::StateRecordHitA(const BoxQuery& /*query*/, const BoxQueryHit& hit,
                                        const BoxQueryAnswer& answer) {
    FamilyAStateRecord* record = RecordOf(hit);
    if (record == nullptr) return;
    FamilyAStateRecord::UpdateFound(record, answer.entity->scriptId, answer.entity->transform.position);
}

void CharacterVariantA::StateRecordHitB(const BoxQuery& /*query*/, const BoxQueryHit& hit,
                                        const BoxQueryAnswer& answer) {
    FamilyAStateRecord* record = RecordOf(hit);
    if (record == nullptr) return;
    FamilyAStateRecord::UpdateDone(record, answer.count);
    GetCounts().stateAnswers.fetch_add(1, std::memory_order_relaxed);
}

void CharacterVariantA::AcquirePresenceRecord(SpawnResult* out) {
    *out = SpawnResult{};
    if (ownPresence != nullptr) return;
    ownPresence = PresencePool::Take();
    if (ownPresence == nullptr) return;
    ownPresence->words[1] = scriptId;
    presenceRecord = ownPresence->words;
    GetCounts().presenceRecords.fetch_add(1, std::memory_order_relaxed);
}

void CharacterVariantA::UpdatePresenceRecord() {
    if (ownPresence == nullptr || presenceRecord != ownPresence->words) return;
    Vec4 velocity;
    GetVelocity(&velocity);
    float level = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z) *
                  kPresenceSpeedFactor;
    const int32_t active = Character::GetActiveModuleIndex(this);
    if (std::find(std::begin(kQuietModules), std::end(kQuietModules), active) == std::end(kQuietModules))
        level *= kPresenceDamping;
    if (IsOutOfAction()) {
        level = 0.0f;
    } else if (SelectedRecord::HasDefinitionFlags(GetSelectedRecord(),
                                                  SelectedRecordDefinition::kPresenceFlag)) {
        level = std::max(level, GetSelectedRecordLevel());
    } else if (const TableComponent* component = PresenceComponent(this);
               component != nullptr && component->TestLevel()) {
        level = std::max(level, kPresenceFloor);
    }
    ownPresence->level = level;
    ownPresence->vector = transform.position;
    ownPresence->team = team;
}

void CharacterVariantA::CheckControllerRecord() {
    const int32_t id = static_cast<int32_t>(controllerRecord[1]);
    if (id != controllerSeenId) {
        const Character* bound = Character::Cast(boundCharacter.ResolveAndTouch());
        if (bound != nullptr && Character::IsEntityKnownWithin(bound, this, kControllerKnownSeconds) &&
            DistanceSquared3(bound->transform.position, transform.position) < kControllerNearSq)
            RaiseControllerEvent(this, bound);
    }
    controllerSeenId = id;
    controllerCheckStamp = NowOf(this);
}
