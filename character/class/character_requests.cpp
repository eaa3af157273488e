// The physics step's look-ahead work on the character's module target, the small rule checks
// modules ask, and the requests a character builds: an attachment by key, a tuned spawn and a
// named action.

#include <atomic>
#include <cstdio>

#include "behaviour/behaviour_module.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/character_run_counts.h"
#include "character/class/item_records.h"
#include "character/core/character_slot_registry.h"
#include "character/core/look_ahead_validator.h"
#include "character/variants/character_variant_d.h"
#include "engine/actors/attachment_requests.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/data/name_key_table.h"
#include "engine/interaction/item_entity.h"
#include "engine/navigation/point_list.h"
#include "engine/spatial/part_owners.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "engine/world/world_groups.h"
#include "navigation/inventory.h"

namespace {

constexpr int32_t kMotionEntry = 0;
constexpr int32_t kFirstLookAhead = 4;
constexpr int32_t kSecondLookAhead = 5;
constexpr int32_t kWatchedEntry = 6;
constexpr uint8_t kNoLookAheadLifeFlag = 0x02;   // lifeFlags
constexpr uint32_t kMotionEntryHeldFlag = 0x80;  // frameFlags: the motion entry steps even idle
// Both bits have to be set for a hit; a cast that finished without meeting anything carries a
// result but no hit.
constexpr uint8_t kWatchedHit = ProbePoint::kHasResult | ProbePoint::kHit;
// Where the watched point starts: above the feet, or (for a point that keeps no span of its
// own) above the point itself.
constexpr Vec4 kWatchedStartOffset{0.0f, 1.6f, 0.0f, 0.0f};
// Used only when the watched point's radius is negative.
constexpr Vec4 kWatchedPointOffset{0.0f, 0.5f, 0.0f, 0.0f};
// The look-ahead segments' sphere, and how far above the first the second looks.
constexpr float kLookAheadRadius = 0.25f;
constexpr float kSecondLookAheadRise = 0.5f;

constexpr uint8_t kStateBit5 = 0x20;       // the behaviour state's second flag byte
constexpr uint8_t kSlotStoredMark = 0x08;  // recentMarkFlags

constexpr uint64_t kSpecialScriptId = 0xc9e19167573aee93;
constexpr uint64_t kSpecialDefaultKey = 0x9d14f28c6fdb57c4;
constexpr uint64_t kDefaultAttachKey = 0x6b15cf8de1fade;
constexpr int32_t kAnnouncedAttachMode = 2;
constexpr int32_t kPlainAttachMode = 4;
constexpr const char* kMissingAttachmentText = "the request driver's key names no attachment";
// The config record's member that names the key a held object takes.
constexpr uint64_t kConfigKeyMember = HashName64(std::string_view("attachKey"));

constexpr const char* kTunedNamePattern = "tuned.entity.%u";
std::atomic<uint32_t> g_tunedSpawns{0};

constexpr uint32_t kNamedActionFlag = 1;
constexpr int32_t kNamedActionMode = 2;
constexpr uint8_t kNamedActionExtraFlag = 1;

// The w of the first vector is kept and the second's is ignored, so an offset cannot alter it.
Vec4 Plus(const Vec4& a, const Vec4& b) {
    return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, a.w};
}

bool HasLookAheadEntries(const PointList* points) {
    return PointList::GetState(points) != PointList::kNoLookAhead;
}

// Whether the active module's state is idle, read without applying its pending switch.
bool IsActiveModuleIdle(const Character* character) {
    // A character with no module, or whose module has no current state, counts as idle.
    const BehaviourModule* module = character->activeModule;
    if (module == nullptr) return true;
    const RunnerState* state = module->runner.GetCurrent();
    return state == nullptr || state->IsIdle();
}

// Reset comes first so that it cannot undo the fields written after it, and Submit comes last so
// that the point is complete when it enters the batch. Flags are assigned, not merged, which drops
// the result bits of an earlier cast.
void ArmSegment(ProbePoint* point, const Vec4& start, const Vec4& end, uint64_t mask) {
    ProbePoint::Reset(point);
    point->start = start;
    point->end = end;
    point->point = start;
    point->radius = kLookAheadRadius;
    point->mask = mask;
    point->flags = ProbePoint::kArmed;
    PointList::Submit(point);
}

// The watched point met a body part: its owner hears where the part stands.
void ReportWatchedHit(Character* character, const ProbePoint* point) {
    // Only a shape that stands for a filed body part has an owner; any other object is left alone.
    const auto* part = static_cast<const BodyPart*>(point->hitObject);
    const WorldEntity* owner = part != nullptr ? PartOwners::Get(part).ResolveAndTouch() : nullptr;
    // Leaving here sends nothing and skips the message counter, though the caller has already
    // counted the hit; the two counts may therefore differ.
    if (owner == nullptr) return;
    // What is sent is the owner's event id and the position of the part, not the spot where the
    // segment met it. The reply is not read.
    TypedValue reply;
    SendNamedMessage(&reply, EntityHandle{}, Character::kWatchedPointMessage, character->GetHandle(),
                     TypedValue::MakeKey(WorldEntity::GetEventId(owner)),
                     TypedValue::MakeVector(part->transform.position));
    CharacterRunCounts::NoteWatchedPointMessage();
}

// Works in two halves: it first uses up the result of the previous cast, then aims the point again
// for the next one. Aiming first would clear the hit bits before they were read.
void StepWatchedEntry(Character* character) {
    BehaviourStateRecord* state = character->behaviourState;
    PointList* points = character->lookAheadPoints;
    if (state == nullptr || (state->flags & BehaviourStateRecord::kModuleRan) == 0 ||
        !HasLookAheadEntries(points))
        return;
    ProbePoint* watched = PointList::GetPoint(points, kWatchedEntry);
    if ((watched->flags & kWatchedHit) == kWatchedHit) {
        CharacterRunCounts::NoteWatchedPointHit();
        ReportWatchedHit(character, watched);
        // One report per module run: with the flag cleared, later steps return at the top until it
        // is set again. This step still goes on to aim the point.
        state->flags &= ~BehaviourStateRecord::kModuleRan;
    }
    watched->start = Plus(character->transform.position, kWatchedStartOffset);
    Vec4 look = character->combat.lookPoint;
    // The aim centre replaces the look point only when none has been set.
    if (character->combat.hasLookPoint == 0) character->GetAimCentre(&look);
    watched->end = look;
    // Aimed again, the point waits for a new cast (the old hit is never reported twice); one
    // still waiting for its cast keeps its place in the batches.
    const bool waiting =
        (watched->flags & (ProbePoint::kArmed | ProbePoint::kHasResult)) == ProbePoint::kArmed;
    // The waiting test has to be read before this line rewrites the flags. A point that was armed
    // with a result and a hit becomes merely armed and is submitted below; one already merely
    // armed stays as it was and is not submitted twice.
    watched->flags = static_cast<uint8_t>((watched->flags & ~kWatchedHit) | ProbePoint::kArmed);
    // Our point list keeps no cast mask for the watched point: it casts as the probes do.
    if (watched->mask == 0) watched->mask = character->GetProbeCollisionMask();
    // A negative radius marks a point without a span of its own, so the start set above from the
    // character's position is replaced by one 0.5 above the point.
    if (watched->radius < 0.0f) watched->start = Plus(watched->point, kWatchedPointOffset);
    if (!waiting) PointList::Submit(watched);
}

// The inventory's item of the key, attached in the mode the holder's announcement gives.
void AttachInventoryItem(Character* character, uint64_t key) {
    // With no inventory or no item of that key, attachedItem keeps its earlier value; AttachByKey
    // then decides whether a default request is needed.
    Inventory* inventory = character->inventory;
    if (inventory == nullptr) return;
    const int32_t index = Inventory::FindIndexByName(inventory, key);
    if (index < 0) return;
    const ItemEntity* entity = Item::GetEntity(Inventory::GetItem(inventory, index));
    const int32_t mode = Character::IsAnnounced(character) ? kAnnouncedAttachMode : kPlainAttachMode;
    character->attachedItem = AttachmentRequests::AttachHeld(entity, character->GetHandle(), mode);
}

}  // namespace

// The physics step's entry to the helpers below. While the action gate is open only the motion
// entry may be stepped; otherwise the look-ahead, watched and motion entries follow in that order,
// and a variant D character has its throw trajectory updated last. A character without an
// animation component skips it all.
void Character::UpdateModuleTarget(Character* character) {
    if (Entity::GetAnimationComponent(character) == nullptr) return;
    CharacterRunCounts::NoteModuleTargetStep(character->ActionGate());
    if (character->ActionGate()) {
        // This asks whether the character is idle, while UpdateMotionEntry asks the same of its
        // active module, so passing here does not yet mean the entry is reset.
        if (!character->IsIdle() || (character->frameFlags & kMotionEntryHeldFlag) != 0)
            UpdateMotionEntry(character);
        return;
    }
    // The life flag holds back only the two look-ahead segments; the watched point and the motion
    // entry are stepped regardless.
    if ((character->lifeFlags & kNoLookAheadLifeFlag) == 0) UpdateLookAheadEntries(character);
    StepWatchedEntry(character);
    UpdateMotionEntry(character);
    UpdateCoreState(character);
    if (CharacterVariantD* thrower = CharacterVariantD::CastAny(character))
        CharacterVariantD::UpdateThrowTrajectory(thrower);
}

void Character::UpdateLookAheadEntries(Character* character) {
    PointList* points = character->lookAheadPoints;
    if (points == nullptr) return;
    // Both entries are disarmed before the tests that may return, so losing the driver or the
    // look-ahead state does not leave old segments armed.
    for (int32_t entry : {kFirstLookAhead, kSecondLookAhead})
        PointList::GetPoint(points, entry)->flags &= static_cast<uint8_t>(~ProbePoint::kArmed);
    const RequestDriver* driver = character->GetRequestDriver();
    if (!HasLookAheadEntries(points) || driver == nullptr) return;
    // The validator's own point wins over the one the driver heads for.
    Vec4 end = driver->targetPoint;
    const LookAheadValidator* validator = character->lookAheadValidator;
    if (validator != nullptr && validator->hasAimPoint != 0) end = validator->aimPoint;
    Vec4 start{};
    character->GetAimOrigin(&start);
    const uint64_t mask = character->GetProbeCollisionMask();
    const Vec4 rise{0.0f, kSecondLookAheadRise, 0.0f, 0.0f};
    ArmSegment(PointList::GetPoint(points, kFirstLookAhead), start, end, mask);
    // The second segment runs parallel to the first, half a unit higher. A first segment from (0,
    // 1.6, 0) to (0, 1, 8) gives a second from (0, 2.1, 0) to (0, 1.5, 8).
    ArmSegment(PointList::GetPoint(points, kSecondLookAhead), Plus(start, rise), Plus(end, rise), mask);
    CharacterRunCounts::NoteLookAheadAimed();
}

void Character::UpdateMotionEntry(Character* character) {
    ProbePoint* entry = PointList::GetPoint(character->lookAheadPoints, kMotionEntry);
    // The entry is reset only when the active module is idle and the character's action is blocked
    // as well; in any other case it is left untouched.
    if (entry == nullptr || !IsActiveModuleIdle(character) || !character->IsActionBlocked()) return;
    ProbePoint::Reset(entry);
    CharacterRunCounts::NoteMotionEntryReset();
}

// The core keeps no per-frame state of its own beyond what the steps before it advance.
void Character::UpdateCoreState(Character* /*character*/) {}

// Allows by default: without an active module, or without a veto component in the table, the
// answer is yes. The module itself is not asked; only the component can refuse, and it alone sees
// the three arguments.
bool Character::ActiveModuleAllows(const Character* character, int32_t a, int32_t b, int32_t c) {
    if (character->activeModule == nullptr) return true;
    const TableComponent* veto = CharacterComponentTable::GetVetoComponent(character->GetComponentTable());
    return veto == nullptr || !veto->VetoesModuleAction(a, b, c);
}

bool Character::IsStateBit5(const Character* character) {
    return character->behaviourState != nullptr && (character->behaviourState->secondFlags & kStateBit5) != 0;
}

// More than a question: a call that passes the gate also marks the character and may write to the
// slot registry. The first call with a spawn record adds the character, later ones store its
// state, and the registry's answer becomes the result. With the gate closed nothing is changed.
bool Character::MayActAndRecord() {
    if (!ActionGate()) return false;
    // A character without a spawn record has nothing the registry could keep.
    if (GetSpawnRecord() == nullptr) {
        // Nothing is stored, but the mark is set all the same and the character may act.
        recentMarkFlags |= kSlotStoredMark;
        return true;
    }
    CharacterSlotRegistry* registry = GetCharacterSlotRegistry();
    if ((recentMarkFlags & kSlotStoredMark) != 0)
        return CharacterSlotRegistry::StoreCharacterState(registry, this);
    const bool stored = CharacterSlotRegistry::AddCharacter(registry, this);
    // The mark is set whatever AddCharacter answered, so the next call takes the store path and
    // does not add again.
    recentMarkFlags |= kSlotStoredMark;
    return stored;
}

// The items hear the event first, with its value and flag. The character then handles a message of
// its own that carries just the id and the sender, so its handlers do not learn the value from it.
void Character::BroadcastItemEvent(int32_t value, uint8_t flag) {
    if (inventory != nullptr)
        for (int32_t i = 0; i < Inventory::GetItemCount(inventory); ++i)
            Inventory::GetItem(inventory, i)->OnItemEvent(value, flag);
    NamedMessage record;
    record.id = kItemEventBroadcast;
    record.sender = GetHandle();
    HandleMessage(&record);
}

// The time runs from trackedStillStamp and must exceed the interval: with an interval of 2
// seconds, exactly 2 is not yet enough. Without an item record or its definition the answer is no.
bool Character::IsRecordIntervalElapsed(const Character* character) {
    const ItemRecord* record = character->GetItemRecord();
    if (record == nullptr || record->definition == nullptr) return false;
    const GameTime since = NowOf(character) - character->trackedStillStamp;
    return static_cast<float>(TimeToSeconds(since)) > record->definition->interval;
}

// Tries the object already held, then the request driver's attachment, then the inventory, then a
// default request. One request record is filled step by step and reused between the routes, so the
// order of its assignments matters.
void Character::AttachByKey(uint64_t key, uint64_t itemKey, const void* arguments) {
    // A key given by the caller wins; a zero key falls back on a default chosen by the character's
    // script id. This key serves the inventory and the default request, not the driver's route.
    const uint64_t effective = itemKey != 0                   ? itemKey
                               : scriptId == kSpecialScriptId ? kSpecialDefaultKey
                                                              : kDefaultAttachKey;
    // If the held object answers to the key, the work ends here, before the attachment is counted
    // or a request is built.
    if (DetachHeldObjectFor(key, arguments) != nullptr) return;
    CharacterRunCounts::NoteAttachByKey();
    AttachmentRequest request;
    request.tag = kAttachmentRequestTag;
    request.requester = GetHandle();
    const EntityHandle holder = GetUpdateRecordHandle();
    // A handle that is not live is left out, so the request keeps its initial holder.
    if (holder.IsLive()) request.holder = holder;
    const auto* record = static_cast<const AttachmentKeyRecord*>(NameRegistry::Get(key));
    const RequestDriver* driver = GetRequestDriver();
    // The record found under the key only permits this route; the object itself is looked up by
    // the driver's own key in the attachment table.
    if (record != nullptr && record->attach != 0 && driver != nullptr && driver->refusesAttachment == 0) {
        const auto* object = static_cast<const WorldEntity*>(
            NameRegistry::Get(NameRegistry::Find(kAttachmentTableKey), driver->key));
        // A missing object is reported and ends the call, with no fallback to the inventory or the
        // default request.
        if (object == nullptr) {
            AssertReport("attachment by key", kMissingAttachmentText);
            CharacterRunCounts::NoteAttachmentMissing();
            return;
        }
        request.kind = kAttachmentRequestKind;
        request.object = object;
        attachedItem = AttachmentRequests::Submit(request);
    }
    // Runs after the driver's route too, not just in its place: if the inventory has an item of
    // the effective key, attachedItem is overwritten with that attachment.
    AttachInventoryItem(this, effective);
    if (DetachHeldObject() == nullptr) {
        request.kind = kDefaultAttachmentKind;
        // The driver's route may have left its object in the request, so it is cleared here, and
        // the kind replaced, before the request is sent by key.
        request.object = nullptr;
        request.key = effective;
        attachedItem = AttachmentRequests::Submit(request);
    }
    const PropertyTree* config = GetConfigRecord();
    if (config == nullptr) return;
    // The held object is asked for again because the steps above may have changed it. A config
    // without the member gives it key 0.
    if (WorldEntity* held = DetachHeldObject())
        AttachmentRequests::SetObjectKey(held, static_cast<uint64_t>(config->GetInt(kConfigKeyMember, 0)));
}

WorldEntity* Character::SpawnTunedEntity(const TuningRecord* source, uint64_t definition,
                                         const SpawnParameterSet* parameters) {
    // Relaxed order is enough, as the counter only has to give each concurrent spawn its own
    // number and guards no other data.
    const uint32_t serial = g_tunedSpawns.fetch_add(1, std::memory_order_relaxed);
    char name[64];
    // The longest name is 13 characters of text plus 10 digits, 23 in all, so it fits the buffer
    // and the returned length is the full length to hash.
    const int written = std::snprintf(name, sizeof(name), kTunedNamePattern, serial);
    TuningRecord tuning;
    TuningRecord::Construct(&tuning);
    TuningRecord::Load(&tuning, source, parameters);
    // Follows Load so that the target settings copied from the source are the ones that remain.
    TuningRecord::CopyTargetSettings(&tuning, source);
    SpawnParams params{};
    SpawnParams::ConstructWithOwner(&params, definition, WorldGroup::Entities);
    // The caller's set is copied whole, so the name and source record must be written after it or
    // they would be overwritten.
    if (parameters != nullptr) params.parameters = *parameters;
    params.parameters.name = HashName64(name, static_cast<size_t>(written));
    params.parameters.sourceRecord = source;
    // Points at a local record, which lasts only until this function returns; the spawn has to
    // happen within it, and the pointer must not be kept beyond that.
    params.creationRecord = &tuning;
    SpawnParams::Init(&params);
    // A failed spawn is counted as such and handed on as null, so callers must test the result.
    WorldEntity* entity = SpawnEntity(&params);
    CharacterRunCounts::NoteTunedSpawn(entity != nullptr);
    return entity;
}

ActionObjectResult* Character::RequestNamedAction(Character* character, ActionObjectResult* out,
                                                  uint64_t name, uint64_t value) {
    CharacterActionObject* object = character->GetActionObject();
    // A zero name or value, a missing animation component or a missing action object is answered
    // with a result that has no object, without sending a request.
    if (name == 0 || value == 0 || Entity::GetAnimationComponent(character) == nullptr || object == nullptr) {
        *out = ActionObjectResult{nullptr, 0, 1};
        return out;
    }
    ActionObjectRequest request;
    request.kind = kNamedActionKind;
    request.name = name;
    request.character = character->GetHandle();
    request.value = value;
    request.flag = kNamedActionFlag;
    request.tag = kAttachmentRequestTag;
    request.modeA = kNamedActionMode;
    request.modeB = kNamedActionMode;
    request.extraFlag = kNamedActionExtraFlag;
    // Storage for the handler's answer. What the handler points to is copied into out before this
    // local goes away, so the caller never holds a pointer to it.
    ActionObjectResult answer;
    *out = *object->HandleNamedRequest(request, &answer);
    return out;
}

// Outside is the cautious default: the engine's own verdict or an index the point table does not
// have both count as outside, without any distance being measured.
bool Character::IsOutsideSphere(const Character* character, const SphereVisit& visit) {
    if (visit.engineOutside != 0) return true;
    // Taken from the array itself, so the range check follows if the table's size changes.
    constexpr int32_t kPoints =
        static_cast<int32_t>(sizeof(character->pointTable) / sizeof(character->pointTable[0]));
    if (visit.index < 0 || visit.index >= kPoints) return true;
    const Vec4 d = character->pointTable[visit.index] - visit.centre;
    // Squares are compared to spare a root, and a point exactly on the surface is not outside:
    // with radius 2, a squared distance of 4 gives false and 4.1 gives true.
    return Dot3(d, d) > visit.radius * visit.radius;
}
