/*
 * Decides frame by frame whether a character may step aside, and keeps the playing step clip in
 * line with its controller slot. FrameWork drives it: Update refreshes the clips, asks MayStep
 * and, when allowed, calls ChooseAndStartStep; TickStep then advances the channel, so a step begun
 * in Update is ticked in the same frame. MayStep is a ladder of refusals that ends in tests
 * depending on the session mode. The channel status links the two halves, because a playing clip
 * counts as reacting and relaxes several of those tests. Start supplies the owner, and without one
 * Update returns early.
 */
#include "components/character_component17.h"

#include <cstring>
#include <new>

#include "behaviour/behaviour_module.h"
#include "character/character_fwd.h"
#include "character/class/behaviour_state_record.h"
#include "character/variants/character_variants.h"
#include "components/component_frame_work.h"
#include "components/slot_components.h"
#include "engine/actors/entity_state_answers.h"
#include "engine/animation/animation.h"
#include "engine/memory/memory.h"
#include "engine/platform/session.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "knowledge/entries/entity_classes.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"
#include "tasks/task_types.h"

namespace {

// The module whose watch state lets a character step aside outside a reaction.
constexpr int16_t kWatchModuleSlot = 52;
constexpr uint64_t kWatchStateName = 0x758f6ac3781f7043;
// The owner's mode and state codes that rule stepping out.
constexpr int32_t kRefusingCodeA = 4;
constexpr int32_t kRefusingCodeB = 3;
// A current target in this mode keeps the character where it is.
constexpr uint8_t kHoldingTargetMode = 2;
// Bit 2 of the behaviour-state flag byte: the character may step aside.
constexpr uint32_t kMayStepStateBit = 0x04;
// Bit 1 of the owner's flag byte: stepping aside needs no character in the plain modes.
constexpr uint8_t kStepsWithoutCharacter = 0x02;
constexpr int32_t kSessionModeRunning = 3;
constexpr int32_t kSessionModeRefusing = 4;
// The module of a running session that steps aside while it moves.
constexpr uint64_t kSessionStepModule = 0xd89bb098058ccd00;
// Active modules that always allow a step, and the one that never does.
constexpr uint64_t kStepModules[] = {0x5b512d5e6c09924d, 0xd16afa8543821af1, 0x445db4d336576bee,
                                     0xe9f37f6ece1e5c00, 0x8e4569c061d7d5e3};
// Tested after kStepModules in MayStepInPlainSession, and it refuses before the current task is
// looked at.
constexpr uint64_t kNoStepModule = 0x6f8e5f5f74bf144;
// Pending modules during which a step is never started.
constexpr int32_t kNoStepPendingModules[] = {33, 34, 36, 51, 52};

template <typename T, size_t N>
bool Contains(const T (&values)[N], T value) {
    for (const T& v : values) {
        if (v == value) return true;
    }
    return false;
}

// The first node of the character's running chain (the top-level task, then each node's
// current sub-task) of the type, or null.
TaskNode* FindRunningTask(const Character* character, const TaskTypeDescriptor* type) {
    // A null type returns here, so IsOfType below is never asked about one.
    if (character->taskController == nullptr || type == nullptr) return nullptr;
    for (TaskNode* node = TaskControllerBase::GetCurrentState(character->taskController); node != nullptr;
         node = node->subTask) {
        if (TaskNode::IsOfType(node, type)) return node;
    }
    return nullptr;
}

uint64_t ActiveModuleId(const Character* character) {
    // Starts at zero so the result is defined even if the call leaves the id untouched.
    uint64_t id = 0;
    Character::GetActiveModuleId(character, &id);
    return id;
}

// The watch state of the character's active module, with its slot-4 component active.
bool WatchesWithActiveSlotFour(const Character* character) {
    // Three conditions must hold together: the active module sits in the watch slot, its runner is
    // in the watch state, and component 4 exists and is active.
    const BehaviourModule* module = character->activeModule;
    if (module == nullptr || module->slot != kWatchModuleSlot) return false;
    if (module->runner.GetCurrentNameHash() != kWatchStateName) return false;
    const LogicComponent* slotFour = Character::GetComponentOfOwner(character, 4);
    return slotFour != nullptr && slotFour->IsActive();
}

bool ItemActionBlocks(const Character* character) {
    // The dynamic_cast turns both an empty slot 15 and a component of another class into null, and
    // either one means nothing blocks.
    const auto* slotFifteen =
        dynamic_cast<const CharacterComponent15*>(Character::GetComponentOfOwner(character, 15));
    return slotFifteen != nullptr && slotFifteen->IsItemActionActive(1, 1);
}

}  // namespace

CharacterComponent17::CharacterComponent17() {
    AnimRequestB::Init(&channel);
    // Each reference is reset before its name is set. The names are bound here once; Update later
    // refreshes the references through the owner's animation component.
    for (int32_t i = 0; i < kClipCount; ++i) {
        ResourceRef::Reset(&clips[i]);
        ResourceRef::Set(&clips[i], kClipNames[i]);
    }
}

// The block is zeroed before construction, so members without an initialiser of their own do not
// start with heap leftovers. Null is returned when the allocation fails.
CharacterComponent17* CharacterComponent17::Create() {
    void* block = MemAlloc(sizeof(CharacterComponent17));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterComponent17));
    return new (block) CharacterComponent17();
}

// The variant test runs once here and its answer is kept for MayStepInSession, so a change of
// owner has to come through Start again. A forced step asked for before Start is dropped.
void CharacterComponent17::Start(WorldEntity* owner, int32_t /*b*/) {
    entity = owner;
    active = 0;
    ownerIsVariantA = owner != nullptr && CharacterVariantA::CastAny(owner) != nullptr ? 1 : 0;
    force = 0;
}

void CharacterComponent17::FrameWork() {
    ComponentFrameWork::Note(kSlot);
    Update();
    TickStep();
}

void CharacterComponent17::Update() {
    WorldEntity* owner = entity;
    AnimationComponent* animation = owner != nullptr ? Entity::GetAnimationComponent(owner) : nullptr;
    if (animation == nullptr) return;
    // Begins as true and is cleared by the first clip that fails to resolve. One missing clip out
    // of four is therefore enough to make IsReadyToStep refuse.
    clipsResolved = 1;
    for (ResourceRef& clip : clips) {
        ResourceRef refreshed;
        // The result is copied into the clip at once, because the local it may point to lives for
        // a single pass of the loop.
        clip = *AnimationComponent::RefreshResourceRef(animation, &refreshed, clip);
        const ClipHandle handle = clip.handle;
        if (ResourceHandle::Resolve(&handle) == nullptr) clipsResolved = 0;
    }
    const bool allowed = MayStep(owner);
    // Cleared after MayStep has read it, so a forced step lasts for one decision, even a refused
    // one. The early return above, taken without an animation component, leaves the request
    // waiting.
    force = 0;
    active = allowed ? 1 : 0;
    if (allowed) ChooseAndStartStep(owner);
}

void CharacterComponent17::TickStep() {
    WorldEntity* owner = entity;
    AnimationComponent* animation = owner != nullptr ? Entity::GetAnimationComponent(owner) : nullptr;
    AnimRequest::Update(&channel, animation);
    // Read after the channel update, so the release tests below use this frame's progress. At
    // 0.65, for example, the player and character bits are cleared while the mover bit stays until
    // 0.7.
    progress = AnimRequest::GetProgress(&channel, animation);
    if (progress >= PlayerReleaseFraction) reactionMask &= ~kReactsToPlayer;
    if (progress >= CharacterReleaseFraction) reactionMask &= ~kReactsToCharacter;
    if (progress >= MoverReleaseFraction) reactionMask &= ~kReactsToMover;
    Character* character = Character::CastAny(owner);
    if (channel.status != AnimRequest::kPlaying) {
        reactionMask = 0;
        // A status above kPlaying means the clip has ended: the channel is stopped and controller
        // slot 3 given back. A status below it has nothing to release, so only the mask is
        // cleared.
        if (channel.status > AnimRequest::kPlaying) {
            AnimRequest::Stop(&channel, animation);
            if (character != nullptr) Character::ResetControllerSlot(character, 3);
        }
        return;
    }
    if (character == nullptr) return;
    // The hold on slot 3 is renewed each frame the clip plays, provided the character accepts the
    // request and has controller slots.
    ControllerRequest request;
    request.hasParams = 0;
    request.type = kStepController;
    if (character->CanUseControllerSlot(3, request) && character->controllerSlots != nullptr)
        ControllerSlots::ActivateInBothBanks(character->controllerSlots, 3, request, -1.0f);
}

// A lighter test than MayStep: it looks at the enabled flag, module zero and the pending module,
// and leaves out the clips, the session and the target.
bool CharacterComponent17::CanStep() const {
    if (!IsStepAllowed()) return false;
    const Character* character = Character::CastAny(entity);
    if (character == nullptr || Character::IsModuleZeroActive(character)) return false;
    return !Contains(kNoStepPendingModules, character->pendingModuleIndex);
}

// The order of the tests matters. Those above the force check bind a forced step too; those below
// it can be bypassed by one.
bool CharacterComponent17::MayStep(WorldEntity* owner) const {
    if (owner == nullptr || enabled == 0 || !IsReadyToStep(owner)) return false;
    const Character* character = Character::CastAny(owner);
    if (character != nullptr && character->IsActionBlocked()) return false;
    // Without a character the mode code counts as 0, which matches neither refusing code, so the
    // entity's state code decides alone.
    const int32_t modeCode = character != nullptr ? character->modeCode : 0;
    const int32_t stateCode = Entity::QueryStateCode(owner);
    if (modeCode == kRefusingCodeA || stateCode == kRefusingCodeA || modeCode == kRefusingCodeB ||
        stateCode == kRefusingCodeB)
        return false;
    if (GetLocalPlayerRecord() == nullptr || IsNetworkedSession()) return false;
    // A playing clip or the owner's state flag C is enough to pass. Otherwise the character must
    // be in the watch state, and an owner that is no character is refused.
    if (!IsReacting() && !Entity::QueryStateFlagC(owner)) {
        if (character == nullptr || !WatchesWithActiveSlotFour(character)) return false;
    }
    const auto* target = static_cast<const EngineObject*>(owner->GetCurrentTarget());
    if (target != nullptr && target->kind == kHoldingTargetMode) return false;
    if (Entity::QueryStateFlagD(owner) || Entity::QueryBlockA(owner) || Entity::QueryBlockB(owner))
        return false;
    if (character != nullptr && ItemActionBlocks(character)) return false;
    if (character != nullptr &&
        (character->behaviourState == nullptr || (character->behaviourState->flags & kMayStepStateBit) == 0))
        return false;
    // From here on a forced step skips the module-zero test and the session rules.
    if (force != 0) return true;
    if (character != nullptr && Character::IsModuleZeroActive(character)) return false;
    // A step already under way stays allowed without the session rules, so a change of module or
    // task in mid-clip does not turn the answer to no.
    if (IsReacting()) return true;
    return MayStepInSession(owner, character);
}

bool CharacterComponent17::MayStepInSession(WorldEntity* owner, const Character* character) const {
    switch (GetSessionMode()) {
        case 0:
        case 1:
        case 2:
            // With the flag set, an owner that is no character passes at once and a character goes
            // on to the plain-session test. Without it, the owner must be a variant A character
            // whose type record has stepAside set.
            if ((owner->flags & kStepsWithoutCharacter) != 0) {
                if (character == nullptr) return true;
            } else if (character == nullptr || ownerIsVariantA == 0 ||
                       character->typeRef.typeRecord == nullptr ||
                       !character->typeRef.typeRecord->stepAside) {
                return false;
            }
            return MayStepInPlainSession(character);
        case kSessionModeRunning:
            if (character == nullptr) return true;
            if (ActiveModuleId(character) != kSessionStepModule) return false;
            // Either task type may sit at any depth of the running chain; it need not be the
            // top-level task.
            if (FindRunningTask(character, MoveToTask::StaticType()) == nullptr &&
                FindRunningTask(character, TaskF4A6::StaticType()) == nullptr)
                return false;
            return Character::HasDistinguishedLookupEntry(character);
        case kSessionModeRefusing:
            return false;
        default:
            return true;
    }
}

bool CharacterComponent17::MayStepInPlainSession(const Character* character) const {
    // The follow task is searched for through the whole chain, and a target that is gone or of the
    // wrong class refuses before the module lists are consulted.
    if (const auto* follow =
            static_cast<const TaskD828*>(FindRunningTask(character, TaskD828::StaticType()))) {
        // A character that follows steps aside only while what it follows is a live character.
        const WorldEntity* target = follow->target.Resolve();
        if (target == nullptr || !IsEntityClassY(target)) return false;
    }
    const uint64_t module = ActiveModuleId(character);
    if (Contains(kStepModules, module)) return true;
    if (module == kNoStepModule) return false;
    // Unlike the search above, this looks at the top-level task alone: a matching type deeper in
    // the chain does not count.
    const TaskNode* current = character->taskController != nullptr
                                  ? TaskControllerBase::GetCurrentState(character->taskController)
                                  : nullptr;
    if (current == nullptr) return false;
    return TaskNode::IsOfType(current, TaskD828::StaticType()) ||
           TaskNode::IsOfType(current, Task3382::StaticType()) ||
           TaskNode::IsOfType(current, MoveToTask::StaticType());
}
