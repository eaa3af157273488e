#include "behaviour/default_states/default_module_state.h"

#include "behaviour/character_reads.h"
#include "character/character_fwd.h"
#include "character/class/character_records.h"
#include "engine/world/entity.h"
#include "engine/world/entity_queries.h"
#include "tasks/task8888.h"

namespace DefaultModuleStates {
namespace {

// The controller a message request without an item action asks for.
constexpr uint64_t kReactionController = 0x8871e1d46b886b68;
// The paired component slots whose activity holds a message request.
constexpr int32_t kFirstPairedSlot = 27, kPairedSlotEnd = 32;
// How long a switched-away message request lets its action object's action run on.
constexpr GameTime kState11FinishDelay = GameTime{1} << 32;

// 11 (kind 1, posted by the character's message handling): waits while the character is
// blocked or one of its paired components (slots 27 to 31) is active, then ends the request;
// while the request asks for an item action it keeps one running.
class MessageRequestState : public DefaultModuleState {
public:
    int32_t calls = 0;
    void Enter(const void*) override {
        Character* character = GetCharacter();
        calls = 0;
        SetHeldBit(IsHeld(character));
        if (ControlOf(character)->requestBytes[CharacterControlRecord::kLinkedRecordTaken] == 0)
            TakeLinkedRecord(character);
        if (ControlOf(character)->taskByte != 0) {
            ActivateController(character, kActionSlot, kActionController);
        } else {
            ActivateController(character, kActionSlot, kReactionController);
            MarkRequestServed(character);
        }
    }
    bool Tick() override {
        Module* module = GetModule();
        Character* character = GetCharacter();
        ++calls;
        const bool wasHeld = (module->moduleFlags & Module::kRequestStateBit) != 0;
        if (IsHeld(character)) {
            SetHeldBit(true);
        } else if (wasHeld) {
            EndRequest();
            return false;
        } else if (calls >= 2) {
            Module::ReturnToDefault(module, character);
            return true;
        }
        if (ControlOf(character)->taskByte != 0 && !RunsTask(character, Task8888Params::kTypeId)) {
            Task8888Params params;
            params.flags = Task8888Params::kEnabled;
            Push(character, 1, Task8888Params::kTypeId, &params, sizeof(params));
        }
        if ((module->moduleFlags & (Module::kSwitchRequested | Module::kRequestStateBit)) ==
            (Module::kSwitchRequested | Module::kRequestStateBit))
            LetActionFinish(character);
        return true;
    }
    void Exit() override {
        Character* character = GetCharacter();
        ResetControllerSlotOf(character, kLocomotionSlot);
        AbortAll(character);
        SaveTransformOf(character);
    }

private:
    // The linked entity's record becomes the request's; a linked entity with nothing to hand
    // over, or none while nothing holds the character, ends the request.
    void TakeLinkedRecord(Character* character) const {
        if (const WorldEntity* linked = LinkHandleOf(character).ResolveAndTouch()) {
            CharacterControlRecord* control = ControlOf(character);
            if (CopyLinkedEntityRecordOf(character, linked, control))
                control->requestBytes[CharacterControlRecord::kLinkedRecordTaken] = 1;
            else
                EndRequest();
            return;
        }
        if ((GetModule()->moduleFlags & Module::kRequestStateBit) == 0) EndRequest();
    }
    // Switched away from while held: the character's action object, when its top flag asks,
    // finishes its running action a little later, and the request ends.
    void LetActionFinish(Character* character) const {
        CharacterActionObject* object = ActionObjectOf(character);
        if (object == nullptr || !IsActionObjectTopFlagged(object)) return;
        if (IsActionObjectRunning(object)) FinishActionObjectAction(object, kState11FinishDelay);
        EndRequest();
    }

    // Blocked, or a paired component is active.
    static bool IsHeld(const Character* character) {
        if (Entity::IsInBlockingState(EntityOf(character))) return true;
        for (int32_t slot = kFirstPairedSlot; slot < kPairedSlotEnd; ++slot) {
            const LogicComponent* component = OwnerComponentOf(character, slot);
            if (component != nullptr && component->IsActive()) return true;
        }
        return false;
    }
    void SetHeldBit(bool on) const {
        Module* module = GetModule();
        module->moduleFlags = on ? module->moduleFlags | Module::kRequestStateBit
                                 : module->moduleFlags & static_cast<uint8_t>(~Module::kRequestStateBit);
    }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<MessageRequestState>("message request");
const DefaultStateRegistration kFiled{11, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
