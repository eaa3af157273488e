/*
 * Drives a character's item action through a single state whose tick calls Act. Act asks whether
 * the action is allowed, runs the action driver to match, and keeps the first obstacle it finds in
 * lastReason, where 0 means none. A pressure rule (with the mode flag) or an out-of-view rule
 * (without it) can then hold the press back. From these answers the character's trigger is started
 * or stopped, and the node finishes once nothing is left to wait for. The out-of-view timing lives
 * in startTime and lastEventTime, which OnStart sets before the base step.
 */
#include "tasks/task8888.h"

#include <algorithm>
#include <cmath>

#include "character/character_ops.h"
#include "character/class/action_driver.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/aim_helper_entity.h"
#include "character/core/character_definition.h"
#include "engine/actors/held_item.h"
#include "engine/core/random.h"
#include "engine/events/event_completion.h"
#include "engine/render/camera.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "events/event_service.h"
#include "gameplay/handle_record.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/event_tracker.h"
#include "knowledge/events/event_post.h"
#include "targeting/look/slot_controller.h"
#include "tasks/character_reads.h"
#include "tasks/controller_slots.h"
#include "tasks/item_action_run_counts.h"
#include "world/world_entity_manager.h"

namespace {

TaskTypeDescriptor g_task8888{};
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_task8888, "Task8888", Task8888::kTypeId, Task8888::Create, sizeof(Task8888),
                               sizeof(Task8888Params), StateTask::kTypeId);
    return true;
}();

// The out-of-view rule's spans.
constexpr GameTime kRecentlyActive = Units(3000);
constexpr GameTime kPostAge = Units(900);
constexpr GameTime kSinceStart = Units(1500);
constexpr GameTime kEventGap = Units(6000);
constexpr GameTime kFreshSpan = Units(1500);
// How long after lastEventTime the out-of-view rule lets the action press again.
constexpr GameTime kPressAfter = Units(150);
// What a completed event's message takes off the wait for the next one.
constexpr GameTime kEventDoneShortening = Units(900);
// The gate's freshness spans: without the mode flag or a ready item, with both, and the
// longer wait the mode flag allows; then how recent a position must be.
constexpr GameTime kGateFreshSpan = Units(900);
constexpr GameTime kGateReadyItemSpan = Units(240);
constexpr GameTime kGateLongSpan = Units(9000);
constexpr GameTime kGatePositionSpan = Units(210);
// With the mode flag and no ready item the facing must be this close to the subject.
constexpr float kModeCosLimit = 0.5f;
// The item that keeps a character waiting just after it became current, and for how long.
constexpr uint64_t kWaitingItemId = 0x9e453deafdfdb6c8;
constexpr GameTime kItemSettleSpan = Units(450);
constexpr int32_t kSlot = 3;
constexpr int32_t kAimModeClear = 1;
constexpr float kDirectionEpsilon = 1.0e-6f;
// The cosine the aim test turns beyond.
constexpr float kAimCosine = 0.94f;
constexpr Vec4 kLocalForward{0.0f, 0.0f, 1.0f, 0.0f};

// The distinguished character standing near the subject: the screen margins of the two
// nearness tests, the player speeds above which they count for less, and the distances under
// which the action waits (P using its item, P just hit and followed by T, otherwise).
constexpr float kNearMargin = 0.1f;
constexpr float kNearMarginB = 0.25f;
constexpr float kSpeedClearsNear = 6.0f;
constexpr float kSpeedNarrowsNear = 3.0f;
constexpr float kPlayerUsingItemDistance = 2.0f;
constexpr float kPlayerRecentDistance = 4.0f;
constexpr float kPlayerNearDistance = 6.0f;
constexpr GameTime kPlayerRecentSpan = Units(630);
// P in the line of the action: both points farther than this from the aim origin, and the
// screen clearance between them below clamp(dot x factor, low, high).
constexpr float kLineMinimumDistance = 2.0f;
constexpr float kClearanceFactor = 0.05f;
constexpr float kClearanceLow = 0.01f;
constexpr float kClearanceHigh = 0.05f;
// Character types that act without knowing their subject first.
constexpr int32_t kUnknowingTypeA = 25;
constexpr int32_t kUnknowingTypeB = 26;
// One tick under 900 clock units, so with the greater-than test an age of exactly 900 units is
// already too old.
constexpr GameTime kRecentActionSpan = 0x383ffffffffLL;
// The pressure rule: beyond this distance from P the subject is not pressed; closer than the
// near distance P reacts itself; the tracker's spans and the subject's recent activity; the
// random span that re-arms the tracker's deadline, in seconds.
constexpr float kPressureReach = 12.0f;
constexpr float kPressureNear = 1.5f;
constexpr GameTime kTrackerSpan = Units(300);
constexpr GameTime kSubjectRecentSpan = Units(660);
// A subject already acting on a target of its own in mode 1 with both spread bits, spread
// wider than this, is not pressed.
constexpr uint32_t kSpreadTargetBits = 0x3000;
constexpr float kPressureSpreadLimit = 1.0f;
constexpr float kDeadlineFactor = 2.0f;
constexpr float kDeadlineBase = 1.0f;

// A vector of squared length up to the epsilon, about 0.001 long, becomes zero instead of being
// divided by almost nothing. The negated comparison sends a NaN length the same way. Callers then
// see a dot product of 0, which passes a cosine limit of 0 but fails one of 0.5.
Vec4 Normalised(const Vec4& v) {
    const float squared = Dot3(v, v);
    if (!(squared > kDirectionEpsilon)) return Vec4{};
    return v * (1.0f / std::sqrt(squared));
}

Vec4 Forward(const Character* character) {
    return Normalised(Transform::Rotate(&character->transform, kLocalForward));
}

// With the mode flag, an active aim helper near the character turns the facing toward the
// helper's forward axis: by the full weight within the near distance, not at all from the far
// one on, in proportion between.
constexpr float kAimHelperWeight = 0.5f;
constexpr float kAimHelperNear = 2.0f;
constexpr float kAimHelperFar = 6.0f;
// Below this sine of the angle between the axes the blend is linear and renormalised.
constexpr float kTinySine = 1.0e-4f;

Vec4 TowardAimHelper(const Character* character, const Vec4& facing) {
    const AimHelperEntity* helper = character->aimHelper;
    if (helper == nullptr || helper->active == 0) return facing;
    const Vec4 offset = helper->transform.position - character->transform.position;
    const float distance = std::sqrt(Dot3(offset, offset));
    if (distance >= kAimHelperFar) return facing;
    // At distance 4 the weight is 0.5 x (6 - 4) / (6 - 2) = 0.25, so a helper axis 90 degrees away
    // turns the facing by 22.5 degrees. At 2 or less the weight is 0.5, which turns it halfway.
    const float weight = distance <= kAimHelperNear ? kAimHelperWeight
                                                    : kAimHelperWeight * (kAimHelperFar - distance) /
                                                          (kAimHelperFar - kAimHelperNear);
    const Vec4 aim = Normalised(Transform::Rotate(&helper->transform, kLocalForward));
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos would give
    // NaN, so it is clamped first.
    const float angle = std::acos(std::clamp(Dot3(facing, aim), -1.0f, 1.0f));
    const float sine = std::sin(angle);
    // The sine is tiny for nearly opposite axes as well as for nearly equal ones. The division
    // below would blow up in both cases; with opposite axes the linear blend still points along
    // the facing while the weight is well below one half.
    if (sine < kTinySine) return Normalised(facing * (1.0f - weight) + aim * weight);
    return facing * (std::sin((1.0f - weight) * angle) / sine) + aim * (std::sin(weight * angle) / sine);
}

// GetViewDirection fills a direction in the character's own space; the rotation makes it
// comparable with Forward and with directions between world positions.
Vec4 ViewDirectionInWorld(const Character* character) {
    Vec4 local{};
    character->GetViewDirection(&local);
    return Transform::Rotate(&character->transform, local);
}

bool AimFlag(const Character* character) {
    return character->control.aimOverride.overrideActive != 0;
}

bool ModeFlag(const Character* character) {
    return WorldEntity::HasModeFlag(character);
}

// With its mode flag, a character sitting in a ready containing object equips nothing.
bool InReadyContainer(const Character* character) {
    return ModeFlag(character) && SitsInReadyContainer(character);
}

// The engine's state flag set at level 0 with its ready test.
bool InReadyState(const Character* character) {
    const CharacterStateRecord* state = character->GetStateRecord();
    return state->set && state->level == 0 && character->IsReadyToAct();
}

bool DefinitionLetsGoOn(const Character* character) {
    return Character::GetDefinitionRecord(character)->secondFlagWord != 0;
}

// The table's state object must be ready and its blocking object not blocked; a table
// without them blocks nothing.
uint64_t TableBlockReason(const Character* character) {
    const CharacterComponentTable* table = character->GetComponentTable();
    if (table == nullptr) return 0;
    const ActionStateObject* state = table->GetActionStateObject();
    if (state != nullptr && !state->IsReady()) return kBlockedStateNotReady;
    const ActionBlockingObject* blocking = table->GetActionBlockingObject();
    if (blocking != nullptr && blocking->IsBlocked()) return kBlockedByTable;
    return 0;
}

// A current target in mode 1 is one the character is busy with: it equips nothing then.
bool BusyWithTarget(const Character* character) {
    const auto* target = static_cast<const EngineObject*>(character->GetCurrentTarget());
    return target != nullptr && target->stateWord == 1;
}

bool ActsOnSpreadTarget(const Character* character) {
    const auto* target = static_cast<const EngineObject*>(character->GetCurrentTarget());
    return target != nullptr && target->stateWord == 1 &&
           (target->flagWord & kSpreadTargetBits) == kSpreadTargetBits &&
           target->spread > kPressureSpreadLimit;
}

// Bytes 0 and 1 of the control record's request pair.
bool ModuleRequestsClear(const Character* character) {
    return (character->control.flagPair & 0xffff) == 0;
}

// Holds no data of its own. Act's result is the tick's result, so false comes back only after Act
// has finished the node.
class ActState : public TaskState {
public:
    bool Tick() override { return static_cast<Task8888*>(Node())->Act(); }
};
constexpr StateDescriptor kActState = MakeStateDescriptor<ActState>("Task8888::ActState");

}  // namespace

Task8888Params* Task8888Params::Init(Task8888Params* params) {
    params->type = kTypeId;
    // The old flags are read here: the top three bits survive, the low five are cleared, and then
    // hold and enabled are set. The flags must therefore hold a value before this call, which is
    // why the constructor zeroes them first.
    params->flags = static_cast<uint8_t>((params->flags & 0xe0) | kHoldTrigger | kEnabled);
    params->request = ControllerRequest{};
    params->request.hasParams = 0;
    params->request.type = kDefaultController;
    return params;
}

Task8888::Task8888(const Task8888Params* record) : StateTask(kTypeId) {
    params.flags = 0;
    Task8888Params::Init(&params);
    if (record != nullptr) params = *record;
}

TaskNode* Task8888::Create(const void* params, void* memory) {
    return CreateTaskNode<Task8888, Task8888Params>(params, memory);
}

const TaskTypeDescriptor* Task8888::StaticType() {
    return TaskTypeRegistry::Built(&g_task8888);
}

Character* Task8888::OwnerCharacter() const {
    return Character::Cast(TaskNode::ResolveOwner(this));
}

void Task8888::OnStart() {
    Character* character = OwnerCharacter();
    // Equipping at the start is limited to a character with empty hands, no linked entity and no
    // ready container around it. Act repeats the attempt under stricter conditions, so an item
    // that is missing now can still be equipped later.
    if (character != nullptr && !InReadyContainer(character) && character->GetHeldItem() == nullptr &&
        !Character::HasLinkedEntity(character))
        Character::EquipSuitableItem(character, 1);
    if (character != nullptr && character->controllerSlots != nullptr &&
        character->CanUseControllerSlot(kSlot, params.request)) {
        ControllerSlots::ActivateInBothBanks(character->controllerSlots, kSlot, params.request,
                                             kDefaultControllerDuration);
    }
    startTime = TaskNode::Now(this);
    lastEventTime = NeverStamp;
    // The base step comes last here: the slot and the stamps are in place before the node runs.
    StateTask::OnStart();
}

size_t Task8888::GetStateBlockSize() const {
    // The block has to fit the state object; 32 bytes is the floor and a larger state raises it.
    return std::max<size_t>(32, sizeof(ActState));
}

void Task8888::EnterInitialState() {
    StateRunner::SwitchTo(&runner, &kActState);
}

// The base step comes first, then the trigger is stopped so that a press begun by Act does not
// outlive the node, and the slot taken in OnStart is reset. A character without a trigger still
// has its slot reset.
void Task8888::OnEnd() {
    StateTask::OnEnd();
    Character* character = OwnerCharacter();
    if (character == nullptr) return;
    if (HandleRecord* trigger = HandleRecordOf(character)) HandleRecord::Stop(trigger);
    Character::ResetControllerSlot(character, kSlot);
}

void Task8888::OnMessage(NamedMessage* message) {
    if (message->id != kEventDoneMessage) return;
    const TypedValue& argument = message->Arg(0);
    if (argument.IsEmpty() || argument.GetKey() != kOutOfViewEvent) return;
    // Moving the stamp back makes both waits measured from it end sooner. An event raised at time
    // 0 would allow the next one after 6000 units; with 900 taken off it is 5100, and the 150-unit
    // wait before pressing is over at once.
    lastEventTime -= kEventDoneShortening;
}

// Changes only the enabled bit in the node's own copy of the parameters. IsActionAllowed and
// GetBlockReason read it afresh, so the change takes effect on the next Act.
void Task8888::SetEnabled(Task8888* task, bool value) {
    if (value) {
        task->params.flags |= Task8888Params::kEnabled;
    } else {
        task->params.flags &= static_cast<uint8_t>(~Task8888Params::kEnabled);
    }
}

// The early exits come in a deliberate order. Acting at once passes before everything else, even
// with the enabled bit clear, and so does a ready state without the mode flag, though only for an
// eligible character. After the enabled bit come the facing tests, and last the age of what the
// character knows.
bool Task8888::IsActionAllowed(Character* character) const {
    if ((params.flags & Task8888Params::kActAtOnce) != 0) return true;
    if (character->eventTracker != nullptr && !IsEntityEligible(character->eventTracker, character))
        return false;
    const bool mode = ModeFlag(character);
    if (!mode && InReadyState(character)) return true;
    if ((params.flags & Task8888Params::kEnabled) == 0) return false;
    const bool readyItem = ReadyItemOf(character) != nullptr;
    if (!mode && readyItem) return true;
    const Vec4 facing = mode ? TowardAimHelper(character, Forward(character)) : Forward(character);
    // A limit of 0.5 accepts directions within 60 degrees of the facing; a limit of 0 accepts the
    // whole front half, up to 90 degrees.
    const float cosLimit = mode && !readyItem ? kModeCosLimit : 0.0f;
    KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
    const bool hosted = Character::GetHostEntity(character) != nullptr;
    // Which direction is tested depends on the host and the mode flag. A hosted character is
    // tested against its subject only; one without a host is tested by its view direction and, if
    // the mode flag is off and it has a record, against the subject too. The subject's current
    // position is preferred, and the record's known position stands in when there is no subject
    // entity.
    if ((!mode || hosted) && record != nullptr) {
        const WorldEntity* subject = record->GetSubjectEntity();
        HandleAndTransform known;
        HandleAndTransform::Init(&known);
        const Vec4 target = subject != nullptr ? subject->transform.position
                                               : record->GetPosition(&known)->transform.position;
        if (cosLimit > Dot3(Normalised(target - character->transform.position), facing)) return false;
    }
    if (!hosted && cosLimit > Dot3(Normalised(ViewDirectionInWorld(character)), facing)) return false;
    if ((mode && record != nullptr && !readyItem && InReadyState(character)) ||
        Character::CanUseFeature(character))
        return true;
    // From here on a record is required. With the mode flag and a ready item it has to be fresh
    // within 240 units, otherwise within 900; a definition whose second flag word is set passes at
    // any age.
    if (record == nullptr) return false;
    const GameTime span = mode && readyItem ? kGateReadyItemSpan : kGateFreshSpan;
    if (record->WithinTime(-1, span) || DefinitionLetsGoOn(character)) return true;
    if (!mode) return false;
    // The mode flag waits longer for a record whose position is still recent.
    if (!record->WithinTime(-1, kGateLongSpan)) return false;
    return record->HasPosition() && record->WithinTime(-1, kGatePositionSpan);
}

// Returns the first reason that applies, or 0, so the order decides what lastReason shows when
// several hold at once. An active aim override in the clear mode skips everything, the enabled bit
// included. In another mode it skips only the module test here and the ready rules at the end.
uint64_t Task8888::GetBlockReason(Character* character, int32_t status) const {
    if (AimFlag(character)) {
        if (character->control.aimOverride.repeatMode == kAimModeClear) return 0;
    } else if (Character::GetActiveModuleIndex(character) == 0 && ModuleRequestsClear(character)) {
        return kBlockedNoModule;
    }
    if ((params.flags & Task8888Params::kEnabled) == 0) return kBlockedDisabled;
    if (ModeFlag(character) && Character::GetActiveModuleIndex(character) != 0) {
        const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
        const Character* subject = record != nullptr ? Character::Cast(record->GetSubjectEntity()) : nullptr;
        if (subject != nullptr) {
            if (const uint64_t reason = SubjectBlockReason(character, record, subject); reason != 0)
                return reason;
        }
    }
    if (Character::IsItemActionActive(character)) return kBlockedActionActive;
    uint64_t itemId = 0;
    // Applies to this one item only: 449 units after the character's item stamp the action still
    // waits, at 450 it goes on.
    if (*Character::GetCurrentItemId(character, &itemId) == kWaitingItemId &&
        TaskNode::Now(this) - character->itemStamp < kItemSettleSpan)
        return kBlockedItemSettling;
    if (const uint64_t reason = TableBlockReason(character); reason != 0) return reason;
    if (!character->IsReadyToAct()) return kBlockedNotReady;
    if (HandleRecordOf(character) == nullptr) return kBlockedNoTrigger;
    // Status 4 is the one value that goes on to the remaining tests. Six others have a reason of
    // their own, and whatever is not listed shares one.
    switch (status) {
        case 1:
            return 0x9ebb325da5e2b006;
        case 8:
            return 0xd52b70556c7879a5;
        case 9:
            return 0xa58559fa6176bae6;
        case 10:
            return 0xfb58eccad0e0c27e;
        case 11:
            return 0x81b6782068a6f88f;
        case 12:
            return 0x6dbc68025e1319fe;
        case 4:
            break;
        default:
            return kBlockedOtherStatus;
    }
    if (!Character::IsActionTimedOut(character)) return kBlockedNotTimedOut;
    // Missing slots or no current controller block nothing; only a controller that exists and is
    // not ready does.
    const SlotController* current = character->controllerSlots != nullptr
                                        ? ControllerSlots::GetCurrentController(character->controllerSlots)
                                        : nullptr;
    if (current != nullptr && !current->IsReady()) return kBlockedControllerNotReady;
    if (AimFlag(character)) return 0;
    return ReadyBlockReason(character);
}

// Asked only with the mode flag, an active module and a subject that is a character. Apart from
// the busy test, all of it is about keeping the action away from the player, so without a player
// character it ends with no reason.
uint64_t Task8888::SubjectBlockReason(const Character* character, const KnowledgeEntryBase* record,
                                      const Character* subject) const {
    if (subject->IsBusy()) return kBlockedSubjectBusy;
    const Character* player = Character::Cast(GetPlayerCharacter());
    if (player == nullptr) return 0;
    // Either of the two using an item the other is a user of, or P linked to the subject.
    const auto* subjectItem = static_cast<const HeldItem*>(subject->GetHeldItem());
    if (subjectItem != nullptr && HeldItem::NamesUser(subjectItem, player)) {
        const HeldItemDefinition* definition = subjectItem->definition;
        // The subject's item naming the player blocks unless the item's category is of kind 20 or
        // one of its blocking bits is set. An item without a definition or category counts as not
        // of that kind, so it can block.
        const bool kind20 = definition != nullptr && definition->categoryRecord != nullptr &&
                            definition->categoryRecord->kind == 20;
        if (!kind20 && (subjectItem->stateWord & HeldItem::kBlockingStateBits) == 0 &&
            (subjectItem->ownerRecordFlags & HeldItem::kBlockingOwnerFlag) == 0)
            return kBlockedSubjectUsesPlayerItem;
    }
    if (player->linkedEntity.Resolve() == subject) return kBlockedPlayerLinkedToSubject;
    const auto* playerItem = static_cast<const HeldItem*>(player->GetHeldItem());
    // An item the player has in use does not block through its user here; it shortens the required
    // distance further down instead.
    const bool playerUsesItem = playerItem != nullptr && (playerItem->stateWord & HeldItem::kInUseState) != 0;
    if (playerItem != nullptr && !playerUsesItem && HeldItem::NamesUser(playerItem, subject))
        return kBlockedPlayerUsesSubject;

    // The record's position close to P: how close depends on whether the subject is near on
    // screen, how fast the player moves, what P does and whether the subject follows P.
    HandleAndTransform known;
    HandleAndTransform::Init(&known);
    const Vec4 recordPosition = record->GetPosition(&known)->transform.position;
    const Vec4 playerPoint = Character::GetMarkedPoint(player);
    const float d = Distance3(recordPosition, playerPoint);
    const bool unlisted = !Character::HasDistinguishedLookupEntry(subject);
    bool near = unlisted && Character::IsMarkedPointOnScreen(subject, kNearMargin);
    const bool nearB = unlisted && Character::IsMarkedPointOnScreen(subject, kNearMarginB);
    // At a stored speed of 7 the subject no longer counts as near; at 4 it has to pass both
    // margins; at 3 or below the first margin alone decides. Without a tracker the speed plays no
    // part.
    if (character->eventTracker != nullptr) {
        const float speed = EventTracker::GetStoredFloat(character->eventTracker);
        if (speed > kSpeedClearsNear) {
            near = false;
        } else if (speed > kSpeedNarrowsNear) {
            near = near && nearB;
        }
    }
    float limit = kPlayerRecentDistance;
    if (near) {
        int64_t playerStamp = 0;
        player->GetActivityStamp(&playerStamp);
        const bool followed = subject->GetFallbackTrackedEntity() == player &&
                              TaskNode::Now(this) - playerStamp < kPlayerRecentSpan;
        // Take a record position 5 from the player. If the subject is near on screen, the player's
        // item is not in use and the subject does not follow the player, the limit is 6 and the
        // action is blocked. If the subject is not near, the limit stays 4 and it passes.
        limit = playerUsesItem ? kPlayerUsingItemDistance
                               : (followed ? kPlayerRecentDistance : kPlayerNearDistance);
    }
    if (d < limit) return kBlockedPlayerTooNear;

    // P standing in the line of the action, as the camera sees it.
    Vec4 origin{};
    character->GetAimOrigin(&origin);
    const Vec4 toRecord = recordPosition - origin;
    const Vec4 toPlayer = playerPoint - origin;
    const float recordDistance = Length3(toRecord);
    const float playerDistance = Length3(toPlayer);
    // Both points must lie beyond the minimum distance, which also keeps the division below away
    // from zero. If either point cannot be projected, the line test is left out and does not
    // block.
    if (recordDistance > kLineMinimumDistance && playerDistance > kLineMinimumDistance) {
        float ax = 0.0f, ay = 0.0f, bx = 0.0f, by = 0.0f;
        const Camera* camera = Camera::Get(0);
        if (Camera::ProjectToScreen(camera, recordPosition, &ax, &ay) &&
            Camera::ProjectToScreen(camera, playerPoint, &bx, &by)) {
            // The closer the two directions agree, the more screen clearance is asked for: a
            // cosine of 1 needs 0.05, 0.5 needs 0.025, and 0.2 or less, negative values included,
            // needs the floor of 0.01.
            const float dot = Dot3(toRecord, toPlayer) / (recordDistance * playerDistance);
            const float clearance = std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by));
            if (clearance < std::clamp(dot * kClearanceFactor, kClearanceLow, kClearanceHigh))
                return kBlockedPlayerInLine;
        }
    }
    return 0;
}

// The last group of tests, reached only with status 4 and no active aim override. GetBlockReason
// has already made sure that the character has a trigger, and the availability test below relies
// on that.
uint64_t Task8888::ReadyBlockReason(const Character* character) const {
    const GameTime now = TaskNode::Now(this);
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
    GameTime age = NeverExpires;
    if (record != nullptr) record->TimeSince(&age);
    const int32_t typeCode =
        character->typeRef.typeRecord != nullptr ? character->typeRef.typeRecord->typeCode : 0;
    // The two listed types skip both the knowledge test and the recent-action test. A character
    // without a type record gets code 0 and so is held to both.
    if (typeCode != kUnknowingTypeA && typeCode != kUnknowingTypeB) {
        // A character acts only on a subject it knows, unless the subject's item names it.
        if (!ModeFlag(character) && !Character::IsKnowledgeSetFlag1(character)) {
            const WorldEntity* subject = record != nullptr ? record->GetSubjectEntity() : nullptr;
            const auto* item =
                subject != nullptr ? static_cast<const HeldItem*>(subject->GetHeldItem()) : nullptr;
            int64_t stamp = 0;
            character->GetActivityStamp(&stamp);
            const bool named = item != nullptr && item->user.Resolve() == character;
            // The exception needs all three: the subject's item names this character as its user,
            // the record is valid, and the record is no newer than the character's own last
            // activity.
            if (!(named && record->IsValid() && age >= now - stamp)) return kBlockedNotKnown;
        }
        const EventPost* post = Character::GetRegistryEntry(character);
        if (post != nullptr && EventPost::PassesKeyTest(post, kRecentActionKey)) {
            if (record == nullptr || !record->IsValid()) return kBlockedActionStale;
            const CharacterComponentTable* table = character->GetComponentTable();
            const GameTime sinceAction = table != nullptr && table->actionStamp != NeverStamp
                                             ? now - table->actionStamp
                                             : NeverExpires;
            // The last action has to be at least as old as the record and under 900 units old.
            // With a record aged 200 units, an action 100 units ago blocks, one 300 units ago
            // passes and one 900 units ago blocks again.
            if (sinceAction < age || sinceAction > kRecentActionSpan) return kBlockedActionStale;
        }
    }
    const HandleRecord* trigger = HandleRecordOf(character);
    // A fallback entity is needed only when the character cannot act on its primary record and its
    // trigger is not available either. A fallback that is not a character passes as it is; one
    // that is must not be action-blocked.
    if (!Character::CanActOnPrimaryRecord(character) && !HandleRecord::IsAvailable(trigger)) {
        WorldEntity* fallback = character->GetFallbackTrackedEntity();
        if (fallback == nullptr) return kBlockedNoFallback;
        const Character* fallbackCharacter = Character::Cast(fallback);
        if (fallbackCharacter != nullptr && fallbackCharacter->IsActionBlocked())
            return kBlockedFallbackBlocked;
    }
    // The primary record must pass its tests, and a subject that is a character must be free
    // to be acted on and not be carrying its item off.
    if (record != nullptr) {
        // Either of the first two state tests is enough, while the third is required on its own
        // further down. The score is asked for only when there is an action record and the record
        // wants one, and a score of exactly 0 blocks. Without a primary record this whole group is
        // passed over.
        if (!record->StateTestA() && !record->StateTestB()) return kBlockedNoRecord;
        WorldEntity* subject = record->GetSubjectEntity();
        const void* actionRecord = character->GetActionRecord();
        if (actionRecord != nullptr && record->WantsScore() &&
            character->ScoreSubject(subject, actionRecord, 0) <= 0.0f)
            return kBlockedScoreTooLow;
        if (!record->StateTestC()) return kBlockedRecordUnconfirmed;
        const Character* subjectCharacter = Character::Cast(subject);
        if (subjectCharacter != nullptr && subjectCharacter->IsActionBlocked())
            return kBlockedSubjectActionBlocked;
        const auto* item =
            subject != nullptr ? static_cast<const HeldItem*>(subject->GetHeldItem()) : nullptr;
        if (item != nullptr && item->carried != 0) return kBlockedSubjectItemCarried;
    }
    // A negative index means that the manager does not hold the character's handle. Without a
    // manager the test is left out.
    if (WorldEntityManager* manager = GetWorldEntityManager()) {
        if (WorldEntityManager::IndexOfEntityHandle(manager, character->GetHandle()) < 0)
            return kBlockedNotInWorld;
    }
    if (Character::ComputeLookAheadPoint(character)) return kBlockedLookAhead;
    return 0;
}

// Works from the completion alone and uses no node state. An event that was not handled is
// reported to the character whose handle is the payload, with the event's key as argument 0, which
// is the form OnMessage checks for.
void Task8888::OnEventDone(bool handled, EventCompletion* completion) {
    if (handled) return;
    TypedValue out;
    SendNamedMessage(&out, completion->payload, kEventDoneMessage, EntityHandle{},
                     TypedValue::MakeKey(completion->key));
}

bool Task8888::UpdateAim(Character* character) {
    if (Character::GetPrimaryKnowledgeRecord(character) == nullptr) return false;
    if (character->GetCurrentTarget() != nullptr || character->GetStateRecord()->set) return false;
    if (character->IsBusy() || character->TestBlockingState()) return false;
    if (Character::IsItemActionActive(character)) return false;
    Vec4 view = ViewDirectionInWorld(character);
    // The view is flattened so that looking up or down does not count as turning away. The cosine
    // of 0.94 is about 20 degrees, so a level view 30 degrees to the side of a level facing gives
    // true. A view straight up or down becomes a zero vector and gives true as well.
    view.y = 0.0f;
    view = Normalised(view);
    return kAimCosine > Dot3(Forward(character), view);
}

// Returns whether the trigger may be pressed in this update. While the character has been active
// within the last 3000 units it presses freely and keeps moving lastEventTime forward, so the
// 6000-unit gap before an event is counted from the end of that period.
bool Task8888::OutOfViewRule(Character* character, bool idle, bool visible) {
    const GameTime now = TaskNode::Now(this);
    int64_t stamp = 0;
    character->GetActivityStamp(&stamp);
    if (now - stamp < kRecentlyActive) {
        lastEventTime = now;
        return !idle;
    }
    const EventPost* post = Character::GetRegistryEntry(character);
    GameTime sincePost = 0;
    KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
    // The event needs all of these together: an old enough post, a character out of view, enough
    // time since the start and since the last stamp, and a record that is still fresh. The gap
    // tests are strict, so exactly 6000 units is not yet enough.
    if (post != nullptr && *EventPost::ElapsedSinceStamp(post, &sincePost) > kPostAge && !visible &&
        now - startTime > kSinceStart && now - lastEventTime > kEventGap && record != nullptr &&
        record->WithinTime(-1, kFreshSpan)) {
        EventCompletion* completion = EventCompletion::Create();
        if (completion != nullptr) {
            completion->callback = &Task8888::OnEventDone;
            completion->payload = character->GetHandle();
            completion->key = kOutOfViewEvent;
        }
        // Stamped before the event is raised. The update that raises it does not press, and the
        // following ones wait until 150 units have passed, unless the message about an unhandled
        // event shortens the wait.
        lastEventTime = now;
        if (EventService* service = EventService::Get()) {
            EventService::RaiseForEntity(service, kOutOfViewEvent, character->GetHandle(), nullptr,
                                         EventInstanceHandle::None, completion, 0);
        } else {
            // With no service to take the event, the completion is signalled directly as not
            // handled, so it is not left waiting.
            EventCompletion::Signal(completion, kOutOfViewEvent, false);
        }
        return false;
    }
    return !idle && now - lastEventTime >= kPressAfter;
}

// Every early exit means no press; the only way to true is NotifyPressure at the end. The tracker
// part can veto the press or set a new deadline, but it does not grant the press itself.
bool Task8888::PressureRule(Character* character, Character* subject, Character* player, bool idle) const {
    if (idle) return false;
    // Nothing to press when the action would not reach the subject's own limit.
    const int32_t amount = Character::ComputeActionAmount(character, subject, true, ModeFlag(character));
    if (amount < Character::GetDefinitionRecord(subject)->pressureAmountLimit) return false;
    // A subject blocked by its own table, far from P, or P not free to react: no pressure.
    if (TableBlockReason(subject) != 0) return false;
    const float distance = Distance3(subject->transform.position, player->transform.position);
    if (distance > kPressureReach) return false;
    // Close by, P reacts itself.
    if (distance < kPressureNear || player->IsBusy() || player->IsActionBlocked()) return false;
    EventTracker* tracker = character->eventTracker;
    const GameTime now = TaskNode::Now(this);
    // The tracker is consulted only once its deadline has expired. Then either a trigger fires or
    // both of its times have to be at least 300 units old; if neither holds, the deadline stays as
    // it is and the press is still put to NotifyPressure.
    if (tracker != nullptr && EventTracker::HasExpired(tracker, now) &&
        (EventTracker::EvaluateTriggers(tracker, character, subject) ||
         (EventTracker::TimeSinceOrNever(tracker, now) >= kTrackerSpan &&
          EventTracker::TimeSinceB(tracker, now) >= kTrackerSpan))) {
        // A subject busy with an action of its own, or active within the last 660 units, stops the
        // press before the deadline is moved, so the same question comes up again in the next
        // update.
        int64_t subjectStamp = 0;
        subject->GetActivityStamp(&subjectStamp);
        if (ActsOnSpreadTarget(subject) || Character::IsItemActionActive(subject) ||
            now - subjectStamp < kSubjectRecentSpan)
            return false;
        // Gives between 1 and 3 seconds: a random value of 0.25 makes 0.25 x 2 + 1 = 1.5 seconds
        // until the deadline expires.
        const float seconds = RandomFloat01() * kDeadlineFactor + kDeadlineBase;
        tracker->reactionDeadline = now + SecondsToClockTicks(seconds);
    }
    return Character::NotifyPressure(character);
}

// The order matters: permission first, then the item and the driver, then the block reason, which
// is therefore read after an item may have been equipped. Returns true to stay in the state, also
// without a character, and false once the node has finished.
bool Task8888::Act() {
    Character* character = OwnerCharacter();
    if (character == nullptr) return true;
    const CharacterComponentTable* table = character->GetComponentTable();
    ActionDriver* driver = table != nullptr ? table->GetActionDriver() : nullptr;
    const bool allowed = IsActionAllowed(character);
    const bool visible = Camera::IsPointInView(Camera::Get(0), Character::GetMarkedPoint(character));
    if (!InReadyContainer(character) && character->GetHeldItem() == nullptr &&
        !Character::HasLinkedEntity(character) && !BusyWithTarget(character) && !character->TestEquipVeto() &&
        character->QueryItemState() == 0)
        Character::EquipSuitableItem(character, 1);
    if (driver != nullptr) {
        // Start and stop are called only when the driver's running state differs from the
        // permission, so a steady answer does not restart it in each update.
        if (allowed && !ActionDriver::IsRunning(driver)) ActionDriver::Start(driver);
        if (!allowed && ActionDriver::IsRunning(driver)) ActionDriver::Stop(driver);
    }
    const bool usePrimary = (params.flags & Task8888Params::kUsePrimaryRecord) != 0;
    lastReason = GetBlockReason(character, Character::GetItemUseStatus(character, usePrimary));
    ItemActionRunCounts::NoteReason(lastReason);

    bool lookAheadFlag = false;
    // True when nothing is left to go on for: no look-ahead point answers, no entity is linked,
    // the definition does not let the character go on and no aim override is active. It also makes
    // the action idle, which rules out pressing below unless it is continuous.
    const bool mayFinish = !Character::TestLookAheadPoints(character, &lookAheadFlag) &&
                           !Character::HasLinkedEntity(character) && !DefinitionLetsGoOn(character) &&
                           !AimFlag(character);
    const bool idle = mayFinish || !allowed;
    bool pressing = !idle;
    KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
    Character* subject = record != nullptr ? Character::Cast(record->GetSubjectEntity()) : nullptr;
    Character* player = Character::Cast(GetPlayerCharacter());
    // The mode flag hands the decision to the pressure rule, but only with a subject and a player
    // that are characters and without an aim override. If one of these is missing, pressing keeps
    // its start value of not idle; the out-of-view rule belongs to characters without the flag.
    if (ModeFlag(character) && record != nullptr && character->control.aimOverride.overrideTargeted == 0 &&
        !AimFlag(character) && subject != nullptr && player != nullptr) {
        pressing = PressureRule(character, subject, player, idle);
    } else if (!idle && !ModeFlag(character)) {
        pressing = OutOfViewRule(character, idle, visible);
    }

    const bool continuous = (params.flags & Task8888Params::kContinuous) != 0;
    bool ready = false;
    if (HandleRecord* trigger = HandleRecordOf(character)) {
        // The hold counts only while the hold flag is set; with the flag clear, a trigger being
        // held does not keep the action from becoming ready.
        const bool holdClear = (params.flags & Task8888Params::kHoldTrigger) == 0 || trigger->hold == 0;
        if ((ModeFlag(character) && Character::GetItemActionObject(character) != nullptr) ||
            (holdClear && !HandleRecord::IsAvailable(trigger))) {
            // A continuous action is ready whatever lastReason says; any other needs a reason of
            // 0. In the other branch ready stays false and the character's action request is
            // cleared.
            ready = continuous || lastReason == 0;
        } else {
            Character::SetActionRequest(character, 0);
        }
        // An active trigger is stopped first and can be started again in the next update at the
        // earliest, so repeated pressing alternates between start and stop. The stop does not
        // depend on ready or pressing.
        if (HandleRecord::IsActive(trigger)) {
            HandleRecord::Stop(trigger);
        } else if (ready && (continuous || pressing)) {
            const bool keep = !continuous &&
                              (!AimFlag(character) || character->control.aimOverride.overrideHandle.IsLive());
            HandleRecord::Start(trigger, kDefaultControllerDuration, keep);
        }
    }
    // Reached only by an action that is not continuous, is allowed and has no block reason left.
    // Since mayFinish makes it idle, the update that finishes the node does not start the trigger;
    // one still active was stopped just above.
    if (!continuous && mayFinish && ready && allowed) {
        TaskNode::Finish(this, kItemActionDone);
        return false;
    }
    return true;
}
