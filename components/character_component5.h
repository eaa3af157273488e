#pragma once

// The held-item component of table slot 5: the entities a character holds or is linked to (a
// main item, a second item and two links), their release, the item pose the graph plays
// through its item-pose parameter, the overlay the character's item state chooses, a mark and
// a snapshot other parts read, and the request word item events advance.

#include <cstdint>

#include "character/class/character_component_table.h"
#include "engine/animation/anim_action_player.h"
#include "engine/core/fixed_string.h"
#include "engine/core/game_time.h"
#include "engine/world/transform.h"
#include "entities/events/event_message.h"

class Character;
struct HeldItem;

class CharacterComponent5 : public TableComponent {
public:
    static constexpr uint64_t kPoseParameter = 0x27756a2441539c7c;
    static constexpr uint64_t kOverlayParameter = 0x9da0551daebb873;
    static constexpr uint64_t kDefaultPoseKey = 0xc12b0f7fc2eee6aa;
    static constexpr uint64_t kNoPoseKey = 0x3f292d7d71ba9861;
    static constexpr uint64_t kSpecialStateKey = 0xe027d5ff914d5b1a;
    static constexpr uint64_t kNoItemState = 0x3c0d17bad169557b;
    static constexpr uint64_t kItemStateTable = 0x92d666bb3e16675e;
    static constexpr uint64_t kReleaseReason = 0x9a819310ad58a167;
    static constexpr uint64_t kKeepReleaseReason = 0x6fe55ee3cf8439c1;
    static constexpr uint64_t kItemController = 0x23dfcc0b7c7bb7dd;
    static constexpr int32_t kItemControllerSlot = 3;
    static constexpr uint64_t kSubGraphTableSeed = 0xb76413151ebad6ad;
    static constexpr uint64_t kLinkedKnowledgeKey = 0x333dc56ddffd8ea0;
    static constexpr float kReadinessThreshold = 0.5f;
    static constexpr float kParamFullValue = 1.0f;
    static constexpr float kPoseBlendTime = 0.25f;
    static constexpr float kOverlayBlendTime = 0.25f;

    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent5* Create(Character* character);
    static void OnAttach(CharacterComponent5* component, Character* owner);

    // ---- items ----
    static void SetHeldItem(CharacterComponent5* component, WorldEntity* item, uint64_t poseKey);
    static void ReleaseMainItem(CharacterComponent5* component, bool keep);
    static void DropItems(CharacterComponent5* component, bool fromHand, bool keepPose);
    static void DropAll(CharacterComponent5* component);
    static void DropIfHolding(CharacterComponent5* component);
    static bool HoldsAny(const CharacterComponent5* component);
    // Binds the sub-graph the owner's item-pose table names for the held item into the pose
    // parameter, or unbinds it when any step finds nothing.
    static void BindItemSubGraph(CharacterComponent5* component);
    // The text whose hash names the owner's item-pose table.
    static void FormatSubGraphTableName(FixedString256* out, const char* ownerName);
    static uint64_t HashSubGraphTableName(const char* text);

    // ---- per frame ----
    static void Update(CharacterComponent5* component);
    static void UpdatePose(CharacterComponent5* component);
    void FrameWork() override;

    // ---- answers ----
    static bool RequestDone(const CharacterComponent5* component);
    // True when the owner may not act; else, with a ready main item, whether x reaches the
    // readiness threshold; else true.
    static bool IsReady(const CharacterComponent5* component, float x);
    // Whether the owner's type lists a playable item action for the hand (0 or 1) and action
    // (0 to 3) that nothing holds back and whose clip's motion stays on the surface.
    static bool CanPlayItemAction(const CharacterComponent5* component, int32_t hand, int32_t action);
    // The type record's entry for the hand and action, -1 for any other pair.
    static int32_t ItemActionIndex(int32_t hand, int32_t action);
    static constexpr uint32_t kItemActionGateWord = 1048713;
    static float ReadinessThreshold(const CharacterComponent5* /*component*/) { return kReadinessThreshold; }
    static bool CanHolster(const CharacterComponent5* component);
    static bool CanDraw(const CharacterComponent5* component);
    static bool CanAct(const CharacterComponent5* component);
    // A gesture plays and the owner uses or holds the main item.
    static bool IsHoldingFor(const CharacterComponent5* component);
    // Whether the owner is engaged with its main item (the holding test): the owner's
    // lifecycle cue speaks of the item then.
    virtual bool IsEngaged() const { return IsHoldingFor(this); }
    // A close-range action by index (0: close in, 1: strike, 2 and 3 to the sides, and the
    // dodges). Mode 0 starts it unless a gesture plays or the owner is busy, and answers
    // whether it started; mode 1 forces it. The last action started is kept for its readers.
    virtual bool RequestAction(int32_t mode, int32_t index, int32_t value = 0);
    int32_t lastActionIndex = -1;
    int32_t lastActionValue = 0;
    uint32_t actionsStarted = 0;
    // The graph's current state is one of the item-pose states.
    static bool IsInItemPoseState(const CharacterComponent5* component);
    // False while the graph rests in its idle state or the item-release state, where a pose
    // would hold the owner in an item stance it has left.
    static bool PoseNotBlocked(const CharacterComponent5* component);
    // A gesture plays, or the owner is a busy character.
    static bool BusyOrPlaying(const CharacterComponent5* component);
    static void SetFlag(CharacterComponent5* component) { component->flagSet = 1; }
    static bool IsSpecialState(const CharacterComponent5* component) {
        return component->stateKey == kSpecialStateKey;
    }
    // The two state tests others copy (the snapshot's flags): the graph rests in an item-pose
    // state, and the component is in its special state.
    static bool IsStateA(const CharacterComponent5* component) { return IsInItemPoseState(component); }
    static bool IsStateB(const CharacterComponent5* component) { return IsSpecialState(component); }
    static void Mark(CharacterComponent5* component, uint64_t value, const Vec4& pointA, const Vec4& pointB);
    static bool IsMarked(const CharacterComponent5* component, uint64_t value, GameTime maxAge);
    static void ClearMark(CharacterComponent5* component) { component->markActive = 0; }
    static void TakeSnapshot(CharacterComponent5* component, uint64_t word, uint64_t linked, uint64_t value);
    // The snapshot's three values, only in the frame of their store.
    static bool ReadSnapshot(CharacterComponent5* component, uint64_t out[3]);
    static void AddToCounter(CharacterComponent5* component, int32_t n);
    static void IncrementCounters(CharacterComponent5* component) {
        ++component->counter;
        ++component->counterB;
    }
    // ---- item events ----
    static void OnItemEventA(CharacterComponent5* component);
    static void OnItemEventB(CharacterComponent5* component);
    static void OnItemEventVector(CharacterComponent5* component, bool second, const Vec4& vector);
    static void OnItemRequest(CharacterComponent5* component, int64_t value);

    // What other parts of the character told it or read of it before this component's own work.
    bool IsHolding() const { return holding != 0 || mainItem.Resolve() != nullptr; }
    void* GetStateObject() const { return stateObject; }
    void OnBlockedSignal() { ++blockedSignals; }
    void NoteHit(uint64_t senderId, const Vec4& position, const Vec4& direction) {
        lastHitSender = senderId;
        lastHitPosition = position;
        lastHitDirection = direction;
        ++hitNotes;
    }
    // An event message its owner handled, and a message record of kind 0 or 2 it applied: the
    // component keeps the last of each for the item it holds to answer.
    void OnEventMessage(const EventMessage* message) {
        lastEventSender = message != nullptr ? message->source : EntityHandle{};
        ++eventMessages;
    }
    void OnRecordKind(int32_t kind) {
        lastRecordKind = kind;
        ++recordKinds;
    }
    EntityHandle lastEventSender;
    uint32_t eventMessages = 0;
    int32_t lastRecordKind = -1;
    uint32_t recordKinds = 0;
    void TakeHitItem(HeldItem* item, const EventMessage* message) {
        hitItem = item;
        hitItemSender = message->source;
    }
    bool AcceptsHitKind0(float /*weight*/) const { return refusesHitKind0 == 0; }
    // What the character's hit step tells it: every hit but an impact, noted with its source and
    // time; an impact with the source's script id, where it struck and its push. The reaction
    // test of a hit's strength is the component's accepts-kind-0 test.
    void OnHit(const EventMessage* event, GameTime now) {
        lastHitSource = event->source;
        lastHitKind = event->kind;
        lastHitTime = now;
        ++hitsTold;
    }
    void OnImpact(uint64_t sourceId, const Vec4& position, const Vec4& push) {
        NoteHit(sourceId, position, push);
    }
    bool TestReaction(float strength) const { return AcceptsHitKind0(strength); }
    bool AcceptsHitKind2() const { return refusesHitKind2 == 0; }

    EntityHandle mainItem;
    EntityHandle linkB;
    EntityHandle linkC;
    EntityHandle secondItem;
    float readyTime = 0.0f;
    uint64_t markValue = 0;
    GameTime markStamp = 0;
    int32_t counter = 0;
    int32_t counterB = 0;
    int64_t mode = 0;
    uint32_t releaseWord = 0;
    uint8_t poseAllowed = 0;
    uint8_t flagSet = 0;
    uint8_t markActive = 0;
    uint8_t playingNow = 0;
    uint8_t playingEdge = 0;
    uint8_t controllerSet = 0;
    Vec4 markPointB;
    Vec4 markPointA;
    int64_t requestValue = 0;
    int32_t requestState = 0;
    Vec4 requestVector;
    GameTime releaseStamp = 0;
    uint64_t overlayKey = 0;
    AnimActionPlayer overlayPlayer;
    AnimActionPlayer gesturePlayer;
    AnimActionPlayer posePlayer;
    uint64_t poseStateKey = kDefaultPoseKey;
    uint64_t resolvedPoseKey = 0;
    uint64_t pendingPoseKey = 0;
    uint8_t poseEnabled = 1;
    uint64_t stateKey = 0;
    uint64_t spareWords[2] = {};
    uint64_t auxiliaryValue[2] = {};  // the auxiliary block's first 128-bit value
    uint64_t snapshot[3] = {};
    int64_t snapshotFrame = -1;
    uint32_t releases = 0;  // items released, for each hand

    uint8_t holding = 0;
    void* stateObject = nullptr;
    uint32_t blockedSignals = 0;
    uint64_t lastHitSender = 0;
    Vec4 lastHitPosition{};
    Vec4 lastHitDirection{};
    uint32_t hitNotes = 0;
    HeldItem* hitItem = nullptr;  // not owned
    EntityHandle hitItemSender;
    EntityHandle lastHitSource;
    int32_t lastHitKind = -1;
    GameTime lastHitTime = 0;
    uint32_t hitsTold = 0;
    uint8_t refusesHitKind0 = 0;
    uint8_t refusesHitKind2 = 0;
    // Set while the component's items keep the character in its idle stance; the ambient
    // layer then plays the idle clip.
    uint8_t idleFlag = 0;
    bool QueryIdleFlag() const { return idleFlag != 0; }
};

namespace HeldItemSwitches {
extern uint8_t gItemEventsOff;  // while set, item events change nothing
extern uint8_t gSnapshotsOn;
extern uint8_t gItemControllerOn;  // while set, a held item takes controller slot 3
}  // namespace HeldItemSwitches

// The character's item state key per character type, as the overlay reads it: a global keyed
// value table under kItemStateTable.
namespace ItemStates {
void Set(uint64_t typeId, uint64_t key);
uint64_t Get(uint64_t typeId);
void Reset();
}  // namespace ItemStates
