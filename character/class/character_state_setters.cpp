// The setters through which modules, the variant classes and the engine change what a
// character holds beside its flags: its blocker, helper, behaviour-state values, navigation
// record, items, presets, task parameters, hit responses and the source of its records.

#include <algorithm>

#include "behaviour/modules/behaviour_module42.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/query_components.h"
#include "character/core/hit_response_set.h"
#include "components/character_component17.h"
#include "engine/actors/parameter_profiles.h"
#include "engine/actors/presentation_values.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/name_hash.h"
#include "engine/core/phase_result.h"
#include "engine/data/named_ref.h"
#include "engine/navigation/movement_body.h"
#include "engine/world/entity_presets.h"
#include "engine/world/messages.h"
#include "engine/world/state_block.h"
#include "engine/world/template_service.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/coordinator_membership.h"
#include "navigation/inventory.h"
#include "tasks/data_record_registry.h"
#include "tasks/task_controller.h"

namespace {

constexpr uint64_t kPresetName = 0xccd9ab4ce8e69f58;
constexpr uint64_t kPresetGroup = 0x7e7262236495f2b9;
constexpr uint8_t kDefaultPresetBit = 0x04;  // updateFlagsB
constexpr uint8_t kHitGateBit = 0x10;        // updateFlagsB
// The spawn flags (the base part's flag byte) say which applications the state block takes.
constexpr uint8_t kOwnStateBlockBit = 0x08;
constexpr uint8_t kEngineStateBlockBit = 0x10;
constexpr uint8_t kHelperActiveBit = 0x04;    // helperFlags
constexpr uint8_t kBlockedMark = 0x04;        // markFlags
constexpr uint8_t kNavigationFollows = 0x20;  // modeFlags
constexpr uint8_t kNavProbeBit = 0x80;        // navFlags
constexpr uint64_t kOperatedItemKind = 0xfe42bbec9ea13b66;
constexpr uint64_t kRouteToObjectKind = 0xd782fc0df1e6ffe;
constexpr uint64_t kFreeMoveKind = 0x28874edbe610815;
constexpr uint8_t kRecordPriority = 127;
// Task parameters are set in mode 3, each a name hash value.
constexpr uint64_t kTaskParameterMode = 3;
constexpr uint64_t kDefaultProfileKey = 0x6ba120e1439434e3;
// The task data a character takes when neither its tuning nor its type names a filed one.
constexpr uint64_t kDefaultTaskKey = 0x3c5a1e2f4b6d7081;
// Without a task controller there is nothing to set parameters on: the base set-up fails.
constexpr int32_t kNoTaskController = 1;

// The reference is built anew on each call and nothing is kept here between calls.
// ApplyRegisteredPreset takes null to mean there is nothing to apply.
const void* FindRegisteredPreset() {
    NamedRef named{};
    NamedRef::Init(&named, kPresetName, kPresetGroup);
    return NamedRef::Get(&named);
}

// Zero is never looked up, and a missing registry or table answers false, so
// InitialiseTaskParameters moves on to its next choice of key.
bool RegistryHolds(uint64_t key) {
    const DataRecordRegistry* registry = GetDataRecordRegistry();
    return key != 0 && registry != nullptr && registry->keyedTable != nullptr &&
           KeyedRecordTable::Find(registry->keyedTable, key) != nullptr;
}

void SetTaskName(TaskController* controller, uint64_t id, uint64_t name) {
    const TypedValue value = TypedValue::MakeKey(name, ValueTag::Key);
    controller->SetParameter(id, &value, kTaskParameterMode);
}

// The character keeps the object's place as its destination; an object the world does not
// hold leaves the destination as it was.
void RouteToObject(Character* character, uint64_t key) {
    const WorldEntity* object = World::FindEntityByKey(key);
    if (object == nullptr) return;
    character->storedDestination.set = 1;
    // The id of an earlier destination must not stay beside the new location, so it is overwritten
    // with -1.
    character->storedDestination.navId = -1;
    character->storedDestination.location = object->transform.position;
}

}  // namespace

// Stamp, kind word and candidates of each list are reset together, so no list keeps a stamp or
// kind that belonged to candidates already cleared.
void Character::ResetInteractionPointLists(Character* character) {
    for (int32_t i = 0; i < kInteractionListCount; ++i) {
        character->interactionListStamps[i] = kNeverTime;
        character->interactionKindWords[i] = -1;
        InteractionCandidateList::Clear(&character->interactionCandidates[i]);
    }
}

void Character::ApplyDefaultPreset() {
    updateFlagsB |= kDefaultPresetBit;
    ApplyRegisteredPreset(this);
}

// presetApplications counts the applications that took place; a call that finds no preset leaves
// it unchanged.
void Character::ApplyRegisteredPreset(Character* character) {
    const void* preset = FindRegisteredPreset();
    if (preset == nullptr) return;
    EntityPresets::Apply(character, preset);
    ++character->presetApplications;
}

void Character::Register(Character* character, int32_t index) {
    // The index is kept before the checks, so it is recorded even when no coordinator can be
    // joined.
    character->coordinatorIndex = index;
    CoordinatorRegistry* registry = GetCoordinatorRegistry();
    if (registry == nullptr || index < 0 || index >= CoordinatorRegistry::kCapacity) return;
    // Held to the end of the function, so the slot read, the joining, the callback and the stored
    // pointer form one step for other holders of this lock. OnMemberAdded therefore runs with the
    // lock held.
    const std::lock_guard hold(CoordinatorMembershipLock());
    ActorCoordinator* coordinator = registry->slots[index];
    if (coordinator == nullptr) return;
    if (MemberSet::Add(&coordinator->members, character->GetHandle()))
        ActorCoordinator::OnMemberAdded(coordinator, character);
    // This points into the coordinator itself rather than to a copy, so it is valid only while
    // that coordinator exists.
    character->registryEntry = &coordinator->post;
}

void Character::RunSessionStep(int32_t /*a*/, int32_t /*b*/) {
    ++sessionSteps;
    ApplySessionTeamFlag(this);
}

// The bit follows each call, but the helper is released only on the change from on to off.
// Switching off twice releases once, and switching on does no more than set the bit.
void Character::SetAttachedHelperActive(Character* character, uint8_t on) {
    const bool wasOn = (character->helperFlags & kHelperActiveBit) != 0;
    character->helperFlags = on != 0 ? static_cast<uint8_t>(character->helperFlags | kHelperActiveBit)
                                     : static_cast<uint8_t>(character->helperFlags & ~kHelperActiveBit);
    if (!wasOn || on != 0) return;
    WorldEntity* helper = character->attachedHelper.Resolve();
    if (helper == nullptr) return;
    helper->touched.store(1);
    TemplateService::ReleaseEntity(helper);
}

// Returns false when the handle no longer resolves; the value is then dropped, not kept for a
// later helper.
bool Character::SetAttachedHelperValue(Character* character, const Vec4& value) {
    WorldEntity* helper = character->attachedHelper.Resolve();
    if (helper == nullptr) return false;
    helper->touched.store(1);
    PresentationValues::SetVector(helper, value);
    return true;
}

// The blocker is asked on each call, so the answer can change while the same blocker stays set.
bool Character::IsActionBlocked() const {
    return actionBlocker != nullptr && actionBlocker->IsBlocking();
}

// Compares the answer under the old blocker with the answer under the new one, so before must be
// read ahead of the assignment. Swapping one blocking blocker for another calls neither hook. The
// old blocker is not freed here.
void Character::SetActionBlocker(ActionBlocker* blocker) {
    const bool before = IsActionBlocked();
    actionBlocker = blocker;
    const bool after = IsActionBlocked();
    markFlags = after ? static_cast<uint8_t>(markFlags | kBlockedMark)
                      : static_cast<uint8_t>(markFlags & ~kBlockedMark);
    // The mark and the blocked flag are brought up to date before the hooks run, so a hook that
    // reads them finds the new state.
    RefreshBlockedFlag(this);
    if (!before && after) OnBecameBlocked();
    if (before && !after) OnBecameUnblocked();
}

void Character::ForwardToComponentSlot(Character* character, uint64_t word, void* pointer) {
    if (auto* component = GetSlotComponent<CharacterComponent17>(character->GetComponentTable()))
        component->HandleForwarded(word, pointer);
}

// itemOperations counts requests, including those made without an inventory. Only items of the one
// operated kind receive the operation, while ApplyItemFlag reaches every item.
void Character::ApplyItemOperation(uint64_t a, uint64_t b, uint64_t c) {
    ++itemOperations;
    if (inventory == nullptr) return;
    // The item count is read again on each pass, so the bound follows the inventory if an
    // operation changes it.
    for (int32_t i = 0; i < Inventory::GetItemCount(inventory); ++i) {
        InventoryItem* item = Inventory::GetItem(inventory, i);
        if (item != nullptr && item->typeName == kOperatedItemKind) item->ApplyOperation(a, b, c);
    }
}

void Character::SetBehaviourStateValue(Character* character, uint64_t value) {
    if (character->behaviourState != nullptr) character->behaviourState->storedValue = value;
}

// The holder is stored first and the module told afterwards, so a module that looks at the
// behaviour state during the update finds the new holder.
void Character::SetTargetHolder(Character* character, void* holder) {
    if (character->behaviourState == nullptr) return;
    character->behaviourState->targetHolder = holder;
    uint64_t moduleId = 0;
    // This id check is what makes the downcast below valid; activeModule may be another module
    // type, which must not be cast to BehaviourModule42.
    if (*GetActiveModuleId(character, &moduleId) != BehaviourModule42::kModuleId) return;
    BehaviourModule42::UpdateCharacterReference(static_cast<BehaviourModule42*>(character->activeModule),
                                                character);
}

// The enum value is turned into a name hash because pendingNavKind holds hashes, like the two
// kinds UpdatePendingNavKind writes.
void Character::SetPendingNavKind(Character* character, int32_t mode) {
    if (character->tuningRecord == nullptr) return;
    character->tuningRecord->pendingNavKind = EnumToNameHash(mode);
}

void Character::ApplyItemFlag(uint8_t flag, uint64_t /*a*/, uint64_t /*b*/) {
    ++itemFlags;
    if (inventory == nullptr) return;
    for (int32_t i = 0; i < Inventory::GetItemCount(inventory); ++i)
        if (InventoryItem* item = Inventory::GetItem(inventory, i)) item->SetFlag(flag);
}

// The character keeps the raw key and the movement body gets the resolved value. Without a body
// the key is still kept.
void Character::SetListOverrideKey(Character* character, uint64_t key) {
    character->listOverrideKey = key;
    if (auto* body = static_cast<MovementBody*>(character->movementBody))
        body->listValue = ResolveListKey(key);
}

void Character::SetNavigationRecord(const NavigationRecord& record) {
    std::copy(record.head, record.head + sizeof(record.head), navigation.head);
    Transform::Assign(&navigation.transform, &record.transform);
    std::copy(record.words, record.words + 3, navigation.words);
    navigation.focusMode = record.focusMode;
    navigation.storedHandle = record.storedHandle;
    // These refreshes come after the whole record is copied; run earlier, they could work from a
    // mix of old and new values. The interaction lists are emptied because they were gathered
    // under the previous record.
    UpdateTargetNavFlag(this);
    UpdatePrimaryRecordNavFlag(this);
    ResetInteractionPointLists(this);
    // The probe bit is copied from updateFlagsB only while the navigation-follows mode bit is set;
    // otherwise it stays as it was.
    if ((modeFlags & kNavigationFollows) == 0) return;
    navFlags = (updateFlagsB & kNavProbeOk) != 0 ? static_cast<uint8_t>(navFlags | kNavProbeBit)
                                                 : static_cast<uint8_t>(navFlags & ~kNavProbeBit);
}

void Character::UpdatePendingNavKind() {
    if (tuningRecord == nullptr) return;
    // Object key 0 means no target object, which selects free movement and leaves the stored
    // destination alone.
    if (tuningRecord->behaviourTargetObject == 0) {
        tuningRecord->pendingNavKind = kFreeMoveKind;
        return;
    }
    tuningRecord->pendingNavKind = kRouteToObjectKind;
    RouteToObject(this, tuningRecord->behaviourTargetObject);
}

// The set is sized for both profiles at once: when together they do not fit, neither is applied
// (a half-applied pair would mix two kinds' values).
void Character::ApplyParameterProfiles() {
    const CharacterTypeRecord* type = typeRef.typeRecord;
    const ParameterProfile* typeProfile =
        type != nullptr ? ParameterProfiles::Find(type->secondaryKey) : nullptr;
    const ParameterProfile* kindProfile = ParameterProfiles::Find(ParameterProfiles::KindProfileKey(kindId));
    ParameterSet* set = Entity::GetPointParameterSet(this);
    if (set == nullptr || (typeProfile == nullptr && kindProfile == nullptr)) return;
    // A missing profile counts as zero. A type profile of 3 and a kind profile of 5 ask for room
    // for 8 at once, before a value is written.
    const int32_t needed =
        (typeProfile != nullptr ? typeProfile->count : 0) + (kindProfile != nullptr ? kindProfile->count : 0);
    if (!ParameterSet::Size(set, needed, GetParameterSetKey())) return;
    ParameterProfiles::Apply(typeProfile, set);
    ParameterProfiles::Apply(kindProfile, set);
    ++parameterProfilesApplied;
}

PhaseResult* Character::RebuildHitResponses(PhaseResult* out) {
    *out = PhaseResult{};
    if (GetComponentTable() == nullptr) return out;
    // Filled once and handed to both applications. The two spawn bits are tested separately, so a
    // character may take both, one or neither, its own before the engine's.
    StateBlock block;
    StateBlocks::Fill(this, &block);
    if ((baseFlags & kOwnStateBlockBit) != 0) StateBlocks::ApplyOwn(this, block, 0);
    if ((baseFlags & kEngineStateBlockBit) != 0) StateBlocks::ApplyEngine(this, block);
    // The gate bit is cleared before the new set is made, so it stays clear if creation fails, and
    // is set again only when the new set has something active.
    updateFlagsB &= static_cast<uint8_t>(~kHitGateBit);
    // A set made before (at spawn or by an earlier rebuild) goes, so nothing is left behind.
    if (hitResponses != nullptr) HitResponseSet::Release(hitResponses);
    // The member is overwritten even when creation gives null, so it never keeps pointing at the
    // set just released.
    hitResponses = HitResponseSet::Create();
    if (hitResponses == nullptr) return out;
    hitResponses->Init(static_cast<const HitThresholdRecord*>(GetHitThresholds()));
    if (HitResponseSet::AnyActive(hitResponses)) updateFlagsB |= kHitGateBit;
    return out;
}

// Sets four parameters on the controller: two definitions from the spawn description or their
// defaults, the profile from the type, and the data key. Without a controller it stops with code 1
// and sets none.
PhaseResult* Character::InitialiseTaskParameters(PhaseResult* out, const SpawnParameterSet* description,
                                                 uint64_t /*arg*/) {
    *out = PhaseResult{};
    if (taskController == nullptr) {
        out->code = kNoTaskController;
        return out;
    }
    SetTaskName(taskController, kTaskParamDefinition,
                SpawnParameterSet::GetU64(description, kTaskParamDefinition, kDefaultDefinitionName));
    SetTaskName(
        taskController, kTaskParamSecondDefinition,
        SpawnParameterSet::GetU64(description, kTaskParamSecondDefinition, kDefaultSecondDefinitionName));
    const CharacterTypeRecord* type = typeRef.typeRecord;
    const uint64_t profile =
        type != nullptr && type->secondaryKey != 0 ? type->secondaryKey : kDefaultProfileKey;
    SetTaskName(taskController, kTaskParamSecondaryDefinition, profile);
    // The choice runs from specific to general: the tuning id, then the type's character key, then
    // the default. A key must be filed in the registry to be chosen, so an unfiled tuning id with
    // a filed character key gives the character key.
    uint64_t data = kDefaultTaskKey;
    if (tuningRecord != nullptr && RegistryHolds(tuningRecord->tuningId))
        data = tuningRecord->tuningId;
    else if (type != nullptr && RegistryHolds(type->characterKey))
        data = type->characterKey;
    SetTaskName(taskController, kTaskParamDataKey, data);
    *out = PhaseResult{};
    return out;
}

// The described bit is set or cleared to match DescribeRecordSource, so a reused record does not
// keep it from an earlier fill. The team and priority are written either way.
void Character::FillRecordSource(RecordSource* record, uint64_t a, uint64_t b) {
    if (record == nullptr) return;
    const bool described = DescribeRecordSource(record, a, b);
    record->team = team;
    record->flags |= RecordSource::kFilled;
    record->flags = described ? static_cast<uint8_t>(record->flags | RecordSource::kDescribed)
                              : static_cast<uint8_t>(record->flags & ~RecordSource::kDescribed);
    record->priority = kRecordPriority;
}

// Describes nothing, so a fill that uses this answer leaves the described bit clear.
bool Character::DescribeRecordSource(const RecordSource* /*record*/, uint64_t /*a*/, uint64_t /*b*/) const {
    return false;
}

// The three fields go together because pendingNavKind is chosen from the target object; copying
// one alone could pair a route kind with no object. A null on either side changes nothing.
void TuningRecord::CopyTargetSettings(TuningRecord* record, const TuningRecord* source) {
    if (record == nullptr || source == nullptr) return;
    record->behaviourTargetObject = source->behaviourTargetObject;
    record->behaviourTargetValue = source->behaviourTargetValue;
    record->pendingNavKind = source->pendingNavKind;
}
