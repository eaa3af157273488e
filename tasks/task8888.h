#pragma once

// The item action task: keeps a character acting with its item on its primary record's
// subject while the action gate lets it, works out each tick what blocks the action, drives
// the item action and the trigger, raises an event when the subject stayed out of view for
// long, and finishes once the action is done for this cycle.

#include <cstdint>

#include "engine/core/game_time.h"
#include "tasks/controller_request.h"
#include "tasks/state_task.h"

class Character;
class KnowledgeEntryBase;
struct EventCompletion;

struct Task8888Params {
    static constexpr uint64_t kTypeId = 0x8888a2aed5205012;
    // Bits of flags.
    static constexpr uint8_t kActAtOnce = 0x01;
    static constexpr uint8_t kHoldTrigger = 0x02;
    static constexpr uint8_t kUsePrimaryRecord = 0x04;
    static constexpr uint8_t kEnabled = 0x08;
    static constexpr uint8_t kContinuous = 0x10;
    // The controller the task puts into slot 3 of both banks.
    static constexpr uint64_t kDefaultController = 0x23dfcc0b7c7bb7dd;

    uint64_t type = kTypeId;
    uint8_t flags = kHoldTrigger | kEnabled;
    ControllerRequest request;

    // Bits 1 and 3 set, 0, 2 and 4 clear, 5 to 7 as they were; the slot-3 request.
    static Task8888Params* Init(Task8888Params* params);
};

// The result of a finished cycle, and the block reasons by the rule that gives them.
constexpr uint64_t kItemActionDone = 0xad31bd5199336731;
constexpr uint64_t kBlockedNoModule = 0x4503b6eeb91fdd2b;
constexpr uint64_t kBlockedDisabled = 0x954db1224fa27e85;
constexpr uint64_t kBlockedSubjectBusy = 0x4934c40dfac61917;
constexpr uint64_t kBlockedSubjectUsesPlayerItem = 0x7a9eebaafb7ce6f6;
constexpr uint64_t kBlockedPlayerLinkedToSubject = 0x4618d44f035ad6c5;
constexpr uint64_t kBlockedPlayerUsesSubject = 0xa337254e9d87fe54;
constexpr uint64_t kBlockedPlayerTooNear = 0x8961236960c97059;
constexpr uint64_t kBlockedPlayerInLine = 0x6ab7016e206ef6eb;
constexpr uint64_t kBlockedActionActive = 0xf2cccd8b9509fb8c;
constexpr uint64_t kBlockedItemSettling = 0x311e01c182e92215;
constexpr uint64_t kBlockedStateNotReady = 0xf08752468daad5ef;
constexpr uint64_t kBlockedByTable = 0x3422259b651a8ab;
constexpr uint64_t kBlockedNotReady = 0xc0132d18483ae77a;
constexpr uint64_t kBlockedNoTrigger = 0xf56994867a3a6ee3;
constexpr uint64_t kBlockedOtherStatus = 0x98c94a0b80ac037d;
constexpr uint64_t kBlockedNotTimedOut = 0x3c058d6b0588bc32;
constexpr uint64_t kBlockedControllerNotReady = 0x93b4989716dadac;
constexpr uint64_t kBlockedNotKnown = 0xdf9ff6785caa7bba;
constexpr uint64_t kBlockedActionStale = 0xe75e790cf7c145a6;
constexpr uint64_t kBlockedNoFallback = 0xc8e9190e85e507ec;
constexpr uint64_t kBlockedFallbackBlocked = 0xd5de0c6bad0c3f3b;
constexpr uint64_t kBlockedNoRecord = 0xc5d1d3c2ad19336e;
constexpr uint64_t kBlockedScoreTooLow = 0x342a295d5ef54717;
constexpr uint64_t kBlockedRecordUnconfirmed = 0x5a608eb31cb1b3cc;
constexpr uint64_t kBlockedSubjectActionBlocked = 0x78944854fe755e10;
constexpr uint64_t kBlockedSubjectItemCarried = 0xb4f861dd51d34342;
constexpr uint64_t kBlockedNotInWorld = 0x2aa5b96d8db70dc8;
constexpr uint64_t kBlockedLookAhead = 0xbf90a2a24849d996;
// The registry entry's engine key that asks for a recent action on a valid record.
constexpr uint64_t kRecentActionKey = 0xd306a96ce5f5f48;
// The out-of-view event and the message its completion sends back.
constexpr uint64_t kOutOfViewEvent = 0x107dbe5d2d784220;
constexpr uint64_t kEventDoneMessage = 0x92e8986fd185ff36;

class Task8888 : public StateTask {
public:
    static constexpr uint64_t kTypeId = Task8888Params::kTypeId;

    explicit Task8888(const Task8888Params* params);
    ~Task8888() override = default;
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    void OnEnd() override;
    void OnMessage(NamedMessage* message) override;
    // The acting state's size, at least 32.
    size_t GetStateBlockSize() const override;
    void EnterInitialState() override;

    // Parent tasks switch their running sub-task on and off.
    static void SetEnabled(Task8888* task, bool value);
    // The action gate.
    bool IsActionAllowed(Character* character) const;
    // What keeps the action from going now, or 0.
    uint64_t GetBlockReason(Character* character, int32_t status) const;
    // The event's completion: unless it was handled, tells the character so it may raise the
    // next one sooner.
    static void OnEventDone(bool handled, EventCompletion* completion);
    // True when the character should turn toward its view direction before it can act.
    static bool UpdateAim(Character* character);

    // One tick of the acting state; false once the node has finished.
    bool Act();

    Task8888Params params;
    uint64_t lastReason = 0;
    GameTime startTime = 0;
    GameTime lastEventTime = NeverStamp;

private:
    Character* OwnerCharacter() const;
    // Step 7 of the tick: raises the event or decides pressing.
    bool OutOfViewRule(Character* character, bool idle, bool visible);
    // With the mode flag, against the distinguished character P: whether the character keeps
    // pressing its subject T.
    bool PressureRule(Character* character, Character* subject, Character* player, bool idle) const;
    // The reasons of the subject and the distinguished character, with the mode flag.
    uint64_t SubjectBlockReason(const Character* character, const KnowledgeEntryBase* record,
                                const Character* subject) const;
    // The reasons that need the record and the world, once the item's status is 4.
    uint64_t ReadyBlockReason(const Character* character) const;
};
