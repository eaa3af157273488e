/*
 * Runs one of two behaviours, chosen by two condition bits in moduleFlags. UpdateConditions
 * rewrites the bits in both CanActivate and Update; Activate reads them, so it depends on
 * CanActivate having run just before. The group bit leads to the look state, which keeps a look
 * task going at a knowledge record's position; otherwise the point state walks to free points.
 * While holding, Update may push holdUntil forward from an object the character has noticed, and
 * IsHoldingPoint reads that time back on the next pass.
 */
#include "behaviour/modules/behaviour_module23.h"

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/knowledge_reads.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "engine/interaction/interaction.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "entities/types/typed_object_entity.h"
#include "gameplay/pair_link_object.h"
#include "navigation/timed_status.h"
#include "tasks/action_tasks.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"

namespace {

using Module = BehaviourModule23;

// The data record stored under the key, or null.
const void* LookupRecordByKey(const uint64_t* key) {
    // A zero key means that no record is named, so the registry is not asked.
    return *key != 0 ? NameRegistry::Get(*key) : nullptr;
}

class PointStateObject : public ModuleSteps::ModuleState<Module> {
public:
    // Walks on when the search offers a point other than the held one. While it offers the held
    // point nothing is pushed, so a walk under way is not restarted.
    bool Tick() override {
        Character* c = Owner();
        InteractionRecord first;
        InteractionRecord::Init(&first);
        if (!Character::FindFreeInteractionPoint(c, Module::kPointKind, &first, false, nullptr, false) ||
            InteractionRecord::Equals(&first, Character::GetInteractionRecord(c)))
            return true;
        // The first search just tells whether there is a different point; this one fills the
        // record that is claimed and walked to.
        InteractionRecord point;
        InteractionRecord::Init(&point);
        if (!Character::FindFreeInteractionPoint(c, Module::kPointKind, &point, false, nullptr, false) ||
            !InteractionRecord::IsValid(&point))
            return true;
        Character::SetInteractionRecord(c, point, false);
        MoveToTaskParams params;
        MoveToTaskParams::Init(&params, Module::kMoveTask);
        Transform at;
        InteractionRecord::GetTransform(&point, &at);
        params.destination = LocationRef::At(at.position);
        params.settings.engineKey = Module::kMoveKey;
        params.settings.moveMode = 2;
        params.settings.intSettingB = 0;
        params.limitA = params.limitB = Module::kMoveLimit;
        params.controllerRequest = ControllerRequest{};
        params.controllerRequest.type = Module::kMoveController;
        ModuleSteps::PushTask(c, Module::kMoveTask, params);
        return true;
    }
    // This state does not end the module by itself; that is left to the conditions and the stop
    // bit in Update.
    bool IsIdle() const override { return true; }
};

class LookStateObject : public ModuleSteps::ModuleState<Module> {
public:
    bool Tick() override { return goOn = LookTick(); }
    bool IsIdle() const override { return goOn; }

private:
    bool LookTick() {
        Character* c = Owner();
        const TaskNode* task = ModuleSteps::CurrentTask(c);
        // A look task still running is kept, so the record's position is read again only after
        // that task has stopped.
        if (task != nullptr && TaskNode::IsOfType(task, TaskFC99::StaticType()) &&
            ModuleSteps::IsRunning(task))
            return true;
        const KnowledgeEntryBase* record = Module::GetRecord(c);
        // With neither a secondary nor a primary record there is nothing to look at, and the false
        // result ends the look.
        if (record == nullptr) return false;
        TaskFC99Params params;
        TaskFC99Params::Init(&params);
        params.target = KnowledgeReads::GetPointA(record);
        params.target.w = 1.0f;
        params.actionKind = 2;
        // Clears bits 0x04 and 0x08, then sets 0x04 again for the group condition: 0x0d would
        // become 0x01 and then 0x05.
        params.options &= static_cast<uint8_t>(~0x0c);
        if ((TheModule()->moduleFlags & Module::kGroupCondition) != 0) params.options |= 0x04;
        ModuleSteps::PushTask(c, Module::kLookTask, params);
        return true;
    }

    bool goOn = true;
};

}  // namespace

const StateDescriptor BehaviourModule23::kPointState =
    MakeStateDescriptor<PointStateObject>("BehaviourModule23::PointState");
const StateDescriptor BehaviourModule23::kLookState =
    MakeStateDescriptor<LookStateObject>("BehaviourModule23::LookState");

size_t BehaviourModule23::GetLargestStateSize() const {
    return ModuleSteps::LargestState({kPointState, kLookState});
}

KnowledgeEntryBase* BehaviourModule23::GetRecord(const Character* character) {
    KnowledgeEntryBase* secondary = Character::GetSecondaryKnowledgeRecord(character);
    return secondary != nullptr ? secondary : Character::GetPrimaryKnowledgeRecord(character);
}

// The age is measured on the record's own clock and the limit is exclusive: with the 30 s span, a
// mark 29 s old is fresh and one exactly 30 s old is not.
bool BehaviourModule23::IsFresh(const KnowledgeEntryBase* record, GameTime span) {
    return record->Kind == 2 && KnowledgeReads::Now(record) - KnowledgeReads::GetMarkStamp(record) < span;
}

// True for a mate in a pair group whose head has this module pending, provided that the pair link
// is in its linked state or the group's stamp is under 450 s old.
bool BehaviourModule23::IsFollowingGroupLeader(const Character* character) {
    const CharacterVariantC* variant = CharacterVariantC::CastAny(const_cast<Character*>(character));
    if (variant == nullptr) return false;
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    // The shared lock is held until the function returns, as the group's stamp and the leader are
    // still read after the member walk.
    RwSharedHold hold(&registry->lock);
    CharacterGroup* group = nullptr;
    if (!CharacterGroupRegistry::FindGroupOf(registry, character, CharacterGroup::kPairKind, &group))
        return false;
    bool selfFound = false;
    const Character* leader = nullptr;
    CharacterGroup::AnyMember(group, [&](const GroupMember& member) {
        const Character* resolved = Character::Cast(member.character.Resolve());
        if (resolved == nullptr) return false;
        // The character has to be listed as a mate itself, matched by script id, so a group's head
        // does not follow itself.
        if (member.memberType == GroupMember::kMate && resolved->scriptId == character->scriptId)
            selfFound = true;
        if (member.memberType == GroupMember::kHead) leader = resolved;
        // Returning false keeps the walk going, so that both the character and the head are found
        // whatever their order.
        return false;
    });
    if (leader == nullptr || !selfFound) return false;
    const PairLinkObject* link = PairLinkObject::Resolve(variant->linkObjectHandle);
    const bool linked = link != nullptr && link->linkState == PairLinkObject::kLinked;
    return (linked || NowOf(character) - group->activityStamp < kGroupStampSpan) &&
           leader->pendingModuleIndex == kPendingModule;
}

bool BehaviourModule23::IsHoldingPoint(const Character* character) const {
    const CharacterVariantA* variant = CharacterVariantA::CastAny(const_cast<Character*>(character));
    if (variant == nullptr || variant->module23Flag == 0) return false;
    // The hold time is tested before the record, so a hold can outlast the loss or ageing of the
    // record that began it.
    if (NowOf(character) < holdUntil) return true;
    const KnowledgeEntryBase* record = GetRecord(character);
    return record != nullptr && IsFresh(record, kFreshSpan);
}

bool BehaviourModule23::UpdateConditions(Character* character) {
    const bool group = IsFollowingGroupLeader(character);
    const bool holding = IsHoldingPoint(character);
    // The stop bit is kept and just the two condition bits are replaced. Flags of 0x03 with only
    // the hold condition true now become 0x05, and the result is true; with both conditions true
    // the result is false.
    moduleFlags = static_cast<uint8_t>((moduleFlags & ~(kGroupCondition | kHoldCondition)) |
                                       (group ? kGroupCondition : 0) | (holding ? kHoldCondition : 0));
    return group != holding;
}

bool BehaviourModule23::CanActivate(Character* character, uint64_t* /*outValue*/) {
    // This also stores the condition bits from which Activate picks the state.
    return UpdateConditions(character);
}

bool BehaviourModule23::Update(Character* character) {
    // The conditions are refreshed before the stop bit is tested, so the bits are current even on
    // the pass that ends the module.
    if (!UpdateConditions(character) || (moduleFlags & kStopRequested) != 0) return false;
    if ((moduleFlags & kHoldCondition) != 0) {
        // Only the secondary record counts here, without GetRecord's fallback to the primary one,
        // and its mark must be under 30 s old.
        const KnowledgeEntryBase* secondary = Character::GetSecondaryKnowledgeRecord(character);
        const TypedObjectEntity* object = secondary != nullptr && IsFresh(secondary, kSecondaryFreshSpan)
                                              ? TypedObjectEntity::Cast(secondary->GetSubjectEntity())
                                              : nullptr;
        const auto* record =
            object != nullptr
                ? static_cast<const ReactionHoldRecord*>(LookupRecordByKey(&object->description.recordKey))
                : nullptr;
        // The time is set anew on each pass while the mark is fresh. With holdSeconds at 60 and a
        // mark at 100 s, the last pass just before 130 s puts the end just before 190 s.
        if (record != nullptr) holdUntil = NowOf(character) + SecondsToTime(record->holdSeconds);
    }
    return IsIdle(this);
}

void BehaviourModule23::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    moduleFlags &= static_cast<uint8_t>(~kStopRequested);
    Character::SetModeCode(character, 2, -1);
    Character::ResetControllerSlot(character, 6);
    // CanActivate lets exactly one condition through, so without the group bit this is the hold
    // case.
    if ((moduleFlags & kGroupCondition) != 0) {
        StateRunner::SwitchTo(&runner, &kLookState);
        return;
    }
    if ((moduleFlags & kHoldCondition) != 0 && character->timedStatus != nullptr) {
        // The status is put in the hold mode first and then stamped with the current time; a
        // character without a timed status just goes to the point state.
        Timer::Arm(character->timedStatus, kHoldMode, &kNeverTime);
        TimedStatus::Stamp(character->timedStatus, NowOf(character), true);
    }
    StateRunner::SwitchTo(&runner, &kPointState);
}

void BehaviourModule23::End(Character* character) {
    ModuleSteps::CancelTask(character);
    if ((moduleFlags & kHoldCondition) != 0 && character->timedStatus != nullptr)
        Timer::Arm(character->timedStatus, 0, &kNeverTime);
    // A hold time gained in this run does not carry over into the next one.
    holdUntil = kNeverTime;
}

uint64_t BehaviourModule23::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    // The bit survives UpdateConditions, so the next Update returns false whatever the conditions
    // say.
    moduleFlags |= kStopRequested;
    return 0;
}

// Filed under its slot, so a character whose type lists slot 23 gets this
// module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule23>(23);
