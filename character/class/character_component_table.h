#pragma once

// The character's component table: 32 slots, the component of slot N of the class named for
// N, with the slot accessors other code reads and the two queries the world's event walks ask.

#include <cstdint>

#include "engine/actors/component_table.h"
#include "engine/world/transform.h"
#include "entities/base/component_base.h"

// A component of the character's table; it takes the world's refresh and component events.
class TableComponent : public ComponentBase {
public:
    void Refresh() override {}
    // The two tests the table's item list combines (its module interface).
    virtual bool TestFlagA() const { return false; }
    virtual bool TestFlagB() const { return false; }
    virtual void OnTableEvent(uint64_t /*a*/, uint64_t /*b*/, uint64_t /*c*/) {}
    // What the character's default module asks: whether the component keeps it busy.
    virtual bool IsBusyForModules() const { return false; }
    // Whether the component keeps its character's presence level up (at least the class's floor).
    virtual bool TestLevel() const { return false; }
    // Whether it keeps the active module from acting with the three values (slot 15 is asked).
    virtual bool VetoesModuleAction(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) const { return false; }
    // The cue a hit on its owner plays for this component (index 0 or 1); 0 for none.
    virtual uint64_t GetHitCue(int32_t /*index*/) const { return 0; }
    // Asked of the component that answers for the current target: whether its character is
    // done with that target, so the default module's point-object state may let it go.
    virtual bool ReleasesTarget() const { return false; }
    // Its owner's life ended, and its owner left the world.
    virtual void OnOwnerEnd() { ++ownerEnds; }
    // After the owner's block moved from [oldBegin, oldEnd); the stand-in counts the calls.
    virtual void Relocate(ptrdiff_t /*delta*/, const void* /*oldBegin*/, const void* /*oldEnd*/) {
        ++relocations;
    }
    uint32_t relocations = 0;
    virtual void OnOwnerRemoved() { ++ownerRemovals; }
    // ---- h82c: operations a component class may fix; the base answers false and does nothing ----
    virtual void TableNoEffectA() {}
    virtual void TableNoEffectB() {}
    virtual void TableNoEffectC() {}
    virtual void TableNoEffectD() {}
    virtual void TableNoEffectE() {}
    virtual void TableNoEffectF() {}
    virtual void TableNoEffectG() {}
    virtual void TableNoEffectH() {}
    virtual void TableNoEffectI() {}
    virtual void TableNoEffectJ() {}
    virtual bool TableAnswersFalseA() const { return false; }
    virtual bool TableAnswersFalseB() const { return false; }
    virtual bool TableAnswersFalseC() const { return false; }
    virtual bool TableAnswersTrue() const { return false; }
    uint32_t ownerEnds = 0;
    uint32_t ownerRemovals = 0;
};

class EquipmentComponent;
struct MotionState;
class ControlComponent;
struct SelectionRequest;
struct SelectionResult;

// The component a selection-set evaluation goes through: its busy test holds evaluations off,
// it fills its part of the request (false: it declines to) and accepts or refuses what the set
// selected. The stand-in fills nothing and counts what it was asked.
class SelectionComponent : public TableComponent {
public:
    virtual bool IsBusy() const { return selectionBusy != 0; }
    virtual bool FillRequest(SelectionRequest* /*request*/) {
        ++requestsFilled;
        return declines == 0;
    }
    virtual bool AcceptResult(const SelectionResult& /*result*/) {
        if (refuses != 0) return false;
        ++resultsAccepted;
        return true;
    }

    uint8_t selectionBusy = 0;
    uint8_t declines = 0;
    uint8_t refuses = 0;
    uint32_t requestsFilled = 0;
    uint32_t resultsAccepted = 0;
};

// What the table's motion query answers: whether the animation's root motion moves the
// character now.
class MotionObject {
public:
    virtual ~MotionObject() = default;
    virtual bool HasRootMotion() const { return rootMotion != 0; }
    uint8_t rootMotion = 0;
};

// What the table says of its character's readiness to act: a state object that is ready or
// not, and a blocking object that reports whether the character is blocked.
class ActionStateObject {
public:
    virtual ~ActionStateObject() = default;
    virtual bool IsReady() const { return ready != 0; }
    uint8_t ready = 1;
};
class ActionBlockingObject {
public:
    virtual ~ActionBlockingObject() = default;
    virtual bool IsBlocked() const { return blocked != 0; }
    uint8_t blocked = 0;
};
class ItemActionComponent;
class CharacterComponent0;
class CharacterComponent7;
struct ActionDriver;
class ItemHandler;
class CharacterComponent;
class StateComponent;
class CounterComponent;
class ActivityMonitor;
class PostureState;
class PlayerStatus;
class TimedActionComponent;

// The object that equips the character's items: the item it is equipping and how far it got.
// A hit that lands in the reaction window drops the equip in progress.
class EquipObject {
public:
    virtual ~EquipObject() = default;
    // Drops the equip in progress; the mode is the engine's.
    virtual void Reset(int32_t /*mode*/) {
        pendingItem = 0;
        phase = 0;
    }
    // A move-to task that asks for it tells the object when it starts, and a walker that
    // stops to act tells it it holds; the stand-in counts both.
    virtual void OnMoveStarted() { ++movesStarted; }
    virtual void OnMoveHeld() { ++movesHeld; }
    uint32_t movesStarted = 0;
    uint32_t movesHeld = 0;
    // The equip the item-use task drives: the item to take, a start that takes it (the
    // stand-in has it in hand at once, phase 1), and the blend the next change uses.
    static void SetItem(EquipObject* equip, uint64_t item) { equip->pendingItem = item; }
    static void Activate(EquipObject* equip, int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) {
        equip->activeItem = equip->pendingItem;
        equip->pendingItem = 0;
        equip->phase = 1;
        ++equip->activations;
    }
    static void Prepare(EquipObject* equip, float blend) {
        equip->blend = blend;
        ++equip->prepares;
    }
    static bool IsPending(const EquipObject* equip, int32_t /*zero*/) { return equip->pendingItem != 0; }
    static int32_t GetPhase(const EquipObject* equip) { return equip->phase; }
    // The linked-item action: a start that prepares it (refused while disabled), the arm and
    // show steps, and a release toward a transform (refused while disabled too).
    virtual bool StartAction(int32_t /*flag*/) {
        if (disabled != 0) return false;
        actionStarted = 1;
        return true;
    }
    virtual void Arm(int32_t flag) { armed = static_cast<uint8_t>(flag); }
    virtual void Show(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/, int32_t /*d*/, int32_t /*e*/) { ++shows; }
    virtual bool Release(const Transform& transform, int32_t /*flag*/) {
        if (disabled != 0) return false;
        releaseTransform = transform;
        ++releases;
        return true;
    }
    uint8_t disabled = 0;
    uint8_t actionStarted = 0;
    uint8_t armed = 0;
    uint32_t shows = 0;
    uint32_t releases = 0;
    Transform releaseTransform;
    uint64_t pendingItem = 0;
    int32_t phase = 0;
    uint64_t activeItem = 0;
    float blend = 0.0f;
    uint32_t activations = 0;
    uint32_t prepares = 0;
};

// The component the route guide asks each evaluation: it keeps two location keys and says
// whether it keeps the character busy.
class CharacterComponentA : public TableComponent {
public:
    // Brings the component's answer for the two keys up to date; false while it has none.
    virtual bool QueryA() { return false; }
    virtual bool IsBusy() const { return busy != 0; }

    uint64_t locationKeys[2] = {};
    uint8_t busy = 0;
};

// The component that times the character's engagements: whether one runs now (the busy
// query), how long the last one lasted and when it ended. Module 31 restarts itself only after
// a short one that ended long enough ago; a character busy with one takes no group use role.
class CharacterComponentB : public TableComponent {
public:
    virtual bool IsEngaged() const { return engaged != 0; }
    virtual GameTime QueryDuration() const { return duration; }
    virtual GameTime QueryStamp() const { return stamp; }

    uint8_t engaged = 0;
    GameTime duration = 0;
    GameTime stamp = NeverStamp;
};

// The component that readies the character for a use the group hands it: a ready query, an
// engage operation (true when it engaged now, false when it was engaged already) and an active
// query.
class CharacterComponentD : public TableComponent {
public:
    virtual bool IsReady() const { return engaged != 0; }
    virtual bool Engage() {
        if (engaged != 0) return false;
        engaged = 1;
        ++engages;
        return true;
    }
    virtual bool IsActive() const { return engaged != 0; }

    uint8_t engaged = 0;
    uint32_t engages = 0;
};

// The component that holds the character in place for a reaction (a grab, a pin): engaged
// while it holds, active while the reaction it holds for runs; a release lets go of the hold.
// Query answers whether it holds of its own accord (false) or on another's behalf (true).
class ReactionComponent : public TableComponent {
public:
    virtual bool IsEngaged() const { return engaged != 0; }
    virtual bool IsActive() const { return active != 0; }
    virtual bool Query(bool onBehalf) const { return engaged != 0 && (onBehalfOfOther != 0) == onBehalf; }
    virtual void Release() {
        engaged = 0;
        ++releases;
    }

    uint8_t engaged = 0;
    uint8_t active = 0;
    uint8_t onBehalfOfOther = 0;
    uint32_t releases = 0;
};

// The component that says whether its character is busy with the group's cover: one busy
// member holds the whole group back.
class CharacterComponentC : public TableComponent {
public:
    virtual bool IsBusy(int32_t /*zero*/) const { return busy != 0; }

    uint8_t busy = 0;
};

// The component that gates a character's progress along a guided route.
class CharacterComponentG : public TableComponent {
public:
    virtual bool IsGateOpen() const { return open != 0; }

    uint8_t open = 0;
};

// The component that caps how far a character looks for sight candidates.
class RangeLimiter : public TableComponent {
public:
    static bool IsActive(const RangeLimiter* limiter, int32_t /*zero*/) { return limiter->active != 0; }

    uint8_t active = 0;
};

// The component whose activity ends the character's move sequences and refuses its item
// actions: active while it keeps the character busy, and a second test for a later phase.
class ActivityComponent : public TableComponent {
public:
    virtual bool IsActive() const { return false; }
    virtual bool IsActiveAlt(int32_t /*zero*/) const { return false; }
};

// A use of a world object: started on the object, stepped each tick while it lasts and ended
// when the character steps away; idle while no use runs.
struct ObjectUse {
    static void Start(ObjectUse* use, uint32_t objectId) {
        use->objectId = objectId;
        use->active = 1;
        ++use->starts;
    }
    static void Tick(ObjectUse* use) { ++use->ticks; }
    static void End(ObjectUse* use) { use->active = 0; }
    static bool IsIdle(const ObjectUse* use) { return use->active == 0; }

    uint32_t objectId = 0;
    uint8_t active = 0;
    uint32_t starts = 0;
    uint32_t ticks = 0;
};

// The table's request holder: the key of the request it holds now (asked with 0) and a
// release of a key, after which it holds none.
class TableRequestHolder {
public:
    virtual ~TableRequestHolder() = default;
    virtual uint64_t GetCurrentKey(int32_t /*zero*/) const { return currentKey; }
    virtual void Release(uint64_t key) {
        if (key == currentKey) currentKey = 0;
        ++releases;
    }
    uint64_t currentKey = 0;
    uint32_t releases = 0;
};

// What the table refreshes after a link changes the owner's pose: a refresh, and the standard
// value handed while the owner enters an object.
class TableRefreshTarget {
public:
    virtual ~TableRefreshTarget() = default;
    virtual void Refresh() { ++refreshes; }
    virtual void Receive(float value) {
        lastValue = value;
        ++values;
    }
    uint32_t refreshes = 0;
    uint32_t values = 0;
    float lastValue = 0.0f;
};

// The object the table aims its character at: whether it answers for a key.
class TableQueryObject {
public:
    virtual ~TableQueryObject() = default;
    virtual bool Test(uint64_t key) const { return key != 0 && key == answersKey; }
    uint64_t answersKey = 0;
};

class CharacterComponentTable : public ComponentTable {
public:
    // The three link roles, or null while the table has none (not owned).
    static TableRequestHolder* GetRequestHolder(const CharacterComponentTable* table) {
        return table != nullptr ? table->requestHolder : nullptr;
    }
    static TableRefreshTarget* GetRefreshTarget(const CharacterComponentTable* table) {
        return table != nullptr ? table->refreshTarget : nullptr;
    }
    static TableQueryObject* GetQueryObject(const CharacterComponentTable* table) {
        return table != nullptr ? table->queryObject : nullptr;
    }
    TableRequestHolder* requestHolder = nullptr;
    TableRefreshTarget* refreshTarget = nullptr;
    TableQueryObject* queryObject = nullptr;

    static constexpr int32_t kSlotCount = 32;
    // The slots whose components take the world's refresh and component events.
    static constexpr int32_t kRefreshSlot = 26;
    static constexpr int32_t kEventSlot = 2;
    // The slot of the hit-reaction component.
    static constexpr int32_t kHitReactionSlot = 3;

    // A new table of 32 empty slots from the current heap, or null when memory ran out.
    static CharacterComponentTable* Create();

    // The component that refreshes when the world says so, or null.
    virtual TableComponent* GetRefreshComponent() const { return TableSlot(kRefreshSlot); }
    // The component that takes the world's component events, or null.
    virtual TableComponent* GetEventComponent() const { return TableSlot(kEventSlot); }

    // The components the table gives by role; null until the component that takes the role
    // is made for the table.
    virtual EquipmentComponent* GetEquipmentComponent() const { return equipment; }
    // The equipment component under the name the equip operations give it.
    static EquipmentComponent* GetEquipmentObject(const CharacterComponentTable* table) {
        return table != nullptr ? table->GetEquipmentComponent() : nullptr;
    }
    static CharacterComponentA* GetComponentA(const CharacterComponentTable* table) {
        return table != nullptr ? table->componentA : nullptr;
    }
    CharacterComponentA* componentA = nullptr;  // not owned
    static CharacterComponentB* GetComponentB(const CharacterComponentTable* table) {
        return table != nullptr ? table->componentB : nullptr;
    }
    CharacterComponentB* componentB = nullptr;  // not owned
    static CharacterComponentC* GetComponentC(const CharacterComponentTable* table) {
        return table != nullptr ? table->componentC : nullptr;
    }
    CharacterComponentC* componentC = nullptr;  // not owned
    static CharacterComponentD* GetComponentD(const CharacterComponentTable* table) {
        return table != nullptr ? table->componentD : nullptr;
    }
    CharacterComponentD* componentD = nullptr;  // not owned
    static CharacterComponentG* GetComponentG(const CharacterComponentTable* table) {
        return table != nullptr ? table->componentG : nullptr;
    }
    CharacterComponentG* componentG = nullptr;  // not owned
    // The state component, or null while the table has none.
    static StateComponent* GetStateComponent(const CharacterComponentTable* table) {
        return table != nullptr ? table->stateComponent : nullptr;
    }
    StateComponent* stateComponent = nullptr;  // not owned
    // The hold component, or null while the table has none.
    static ReactionComponent* GetReactionComponent(const CharacterComponentTable* table) {
        return table != nullptr ? table->reactionComponent : nullptr;
    }
    ReactionComponent* reactionComponent = nullptr;  // not owned
    virtual ControlComponent* GetControlComponent() const { return nullptr; }
    // The item-action object that acts for the item (a held-item record), or null when the
    // table's item-action object acts for another item or there is none.
    static ControlComponent* GetItemActionFor(const CharacterComponentTable* table, const void* item);
    // The item-action component, owned by the table like the equipment component.
    virtual ItemActionComponent* GetItemActionComponent() const { return itemAction; }
    ItemActionComponent* itemAction = nullptr;
    virtual ActionDriver* GetActionDriver() const { return nullptr; }
    virtual EquipObject* GetEquipObject() const { return equipObject; }
    // The table's second object, whose activity hit reactions read; null while it has none.
    virtual TableComponent* GetSecondObject() const { return secondObject; }
    // The table's last object, which hears of its owner's end after the others; null for none.
    virtual TableComponent* GetLastObject() const { return lastObject; }
    // The component that answers for the character's current target; none without a target.
    virtual TableComponent* GetTargetHandler(const void* target) const {
        return target != nullptr ? targetHandler : nullptr;
    }
    // The object that says whether the character's motion comes from its animation; null
    // while the table has none.
    static MotionObject* GetMotionObject(const CharacterComponentTable* table) {
        return table != nullptr ? table->motionObject : nullptr;
    }
    MotionObject* motionObject = nullptr;  // not owned
    // The motion state whose two tests scripts ask; null while the table has none.
    static MotionState* GetMotionState(const CharacterComponentTable* table) {
        return table != nullptr ? table->motionState : nullptr;
    }
    MotionState* motionState = nullptr;  // not owned
    // The movement component in slot 0, or null while the table has none.
    static CharacterComponent0* GetMotionComponent(const CharacterComponentTable* table);
    // The component selection-set evaluations go through: the one given for the object when
    // there is one, else the slot-0 component when it takes selections; null otherwise.
    static SelectionComponent* GetSelectionComponent(const CharacterComponentTable* table,
                                                     const void* object = nullptr);
    SelectionComponent* objectSelection = nullptr;  // not owned: the component for objects
    // The component whose busy test (with 0) keeps its character occupied, or null.
    static CharacterComponentC* GetBusyComponent(const CharacterComponentTable* table) {
        return table != nullptr ? table->busyComponent : nullptr;
    }
    CharacterComponentC* busyComponent = nullptr;  // not owned
    // The item mode component in slot 7, or null while the table has none.
    static CharacterComponent7* GetItemModeComponent(const CharacterComponentTable* table);
    // The object-use component of slot 13 as the activity component; null while it is absent.
    static constexpr int32_t kActivitySlot = 13;
    static ActivityComponent* GetActivityComponent(const CharacterComponentTable* table) {
        return table != nullptr ? dynamic_cast<ActivityComponent*>(table->TableSlot(kActivitySlot)) : nullptr;
    }
    // The table's own lock: while set, nothing the table holds may be started.
    virtual bool IsLocked() const { return locked != 0; }
    uint8_t locked = 0;
    // The readiness objects, or null while the table has none (nothing then blocks).
    virtual ActionStateObject* GetActionStateObject() const { return actionState; }
    virtual ActionBlockingObject* GetActionBlockingObject() const { return actionBlocking; }
    // The component the character's behaviour modules consult, or null while the table has
    // none; the refresh lets it catch up before it is asked.
    virtual TableComponent* GetModuleComponent() const { return moduleComponent; }
    virtual void RefreshForModules() {
        if (moduleComponent != nullptr) moduleComponent->Refresh();
    }
    TableComponent* moduleComponent = nullptr;  // not owned
    // The component that keeps the character's aim, or null while the table has none; the
    // default module's aim keeper has it refresh while a request aims.
    virtual TableComponent* GetAimComponent() const { return aimComponent; }
    TableComponent* aimComponent = nullptr;  // not owned
    // When the character last acted through the table's action objects.
    GameTime actionStamp = NeverStamp;
    // The equipment component, which also holds the character's stance; owned by the table.
    EquipmentComponent* equipment = nullptr;
    ~CharacterComponentTable() override;
    ActionStateObject* actionState = nullptr;        // not owned
    ActionBlockingObject* actionBlocking = nullptr;  // not owned
    EquipObject* equipObject = nullptr;              // not owned
    TableComponent* secondObject = nullptr;          // not owned
    TableComponent* lastObject = nullptr;            // not owned
    TableComponent* targetHandler = nullptr;         // not owned
    // The range-limit component, or null while the table has none.
    static RangeLimiter* GetRangeLimiter(const CharacterComponentTable* table) { return table->rangeLimiter; }
    RangeLimiter* rangeLimiter = nullptr;
    // The two 64-bit condition masks the table's components report; zero without a table.
    static void GetConditionMasks(const CharacterComponentTable* table, uint64_t out[2]) {
        out[0] = table != nullptr ? table->conditionMasks[0] : 0;
        out[1] = table != nullptr ? table->conditionMasks[1] : 0;
    }
    uint64_t conditionMasks[2] = {};

    // The parts the engagement decisions read; not owned, and null while the character has
    // none (a null table has none either).
    static ItemHandler* GetItemHandler(const CharacterComponentTable* table) {
        return table != nullptr ? table->itemHandler : nullptr;
    }
    static CharacterComponent* GetReadyComponent(const CharacterComponentTable* table) {
        return table != nullptr ? table->readyComponent : nullptr;
    }
    static CounterComponent* GetCounterComponent(const CharacterComponentTable* table) {
        return table != nullptr ? table->counter : nullptr;
    }
    static ActivityMonitor* GetActivityMonitor(const CharacterComponentTable* table) {
        return table != nullptr ? table->activityMonitor : nullptr;
    }
    static PostureState* GetPostureState(const CharacterComponentTable* table) {
        return table != nullptr ? table->postureState : nullptr;
    }
    static PlayerStatus* GetPlayerStatus(const CharacterComponentTable* table) {
        return table != nullptr ? table->playerStatus : nullptr;
    }
    // The component whose blocking test keeps group investigations from starting and looking.
    static CharacterComponent* GetComponentE(const CharacterComponentTable* table) {
        return table != nullptr ? table->componentE : nullptr;
    }
    // The component that times the character's two delayed actions, or null while it has none.
    static TimedActionComponent* GetTimedComponent(const CharacterComponentTable* table) {
        return table != nullptr ? table->timedComponent : nullptr;
    }
    TimedActionComponent* timedComponent = nullptr;  // not owned
    // The character's use of a world object, which the use-object task drives.
    static ObjectUse* GetObjectUse(CharacterComponentTable* table) {
        return table != nullptr ? &table->objectUse : nullptr;
    }
    ObjectUse objectUse;
    ItemHandler* itemHandler = nullptr;
    CharacterComponent* readyComponent = nullptr;
    CharacterComponent* componentE = nullptr;
    CounterComponent* counter = nullptr;
    ActivityMonitor* activityMonitor = nullptr;
    PostureState* postureState = nullptr;
    PlayerStatus* playerStatus = nullptr;

    // Each accessor in the twin forms callers use.
    static LogicComponent* GetSlot0(const CharacterComponentTable* table) { return Get(table, 0); }
    static LogicComponent* GetSlot3(const CharacterComponentTable* table) { return Get(table, 3); }
    static LogicComponent* GetSlot7(const CharacterComponentTable* table) { return Get(table, 7); }
    static LogicComponent* GetSlot8(const CharacterComponentTable* table) { return Get(table, 8); }
    static LogicComponent* GetSlot11(const CharacterComponentTable* table) { return Get(table, 11); }
    static LogicComponent* GetSlot18(const CharacterComponentTable* table) { return Get(table, 18); }
    static LogicComponent* GetSlot24(const CharacterComponentTable* table) { return Get(table, 24); }
    static LogicComponent* GetSlot0(CharacterComponentTable* table) { return Get(table, 0); }
    static LogicComponent* GetSlot3(CharacterComponentTable* table) { return Get(table, 3); }
    static LogicComponent* GetSlot7(CharacterComponentTable* table) { return Get(table, 7); }
    static LogicComponent* GetSlot8(CharacterComponentTable* table) { return Get(table, 8); }
    static LogicComponent* GetSlot11(CharacterComponentTable* table) { return Get(table, 11); }
    static LogicComponent* GetSlot18(CharacterComponentTable* table) { return Get(table, 18); }
    static LogicComponent* GetSlot24(CharacterComponentTable* table) { return Get(table, 24); }
    // The component of slot 15, whose veto the active module's actions pass; null for none.
    static constexpr int32_t kVetoSlot = 15;
    static TableComponent* GetVetoComponent(const CharacterComponentTable* table) {
        return table != nullptr ? table->TableSlot(kVetoSlot) : nullptr;
    }

private:
    // Every component a character's table holds in these slots is a TableComponent.
    TableComponent* TableSlot(int32_t slot) const { return static_cast<TableComponent*>(Get(this, slot)); }
};
