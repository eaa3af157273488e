#include "behaviour/modules/behaviour_module10.h"

#include <algorithm>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/module_steps.h"
#include "behaviour/modules/variant_e_steps.h"
#include "character/character_fwd.h"
#include "character/variants/character_variants.h"
#include "engine/tasks/task_node.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "navigation/inventory.h"
#include "tasks/action_tasks.h"
#include "tasks/held_tasks.h"
#include "tasks/point_action_tasks.h"

namespace {

using VariantESteps::Owner;

// The player entry the character's knowledge keeps about the handle: its rating and kind,
// and where it places the player. Read under the knowledge's shared lock.
struct PlayerEntry {
    bool found = false;
    bool active = false;
    float value = 0.0f;
    int32_t kind = 0;
    Vec4 position{};
};

PlayerEntry ReadPlayerEntry(const Character* character, const EntityHandle& handle) {
    PlayerEntry read;
    if (character->knowledge == nullptr) return read;
    character->knowledge->Lock.LockShared();
    if (KnowledgeEntryBase* entry = ActorKnowledge::FindNewestByHandle(character->knowledge, handle)) {
        read.found = true;
        read.active = VariantESteps::IsRecordActive(entry);
        read.value = entry->GetValueA(0.0f);
        read.kind = entry->Kind;
        read.position = VariantESteps::RecordPosition(entry);
    }
    character->knowledge->Lock.UnlockShared();
    return read;
}

Transform WorldOf(const WorldEntity* entity) {
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    return world;
}

bool AnyTaskOfType(const Character* character, const TaskTypeDescriptor* type) {
    for (const TaskNode* task = ModuleSteps::CurrentTask(character); task != nullptr; task = task->subTask)
        if (TaskNode::IsOfType(task, type)) return true;
    return false;
}

// By the player's movement state: 1 asks its movement, 2 never moves, others by its speed;
// a player that is no character never moves.
bool IsPlayerMoving(const WorldEntity* player) {
    const auto* character = Character::Cast(const_cast<WorldEntity*>(player));
    if (character == nullptr) return false;
    if (character->movementMode == 1) return character->IsMovementStateActive();
    if (character->movementMode == 2) return false;
    Vec4 motion;
    character->GetMotionVector(&motion);
    return Length3(motion) > BehaviourModule10::kSpeedLimit;
}

bool CurrentTaskRuns(const Character* character, const TaskTypeDescriptor* type) {
    const TaskNode* task = ModuleSteps::CurrentTask(character);
    return task != nullptr && TaskNode::IsOfType(task, type) && ModuleSteps::IsRunning(task);
}

class DelayStateObject : public ModuleSteps::ModuleState<BehaviourModule10> {
public:
    void Enter(const void* /*argument*/) override {
        CharacterVariantE* e = VariantESteps::Owner(TheModule());
        taskStarted = 0;
        goOn = e != nullptr;
        if (e == nullptr) return;
        GameTime delay = 0;
        Character::RandomDelayByLevel(e, &delay);
        const GameTime now = VariantESteps::Now(TheModule());
        if (delay == Character::kNoDelay) {
            startTime = now;
            StartAct(e);
            taskStarted = 1;
        } else {
            startTime = now + delay;
        }
    }
    bool Tick() override {
        goOn = Step();
        return goOn;
    }
    void Exit() override {
        if (Character* character = Owner()) ModuleSteps::CancelTask(character);
    }
    bool IsIdle() const override { return goOn; }

    bool StartAct(CharacterVariantE* e) {
        TaskFC99Params params;
        TaskFC99Params::Init(&params);
        const Transform world = WorldOf(e);
        const Vec4 ahead = world.position + Transform::Rotate(&world, BehaviourModule10::kLocalActPoint);
        Character::ApplyClassOffset(e, &params.target, ahead);
        params.requestValue = BehaviourModule10::kActOptionWord;
        params.actionKind = e->activityMode;
        if (!ModuleSteps::PushTask(e, TaskFC99Params::kTypeId, params)) return false;
        taskStarted = 1;
        e->activityFlags |= BehaviourModule10::kActedFlag;
        return true;
    }

    bool Step() {
        CharacterVariantE* e = VariantESteps::Owner(TheModule());
        if (e == nullptr) return false;
        if (taskStarted == 0) {
            if (VariantESteps::Now(TheModule()) < startTime) return true;
            return StartAct(e);
        }
        const TaskNode* task = ModuleSteps::CurrentTask(e);
        if (task == nullptr || !TaskNode::IsOfType(task, TaskFC99::StaticType())) return false;
        if ((task->status & kTaskFinished) == 0) return true;
        const PlayerEntry player = ReadPlayerEntry(e, TheModule()->playerHandle);
        if (!player.found || e->requiredEntry == nullptr || e->requiredEntry->reactionMode != 1) return false;
        if (!(player.value > 0.0f)) return false;
        TheModule()->EnterApproachState();
        return true;
    }

    GameTime startTime = 0;
    uint8_t taskStarted = 0;
    bool goOn = true;
};

class ApproachStateObject : public ModuleSteps::ModuleState<BehaviourModule10> {
public:
    void Enter(const void* /*argument*/) override {
        CharacterVariantE* e = VariantESteps::Owner(TheModule());
        goOn = e != nullptr;
        if (e == nullptr) return;
        Task3F2DParams params;
        Task3F2DParams::Init(&params);
        params.hasPoint = 1;
        const Transform world = WorldOf(e);
        params.point = Transform::InverseRotate(&world, TheModule()->playerPosition - world.position);
        ModuleSteps::PushTask(e, Task3F2DParams::kTypeId, params);
    }
    bool Tick() override {
        const Character* character = Owner();
        goOn = character != nullptr && CurrentTaskRuns(character, Task3F2D::StaticType());
        return goOn;
    }
    void Exit() override {
        if (Character* character = Owner()) ModuleSteps::CancelTask(character);
    }
    bool IsIdle() const override { return goOn; }

    bool goOn = true;
};

}  // namespace

const StateDescriptor BehaviourModule10::kDelayState = MakeStateDescriptor<DelayStateObject>("delay");
const StateDescriptor BehaviourModule10::kApproachState =
    MakeStateDescriptor<ApproachStateObject>("approach");

size_t BehaviourModule10::GetLargestStateSize() const {
    return std::max(sizeof(DelayStateObject), sizeof(ApproachStateObject));
}

void BehaviourModule10::EnterDelayState() {
    StateRunner::SwitchTo(&runner, &kDelayState);
}
void BehaviourModule10::EnterApproachState() {
    StateRunner::SwitchTo(&runner, &kApproachState);
}

bool BehaviourModule10::CanActivate(Character* character, uint64_t* /*outValue*/) {
    CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr || CharacterVariantE::AskActiveModule(e) || e->GetCurrentItem() != nullptr) return false;
    const WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr || !player->GetHandle().IsLive()) return false;
    const PlayerEntry entry = ReadPlayerEntry(e, player->GetHandle());
    if (!entry.found || entry.active) return false;
    if (!(entry.value > 0.0f) || entry.kind != kKnownKind || !CharacterVariantE::IsCooldownOver(e))
        return false;

    const Transform world = WorldOf(e);
    const Vec4 toPlayer =
        VariantESteps::NormaliseOrZero(VariantESteps::WorldPosition(player) - world.position);
    const bool inFront = Dot3(toPlayer, Transform::Forward(&world)) > kConeThreshold;
    if (inFront && AnyTaskOfType(e, Task3F2D::StaticType())) return false;
    return IsPlayerMoving(player) || inFront;
}

void BehaviourModule10::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr) return;
    moduleFlags &= static_cast<uint8_t>(~kStopRequested);
    const WorldEntity* player = GetPlayerCharacter();
    playerHandle = player != nullptr ? player->GetHandle() : EntityHandle{};
    playerPosition = ReadPlayerEntry(e, playerHandle).position;
    PostNamedMessage(e->GetHandle(), GetGlobalMessageQueue(), kStartedMessage, EntityHandle{});
    EnterDelayState();
}

bool BehaviourModule10::Update(Character* character) {
    const CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr || (moduleFlags & kStopRequested) != 0 || e->GetCurrentItem() != nullptr) return false;
    return IsIdle(this);
}

uint64_t BehaviourModule10::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    RequestStop();
    return 0;
}

void BehaviourModule10::StartCooldown(Character* character) {
    if (CharacterVariantE* e = CharacterVariantE::Cast(character)) CharacterVariantE::StartCooldown(e);
}

// Filed under its slot, so a variant-E character whose type lists slot 10 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule10>(10);
