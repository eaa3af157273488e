/*
 * Once per frame this code decides, for each character in the entity pool, which option of its
 * list applies against the tracked subject, and starts that option's action when it differs from
 * the running one. RunSituationStep updates the situation records first and then has RunAll call
 * Run and Notify for each character. Run passes a chain of stop reasons, lets Select test the
 * entries through one shared OptionContext, and goes through further gates before it pushes a
 * task. State lives in the character's OptionList and in its chosen id, chosen index and status
 * flag 3, which ConsiderOption both reads and writes. Every stop in Run after the choice is
 * cleared leaves a status code on the character.
 */
#include "tasks/option_step.h"

#include <algorithm>
#include <cmath>

#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "engine/actors/entity_actions.h"
#include "engine/actors/held_item.h"
#include "engine/core/key_dispatch.h"
#include "engine/navigation/locomotion.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/tasks/task_type_registry.h"
#include "engine/world/entity_now.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/event_tracker.h"
#include "navigation/nav_agent.h"
#include "options/frame_state.h"
#include "tasks/character_reads.h"
#include "tasks/option_conditions.h"
#include "tasks/situation_record.h"
#include "tasks/situation_summary.h"
#include "tasks/task_controller.h"
#include "world/entity_pool.h"
#include "world/tracker/tracker_queries.h"
#include "world/world_entity_manager.h"

// Nonzero lets OnCharacterHook make a selection outside Run.
uint8_t OptionStep::SelectOnHookSwitch = 0;
// Nonzero lets Run select as usual but start nothing new. The option already running is kept,
// because Run returns for it before it reads this switch.
uint8_t OptionStep::HoldStartsSwitch = 0;

namespace {

constexpr uint8_t kStatusFlag3 = 0x08;
// Bit 1 of status byte 3: the character's option step is held off.
constexpr uint8_t kOptionsHeld = 0x02;
// Least length of the scaled route offset that BuildContext makes, in the units of positions.
constexpr float kOwnReach = 1.0f;
// The screen margin of the marked-point test (reason 5).
constexpr float kScreenMargin = 0.1f;
// The situation condition that says the subject stands on the character's route.
constexpr int32_t kOnRouteCondition = 28;
// The condition whose timer says a member engages its subject.
constexpr int32_t kSharingCondition = 34;
constexpr uint8_t kKind18 = 18;
// Mode of the push that starts an option's action: a behaviour module's.
constexpr int32_t kActionPushMode = 2;

// Divides as double and narrows only the quotient. Equal clock values give equal floats, which the
// exact comparisons in Commit and FindCurrent rely on.
float Seconds(GameTime time) {
    return static_cast<float>(static_cast<double>(time) / ClockSpanFactor);
}

// The byte also carries kOptionsHeld, so only the one bit may change here.
void SetStatusFlag3(Character* character, bool on) {
    uint8_t& byte = StatusFlagsOf(character)[3];
    byte = static_cast<uint8_t>(on ? byte | kStatusFlag3 : byte & ~kStatusFlag3);
}

bool StatusFlag3(const Character* character) {
    return (StatusFlagsOf(character)[3] & kStatusFlag3) != 0;
}

// Flag, id and index are reset together: id 0 means no preferred option to Select, and index -1
// makes Commit return at once.
void ClearChoice(Character* character) {
    SetStatusFlag3(character, false);
    ChosenOptionIdOf(character) = 0;
    ChosenOptionIndexOf(character) = -1;
}

void Choose(Character* character, const OptionEntry& entry, int32_t index) {
    SetStatusFlag3(character, true);
    ChosenOptionIdOf(character) = entry.definition->id;
    ChosenOptionIndexOf(character) = index;
}

// The route position test: an agent that the navigation service knows must accept the
// record's position; without a bound agent there is nothing to test.
bool RoutePositionFails(const Character* character, const KnowledgeEntryBase* record) {
    // This check must come before TestPoint, since an unbound index names no agent to test with.
    // Such a character passes.
    if (NavAgentOf(character)->index == NavAgentRecord::kUnbound) return false;
    HandleAndTransform known;
    record->GetPosition(&known);
    return !NavigationService::TestPoint(NavAgentOf(character), known.transform.position, 0);
}

// Whether the subject's standing on the route changed since the last step; the list keeps it.
bool PositionFlagChanged(const Character* character) {
    // Reads the situation record without a null check, so the caller must have ruled out null
    // first, as FirstReason does. The stored flag starts at -1, so the first call never reports a
    // change: -1 then 1 gives false and stores 1, and a following 0 gives true.
    OptionList* list = OptionListOf(character);
    const int8_t flag =
        static_cast<int8_t>(SituationRecordOf(character)->conditions >> kOnRouteCondition & 1u);
    const bool changed = list->positionFlag >= 0 && list->positionFlag != flag;
    list->positionFlag = flag;
    return changed;
}

// The first reason of 1..10 that keeps the step from selecting; 0 for none.
int32_t FirstReason(const Character* character, const KnowledgeEntryBase* record) {
    // The order of the tests matters: the first hit becomes the status code, and later tests rely
    // on earlier ones for a non-null knowledge record and situation record.
    if (Entity::QueryStateFlagE(EntityOf(character))) return OptionStep::kPendingState;
    if (record == nullptr) return OptionStep::kNoRecord;
    // One passing test is enough; the record is refused only when it is neither valid nor aware.
    if (!record->IsValid() && !record->IsAware()) return OptionStep::kRecordFailsTests;
    if (record->StateTestC()) return OptionStep::kRecordThirdTest;
    if (IsCharacterMarkedPointOnScreen(character, kScreenMargin) &&
        CastToCharacter(record->GetSubjectEntity()) == nullptr)
        return OptionStep::kMarkedOnScreen;
    if (IsCharacterBusy(character)) return OptionStep::kBusy;
    if (Locomotion::GetMoveState(EntityOf(character)) == Locomotion::kFailed)
        return OptionStep::kMovementMode4;
    if (SituationRecordOf(character) == nullptr) return OptionStep::kNoSituation;
    if (RoutePositionFails(character, record)) return OptionStep::kRouteTest;
    // Stays last because it overwrites the stored flag. When an earlier reason stops the step the
    // flag is not touched, so a change of route standing in the meantime is still reported at the
    // first step that gets this far.
    if (PositionFlagChanged(character)) return OptionStep::kPositionChanged;
    return 0;
}

// Starts the option's action (a task of its type with its record, pushed onto the character's
// controller); 0 on success or when the option names none, else the status code of the failure.
int32_t StartAction(Character* character, const OptionDefinition* definition, TaskNode** outNode) {
    *outNode = nullptr;
    // An option without an action still counts as started: Run makes it current and records a null
    // action object.
    if (definition->actionType == 0) return 0;
    const TaskTypeDescriptor* type = TaskTypeRegistry::Find(definition->actionType);
    if (type == nullptr) return OptionStep::kNoActionType;
    // A type that declares no parameters skips this check. Otherwise the record must be there and
    // match the declared size exactly, not merely be large enough.
    if (type->paramsSize != 0 &&
        (definition->actionParams == nullptr || definition->actionParamsSize != type->paramsSize))
        return OptionStep::kBadActionRecord;
    TaskControllerBase* controller = TaskControllerOf(character);
    if (controller == nullptr) return OptionStep::kNoTaskController;
    if (!TaskControllerBase::Push(controller, kActionPushMode, definition->actionType,
                                  definition->actionParams, definition->actionParamsSize))
        return OptionStep::kActionRefused;
    // A successful push is not yet a running task. The node is read back, and one that is missing
    // or has already ended is reported as a failure with the out pointer still null, so Run
    // doesn't record it.
    TaskNode* node = TaskControllerBase::GetCurrentState(controller);
    if (node == nullptr || TaskNode::HasEnded(node)) return OptionStep::kActionEndedAtOnce;
    *outNode = node;
    return 0;
}

bool ItemOfKind(const HeldItem* item, uint8_t kind) {
    // A missing item, descriptor or category record all answer false, so a caller that negates the
    // result must check for a null item itself.
    const HeldItemDefinition* definition = item != nullptr ? HeldItem::GetDescriptor(item) : nullptr;
    return definition != nullptr && definition->categoryRecord != nullptr &&
           definition->categoryRecord->kind == kind;
}

// sharedCount: the other live members of the character's coordinator that track the same
// subject with condition timer 34 running; freeCount: those of them whose item does not block.
void CountSharing(OptionContext* c, const Character* character, const WorldEntity* subject) {
    // Without a coordinator both counts keep their initial 0. With three other members on the same
    // subject and their timers running, one of them holding a blocking item, sharedCount becomes 3
    // and freeCount 2; freeCount can't exceed sharedCount.
    const ActorCoordinator* coordinator = CoordinatorOf(character);
    if (coordinator == nullptr) return;
    for (MemberSet::Iterator h = MemberSet::Begin(&coordinator->members);
         h != MemberSet::End(&coordinator->members); ++h) {
        const Character* other = CastToCharacter(h->Resolve());
        if (other == nullptr || other == character || TrackedEntityOf(other) != subject) continue;
        const SituationRecord* situation = SituationRecordOf(other);
        if (situation == nullptr || !(situation->timers[kSharingCondition] > 0.0f)) continue;
        ++c->sharedCount;
        const auto* item = static_cast<const HeldItem*>(EntityOf(other)->GetHeldItem());
        if (item == nullptr || (item->stateWord & HeldItem::kBlockingStateBits) == 0) ++c->freeCount;
    }
}

// The context of one selection: what every callback reads of the character and its subject.
void BuildContext(OptionContext* c, Character* character, KnowledgeEntryBase* record, WorldEntity* subject,
                  const OptionEntry* indexedEntry) {
    // Used without a null check, like the subject and the record; Select returns before this call
    // when one of them is missing.
    OptionList* list = OptionListOf(character);
    const GameTime now = NowOf(EntityOf(character));
    c->now = Seconds(now);
    c->coordinatorEntry = RegistryEntryOf(character);
    c->sharedObject = list->sharedObject;
    c->heldItem = static_cast<const HeldItem*>(EntityOf(character)->GetHeldItem());
    c->selected = list->current >= 0 ? &list->entries[list->current] : nullptr;
    c->indexedEntry = indexedEntry;
    c->character = character;
    c->list = list;
    c->scriptId = EntityOf(character)->scriptId;
    c->position = EntityOf(character)->transform.position;
    c->subject = subject;
    c->subjectCharacter = CastToCharacter(subject);
    c->subjectScriptId = subject->scriptId;
    c->subjectPosition = subject->transform.position;
    HandleAndTransform known;
    record->GetPosition(&known);
    c->routePoint = known.transform.position;
    c->routeOffset = c->routePoint - c->position;
    const float length = Length3(c->routeOffset);
    // The offset is shortened by the subject's radius but never below kOwnReach. At length 5 and
    // radius 0.5 the reach is 4.5 and the factor 0.9; at length 1.2 the reach is 1, not 0.7. A
    // length under 1 is stretched to 1, and length 0 gives a zero vector instead of a division by
    // zero.
    const float reach = std::max(kOwnReach, length - NavAgent::GetRadius(subject));
    c->scaledOffset = length > 0.0f ? c->routeOffset * (reach / length) : Vec4{};
    c->related = &list->related;
    // Without a coordinator the three stamps stay 0.
    if (const ActorCoordinator* coordinator = CoordinatorOf(character)) {
        for (int32_t i = 0; i < 3; ++i) c->coordinatorStamps[i] = Seconds(coordinator->optionStamps[i]);
    }
    c->characterStamps[0] = Seconds(ActionStampOf(character));
    c->characterStamps[1] = Seconds(ActionStampBOf(character));
    c->subjectDistance = Distance3(c->position, c->subjectPosition);
    // Horizontal, and measured to the position the knowledge record reports, whereas
    // subjectDistance is the full distance to where the subject's transform puts it. The two
    // differ when the record lags behind the subject.
    c->subjectOffset = HorizontalDistance(c->position, c->routePoint);
    // Compared in clock units before any conversion to float; an age of exactly kSharedSpan still
    // counts.
    c->withinActionSpan = now - ActionStampOf(character) <= OptionCondition::kSharedSpan;
    c->subjectHasClassBit = c->subjectCharacter != nullptr;
    c->hostLive = c->subjectCharacter != nullptr && LinkedHostEntityOf(c->subjectCharacter) != nullptr;
    c->modeCode = ModeCodeOf(character);
    // An item without a descriptor or category record also sets this bit; empty hands leave it
    // clear.
    if (c->heldItem != nullptr && !ItemOfKind(c->heldItem, kKind18))
        c->flags |= OptionContext::kItemNotKind18;
    CountSharing(c, character, subject);
}

// Steps 3 to 6 for one option; whether it was selected.
bool ConsiderOption(OptionContext* c, OptionEntry* entry, int32_t index, OptionEntry** selected) {
    Character* character = c->character;
    OptionList* list = c->list;
    const OptionDefinition* definition = entry->definition;
    c->definition = definition;
    c->state = &entry->state;
    // The same context serves every entry of the pass, so the mask and the failure mark of the
    // previous option must be cleared before this one is tested.
    c->resultMask = 0;
    c->failed = 0;
    const bool valuePassed = OptionCondition::ValueWithHysteresis(c);
    if (valuePassed) c->resultMask |= uint64_t{1} << OptionCondition::kHysteresisBit;
    // Lists A and B run in full only after the value test passed; else both count as failed.
    const bool allA = valuePassed && EvaluateConditions(OptionCondition::kListA, 6, c, 0);
    const bool allB = valuePassed && EvaluateConditions(OptionCondition::kListB, 20, c, 0);
    // Under a preferred option only options of its definition come here.
    const bool preferred = ChosenOptionIdOf(character) != 0;
    bool listed = false;
    bool eligible = false;
    // A preferred option is listed by its enabled byte alone and eligible through list A, so a
    // failure in list B doesn't stop it. Without a preference the value test and both lists must
    // pass.
    if (preferred) {
        listed = definition->enabled != 0;
        eligible = listed && allA;
    } else if (allA && valuePassed && allB) {
        listed = true;
        eligible = allA;
    }
    const bool isCurrent = list->current == index;
    // Bit 7 is permission, so its absence is the veto. A mask of 0x180 lifts it; 0x100, with only
    // the hysteresis bit, leaves the option vetoed.
    bool veto = (c->resultMask >> 7 & 1u) == 0;
    const bool own = c->indexedEntry == entry;
    // Mode 1 needs a single pass, so one passing condition of list C vetoes the option, the
    // reverse of lists A and B, where one failure is enough to reject.
    if (own && !isCurrent && !veto) veto = EvaluateConditions(OptionCondition::kListC, 2, c, 1);
    const bool candidate = listed && !veto;
    const bool statusFlag3 = StatusFlag3(character);
    // Once an entry has set flag 3, only the current entry can take the choice over. With the flag
    // clear, an enabled option without sharing is chosen (0 differs from 1); with the flag set,
    // the current option needs sharing, or a cleared enabled byte, to replace the earlier choice.
    if ((isCurrent || !statusFlag3) && candidate &&
        (definition->sharing != 0 || statusFlag3 != (definition->enabled != 0)))
        Choose(character, *entry, index);
    bool chosen = eligible && !veto;
    // Under a preferred option the time is stamped even when its conditions failed.
    if (chosen || eligible || preferred) entry->state.lastEligibleTime = c->now;
    // While an option runs, changing to another with an item in hand needs the item's clip.
    if (c->selected != nullptr && c->heldItem != nullptr && !IsDescriptorKind20(c->heldItem))
        chosen = chosen && (c->flags & OptionContext::kItemHasClip29) != 0;
    // The first entry that qualifies wins, though later ones still run everything above, including
    // Choose. The current entry needs only its pending bit here: failed conditions or a veto don't
    // drop it.
    if (*selected != nullptr || (entry->state.flags & OptionState::kPending) == 0 || !(isCurrent || chosen))
        return false;
    entry->state.selectionTime = c->now;
    // The current option claims the related record over whoever held it. In the other cases the
    // character gives up only its own claim, never another owner's.
    if (isCurrent && definition->holdValue > 0.0f) {
        list->related.firstOwner = c->scriptId;
    } else if (list->related.firstOwner == c->scriptId) {
        list->related.firstOwner = 0;
    }
    *selected = entry;
    return true;
}

}  // namespace

void OptionList::KeepStateBits(OptionList* list) {
    if (list == nullptr) return;
    for (int32_t i = 0; i < list->count; ++i) {
        OptionState& state = list->entries[i].state;
        state.secondFlags = static_cast<uint8_t>(state.secondFlags & ~0x01u);
        // Flags 0xd9 become 0x19 on the current entry and 0x01 on the others. Dispatch A's answer
        // and mark are lost everywhere, dispatch B's answer and first mark last only on the
        // current entry. With current at -1 every entry gets the narrower mask.
        const uint8_t kept = i == list->current ? 0x1f : 0x07;
        state.flags = static_cast<uint8_t>(state.flags & kept);
    }
}

namespace OptionStep {

// Both out pointers may be null and are cleared first, so a false result leaves null in them. Even
// a call that ignores the results has effects: it can change the choice, the list's selected
// index, the entries' times and the related owners.
bool Select(Character* character, OptionEntry** outOption, OptionState** outState, int32_t /*mode*/,
            const OptionEntry* indexedEntry) {
    if (outOption != nullptr) *outOption = nullptr;
    if (outState != nullptr) *outState = nullptr;
    OptionList* list = OptionListOf(character);
    if (list == nullptr || list->count <= 0) return false;
    const KnowledgeEntryBase* primary = PrimaryKnowledgeRecordOf(character);
    if (primary != nullptr &&
        ShouldProcessEntity(character, EntityOf(CastToCharacter(primary->GetSubjectEntity()))))
        return false;
    // An entry with a requested or running start is returned before any condition is tested. On
    // this path neither the choice nor list->selected is updated.
    for (int32_t i = 0; i < list->count; ++i) {
        OptionEntry& entry = list->entries[i];
        if ((entry.state.flags & (OptionState::kStartRequested | OptionState::kStarted)) == 0) continue;
        if (outOption != nullptr) *outOption = &entry;
        if (outState != nullptr) *outState = &entry.state;
        return true;
    }
    KnowledgeEntryBase* record = TrackedKnowledgeRecordOf(character);
    WorldEntity* subject = record != nullptr ? record->GetSubjectEntity() : nullptr;
    if (subject == nullptr) return false;
    OptionContext context;
    BuildContext(&context, character, record, subject, indexedEntry);
    OptionEntry* selected = nullptr;
    int32_t selectedIndex = -1;
    // Under a preferred option only the options of its definition are considered.
    const uint64_t preferred = ChosenOptionIdOf(character);
    // The filter uses the id read before the loop, so a Choose made for one entry doesn't hide the
    // entries after it.
    for (int32_t i = 0; i < list->count; ++i) {
        const OptionDefinition* definition = list->entries[i].definition;
        if (definition == nullptr || (preferred != 0 && definition->id != preferred)) continue;
        if (ConsiderOption(&context, &list->entries[i], i, &selected)) selectedIndex = i;
    }
    list->selected = selectedIndex;
    // One definition with an owner check anywhere in the list is enough; it need not be the
    // selected one. A failed selection releases the second owner only if it is this character.
    for (int32_t i = 0; i < list->count; ++i) {
        const OptionDefinition* definition = list->entries[i].definition;
        if (definition == nullptr || definition->ownerCheck == 0) continue;
        if (selected != nullptr) {
            list->related.secondOwner = EntityOf(character)->scriptId;
        } else if (list->related.secondOwner == EntityOf(character)->scriptId) {
            list->related.secondOwner = 0;
        }
    }
    if (selected == nullptr) return false;
    if (outOption != nullptr) *outOption = selected;
    if (outState != nullptr) *outState = &selected->state;
    return true;
}

void Commit(Character* character) {
    OptionList* list = OptionListOf(character);
    const int32_t chosen = ChosenOptionIndexOf(character);
    if (list == nullptr || chosen < 0 || chosen >= list->count) return;
    OptionEntry& entry = list->entries[chosen];
    const float now = Seconds(NowOf(EntityOf(character)));
    // While the list's time equals now, only the first stamp and the related time are refreshed.
    // The choice and the start request stay for a later call.
    if (list->time == now) {
        entry.state.stamps[0] = now;
        list->related.time = now;
        return;
    }
    if (entry.definition != nullptr && entry.definition->stampSecond != 0) entry.state.stamps[1] = now;
    // Turns a request into a running start: flags 0x03 become 0x05, with the pending bit kept.
    if ((entry.state.flags & OptionState::kStartRequested) != 0) {
        entry.state.flags =
            static_cast<uint8_t>((entry.state.flags & ~OptionState::kStartRequested) | OptionState::kStarted);
    }
    ChosenOptionIdOf(character) = 0;
    ChosenOptionIndexOf(character) = -1;
}

bool FindCurrent(Character* character, OptionEntry** outEntry, OptionState** outState) {
    OptionList* list = OptionListOf(character);
    if (list == nullptr) return false;
    const float now = Seconds(NowOf(EntityOf(character)));
    for (int32_t i = 0; i < list->count; ++i) {
        // Exact equality works because Run stores startTime through the same conversion. The
        // initial -1 matches no clock at or above zero.
        if (list->entries[i].state.startTime != now) continue;
        if (outEntry != nullptr) *outEntry = &list->entries[i];
        if (outState != nullptr) *outState = &list->entries[i].state;
        return true;
    }
    return false;
}

void Run(Character* character, float dt) {
    // Written so that NaN is refused along with zero and negative steps. Such a step leaves the
    // last choice and status as they were.
    if (!(dt > 0.0f) || IsCharacterActionBlocked(character)) return;
    ClearChoice(character);
    SetOptionStatusOf(character, 0);
    OptionList* list = OptionListOf(character);
    if (list == nullptr) {
        SetOptionStatusOf(character, kNoOptionList);
        return;
    }
    KnowledgeEntryBase* record = TrackedKnowledgeRecordOf(character);
    // While options are held off the bound handle keeps its old value. Otherwise it follows the
    // tracked entity, and is emptied when that is not a character.
    if ((StatusFlagsOf(character)[3] & kOptionsHeld) == 0) {
        WorldEntity* tracked = TrackedEntityOf(character);
        list->boundHandle = CastToCharacter(tracked) != nullptr ? tracked->GetHandle() : EntityHandle{};
    }
    const int32_t reason = FirstReason(character, record);
    Commit(character);
    // An option that started at this very time keeps this step from choosing again.
    if (reason != 0 || FindCurrent(character, nullptr, nullptr)) {
        // Only a real reason may clear the indexed object. When the stop comes from an option
        // started at this very time, the reason is 0 and the object stays.
        if (reason != 0 && (list->flags & OptionList::kClearsObjectOnStop) != 0)
            SetIndexedRecordObjectOf(character, nullptr);
        SetOptionStatusOf(character, reason);
        return;
    }
    OptionEntry* option = nullptr;
    OptionState* state = nullptr;
    const OptionEntry* indexed = list->current >= 0 ? &list->entries[list->current] : nullptr;
    if (!Select(character, &option, &state, 0, indexed)) {
        SetOptionStatusOf(character, kNothingApplied);
        return;
    }
    // Valid because Select hands out only pointers into this list's entries array.
    const auto index = static_cast<int32_t>(option - list->entries);
    // Staying on the same option ends here, so the gates below hold back changes but never
    // interrupt a running option. Choose is repeated because Select can return the current entry
    // without having chosen it.
    if (index == list->current) {
        Choose(character, *option, index);
        return;
    }
    // The age matters only for a character subject; against other entities a fresh record may
    // start an option at once.
    GameTime age = 0;
    record->TimeSince(&age);
    if (CastToCharacter(record->GetSubjectEntity()) != nullptr && age < kYoungRecordSpan) {
        SetOptionStatusOf(character, kRecordTooYoung);
        return;
    }
    const Character* subject = CastToCharacter(record->GetSubjectEntity());
    const auto* item =
        subject != nullptr ? static_cast<const HeldItem*>(EntityOf(subject)->GetHeldItem()) : nullptr;
    if (item != nullptr && HeldItem::NamesUser(item, EntityOf(character))) {
        SetOptionStatusOf(character, kSubjectItemHeld);
        return;
    }
    if (item != nullptr && item->carried != 0) {
        SetOptionStatusOf(character, kSubjectItemCarried);
        return;
    }
    if (HoldStartsSwitch != 0) {
        SetOptionStatusOf(character, kStartsHeld);
        return;
    }
    if (!PassesActionGateA(character)) {
        SetOptionStatusOf(character, kActionGateClosed);
        return;
    }
    if (!MayCharacterActGate(character)) {
        SetOptionStatusOf(character, kMayNotAct);
        return;
    }
    TaskNode* action = nullptr;
    // A failure returns before the list is touched, so current and the action object still
    // describe the previous option.
    if (const int32_t failure = StartAction(character, option->definition, &action); failure != 0) {
        SetOptionStatusOf(character, failure);
        return;
    }
    // Started: the list now runs the option, stamped with now on the character, the entry and
    // the coordinator.
    const GameTime now = NowOf(EntityOf(character));
    list->current = index;
    list->chosenDefinition = option->definition;
    list->actionObject = action;
    SetIndexedRecordObjectOf(character, action);
    // From here on FindCurrent finds this entry for as long as the clock stands at now, which
    // stops a second selection at the same time.
    state->startTime = Seconds(now);
    state->waiting = 0;
    Entity::SetStamp(EntityOf(character), now);
    ActionStampBOf(character) = now;
    // BuildContext copies this stamp for each member of the coordinator, so members handled later
    // in the same pass already see this start.
    if (ActorCoordinator* coordinator = CoordinatorOf(character)) coordinator->optionStamps[2] = now;
    SetOptionStatusOf(character, kStarted);
}

void Notify(Character* character, float dt) {
    const OptionList* list = OptionListOf(character);
    // Independent of how Run ended: a character stopped by a reason still notifies, provided time
    // advanced and the list has a target.
    if (!(dt > 0.0f) || list == nullptr || list->dispatchTarget == nullptr) return;
    EntityHandle tracked;
    TrackedHandleOf(character, &tracked);
    const WorldEntity* trackedEntity = tracked.Resolve();
    // The receiver gets these by position, so their order is part of the contract. A tracked
    // handle that resolves to nothing is sent as script id 0.
    const uint64_t arguments[4] = {reinterpret_cast<uint64_t>(list), list->id, EntityOf(character)->scriptId,
                                   trackedEntity != nullptr ? trackedEntity->scriptId : 0};
    KeyDispatch::Dispatch(list->dispatchTarget, kNotifyKey, arguments, 4);
}

int32_t RunAll(WorldEntityManager* manager, float dt) {
    int32_t run = 0;
    // Held for the whole pass, so nothing reached from Run or Notify may take the world lock
    // exclusively.
    const ScopedSharedLock hold(&manager->worldLock);
    EntityPoolIterator it;
    EntityPoolIterator::Init(&it, manager, EntityFilter::Default);
    while (!it.AtEnd()) {
        if (Character* character = CastToCharacter(EntityPoolIterator::Deref(&it)->ResolveAndTouch())) {
            Run(character, dt);
            Notify(character, dt);
            // Counts characters visited, including those for which Run returned early.
            ++run;
        }
        EntityPoolIterator::Advance(&it);
    }
    return run;
}

void ForgetCharacter(Character* character) {
    OptionList* list = OptionListOf(character);
    if (list == nullptr) return;
    // Each claim is compared with the character's own id first, so a record owned by someone else
    // is left alone.
    if (list->related.firstOwner == EntityOf(character)->scriptId) list->related.firstOwner = 0;
    if (list->related.secondOwner == EntityOf(character)->scriptId) list->related.secondOwner = 0;
}

void OnCharacterHook(Character* character) {
    if (SelectOnHookSwitch == 0 || (StatusFlagsOf(character)[3] & kOptionsHeld) != 0) return;
    const OptionList* list = OptionListOf(character);
    const OptionEntry* indexed =
        list != nullptr && list->current >= 0 ? &list->entries[list->current] : nullptr;
    // The result is dropped and only the side effects count. Unlike Run, this path doesn't clear
    // the choice beforehand, so an id still set limits the selection to that definition.
    Select(character, nullptr, nullptr, 1, indexed);
}

}  // namespace OptionStep

void RunSituationStep() {
    const FrameState* clock = GetFrameState();
    WorldEntityManager* manager = GetWorldEntityManager();
    if (clock == nullptr || manager == nullptr) return;
    // Must precede the option steps, which read the conditions and timers of the situation
    // records. It runs with a zero frame step too, while the option steps need time to have
    // passed.
    SituationCounts::CountUpdates(SituationRecord::UpdateAll(manager, clock->frameStepSeconds));
    if (clock->frameStepSeconds > 0.0f)
        SituationCounts::CountOptionSteps(OptionStep::RunAll(manager, clock->frameStepSeconds));
}
