/*
 * Holds the life cycle of a character and a set of queries on it. The constructor makes the task
 * controller and controller slots, and AttachKnowledge adds the knowledge and best-subject
 * records. The destructor stops tasks and sends its notices first, then leaves the world, then
 * frees what is owned, partly through ReleaseSpawnObjects and DropPose. Relocate re-bases the
 * owned pointers after the character's memory has moved, so a new owned pointer concerns both. The
 * queries at the end read navigation, shared settings, knowledge and the player's device.
 */
#include "character/class/character.h"
#include "character/core/movement_corrections.h"
#include "engine/world/relocate_pointer.h"

#include <cmath>
#include <cstring>
#include <new>

#include "animation/limb_ik.h"
#include "behaviour/behaviour_module_table.h"
#include "character/class/area_record.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character_component_table.h"
#include "character/class/cue_binding.h"
#include "character/core/hit_response_set.h"
#include "character/core/look_ahead_validator.h"
#include "engine/actors/attachment_record.h"
#include "engine/actors/channel_set.h"
#include "engine/jobs/jobs.h"
#include "engine/memory/debug_allocation.h"
#include "engine/memory/memory.h"
#include "engine/navigation/agent_registry.h"
#include "engine/navigation/locomotion.h"
#include "engine/navigation/movement_body.h"
#include "engine/navigation/point_list.h"
#include "engine/platform/session.h"
#include "engine/world/entity_index_table.h"
#include "engine/world/entity_spawner.h"
#include "engine/world/messages.h"
#include "engine/world/registered_class.h"
#include "engine/world/tick_registry.h"
#include "engine/world/vitals_component.h"
#include "engine/world/world_sync.h"
#include "gameplay/requests/request_holder.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/best_subject_choice.h"
#include "knowledge/event_tracker.h"
#include "navigation/inventory.h"
#include "navigation/nav_reference_record.h"
#include "navigation/target_slots.h"
#include "tasks/control_link_record.h"
#include "tasks/controller_slots.h"
#include "tasks/situation_record.h"
#include "tasks/task_controller.h"

#include "character/class/character_world_hooks.h"
#include "character/class/shared_settings.h"
#include "engine/actors/held_item.h"
#include "engine/actors/sight_world.h"
#include "engine/animation/character_pose.h"
#include "engine/core/name_hash.h"
#include "engine/render/effect_component.h"
#include "engine/world/world.h"
#include "entities/effect_slot_list.h"
#include "entities/types/bone_effects.h"
#include "entities/types/follower_visual_entity.h"
#include "entities/types/limb_controller_set.h"
#include "knowledge/entries/actor_knowledge.h"
#include "navigation/nav_agent.h"
#include "options/frame_state.h"

// Raised by the constructor and lowered by ReleaseInventory, which the destructor calls; the peak
// never goes down here.
int32_t Character::liveCharacterCount = 0;
int32_t Character::peakCharacterCount = 0;

ClassDescriptor* Character::Descriptor() {
    return FiledDescriptor<Character>(
        {kTypeHash, CharacterBase::kTypeHash, CreateFromRegistry, kRegistrationWord});
}

// Registered from a static initialiser like every class, so the registry knows it at start-up.
static const ClassDescriptor* const kCharacterDescriptor = Character::Descriptor();

const TypeRecord* Character::StaticType() {
    return TypeRegistry::RecordOf(Descriptor());
}

// Null whatever is asked, so the descriptor identifies the class but its create function builds no
// character.
void* Character::CreateFromRegistry(void* /*argument*/, void* /*place*/) {
    return nullptr;
}

namespace {

// The character's index in the session's player table, -1 when no player plays it.
int32_t SessionIndexOf(const Character* character) {
    const SessionPlayerTable* table = GetSessionPlayerTable();
    if (table == nullptr) return -1;
    for (int32_t i = 0; i < table->count; ++i) {
        const SessionPlayer* player = table->players[i];
        if (player != nullptr && player->entity.Resolve() == character) return i;
    }
    return -1;
}

// Tells two listeners: the object behind notifyHandle by direct message, and the global queue by
// an event carrying the script id, whether the vitals ran out, and a third value.
void SendDestructionNotice(Character* character) {
    TypedValue reply;
    SendNamedMessage(&reply, character->notifyHandle, kCharacterDestroyedMessage, EntityHandle{});
    // Every entity keeps its vitals, so the character is depleted once its points are gone.
    const bool depleted = VitalsComponent::GetPoints(&character->vitals) <= 0;
    // In a network session this is the session index, and the -1 of a character no player plays is
    // sent as 0xffffffff; offline it is the engine key.
    const TypedValue third = NetworkSessionFlag != 0
                                 ? TypedValue::MakeKey(static_cast<uint32_t>(SessionIndexOf(character)), 2)
                                 : TypedValue::MakeKey(character->engineKey);
    EventQueue::PostNamed(GetGlobalMessageQueue(), kCharacterDestroyedEvent,
                          TypedValue::MakeKey(character->scriptId), TypedValue::MakeBool(depleted), third);
}

// Frees a block without running a destructor, passing the size of the pointer's declared type, so
// the field must have the type the block was allocated as. Nulling the field makes a repeat call
// do nothing.
template <typename T>
void FreeOwned(T** field) {
    if (*field == nullptr) return;
    MemFree(*field, sizeof(T));
    *field = nullptr;
}

// What the spawn made and registered goes with the character, whether the spawn finished.
void ReleaseSpawnObjects(Character* character) {
    // The index, and the flag below, are reset after use, so nothing is released from a registry
    // twice.
    if (character->registeredIndex != EntityIndexTable::kNoIndex)
        EntityIndexTable::Release(character->registeredIndex);
    character->registeredIndex = EntityIndexTable::kNoIndex;
    if (character->navAgentInRegistry != 0) NavAgentRegistry::Unregister(character->navAgent.index);
    character->navAgentInRegistry = 0;
    if (character->coordinatorIndex != -1) Character::LeaveCoordinator(character);
    FreeOwned(&character->tuningRecord);
    FreeOwned(&character->ownedBlockA);
    FreeOwned(&character->ownedBlockD);
    FreeOwned(&character->ownedBlockE);
    FreeOwned(&character->ownedBlockC);
    FreeOwned(&character->ownedBlockG);
    FreeOwned(&character->lookAheadPoints);
    ChannelSet::Release(character->channelSet);
    character->channelSet = nullptr;
    Character::ReleaseGuardedRecords(character);
    AttachmentRecord::Release(character->attachmentRecord);
    character->attachmentRecord = nullptr;
    // Its target entry needs no giving back here: the destructor has already freed the slots that
    // held it.
    if (character->areaRecord != nullptr) {
        character->areaRecord->~AreaRecord();
        MemFree(character->areaRecord, sizeof(AreaRecord));
        character->areaRecord = nullptr;
    }
    DebugFree(character->debugText, Character::kDebugTextSize);
    character->debugText = nullptr;
    BoneEffectSlots::Release(character->effectSlots);
    character->effectSlots = nullptr;
    Character::DropPose(character);
    CueBinding::Release(character->cueBinding);
    character->cueBinding = nullptr;
    delete character->lookAheadValidator;
    character->lookAheadValidator = nullptr;
    // A record the character does not own is left alone, pointer included.
    if (character->ownsReferenceRecord != 0) FreeOwned(&character->referenceRecord);
    character->ownsReferenceRecord = 0;
}

void ReleaseInventory(Character* character) {
    if (Service19::syncFlag != 0) Service19::Sync();
    if (character->inventory != nullptr) {
        Inventory::Release(character->inventory);
        character->inventory = nullptr;
    }
    // Lowered even without an inventory, because the constructor counted the character
    // unconditionally.
    --Character::liveCharacterCount;
    if (Service19::syncFlag != 0) Service19::Sync();
}

}  // namespace

Character::Character() {
    typeRecord = StaticType();
    Transform::InitIdentity(&referencePoints.transform);
    HandleAndTransform::Init(&reference);
    FlaggedWord::Init(&flaggedWord);
    for (int32_t& word : interactionKindWords) word = -1;
    for (int32_t& frame : interactionListFrames) frame = -1;
    Transform::InitIdentity(&savedTransform);
    // Bit 0 of the first flag byte keeps an entity out of events and out of the guarded-flag
    // query: a character takes part in both, so it is left clear here.
    flags2 |= kCharacterFlag;
    statusFlags[0] = 12;
    statusFlags[2] = 1;
    statusFlags[11] = 0x60;
    stampC = kNeverTime;
    for (GameTime& stamp : slotStamps) stamp = kNeverTime;
    ++liveCharacterCount;
    if (liveCharacterCount > peakCharacterCount) peakCharacterCount = liveCharacterCount;
    lastEndedModuleIndex = -1;
    activeModuleIndex = -1;
    pendingModuleIndex = -1;
    // -1 stands for not registered; the destructor calls TickRegistry::Remove only for another
    // value.
    tickRegistryIndex = -1;
    // Taken once: later reads of NetworkSessionFlag, such as the destruction notice's, may find
    // another value.
    offlineAtConstruction = NetworkSessionFlag == 0 ? 1 : 0;
    taskController = TaskController::Create(this);
    controllerSlots = ControllerSlots::Create();
    if (controllerSlots != nullptr) ControllerSlots::Init(controllerSlots, GetHandle());
    NodeCallbacks::SetHost(this, &nodeCallbackHost);
    // Constructed by hand, and matched by the explicit destructor call that ends ~Character.
    SightUnitMember::Construct(&sightMember);
}

Character::~Character() {
    // The callbacks lose their host before anything is torn down, so they no longer lead to a
    // half-destroyed character.
    NodeCallbacks::SetHost(this, nullptr);
    // Tasks undo what they set on the character while everything they touch still exists.
    if (taskController != nullptr) TaskControllerBase::Clear(taskController);
    // Goes out before the character leaves the world, because the session index is found by
    // resolving the players' handles to this object.
    SendDestructionNotice(this);
    // A destroyed character leaves the world, so that no pool record outlives it.
    if (auto removeEntity = GetCharacterWorldHooks().removeEntity) removeEntity(this);
    RemoveMover(this);
    // Its visual copies leave with it.
    ReleaseObjectsOwnedBy(scriptId);
    // Nor its held point: the world's copy would keep the point taken for everyone else.
    if (auto store = GetCharacterWorldHooks().storeInteractionRecord) store(GetHandle(), InteractionRecord{});
    // The sight candidates give their cached view records back.
    VariantSelector::ClearCandidates(&variantSelector);
    ReleaseInventory(this);
    ReleaseAttachments(this);
    if (tickRegistryIndex != -1) {
        TickRegistry::Remove(tickRegistryIndex);
        tickRegistryIndex = -1;
    }
    delete behaviourModules;
    behaviourModules = nullptr;
    // Released here too, so a character that never left the world through the removal step
    // loses nothing.
    BehaviourStateRecord::Release(behaviourState);
    behaviourState = nullptr;
    HitResponseSet::Release(hitResponses);
    hitResponses = nullptr;
    ReleaseNearbyLists(this);
    SortedKeyVector::Free(&factTable.vector);
    SituationRecord::Release(situationRecord);
    situationRecord = nullptr;
    // The destructor waits for the query to end instead of abandoning it, and does so before
    // ReleaseSpawnObjects unregisters the navigation agent.
    if (pendingNavQuery != nullptr) {
        statusFlags[6] &= static_cast<uint8_t>(~0x01u);
        WaitAndReleaseCounter(&pendingNavQuery);
        pendingNavQuery = nullptr;
    }
    if (targetSlots != nullptr) {
        TargetSlots::Reset(targetSlots);
        MemFree(targetSlots, sizeof(TargetSlots));
        targetSlots = nullptr;
    }
    ReleaseSpawnObjects(this);
    ReleaseOwnedSnapshot(this);
    delete limbIk;
    limbIk = nullptr;
    if (contactBlock != nullptr) {
        // Size and alignment must match the allocation: five pointers, 40 bytes where a pointer
        // has 8, aligned to 16.
        MemFreeAligned(contactBlock, sizeof(void*) * 5, 16);
        contactBlock = nullptr;
    }
    // Nothing is released when the handle no longer resolves, as when the attached entity went
    // first.
    if (WorldEntity* attached = attachedEntity.ResolveAndTouch()) TemplateService::ReleaseEntity(attached);
    delete knowledge;
    knowledge = nullptr;
    // Its tasks were cleared at the start; the controller itself stays until knowledge is gone.
    delete taskController;
    taskController = nullptr;
    ReleasePrimaryItem(this);
    DestroyRequestHolder(requestSlot);
    requestSlot = nullptr;
    DestroyRequestHolder(reactionGate);
    reactionGate = nullptr;
    MovementBodies::Release(static_cast<MovementBody*>(movementBody));
    movementBody = nullptr;
    ControllerSlots::Release(controllerSlots);
    controllerSlots = nullptr;
    if (bestSubject != nullptr) {
        // AttachKnowledge built this with placement new in MemAlloc memory, so it is undone in the
        // same two steps.
        bestSubject->~BestSubjectChoice();
        MemFree(bestSubject, sizeof(BestSubjectChoice));
        bestSubject = nullptr;
    }
    Locomotion::Forget(this);
    // The activity record taken on entering the world goes back, so the table never fills.
    ReleaseIndexedRecord(this, false);
    sightMember.~SightUnitMember();
}

Character* Character::Cast(WorldEntity* object) {
    return CastByClass<Character>(object, Descriptor());
}

Character* Character::CastAny(WorldEntity* object) {
    return CastByClass<Character>(object, Descriptor());
}

// Chooses the knowledge by flag: a character with kSingleEntryStateFlag gets the single-entry
// kind, any other what CreateKnowledge makes. When memory runs out the character goes without, so
// readers of knowledge must test for null, as GetSecondaryKnowledgeRecord does.
void Character::AttachKnowledge(Character* character) {
    if ((character->flags & kSingleEntryStateFlag) != 0) {
        void* block = MemAlloc(sizeof(SingleEntryKnowledge));
        if (block != nullptr) {
            std::memset(block, 0, sizeof(SingleEntryKnowledge));
            character->knowledge = new (block) SingleEntryKnowledge();
        }
    } else {
        character->knowledge = character->CreateKnowledge();
    }
    if (character->knowledge != nullptr) character->knowledge->Attach(character->GetHandle());
    TargetSelectionRecord::Init(&character->targetSelection, character);
    // An earlier record is reused, so it is reset below on each call, new or not.
    if (character->bestSubject == nullptr) {
        void* block = MemAlloc(sizeof(BestSubjectChoice));
        if (block != nullptr) character->bestSubject = new (block) BestSubjectChoice();
    }
    if (character->bestSubject != nullptr) {
        BestSubjectChoice::Reset(character->bestSubject);
        // Written after Reset, so the owner stands whatever Reset clears.
        character->bestSubject->Owner = character->GetHandle();
    }
}

ActorKnowledge* Character::CreateKnowledge() {
    void* block = MemAlloc(sizeof(CharacterKnowledge));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterKnowledge));
    return new (block) CharacterKnowledge(CharacterKnowledge::kCharacterKindKey);
}

// Tears down the limb controllers, the owned effect component and then the pose. Pointers that
// borrow from the effect component or the pose are nulled first, and only if they point at it, so
// one set to something else survives.
void Character::DropPose(Character* character) {
    LimbControllerSet::Destroy(character->limbControllers);
    character->limbControllers = nullptr;
    if (character->ownedEffectComponent != nullptr) {
        if (character->effectComponent == character->ownedEffectComponent)
            character->effectComponent = nullptr;
        MemFree(character->ownedEffectComponent, sizeof(EffectComponent));
        character->ownedEffectComponent = nullptr;
    }
    if (character->pose == nullptr) return;
    // The skeleton lies inside the pose, so a driver left pointing at it would read freed memory
    // after Destroy.
    if (character->animationDriver.skeleton == &character->pose->skeleton)
        character->animationDriver.skeleton = nullptr;
    if (character->physicsParts == &character->pose->partList) character->physicsParts = nullptr;
    CharacterPose::Destroy(character->pose, character);
    character->pose = nullptr;
}

void Character::OnActivated() {
    flags |= kFrameActiveFlag;
    flags2 |= kLateUpdateFlag;
}

// Each owned object that holds pointers of its own relocates itself before the pointer to it
// is re-based; a pointer outside the moved block (an object allocated apart) stays.
void Character::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    // Covers the components in slots 27 to 31; the cast skips an empty slot or one that holds
    // another kind of component.
    for (int32_t slot = 27; slot <= 31; ++slot)
        if (auto* component = dynamic_cast<TableComponent*>(GetComponentOfOwner(this, slot)))
            component->Relocate(delta, oldBegin, oldEnd);
    SelectionSet::Relocate(&selectionSet, delta, oldBegin, oldEnd);
    // The agent's trail points at its own inline storage, which moved with us.
    const auto trail = reinterpret_cast<uintptr_t>(navAgent.extra.storage);
    if (trail >= reinterpret_cast<uintptr_t>(oldBegin) && trail < reinterpret_cast<uintptr_t>(oldEnd))
        navAgent.extra.storage = reinterpret_cast<Vec4*>(trail + delta);
    if (behaviourModules != nullptr)
        BehaviourModuleTable::Relocate(behaviourModules, delta, oldBegin, oldEnd);
    MoveIfInside(behaviourModules, delta, oldBegin, oldEnd);
    if (lookAheadValidator != nullptr) lookAheadValidator->Relocate(delta, oldBegin, oldEnd);
    MoveIfInside(lookAheadValidator, delta, oldBegin, oldEnd);
    if (lookAheadPoints != nullptr) PointList::Relocate(lookAheadPoints, delta, oldBegin, oldEnd);
    MoveIfInside(lookAheadPoints, delta, oldBegin, oldEnd);
    if (knowledge != nullptr) knowledge->Relocate(delta, oldBegin, oldEnd);
    MoveIfInside(knowledge, delta, oldBegin, oldEnd);
    BoneEffectSlots::Relocate(&effectSlots, delta, oldBegin, oldEnd);
    // The engine keeps the pose component by the entity's address.
    const WorldEntity* moved = this;
    // The old address is worked back from the new one: an entity now at 0x5000 with delta 0x4000
    // was at 0x1000.
    CharacterPose::Move(
        pose, reinterpret_cast<const WorldEntity*>(reinterpret_cast<const uint8_t*>(moved) - delta), moved);
    LimbControllerSet::Relocate(limbControllers, delta, oldBegin, oldEnd);
    if (targetSlots != nullptr) TargetSlots::Relocate(targetSlots, delta, oldBegin, oldEnd);
    MoveIfInside(targetSlots, delta, oldBegin, oldEnd);
    if (areaRecord != nullptr) areaRecord->Relocated();
    MoveIfInside(areaRecord, delta, oldBegin, oldEnd);
    if (controllerSlots != nullptr) ControllerSlots::Relocate(controllerSlots, delta, oldBegin, oldEnd);
    MoveIfInside(controllerSlots, delta, oldBegin, oldEnd);
    // From here to the active module only the pointers are re-based; nothing inside these blocks
    // is adjusted.
    MoveIfInside(ownedBlockC, delta, oldBegin, oldEnd);
    MoveIfInside(eventTracker, delta, oldBegin, oldEnd);
    MoveIfInside(requestSlot, delta, oldBegin, oldEnd);
    MoveIfInside(reactionGate, delta, oldBegin, oldEnd);
    MoveIfInside(ownedBlockD, delta, oldBegin, oldEnd);
    MoveIfInside(ownedBlockE, delta, oldBegin, oldEnd);
    MoveIfInside(behaviourState, delta, oldBegin, oldEnd);
    // Held apart from the module table, so moving the table's pointer does not update it.
    MoveIfInside(activeModule, delta, oldBegin, oldEnd);
    if (inventory != nullptr) Inventory::Relocate(inventory, delta, oldBegin, oldEnd);
    MoveIfInside(inventory, delta, oldBegin, oldEnd);
    MoveIfInside(ownedBlockA, delta, oldBegin, oldEnd);
    MoveIfInside(timedStatus, delta, oldBegin, oldEnd);
    MoveIfInside(hitResponses, delta, oldBegin, oldEnd);
    MoveIfInside(ownedBlockG, delta, oldBegin, oldEnd);
    MoveIfInside(tuningRecord, delta, oldBegin, oldEnd);
    // Other threads read the guarded array under its lock, so it moves under it taken exclusively.
    guardedLock.LockExclusive();
    MoveIfInside(guardedObject, delta, oldBegin, oldEnd);
    guardedLock.UnlockExclusive();
    MoveIfInside(limbIk, delta, oldBegin, oldEnd);
    // Assigned outright, since the ticker's back pointer is simply the character's present
    // address.
    ticker.character = this;
    // The base class re-bases its own fields; any pointer into the old block that neither level
    // handles would be left dangling.
    CharacterBase::Relocate(delta, oldBegin, oldEnd);
}

// One shared default serves every team; the argument is not looked at.
float Character::GetRangeFor(uint8_t /*team*/) const {
    return GetSharedSettingsRecord()->defaultRange;
}

float Character::GetReachFor(uint8_t /*team*/, float /*verticalOffsetSq*/) const {
    return GetSharedSettingsRecord()->defaultReach;
}

bool Character::NavQueryPointValue(const Character* character, const Vec4& point, int32_t* out) {
    return NavigationService::QueryPoint(&character->navAgent, point, out);
}

KnowledgeEntryBase* Character::GetSecondaryKnowledgeRecord(const Character* character) {
    return character->knowledge == nullptr ? nullptr : character->knowledge->GetSecondaryEntry();
}

// An agent that is not bound answers false without the service being asked.
bool Character::NavTestPoint(const Character* character, const Vec4& point, int32_t flag) {
    return character->navAgent.index != NavAgentRecord::kUnbound &&
           NavigationService::TestPoint(&character->navAgent, point, flag);
}

// Works on a copy: only the y of the position is raised, and the rotation stays the character's.
Transform* Character::GetQueryPosition(Transform* out) const {
    *out = transform;
    out->position.y += kViewHeight;
    return out;
}

// Being controllable is not enough: the player's device must exist, be active and name this
// character as its operator. Null answers false.
bool Character::IsControlledByPlayer(const Character* character) {
    if (character == nullptr || !character->IsPlayerControllable()) return false;
    const ControlledDevice* device = GetPlayerDeviceObject();
    return device != nullptr && ControlledDevice::IsActive(device) &&
           device->operatorHandle == character->GetHandle();
}

bool Character::NavTryDistanceTo(const Vec4& point, float* out) const {
    const float distance = NavigationDistance(point);
    // Compared exactly, because kNoNavDistance is a marker and not a length. On false, out keeps
    // what it held.
    if (distance == kNoNavDistance) return false;
    *out = distance;
    return true;
}

// Turns the step velocity from world axes into the character's own, so moving the way it faces
// gives the same vector whatever its heading. The w is zeroed because this is a direction, not a
// point.
Vec4* Character::GetMotionVector(Vec4* out) const {
    *out = Transform::InverseRotate(&transform, Locomotion::GetStepVelocity(this));
    out->w = 0.0f;
    return out;
}
