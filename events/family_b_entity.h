#pragma once

// The event participant an entity carries: what the event service hands a response to. It
// ties its owner to the performer of the current response, a companion and an auxiliary
// object, the current event instance, a pending start request and 32 notification slots.
// The service reaches it through GetEntityRequestHandler and its instance handle under the
// global recursive lock.

#include <cstdint>
#include <source_location>

#include "engine/core/counted_resource.h"
#include "engine/core/fixed_string.h"
#include "engine/core/game_time.h"
#include "engine/events/event_instance.h"
#include "engine/events/request_slot.h"
#include "engine/world/entity.h"
#include "events/sorted_key_vector.h"
#include "events/start_request.h"

struct CompletionRecord;
struct DefinitionRef;
struct DefinitionDetail;
struct DefinitionEntry;
struct ResponseDefinition;
struct SpawnParameterSet;
namespace FamilyB {
struct KindRecord;
}

// The start request a participant keeps while its owner may not take part yet; its first
// eight items lie as a start request's do.
struct FamilyBStartRequest {
    static constexpr int32_t kValueCapacity = 32;

    uint64_t key = 0;  // 0: no request is pending
    uint64_t detailKey = 0;
    EntityHandle target;
    EventInstanceHandle instance;
    uint64_t unusedValues = 0;
    uint64_t unusedContext = 0;
    uint64_t priority = 0;
    uint64_t payload = 0;
    int32_t targetSlot = -1;
    uint8_t immediate = 0;
    uint8_t mode = 0;
    uint8_t extra = 0;
    LockedKeyVector values;  // over the inline records
    KeyedValue inlineValues[kValueCapacity] = {};
    EngineRequestSlot slot;
    GameTime createdStamp = 0;
    uint32_t flags = 0;       // bits 13 and 14: the definition's start policy
    uint8_t eventKind = 255;  // 255: none
    uint8_t hasValues = 0;

    static constexpr uint32_t kStartUnlessSelfWaiting = 1u << 13;
    static constexpr uint32_t kStartUnlessPlayerWaiting = 1u << 14;

    static FamilyBStartRequest* Construct(FamilyBStartRequest* request);
    // Empties the request; with cancel an armed slot is cancelled first.
    static void Reset(FamilyBStartRequest* request, bool cancel);

    FamilyBStartRequest() { values.vector = {inlineValues, kValueCapacity, 0}; }
    ~FamilyBStartRequest() { SortedKeyVector::Free(&values.vector); }
    FamilyBStartRequest(const FamilyBStartRequest&) = delete;
    FamilyBStartRequest& operator=(const FamilyBStartRequest&) = delete;
};

class FamilyBEntity : public EntityRequestHandler {
public:
    static constexpr uint64_t kDefaultResponseSetKey = 0x56b93843b1151c08;
    static constexpr uint64_t kAlternateResponseSetKey = 0x5e944fca9a150370;
    static constexpr uint64_t kKeptResponseSetKey = 0x827a3cc035e14da5;
    static constexpr uint32_t kNoClassBit = UINT32_MAX;
    static constexpr uint8_t kMaximumLevel = 3;
    static constexpr int32_t kNotificationSlots = 32;
    static constexpr int32_t kRecentInstanceCapacity = 4;
    // Event flag bits that decide whether the default style keys apply.
    static constexpr uint32_t kDefaultStyleBit = 1u << 9;
    static constexpr uint32_t kOwnStyleBit = 1u << 19;
    static constexpr uint64_t kAlternateFirstStyleKey = 0x6ac879f447e39cd2;
    static constexpr uint64_t kFirstStyleKey = 0x6413e41e5ed341fc;
    static constexpr uint64_t kSecondStyleKey = 0x4580fab03b7eb9c0;
    static constexpr uint64_t kThirdStyleKey = 0x3f43ddabf6ae8585;
    // Bits of configFlags and stateFlags.
    static constexpr uint8_t kSuspendedFlag = 0x08;
    static constexpr uint8_t kLinkedFlag = 0x02;
    static constexpr uint8_t kReadyFlag = 0x04;
    static constexpr uint8_t kType26Flag = 0x08;
    static constexpr uint8_t kStreamedNameFlag = 0x20;
    // The instance flag bit of an active instance.
    static constexpr uint32_t kActiveInstanceFlag = 0x08;

    struct RecentInstance {
        uint64_t instanceId;
        uint64_t instanceData;
        uint64_t time;
    };

    FamilyBEntity();
    ~FamilyBEntity() override;
    FamilyBEntity(const FamilyBEntity&) = delete;
    FamilyBEntity& operator=(const FamilyBEntity&) = delete;

    // ---- accessors ----
    void GetStartRequest(uint64_t* out) const { *out = startRequest.key; }
    void GetDefinitionKey(uint64_t* out) const { *out = definitionKey; }
    void GetEngineLink(uint64_t* out) const { *out = engineLink; }
    // The effective response-set key; the default key while none is derived.
    virtual void GetResponseSetKey(uint64_t* out) const;
    // Derives the response-set key: the base key, else the owner's kind key from the engine's
    // kind tables, else the group key of the settings record. Owners of the alternate class
    // answer the alternate set while the alternative content set is active. A changed key is
    // told to OnResponseSetChanged.
    virtual void UpdateResponseSetKey();
    virtual void OnResponseSetChanged() {}
    // The type bit of the class whose participants answer the alternate set; kNoClassBit for
    // none.
    static void SetAlternateResponseClass(uint32_t typeBit);
    // The entity each handle names, marked touched, or null.
    virtual WorldEntity* GetPerformer() const { return performer.ResolveAndTouch(); }
    WorldEntity* GetCompanion() const { return companion.ResolveAndTouch(); }
    WorldEntity* GetAuxiliary() const;
    void CopyOwnerHandle(EntityHandle* out) const;
    bool HasPerformer() const { return performer.IsLive(); }
    bool IsLinked() const { return (stateFlags & kLinkedFlag) != 0; }
    bool IsReady() const { return (stateFlags & kReadyFlag) != 0; }
    bool IsType26Response() const { return (stateFlags & kType26Flag) != 0; }
    // True while the attached instance lives, is active and was made for the key.
    bool IsInstanceKey(uint64_t key) const;
    // The three style keys; with the default-style event bit set and its own-style bit clear,
    // empty keys take the defaults of the content set in use.
    void GetStyleKeys(uint32_t eventFlags, uint64_t* out1, uint64_t* out2, uint64_t* out3) const;
    // Values above 3 become 3.
    void SetLevelClamped(uint8_t value) { level = value > kMaximumLevel ? kMaximumLevel : value; }
    uint8_t Level() const { return level; }
    // The performer's key while it performs; the fallback key otherwise.
    void GetPerformerKey(uint64_t* out) const;
    // The performer's slot on its target, -1 without a performer.
    int32_t PerformerSlot() const;
    uint32_t PerformerEngineId() const;
    const ResponseDefinition* PerformerDefinition() const;
    const DefinitionDetail* PerformerDetail() const;
    // out := the performer's response key; null without a performer.
    const uint64_t* PerformerResponseKey(uint64_t* out) const;
    // The performer's definition is of kind 10 to 15 or above 21.
    bool PerformerKindActive() const;
    // The key a definition or detail carries when it names nothing.
    static constexpr uint64_t kNoKey = 0x47df71a444e20378;
    // Where the performer is; the zero vector while blocked, held in place or without one.
    Vec4 GetPerformerPosition() const;
    // The class of the definition key in the kind index: 0 not found, else 1 or 2.
    int32_t DefinitionClass() const;
    // True when the definition found for the key has an entry related to this participant's
    // definition key that lists the detail.
    bool HasDefinitionEntry(uint64_t definition, uint64_t detailKey) const;
    // Suspension bit = not flag; a suspension stops the participant (Stop).
    void SetSuspended(bool flag);
    bool IsSuspended() const { return (configFlags & kSuspendedFlag) != 0; }
    void ClearBlockAndNotify(uint64_t a, uint64_t b, uint64_t c);

    // ---- the participant's virtual operations ----
    // Attaches to the owner right after construction; the owning class decides the rest.
    virtual void* AttachToOwner(const EntityHandle& handle, uint64_t a, uint64_t b);
    // Takes a pointer value a script handed over.
    virtual void TakeScriptPointer(uint64_t /*value*/) {}
    // The start of a participant that was given no definition.
    virtual void StartWithoutDefinition(WorldEntity* /*owner*/) {}
    virtual void Notify(int32_t /*value*/) {}
    // The presentation key a performer uses when no choice applies.
    virtual void GetPresentationKey(uint64_t* out) const { *out = kThirdStyleKey; }
    // Lets the participant choose for a performer: false when it leaves the choice.
    virtual bool ChooseResponse(const ResponseDefinition* /*definition*/, uint64_t* chosenKey,
                                uint64_t* targetId, uint64_t* chosenValue) {
        *chosenKey = *targetId = *chosenValue = 0;
        return false;
    }
    // The key a performer's parameters combine with their suffix keys.
    virtual void GetBaseKey(uint64_t* out) const { *out = definitionKey; }
    // Busy while a performer carries out a response.
    virtual bool IsBusy() const { return performer.IsLive(); }
    // May start while the participant is ready.
    virtual bool MayStart() const { return IsReady(); }
    virtual bool IsBusySecondary() const { return false; }
    // The type (0..27) of the current performance; 28 while there is none.
    virtual uint8_t CurrentType() const { return performer.IsLive() ? currentType : kNoPerformanceType; }
    // Queues a notification for the performer; returns the value stored, or the default.
    virtual float QueueNotification(int32_t key, float value, int32_t argument);
    // Evaluates a request the participant's own update built.
    virtual bool SubmitStart(const StartRequest& request) { return EnqueueResponse(request, nullptr); }
    virtual void StopActivity() { StopPerformance(); }
    // A start request waits.
    virtual bool HasQueuedWork() const { return startRequest.key != 0; }
    virtual bool IsPerforming() const { return performer.IsLive(); }
    virtual bool IsOccupied() const { return IsPerforming() || HasQueuedWork(); }
    virtual bool IsActive() const { return owner.IsLive(); }
    // A key a script handed over: the next idle request plays it once.
    virtual void ApplyKey(uint64_t key) { overrideRequestKey = key; }
    virtual float PresentationValue() const { return playTime; }
    // Told right after settings, definition key and timer value changed.
    virtual void OnSettingsChanged() {}
    // Evaluates a start request and starts or defers it; the event service passes no slot.
    virtual bool EnqueueResponse(const StartRequest& request, EngineRequestSlot* slot);
    virtual void* CurrentSelection() const { return nullptr; }
    virtual void OnRestart() {}
    // Told after the definition indexes were rebuilt.
    virtual void OnDefinitionsChanged() {}
    // Assigns a definition from the owner's names; true when a streamed name was taken.
    virtual bool AssignFromOwner(WorldEntity* ownerEntity);
    // Receives a pending blocked-until value before it is cleared.
    virtual void OnBlockedUntil(uint64_t /*value*/, uint64_t /*a*/, uint64_t /*b*/) {}
    virtual void OnPerformanceEnded(uint64_t /*a*/, uint64_t /*b*/, uint64_t /*c*/) {}
    // Attaches to the owner and reads its configuration; returns what the owner-side start
    // gives (a named start, or the default one).
    virtual void* Start(const EntityHandle& ownerHandle, uint64_t definition,
                        const SpawnParameterSet* properties);
    // The owner's step of the participant: readiness, pending and idle starts, notifications,
    // the companion's suppression.
    virtual void Update();

    // ---- life: releases and respawns ----
    // Ends the performer and hands it the next instance.
    void ReleasePerformer(const EventInstanceHandle& next);
    void ReleasePerformerLocked(const EventInstanceHandle& next);
    // Despawns the companion and spawns the definition's closing object, untracked.
    void RespawnCompanion();
    void ReleaseAuxiliary();
    void ReleaseAuxiliaryLocked();

    // ---- locked setters and the participant's other operations ----
    void SetOverrideRequestKey(uint64_t key);
    void SetLevelLocked(int32_t value);
    void SetHoldFlag(bool flag);
    void SetCompanionRefreshSeconds(float seconds);
    void SetEngineLink(uint64_t link);
    // Until now + seconds (on the owner's clock) requests of most types are refused; nothing
    // without an owner.
    void SetStartCooldown(float seconds);
    // Until now + seconds idle requests are refused.
    void SetIdleCooldown(float seconds);
    void AssignDefinitionLocked(uint64_t key);
    void StopPerformanceLocked();
    void SetFallbackKey(uint64_t key) { fallbackKey = key; }
    void SetStyleKeys(uint64_t a, uint64_t b, uint64_t c);
    void SetSequencerHold(bool flag);
    void ApplyBlockedUntil(uint64_t a, uint64_t b);
    void SetOwner(const EntityHandle& handle);
    // Despawns the auxiliary, stops the performance, respawns the companion, drops the start.
    void Stop();
    // Asks the performance to stop: the performer is let go and the start request dropped.
    void StopPerformance();
    // The performer's notices: progress while it plays, the end with its code.
    void ProgressNotice(const DefinitionRef* reference, const EventInstanceHandle& noticed,
                        LockedKeyVector* values);
    void EndNotice(const EventInstanceHandle& ended, int32_t code, const EntityHandle& performerHandle);
    void AccumulatePlayTime(const char* nameText);
    void Relocate(intptr_t delta, const void* begin, const void* end);
    static const char* DisplayNameText(const char* text);
    static uint8_t DefaultPriority(const WorldEntity* ownerEntity, const ResponseDefinition* definition);
    // The owner-side start when no start name was given: a name of the owner's team by its
    // state, or a fixed name.
    static void* DefaultStart(WorldEntity* ownerEntity);

    // ---- definitions, companions and the auxiliary ----
    // The handle of the companion spawned for the key, or the empty handle.
    EntityHandle* SpawnCompanion(EntityHandle* out, uint64_t companionKey);
    void AssignDefinition(uint64_t key, int32_t flag);
    void ReassignDefinition() { AssignDefinition(definitionKey, 1); }
    // The owner's resource record names the definition and a streamed name.
    bool AssignFromOwnerRecord(const struct OwnerResourceRecord* record);
    void AssignFromOwnerNames(WorldEntity* entity);
    // The auxiliary for a recent single-detail response.
    void SpawnFromRecentKey(uint64_t key);

    // ---- the start request evaluation ----
    bool StartAnyDetail(const StartRequest& request, EngineRequestSlot* slot, WorldEntity** found);
    bool StartNamedDetail(const StartRequest& request, EngineRequestSlot* slot, WorldEntity** found);
    // Spawns the performer of the reference and gives its result code.
    int32_t SpawnPerformer(const DefinitionRef& reference, const StartRequest& request,
                           CompletionRecord* record, WorldEntity** found);
    void SpawnTextFallback(const DefinitionDetail* detail, CompletionRecord* record);

    // ---- the instance ----
    // Moves the participant (and its owner's membership) to the instance, under the global
    // recursive lock, and tells whoever followed the old one.
    void SetInstance(const EventInstanceHandle& handle,
                     std::source_location loc = std::source_location::current());
    // Keeps the live, active instance among the four most recent.
    void NoteInstance(const EventInstanceHandle& noted);
    // The address of the instance handle, read under the global recursive lock.
    static EventInstanceHandle* InstanceHandleAddress(FamilyBEntity* participant);
    static EventInstanceHandle* InstanceHandleAddressUnlocked(FamilyBEntity* participant);
    const FamilyB::KindRecord* GetSettings() const { return settings; }
    // The performer while one resolves, marked touched.
    const class FamilyBPerformer* PlayingPerformer() const;

    static constexpr uint8_t kNoPerformanceType = 28;
    // configFlags bits beside the suspension.
    static constexpr uint8_t kPerformerStartedFlag = 0x01;
    static constexpr uint8_t kHeldInPlaceFlag = 0x02;
    static constexpr uint8_t kStopRequestedFlag = 0x04;
    static constexpr uint8_t kHoldFlag = 0x10;
    static constexpr uint8_t kSuffixFlag = 0x20;
    static constexpr uint8_t kKindFlag = 0x40;
    static constexpr uint8_t kPropertyFlag = 0x80;
    // stateFlags bits beside linked, ready and type 26.
    static constexpr uint8_t kNotTakingPartFlag = 0x01;
    static constexpr uint8_t kSequencerHoldFlag = 0x10;

    EntityHandle performer;
    EntityHandle companion;
    EntityHandle owner;
    uint64_t responseSetKey = 0;  // 0: the default key
    uint64_t baseResponseSetKey = 0;
    const FamilyB::KindRecord* settings = nullptr;
    float playTime = 0.0f;
    EngineRequestSlot requestSlot;
    GameTime quietUntilStamp = kNeverTime;
    GameTime restUntilStamp = kNeverTime;
    GameTime performerSeenStamp = kNeverTime;
    GameTime nextIdleStamp = kNeverTime;
    float companionRefreshSeconds = 0.0f;
    EntityHandle auxiliary;
    EventInstanceHandle instance;
    uint64_t fallbackKey = 0;
    int32_t notifyKeys[kNotificationSlots] = {};
    float notifyValues[kNotificationSlots] = {};
    int32_t notifyArguments[kNotificationSlots] = {};
    uint64_t pendingMask = 0;
    FamilyBStartRequest startRequest;
    void* resourceRecord = nullptr;
    uint8_t resourceRecordFlag = 0;
    float timerValue = 0.0f;
    uint64_t definitionKey = 0;
    uint64_t idleRequestKey = 0;
    uint64_t startPropertyKey = 0;
    uint64_t overrideRequestKey = 0;
    uint64_t lastIdleRequestKey = 0;
    uint64_t engineLink = 0;
    uint8_t level = kMaximumLevel;
    uint64_t blockedUntil = 0;
    uint64_t styleKeys[3] = {};
    uint64_t companionDefinitionKey = 0;
    uint64_t companionSourceId = 0;
    uint64_t companionVariantKey = 0;
    CountedResource* resourceA = nullptr;
    CountedResource* resourceB = nullptr;
    struct EngineSequencer* sequencer = nullptr;
    uint8_t currentType = 0;  // the type of the performance the performer carries out
    struct {
        int32_t head;
        int32_t tail;
        int32_t size;
        RecentInstance* storage;
        int32_t capacity;
        RecentInstance inlineStorage[kRecentInstanceCapacity];
    } recentInstances{0, 0, 0, nullptr, kRecentInstanceCapacity, {}};  // storage: set by the constructor
    FixedStringOf<64> name;
    uint8_t configFlags = 0;
    uint8_t stateFlags = 0;
};

// The participant kind that embeds in other entities and chooses among details freely.
class FamilyBEntityBasic : public FamilyBEntity {
public:
    FamilyBEntityBasic() { SetLevelClamped(0); }
};

// The named start of the entity's actor or family-A entity; the entity, or null when it is
// neither.
void* StartWithName(WorldEntity* entity, uint64_t name, bool flag);
// Hands the key to the participant of the entity the id names.
void ApplyKeyToEntity(uint64_t entityId, uint64_t key);
// The developer switch that logs each performance's play time.
extern uint8_t EventPlayTimeLog;

// The default-name table of a content scope: per team, a name list for each owner state.
struct DefaultNameTable {
    struct List {
        int32_t count;
        const uint64_t* names;
    };
    struct Row {
        uint8_t team;
        const List* stateZero;
        const List* stateOne;
    };
    int32_t rowCount;
    const Row* rows;
};
