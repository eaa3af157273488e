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
#include "engine/world/entity.h"
#include "events/sorted_key_vector.h"

struct ResponseRequest;
namespace FamilyB {
struct KindRecord;
}

// The engine's request slot: armed while a request waits on it.
struct EngineRequestSlot {
    static constexpr uint32_t kArmed = 0x1;

    uint32_t state = 0;

    bool IsArmed() const { return (state & kArmed) != 0; }
    void SetIdle() { state &= ~kArmed; }
    void Cancel() { state = 0; }
};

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
    struct {
        KeyedValue* storage;
        int32_t capacity;
        int32_t count;
        uint32_t lock;
    } values{inlineValues, kValueCapacity, 0, 0};
    KeyedValue inlineValues[kValueCapacity] = {};
    EngineRequestSlot slot;
    GameTime createdStamp = 0;
    uint32_t flags = 0;
    uint8_t eventKind = 255;  // 255: none
    uint8_t hasValues = 0;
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
    int32_t PerformerSlot() const { return -1; }
    // Where the performer is; the zero vector while blocked, held in place or without one.
    Vec4 GetPerformerPosition() const;
    // The class of the definition key in the kind index: 0 not found, else 1 or 2.
    int32_t DefinitionClass() const;
    // True when the definition found for the key has an entry related to this participant's
    // definition key that lists the detail.
    bool HasDefinitionEntry(uint64_t definition, uint64_t detailKey) const;
    // Suspension bit = not flag.
    void SetSuspended(bool flag);
    bool IsSuspended() const { return (configFlags & kSuspendedFlag) != 0; }
    void ClearBlockAndNotify(uint64_t a, uint64_t b, uint64_t c);

    // ---- operations the service and scripts call ----
    // Evaluates a response request and starts or defers it. Until requests are evaluated, a
    // participant refuses every request: its completion hears that it was not handled.
    virtual void EnqueueResponse(const ResponseRequest& request, EngineRequestSlot* slot);
    // Takes a pointer value a script handed over.
    virtual void TakeScriptPointer(uint64_t /*value*/) {}
    // Told after the definition indexes were rebuilt.
    virtual void OnDefinitionsChanged() {}
    virtual void OnPerformanceEnded(uint64_t /*a*/, uint64_t /*b*/, uint64_t /*c*/) {}

    // ---- the instance ----
    // Attaches the participant to the instance, under the global recursive lock.
    void SetInstance(const EventInstanceHandle& handle,
                     std::source_location loc = std::source_location::current());
    // Keeps the instance among the recent ones; the ring is filled once its operations exist.
    void NoteInstance(const EventInstanceHandle&) {}
    // The address of the instance handle, read under the global recursive lock.
    static EventInstanceHandle* InstanceHandleAddress(FamilyBEntity* participant);
    static EventInstanceHandle* InstanceHandleAddressUnlocked(FamilyBEntity* participant);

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
    void* sequencer = nullptr;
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
