#pragma once

// A character's event memory: the entity it tracks and the stamps of what happened to it.

#include <cstddef>
#include <cstdint>
#include <new>

#include "engine/core/game_time.h"
#include "engine/memory/memory.h"
#include "engine/world/entity.h"
#include "engine/world/location_ref.h"
#include "knowledge/throw_target_pair.h"
#include "options/game_clock.h"

class Character;
class WorldEntity;
class InventoryItem;

class EventTracker {
public:
    virtual ~EventTracker() = default;
    // Trackers live in the current heap and go back to the heap that owns them; the nothrow
    // form answers null when the heap has no room.
    static void* operator new(size_t size);
    static void* operator new(size_t size, const std::nothrow_t&) noexcept { return MemAlloc(size); }
    static void operator delete(void* block, size_t size) { MemFree(block, size); }

    // The tracker's per-frame step, run by the character's ticker; the stamps it keeps change
    // only through the calls below, so the step only counts itself.
    static void Step(EventTracker* tracker, const Character* character) {
        (void)character;
        ++tracker->steps;
    }
    // The event memory's per-frame update, which the character's own update calls; the threat
    // assessment and the player checks it will run are not kept here yet, so it counts itself.
    static void Update(EventTracker* tracker, const Character* character) {
        (void)character;
        ++tracker->updates;
    }
    // What the character tells its tracker after the engine's notice; the tracker keeps nothing
    // of it.
    static void NoteCharacter(EventTracker* /*tracker*/, const Character* /*character*/) {}

    static void CountAction(EventTracker* tracker) { ++tracker->actions; }

    // The two points the tracker keeps for its character's snapshot; zero until they are set.
    static Vec4* GetPointA(const EventTracker* tracker, Vec4* out) { return &(*out = tracker->pointA); }
    static Vec4* GetPointB(const EventTracker* tracker, Vec4* out) { return &(*out = tracker->pointB); }

    // Two signals the character passes on; the tracker takes no action on either.
    static void OnSignalA(EventTracker* tracker, const Character* character) {
        (void)tracker, (void)character;
    }
    static void OnSignalB(EventTracker* tracker, const Character* character) {
        (void)tracker, (void)character;
    }

    // False when the tracker's time gates forbid an event of the character for the observer;
    // the tracker keeps no gates, so nothing is forbidden.
    static bool MayTrigger(const EventTracker* tracker, const Character* character,
                           const Character* observer) {
        (void)tracker, (void)character, (void)observer;
        return true;
    }

    // Whether the observer has been exposed to the character, so that a hostile special-team
    // character counts as seen by it; the tracker keeps no exposure record, so none has been.
    static bool IsExposedTo(const EventTracker* tracker, const Character* character,
                            const Character* observer) {
        (void)tracker, (void)character, (void)observer;
        return false;
    }

    // A target the character is told to act on: a point (in point mode) or an entity. A point
    // equal to kNoPosition in x, y and z is not set.
    // A target spec is the target part of an opportunity task's record: its two values, a
    // float, four bytes, whether it names a point, the entity or the point, a second float and
    // a flag byte.
    struct TargetSpec {
        Vec4 point = kNoPosition;
        EntityHandle entity;
        uint8_t pointMode = 0;
        uint64_t values[2] = {};
        float value = 0.0f;
        uint8_t bytes[4] = {};
        float secondValue = 0.0f;
        uint8_t flag = 0;
    };
    // A point-mode spec is set when its point differs from kNoPosition in x, y or z (w is not
    // compared); an entity-mode spec while its entity resolves.
    static bool IsTargetSpecSet(const TargetSpec& spec) {
        if (spec.pointMode != 0)
            return spec.point.x != kNoPosition.x || spec.point.y != kNoPosition.y ||
                   spec.point.z != kNoPosition.z;
        return spec.entity.IsLive();
    }
    static constexpr int32_t kPartnerSpec = 0;
    static constexpr int32_t kFirstSpec = 1;
    static constexpr int32_t kSecondSpec = 2;

    // now minus the tracker's last registration of the player character (never before one).
    static GameTime TimeSinceOrNever(const EventTracker* tracker, GameTime now) {
        return now - tracker->playerStamp;
    }
    // The local player's speed as the tracker last stored it.
    // The chance gate of the second kind of opportunity; without chance data it passes.
    static bool CheckChance(const EventTracker* tracker, const Character* character) {
        return (void)character, tracker != nullptr;
    }
    // Marks the cells near the point as visited now; the tracker keeps the newest few.
    static void StampNearbyCells(EventTracker* tracker, const Vec4& point) {
        tracker->stampedCells[tracker->stampedCellCount % kStampedCellCapacity] = point;
        ++tracker->stampedCellCount;
    }
    // Whether the object is the tracker's contact: a point on it is faced while moving.
    static bool ApplyToTarget(const EventTracker* tracker, const Character* character, const void* object) {
        return (void)character, object != nullptr && tracker->contact.Resolve() == object;
    }
    // Stamps the player stamp now: the engagement it times starts again.
    static void StampNow(EventTracker* tracker, GameTime now) { tracker->playerStamp = now; }
    // While the hold-off runs, a follower keeps still near what it follows.
    static bool IsHoldOffActive(const EventTracker* tracker, GameTime now) {
        return now < tracker->holdOffUntil;
    }
    // The time since the character was last hit, in seconds.
    static float SecondsSince(const EventTracker* tracker, GameTime now) {
        return static_cast<float>(TimeToSeconds(now - tracker->hitStampAt));
    }
    static float GetStoredFloat(const EventTracker* tracker) { return tracker->playerSpeed; }
    // True once the reaction deadline lies before now (at once while it was never set).
    static bool HasExpired(const EventTracker* tracker, GameTime now) {
        return tracker->reactionDeadline < now;
    }
    // now minus the second stamp of the tracker's spans.
    static GameTime TimeSinceB(const EventTracker* tracker, GameTime now) { return now - tracker->stampB; }
    // now minus the third stamp of the spans (never before it is set).
    static GameTime TimeSinceC(const EventTracker* tracker, GameTime now) { return now - tracker->stampC; }

    // now minus the tracker's stamps of the kinds D to G; never before each is set.
    static GameTime TimeSinceD(const EventTracker* tracker, GameTime now) { return now - tracker->stampD; }
    static GameTime TimeSinceE(const EventTracker* tracker, GameTime now) { return now - tracker->stampE; }
    static GameTime TimeSinceF(const EventTracker* tracker, GameTime now) { return now - tracker->stampF; }
    static GameTime TimeSinceG(const EventTracker* tracker, GameTime now) { return now - tracker->stampG; }
    // A reason to trigger now, by the character's clock: a script stamped the trigger less than
    // 150 units ago, or named the other party (the chance and companion reasons are not kept by
    // this tracker).
    // The item use the target is linked to: among the items of the two item types that list the
    // target as a user, the best free place for the owner to go to. *outHandle stays empty
    // when none is found; else the item, its chosen place, the place's point, the item's foot
    // point and whether the place is raised are written.
    struct ItemUsePoint {
        EntityHandle item;
        LocationRef location;
        Vec4 point{};
        Vec4 footPoint{};
        uint8_t raised = 0;
    };
    static constexpr uint64_t kFirstItemType = 0xe11aca4625d26fa9;
    static constexpr uint64_t kSecondItemType = 0xf9236d1e24832c9a;
    static void FindItemUsePoint(const EventTracker* tracker, const Character* owner,
                                 const WorldEntity* target, ItemUsePoint* out);
    // The item type of the entity the handle names: 1 for the first item type, 2 for the
    // second, 0 for anything else or a handle that names nothing.
    static void SetItemType(EventTracker* tracker, const EntityHandle& handle);
    static bool EvaluateTriggers(const EventTracker* tracker, const Character* character,
                                 const WorldEntity* other);
    static void StampLinkLost(EventTracker* tracker, GameTime now) { tracker->linkLostStamp = now; }
    // An id a script stored, with its flag: it counts only in the frame it was stored in.
    static void StoreId(EventTracker* tracker, uint64_t id, uint8_t flag) {
        tracker->storedId = id;
        tracker->storedFlag = flag;
        tracker->storedFrame = static_cast<int64_t>(GetFrameCounter());
    }
    static bool IsCurrentSession(const EventTracker* tracker) {
        return tracker->storedFrame == static_cast<int64_t>(GetFrameCounter());
    }
    static uint64_t* GetStoredId(const EventTracker* tracker, uint64_t* out) {
        *out = tracker->storedId;
        return out;
    }
    static uint8_t GetStoredFlag(const EventTracker* tracker) { return tracker->storedFlag; }
    // Whether the owner stood inside its interaction object's outline at the last test.
    static uint8_t GetTrackFlag(const EventTracker* tracker) { return tracker->insideOutline; }
    // A link whose use failed is forgotten: the tracker no longer offers it.
    static void ForgetLink(EventTracker* tracker, const EntityHandle& link) { tracker->forgottenLink = link; }
    static bool IsLinkForgotten(const EventTracker* tracker, const EntityHandle& link) {
        return link.slot != nullptr && tracker->forgottenLink.slot == link.slot &&
               tracker->forgottenLink.id == link.id;
    }
    static void ClearTrackedEntity(EventTracker* tracker) { tracker->tracked.Clear(); }
    // Tracks the entity from now; the reassignment stamp says when.
    static void SetTrackedEntity(EventTracker* tracker, const EntityHandle& handle, GameTime now) {
        tracker->tracked = handle;
        tracker->reassignmentStamp = now;
    }
    // The item the tracker prefers its character to hold: 0 none, 1 the ready item of kind 4,
    // 2 the usable item. A change of preference is stamped and restarts the use count.
    static constexpr int32_t kPreferKind4 = 1;
    static constexpr int32_t kPreferUsable = 2;
    static int32_t GetItemPreference(const EventTracker* tracker) { return tracker->itemPreference; }
    // The uses since the preference last changed, and when it may next change.
    static int32_t GetUseCount(const EventTracker* tracker) { return tracker->itemUseCount; }
    static GameTime GetStamp(const EventTracker* tracker) { return tracker->nextSwitchStamp; }
    static void SetNextSwitchStamp(EventTracker* tracker, GameTime stamp) {
        tracker->nextSwitchStamp = stamp;
    }
    static void PreferKind4Item(EventTracker* tracker, const Character* character);
    static void PreferUsableItem(EventTracker* tracker, const Character* character);
    // The preference of the item the character holds now, when it is one of the two.
    static void SyncItemPreference(EventTracker* tracker, const Character* character);
    // The character's item of the current preference; null for none.
    static InventoryItem* GetPreferredItem(const EventTracker* tracker, const Character* character);

    // The event memory the hit code writes: the last event the character dealt (its entity,
    // value, key, count and flags), the damage it took and the awareness it raised.
    struct EventEntry {
        EntityHandle entity;
        int32_t value = 0;
        uint64_t key = 0;
        int32_t count = 0;
        uint8_t flags = 0;  // bit 0 flagB, bit 1 flagA, bit 2 flagC
    };
    static void RecordEvent(EventTracker* tracker, const Character* character, const WorldEntity* entity,
                            int32_t value, uint64_t key, bool flagB, bool flagA, int32_t count, bool flagC) {
        (void)character;
        tracker->lastEvent =
            EventEntry{entity != nullptr ? entity->GetHandle() : EntityHandle{}, value, key, count,
                       static_cast<uint8_t>((flagB ? 1 : 0) | (flagA ? 2 : 0) | (flagC ? 4 : 0))};
        ++tracker->recordedEvents;
    }
    static void NoteDamage(EventTracker* tracker, int32_t dealt) { tracker->damageTaken += dealt; }
    // The player brought the character down: the tracker counts it.
    static void NoteHitByPlayer(EventTracker* tracker, const Character* character) {
        (void)character;
        ++tracker->playerHits;
    }
    static void NoteAwareness(EventTracker* tracker, const Character* character, const WorldEntity* entity,
                              uint64_t key) {
        (void)character, (void)entity;
        tracker->awarenessKey = key;
        ++tracker->awarenessCount;
    }
    EventEntry lastEvent;
    int32_t recordedEvents = 0;
    int64_t damageTaken = 0;
    uint64_t awarenessKey = 0;
    int32_t awarenessCount = 0;
    int32_t playerHits = 0;

    EntityHandle tracked;  // the entity the tracker follows; may go stale
    EntityHandle contact;  // the entity last in contact with the character; may go stale
    TargetSpec targetSpecs[3];
    // What a thrower aims at: the pending specs the throw code fills and the active ones.
    TargetSpecPair throwTargets;
    uint8_t watchByte = 0;
    GameTime playerStamp = kNeverTime;
    // When the character was last hit; never until the hit memory records a hit.
    GameTime hitStampAt = kNeverTime;
    uint64_t steps = 0;           // per-frame steps taken
    uint64_t updates = 0;         // per-frame updates the character ran
    int32_t actions = 0;          // item actions of the character, performed or held back
    uint8_t seatedInCarrier = 0;  // 1 while the character sits in a carrier's slot
    Vec4 pointA{};
    Vec4 pointB{};
    GameTime stampD = kNeverTime;
    GameTime stampE = kNeverTime;
    GameTime stampF = kNeverTime;
    GameTime stampG = kNeverTime;
    GameTime contactStamp = kNeverTime;
    GameTime triggerStamp = kNeverTime;
    GameTime linkLostStamp = kNeverTime;
    EntityHandle forgottenLink;
    uint8_t insideOutline = 0;
    uint8_t itemType = 0;
    int64_t storedFrame = -1;
    uint64_t storedId = 0;
    uint8_t storedFlag = 0;
    int32_t itemPreference = 0;
    GameTime itemPreferenceStamp = kNeverTime;
    int32_t itemUseCount = 0;
    uint8_t reactionKind = 0;
    float playerSpeed = 0.0f;
    GameTime reactionDeadline = kNeverTime;
    GameTime stampB = kNeverTime;
    GameTime stampC = kNeverTime;
    EntityHandle scriptEntityB;  // the other party a script named
    GameTime reassignmentStamp = kNeverTime;
    static constexpr int32_t kStampedCellCapacity = 8;
    Vec4 stampedCells[kStampedCellCapacity] = {};
    int32_t stampedCellCount = 0;
    GameTime nextSwitchStamp = kNeverTime;
    GameTime firstCueStamp = kNeverTime;
    GameTime secondCueStamp = kNeverTime;
    GameTime holdOffUntil = kNeverTime;
    uint8_t itemChoice = 0;  // 1 or 2: the opportunity's item kind is chosen, else drawn
    // Set once an encounter with the player may begin; while it is clear, an owner alerted by
    // a flagged character with this memory stands down.
    uint8_t encounterAllowed = 0;
    uint64_t opportunityId = 0;  // what the opportunity task is told it is for
    // Set once the character has taken the special spot near the distinguished character.
    uint8_t specialSpot = 0;
    // When the character may act next after a linked-item action, the extra notices still to
    // give (with the word that enables them), and the pending action the task clears.
    GameTime nextActionStamp = kNeverTime;
    int32_t noticeCount = 0;
    int32_t noticeEnabled = 0;
    uint8_t pendingFlag = 0;
    GameTime pendingStamp = kNeverTime;

    // ---- what a follower of the distinguished character keeps here ----
    // How strongly the character is in contact with what it follows, and the tracker's mode
    // (1 and 2 let a follower take a better point).
    float contactValue = 0.0f;
    int32_t mode = 0;
    // The value of the point the follower holds; -1 while it holds none.
    float targetValue = -1.0f;
    // When far mode, once entered, may let the follower's event begin.
    GameTime farStamp = kNeverTime;
    uint64_t eventValue = 0;
    // The tracker's first stamp: when its current event last began.
    GameTime firstStamp = kNeverTime;
    static void SetTargetValue(EventTracker* tracker, float value) { tracker->targetValue = value; }
    static void ResetTargetValue(EventTracker* tracker) { tracker->targetValue = -1.0f; }
    static void SetFarStamp(EventTracker* tracker, const GameTime* stamp) { tracker->farStamp = *stamp; }
    static GameTime TimeSince(const EventTracker* tracker, GameTime now) { return now - tracker->firstStamp; }
    // Whether a target spec names something: in point mode a point that is set, else a live entity.
    static bool IsTargetSet(const TargetSpec& spec) {
        if (spec.pointMode != 0)
            return !(spec.point.x == kNoPosition.x && spec.point.y == kNoPosition.y &&
                     spec.point.z == kNoPosition.z);
        return spec.entity.Resolve() != nullptr;
    }
    // The event running now and the one waiting to run.
    TargetSpec& CurrentEvent() { return targetSpecs[kFirstSpec]; }
    TargetSpec& PendingEvent() { return targetSpecs[kSecondSpec]; }

    // The free spot a follower chose near itself, what its event aims at: the record of an
    // opportunity, a radius, whether it is present and the spot.
    struct GoalRecord {
        TargetSpec spec;
        float radius = 0.0f;
        uint8_t present = 0;
        Vec4 target = kNoPosition;
    };
    GoalRecord goal;
    static void ClearGoal(EventTracker* tracker) {
        tracker->goal.spec = TargetSpec{};
        tracker->goal.spec.point = Vec4{};
        tracker->goal.radius = 0.0f;
        tracker->goal.present = 0;
        tracker->goal.target = kNoPosition;
    }

    // The last two pairs of characters seen together, with when; pairs older than 150 units
    // or with a member gone are not recent.
    struct TrackedPair {
        EntityHandle first;
        EntityHandle second;
        GameTime stamp = kNeverTime;
    };
    static constexpr int32_t kPairCapacity = 2;
    static constexpr GameTime kRecentPairAge = 0x9600000000;  // 150 s
    TrackedPair pairs[kPairCapacity];
    static void RecordPair(EventTracker* tracker, const EntityHandle& first, const EntityHandle& second,
                           GameTime now) {
        tracker->pairs[1] = tracker->pairs[0];
        tracker->pairs[0] = TrackedPair{first, second, now};
    }
    // The recent pairs, newest first; their count.
    static int32_t GetRecentPairs(const EventTracker* tracker, GameTime now, EntityHandle* firsts,
                                  EntityHandle* seconds) {
        int32_t count = 0;
        for (const TrackedPair& pair : tracker->pairs) {
            if (now - pair.stamp > kRecentPairAge) continue;
            if (pair.first.Resolve() == nullptr || pair.second.Resolve() == nullptr) continue;
            firsts[count] = pair.first;
            seconds[count] = pair.second;
            ++count;
        }
        return count;
    }

    // The target profile the character carried from its stored state (672 bytes; zero until a
    // stored one is copied in), and whether one was.
    static constexpr int32_t kProfileBlockSize = 672;
    uint8_t profileBlock[kProfileBlockSize] = {};
    uint8_t profileCopied = 0;
    // The 32-byte profiles of the items the tracker knows (up to kItemProfileCapacity); an item
    // it does not know has the zero profile.
    static constexpr int32_t kItemProfileCapacity = 8;
    struct ItemProfile {
        uint64_t item = 0;
        uint8_t bytes[32] = {};
    };
    ItemProfile itemProfiles[kItemProfileCapacity];
    int32_t itemProfileCount = 0;
    // False when the tracker knows kItemProfileCapacity items already.
    static bool SetItemProfile(EventTracker* tracker, uint64_t item, const uint8_t (&bytes)[32]);
    static uint8_t* GetItemProfile(const EventTracker* tracker, uint8_t (&out)[32], uint64_t item);
    // Items the tracker holds back from being thrown (0: none).
    int32_t itemHoldCount = 0;

    // The next action comes a random span from now; with `extra`, 1 to 3 notices are to come,
    // and the notices are enabled when they were not. Draws one random number, two with `extra`.
    static void ScheduleNext(EventTracker* tracker, GameTime now, bool extra);
};

// Answered from the character alone: its item-use gate holds, no record blocks it, and its
// fallback tracked entity is an actor.
bool IsEntityEligible(const EventTracker* tracker, const Character* character);

// Whether the character's event memory should consider the entity: only while gameplay runs
// and the character's spawn flags give it event memory; four entity types always, any other
// when its keyed values say so.
bool ShouldProcessEntity(const Character* character, const WorldEntity* entity);
