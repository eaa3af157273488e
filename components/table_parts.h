#pragma once

// The components a character's table gives by role rather than by slot: the equipment
// component, the control component and the item-action component.

#include <cstdint>

#include "character/class/character_component_table.h"

class WorldEntity;
struct GiverRecord;

// What an added item comes with: a value, two words and the giver record (null: no giver).
struct ItemAddRecord {
    float value;
    int32_t a;
    int32_t b;
    GiverRecord* giver;
};

class EquipmentComponent : public TableComponent {
public:
    static constexpr int32_t kMaxAdded = 8;
    // Takes the item in; false when it is held already or there is no room.
    bool AddItem(WorldEntity* item, const ItemAddRecord& record, int32_t extra) {
        (void)extra;
        if (item == nullptr || addedCount >= kMaxAdded) return false;
        for (int32_t i = 0; i < addedCount; ++i)
            if (added[i] == item) return false;
        added[addedCount] = item;
        addedGivers[addedCount++] = record.giver;
        return true;
    }
    WorldEntity* added[kMaxAdded] = {};
    GiverRecord* addedGivers[kMaxAdded] = {};
    int32_t addedCount = 0;
    // The item number of the equipped item (1: the primary item is in the hand).
    int32_t GetState() const { return equippedItem; }
    // Told each frame the active module waits for its requests while the item action runs.
    void OnModuleWaiting() { ++moduleWaits; }
    // Told of each item action the character performs.
    void OnItemUsed() { ++itemUses; }
    // The stance is the item number in the hand: taking one, at once or blended over the
    // time given, restarts the equip from it.
    void SetState(int32_t item, bool immediate, bool keepPending, float blendTime, uint8_t flags) {
        equippedItem = item;
        lastImmediate = immediate ? 1 : 0;
        lastKeepPending = keepPending ? 1 : 0;
        lastBlendTime = blendTime;
        lastFlags = flags;
        ++stateChanges;
    }
    int32_t GetStance() const { return equippedItem; }
    // The pair's hold: item 1 in hand when it lets its mate go, none when it links them.
    void ToggleHold(int32_t item, bool immediate, bool keepPending, float blendTime, uint8_t flags) {
        SetState(item, immediate, keepPending, blendTime, flags);
    }
    // An equip hands the item's id over, then activates it.
    void AssignItem(uint64_t id) { assignedItem = id; }
    // The item taken up once the current equip ends.
    void AssignPendingItem(uint64_t id) { pendingItem = id; }
    // Busy while an equip still waits to take up its pending item.
    bool IsBusy() const { return pendingItem != 0; }
    // Whether the equipment holds the item of that id: assigned, pending or taken up.
    bool HoldsItem(uint64_t id) const {
        return id != 0 && (assignedItem == id || pendingItem == id || activatedItem == id);
    }
    // The item entity the equipment keeps for its role (not owned), or null.
    WorldEntity* GetRoleItem() const { return roleItem; }
    WorldEntity* roleItem = nullptr;
    // The item entity the equipment holds under an item record (not owned); null for a record
    // it does not hold.
    static constexpr int32_t kItemRecords = 2;
    WorldEntity* GetItemRecord(int32_t record) const {
        return record >= 0 && record < kItemRecords ? itemRecords[record] : nullptr;
    }
    WorldEntity* itemRecords[kItemRecords] = {};
    // The equipment's mode: 1 while it takes the primary item's listed states as codes of its
    // own, 0 while it leaves them to the item.
    int32_t GetMode() const { return mode; }
    int32_t mode = 0;
    void Activate(uint32_t mode, bool flag, int32_t zero) {
        (void)mode, (void)zero;
        activatedItem = assignedItem;
        lastActivateFlag = flag ? 1 : 0;
    }
    // Takes item number `item` in hand, at once when `immediate`; `keepPending` keeps the
    // equip in progress.
    void Apply(int32_t item, bool immediate, int32_t keepPending) {
        SetState(item, immediate, keepPending != 0, 0.0f, 0);
    }
    // The equipment catches up with the state it was given.
    void Refresh() override { ++refreshes; }
    // Whether the component takes an equip now.
    bool CanEquip() const { return canEquip != 0; }
    // A reset the equipment waits for (its item state is to start over), and its carrying out.
    bool IsResetPending() const { return resetPending != 0; }
    void Reset() {
        resetPending = 0;
        ++resets;
    }
    // The ready state modules read at their start and restore at their end: the first value
    // of the last SetReady, with the two that came with it.
    int32_t GetReadyState() const { return readyState; }
    void SetReady(int32_t state, int32_t second, int32_t third) {
        readyState = state;
        readySecond = second;
        readyThird = third;
    }

    // A code from the character's events and messages: whether it turns the equipment on, and
    // the value it carries. The equipment keeps the last one.
    void ApplyCode(bool on, int32_t a, int32_t b, uint64_t value, bool flag) {
        (void)a, (void)b, (void)flag;
        lastCodeOn = on ? 1 : 0;
        lastCodeValue = value;
        ++codesApplied;
    }
    // Three named events of the animation data, and the selection of an item by name.
    void OnNamedEvent(uint64_t name) {
        lastNamedEvent = name;
        ++namedEvents;
    }
    void SelectByName(uint64_t name) { selectedName = name; }

    // The equipment is raised to use or lowered; modules raise it for a look and lower it
    // when they stand down.
    void Raise() { raised = 1; }
    void Lower() { raised = 0; }

    // The blends of a follow-up item action: in, out, and the blend mode.
    struct ActionBlend {
        float blendIn;
        float blendOut;
        uint8_t mode;
    };
    // The activated item's action starts as a node's follow-up: *playerId names the action
    // player that plays it. False, nothing started, without an activated item.
    static bool StartAction(EquipmentComponent* holder, uint32_t* playerId, const ActionBlend& blend) {
        if (holder == nullptr || holder->activatedItem == 0) return false;
        holder->lastActionBlend = blend;
        *playerId = ++holder->actionPlayerId;
        return true;
    }
    ActionBlend lastActionBlend{0.0f, 0.0f, 0};
    uint32_t actionPlayerId = 0;  // the last action started; 0: none yet

    uint8_t raised = 0;
    int32_t equippedItem = 0;
    uint64_t assignedItem = 0;
    uint64_t pendingItem = 0;
    uint64_t activatedItem = 0;
    uint8_t lastActivateFlag = 0;
    uint32_t moduleWaits = 0;
    uint32_t itemUses = 0;
    uint32_t stateChanges = 0;
    uint8_t lastImmediate = 0;
    uint8_t lastKeepPending = 0;
    uint8_t lastFlags = 0;
    float lastBlendTime = 0.0f;
    uint32_t refreshes = 0;
    uint8_t canEquip = 1;
    uint8_t resetPending = 0;
    uint32_t resets = 0;
    int32_t readyState = 0;
    int32_t readySecond = 0;
    int32_t readyThird = 0;
    uint8_t lastCodeOn = 0;
    uint64_t lastCodeValue = 0;
    uint32_t codesApplied = 0;
    uint64_t lastNamedEvent = 0;
    uint32_t namedEvents = 0;
    uint64_t selectedName = 0;
};

// The equip operations call the equipment component their equipment object; the action nodes
// call it their item holder.
using EquipmentObject = EquipmentComponent;

class ControlComponent : public TableComponent {
public:
    using TableComponent::Restart;
    void Restart() { ++restarts; }
    // The item action it drives: its kind (1 for an aimed item action) and whether it is ready,
    // and whether it keeps the movement's routes busy.
    virtual int32_t GetActionKind() const { return actionKind; }
    virtual bool IsActionReady() const { return actionReady != 0; }
    virtual bool IsActionBusy() const { return actionBusy != 0; }
    // Whether a rider in the front seat may take the carrier's control from it.
    virtual bool MayTakeControl() const { return mayTakeControl != 0; }
    // The flag the movement reads of the object that acts for a target's item.
    virtual bool ReportsFlag() const { return actionFlag != 0; }
    // Whether the component holds its character at the anchor the character has.
    virtual bool IsAnchored() const { return anchored != 0; }

    uint32_t restarts = 0;
    uint8_t mayTakeControl = 1;
    int32_t actionKind = 0;
    uint8_t actionReady = 0;
    uint8_t actionBusy = 0;
    uint8_t actionFlag = 0;
    uint8_t anchored = 0;
    const void* item = nullptr;  // the held-item record it acts for, not owned
};

class ItemActionComponent : public TableComponent {
public:
    bool IsActive() const override { return active != 0; }
    // Ends the action in hand: the component is idle afterwards.
    void Finish() {
        active = 0;
        actionObject = nullptr;
        ++finishes;
    }

    uint8_t active = 0;
    void* actionObject = nullptr;  // the action in hand, not owned
    uint32_t finishes = 0;
};
