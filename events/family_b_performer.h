#pragma once

// The performer: the spawned object that carries out one response for one participant. It
// keeps the reference to the definition, entry and detail it plays, the event instance, its
// owner, the kind record of its settings, a copy of the request's values and the choice the
// participant made for it. The presenter below it is the engine's class of spawned objects
// that present something and can be found by name.

#include <cstdint>

#include "engine/events/event_instance.h"
#include "engine/world/entity.h"
#include "entities/base/registered_object.h"
#include "events/definition_records.h"
#include "events/event_utility.h"

// The duration every spawned response object is given: negative, so that it sets no limit and
// the object lasts until it is removed.
constexpr float kDefaultSpawnDuration = -1.0f;

struct LockedKeyVector;
namespace FamilyB {
struct KindRecord;
}

// The engine's presenter: state word (bits 0 and 1 the run state, 1 running; bit 2 end
// suppressed; bit 21 engine id pending), a flag byte describing its source, the id service
// 11 plays it under, its presentation flags, its name and the record of its phase.
class SpawnedPresenter : public RegisteredObject {
public:
    static constexpr uint64_t kClassKey = 0x1386ce5b3a92451;
    static constexpr uint32_t kRunning = 0x1;
    static constexpr uint32_t kStopped = 0x2;
    static constexpr uint32_t kEndSuppressed = 0x4;
    static constexpr uint32_t kFound = 0x8;  // may be found by name
    static constexpr uint32_t kEngineIdPending = 1u << 21;
    static ClassDescriptor descriptor;

    SpawnedPresenter();

    struct PhaseRecord {
        uint8_t phase;
    };

    // The engine's presentation handler: a stop with a blend (a float argument) stops the
    // presenter, and the blend and its sender are kept.
    void HandleMessage(NamedMessage* message) override;
    // The engine's test of the presenter's record: the record is present. The argument is the
    // engine's to read.
    static bool TestRecord(const PhaseRecord* record, int32_t argument);
    virtual const PhaseRecord* GetRecord() const { return phaseRecord; }

    // Six points of a curve, twice, with the four default records between them.
    static constexpr float kDefaultCurve[12] = {1.0f,  0.0f,     1.0f, 0.642f,    -0.642f, 1.0f,
                                                -1.0f, 1.29615f, 1.5f, -1.29615f, 1.5f,    0.0f};
    static constexpr uint64_t kStopBlendMessage = 0x1dcbcdbf989d638d;

    EntityHandle handles[2];
    int32_t slotIndex = -1;
    uint64_t word = 0;
    float curveBefore[12] = {};
    PresenterDefaults defaultRecords[4] = {};
    float curveAfter[12] = {};
    // The presenter's own settings after the curves; the engine's presenter routines read them.
    uint8_t settingsByte = 0;
    uint64_t settingsWord = 0;
    uint32_t settingsCountA = 0;
    float firstPair[2] = {1.0f, 0.0f};
    uint32_t settingsCountB = 0;
    float secondPair[2] = {5.0f, 0.0f};
    uint32_t settingsCountC = 0;
    uint64_t settingsWords[4] = {};
    float stopBlendSeconds = -1.0f;  // the latest stop's blend; -1 while none came
    EntityHandle stopSender;
    float level = 0.0f;
    float levelLimit = 3.4028235e38f;
    float range = 0.0f;
    float rangeLimit = 3.4028235e38f;
    uint32_t stateWord = 0;
    uint8_t sourceFlags = 0;
    uint32_t engineId = 0;
    uint64_t presentationFlags = 0;
    char presenterName[128] = {};
    const PhaseRecord* phaseRecord = nullptr;
};

// What the performer spawn hands the performer: the reference to play, the source object's
// key, the request's values and the instance; invalid parameters carry bit 31.
struct FamilyBPerformerParams {
    static constexpr uint64_t kClassKey = 0x92028cab2a227933;
    static constexpr uint64_t kDefaultPresentationKey = 0x3f43ddabf6ae8585;
    static constexpr uint32_t kInvalid = 1u << 31;

    SpawnParams params;
    uint64_t presentationKey = kDefaultPresentationKey;
    uint32_t spawnFlags = 0;
    DefinitionRef definitionRef{};
    uint64_t sourceKey = 0;
    LockedKeyVector* requestValues = nullptr;
    EventInstanceHandle instance;
    uint8_t parameterFlags = 0;  // bit 0: the participant chooses the response
    uint64_t combinedKey = 0;    // the participant's base key with the suffixes that apply
    EntityHandle ownerHandle;

    static FamilyBPerformerParams* Construct(FamilyBPerformerParams* params, const DefinitionRef& reference,
                                             const EntityHandle& ownerHandle, int32_t index);
    static void Destruct(FamilyBPerformerParams* params);
};

class FamilyBPerformer : public SpawnedPresenter {
public:
    static constexpr uint64_t kClassKey = FamilyBPerformerParams::kClassKey;
    static constexpr uint32_t kRegistrationValue = 4360;
    // Messages the performer answers or handles.
    static constexpr uint64_t kStopMessage = 0xaf1f52191db2bcc5;
    static constexpr uint64_t kValueSourceMessage = 0xe1c3e9582b29f3cc;
    static constexpr uint64_t kOwnerMessage = 0xe57fd19f7c691b6f;
    static constexpr uint64_t kResetMessage = 0xb4ebc42d36301fb9;
    static constexpr float kStopBlendSeconds = 0.25f;
    // modeFlags
    static constexpr uint8_t kParticipantChooses = 0x02;
    static constexpr uint8_t kReleaseWithoutStop = 0x20;
    static ClassDescriptor descriptor;

    FamilyBPerformer();
    ~FamilyBPerformer() override;

    // Built in place in an existing object, or allocated (32-byte aligned, zero-filled); null
    // when memory ran out.
    static FamilyBPerformer* Create(void* existing);
    static FamilyBPerformer* Cast(WorldEntity* object);
    static FamilyBPerformer* CastAny(void* object);

    void HandleMessage(NamedMessage* message) override;
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;
    // Back to an empty performer: no owner, settings, source, values, name or choice.
    void Reset(uint64_t* out);
    const char* GetName() const { return name; }
    // The source object's value list when there is a source, else the request's values.
    void* GetValueSource() const;
    void* GetSource() const { return source; }
    bool IsActive() const { return true; }
    // False while the end is suppressed; otherwise the engine's test of the record.
    virtual bool PassesRecordTest(int32_t argument) const;
    void RequestReconfigure() { stateFlags |= kReconfigureRequested; }
    void SetNextInstance(const EventInstanceHandle& handle) {
        EventInstanceHandle::Assign(&nextInstance, handle);
    }
    // The kind record for the reference's settings key, looked up again.
    void RefreshSettings();
    // "name" and, for a placed performer, its position; the last byte always 0.
    void DescribeForDebug(char* buffer, int32_t length) const;
    // Sends the restart notice to the entity's participant: always when forced, else only for
    // types 22 and above whose definition does not carry flag bit 22.
    void ChooseResponseNow(WorldEntity* entity, bool forced);
    // The participant's current selection when it has the performer's name, else the first
    // found presenter of that name; null without an owner.
    void* FindPeer(EntityHandle* outOwner);

    // Over every performer of the service-object group.
    static void MarkAllReleasing();
    static void NotifyAllReset();
    static int32_t CallAll();
    // False for a zero or listed key; else whether file storage has the source file.
    static bool SourceFileExists(uint64_t key, const ResponseDefinition* definition);

    static constexpr uint8_t kReconfigureRequested = 0x10;

    char name[128] = {};
    DefinitionRef definitionRef{};
    EventInstanceHandle instance;
    EntityHandle owner;
    const FamilyB::KindRecord* settings = nullptr;
    uint8_t modeFlags = 0;
    uint8_t stateFlags = 0;
    uint8_t extraFlags = 0;
    void* source = nullptr;
    LockedKeyVector* values = nullptr;
    struct {
        uint64_t chosenKey;
        uint64_t targetId;
        uint64_t chosenValue;
        uint64_t presentationKey;
    } choice{};
    EventInstanceHandle nextInstance;
    int32_t resets = 0;  // reset messages received
};

// The delay of a response template: its fixed delay, or drawn in [max(0, minimum), maximum).
struct ResponseTimerTemplate {
    float fixedDelay;
    uint8_t hasRange;
    float minimum;
    float maximum;
};
float ResponseDelay(const ResponseTimerTemplate& pattern);

// A timer that continues its performer once the template's delay has passed.
struct ResponseTimer {
    FamilyBPerformer* performer;
    int64_t wakeStamp;
    uint8_t continued;

    static ResponseTimer* Create(FamilyBPerformer* performer);
    static void Destroy(ResponseTimer* timer);
    // A delay of exactly 0 continues at once; otherwise the wake stamp is now + delay.
    static void Start(ResponseTimer* timer, const ResponseTimerTemplate& pattern, int64_t now);
    static void Poll(ResponseTimer* timer, int64_t now);
};
