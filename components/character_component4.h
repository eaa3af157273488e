#pragma once

// The component in slot 4 of every character's table: it moves its owner to a target point by
// playing a move sequence, a short chain of clips chosen from the set its type and held item
// name. Each clip plays through the component's action player, two timed events fire at most
// once per sequence, and other characters avoid the clips an engaged one is playing.

#include <cstdint>

#include "character/class/character_component_table.h"
#include "engine/animation/anim_action_player.h"
#include "engine/animation/node_callbacks.h"
#include "engine/core/game_time.h"
#include "engine/interaction/action_report.h"
#include "engine/world/transform.h"

class Character;

// What the slot-4 component's start takes beside its target and kind.
struct ComponentActionRequest {
    uint8_t flags = 0;   // bits 5, 6 and 7 from the caller's options; 0..4 clear
    uint8_t flagsB = 0;  // bit 0
    float value = -1.0f;
    int64_t size = 4;
    uint64_t id = 0;
    uint64_t key = 0;
    uint64_t keyValue = 0;
    Vec4 vector{};
    uint8_t byte = 0;
    Vec4 secondVector{};
};

// A request the slot-4 component runs for a caller: what it is, where, one value and its flags.
struct ComponentRequest {
    uint64_t type = 0;  // a name hash
    Transform transform{};
    float value = 0.0f;
    uint32_t flags = 0;
};

struct MoveSequenceClipList {
    int32_t count = 0;
    const uint64_t* clips = nullptr;
};

// One sequence of a set, with the masks and limits that choose it.
struct MoveSequenceEntry {
    const MoveSequenceClipList* clips = nullptr;
    uint16_t motionMask = 128;
    uint8_t priorityMask = 8;
    uint8_t pad = 0;
    uint32_t valueMask = 0x80000;
    uint8_t directionFlags = 0x10;
    uint8_t modeMask = 0x04;
    uint8_t variantMask = 0x02;
    uint8_t stance = 0;
    uint8_t clearanceByte = 1;
    float minDistance = -1.0f;
    float maxDistance = -1.0f;
    float blendIn = 0.3f;
    float blendOut = -1.0f;
    uint8_t rootFlag = 0;
    float timeLimit = 0.8f;
    const void* eventSource = nullptr;
    int32_t mode = 6;
    uint8_t placementByte = 0;
    uint8_t skipAlignment = 0;
    uint16_t pad2 = 0;
    float eventATime = -1.0f;
    uint8_t eventAArg = 0;
    float eventBTime = -1.0f;
    uint8_t eventBArg = 0;
};

struct MoveSequenceSet {
    int32_t count = 0;
    const MoveSequenceEntry* entries = nullptr;
};

// The key table a character type files under its type key: one set key per item set index.
struct MoveSequenceKeyTable {
    int32_t count = 0;
    const uint64_t* keys = nullptr;
};

// The argument of CharacterComponent4::Start.
struct MoveSequenceRequest {
    uint16_t flags = 0;
    float minTravel = -1.0f;
    int64_t kind = 4;
    int64_t nodeFlags = 0;
    Transform endTransform;
    int64_t hasEndTransform = 0;
    EntityHandle tracked;
};

class CharacterComponent4 : public TableComponent {
public:
    // Request flags.
    static constexpr uint16_t kSkipClearance = 1u << 0;
    static constexpr uint16_t kAnyMotion = 1u << 1;
    static constexpr uint16_t kAnyPriority = 1u << 2;
    static constexpr uint16_t kRearFallback = 1u << 3;
    static constexpr uint16_t kFreePath = 1u << 5;
    static constexpr uint16_t kNeedClearanceByte = 1u << 6;
    static constexpr uint16_t kVariant1 = 1u << 7;
    static constexpr uint16_t kClass32 = 1u << 8;
    // Sector bounds (degrees) of the direction classes.
    static constexpr float kSectorPositiveLow = 45.0f;
    static constexpr float kSectorPositiveHigh = 135.0f;
    static constexpr float kSectorNegativeLow = -135.0f;
    static constexpr float kSectorNegativeHigh = -45.0f;
    static constexpr int32_t kMaxAvoidedClips = 32;
    static constexpr uint64_t kEngagedClipComponent = 0x9a7ce19baa54c278;

    CharacterComponent4();
    ~CharacterComponent4() override = default;

    // A new component for the character from the current heap, attached, or null when memory
    // ran out.
    static CharacterComponent4* Create(Character* character);
    static CharacterComponent4* Of(const Character* character);
    static void OnAttach(CharacterComponent4* component, Character* owner);

    // ---- the move sequence ----
    static bool Start(CharacterComponent4* component, const Vec4& point, int32_t value,
                      const MoveSequenceRequest& request);
    static bool ChooseSequence(CharacterComponent4* component);
    static bool PlayStep(CharacterComponent4* component);
    static void Update(CharacterComponent4* component);
    // The node callback Update registers while a tracked entity resolves: it turns the
    // placement of the running node's subject (when it carries the tracked class bit) towards
    // the tracked entity, more so as the node plays on.
    static void TrackTarget(const AnimState* node, NodeSubject* subject, const void* data);
    // What Update hands TrackTarget for the frame.
    struct TrackFrameData {
        const WorldEntity* owner;
        EntityHandle tracked;
        Transform start;
        float timeLimit;
    };
    static int32_t gTrackedClassBit;  // the class bit a subject must carry to be turned
    static constexpr float kTrackMinEnd = 0.5f;
    static constexpr float kTrackStartTime = 0.1f;
    void FrameWork() override;
    // Returns 2; the step index and the entry copy keep their values.
    static int32_t Stop(CharacterComponent4* component);
    static bool IsPlaying(const CharacterComponent4* component);
    static bool IsEngaged(const CharacterComponent4* component);
    static bool StepStarted(const CharacterComponent4* component);
    static const MoveSequenceEntry* ActiveEntry(const CharacterComponent4* component);
    static bool EngagedFree(const CharacterComponent4* component);
    static void StopIfEngaged(CharacterComponent4* component);
    // Signals the playing step to leave; a taken signal re-aims the step at the player's linked
    // placement while it resolves. The owner is told in every case.
    static void SignalExit(CharacterComponent4* component);
    static constexpr uint64_t kExitSignal = 0x2d19e518d40792b7;
    static uint8_t ClassifyDirection(float angle);

    // The start the character's tasks make: the target and kind with the task's options.
    using TableComponent::Start;
    virtual bool Start(const Vec4& target, int32_t kind, const ComponentActionRequest& request);
    bool IsActive() const override { return IsEngaged(this); }
    virtual bool IsRunning() const { return IsPlaying(this); }
    virtual void Cancel() { Stop(this); }

    // ---- the announced requests others hand the component ----
    // Starts the request and answers its stamp, never 0; a later request replaces it.
    static uint32_t SubmitRequest(CharacterComponent4* component, const ComponentRequest& request);
    // True while the request with that stamp runs: it was the last one submitted and nothing
    // ended it.
    static bool IsRequestRunning(const CharacterComponent4* component, uint32_t stamp);
    static void EndRequest(CharacterComponent4* component) { component->requestRunning = 0; }
    static uint64_t GetCurrentEntry(const CharacterComponent4* component) {
        return component->requestRunning != 0 ? component->lastRequest.type : 0;
    }
    static float GetAnimationValue(const CharacterComponent4* component) { return component->animationValue; }
    // True forbids the character's side steps.
    static bool IsBlocking(const CharacterComponent4* component) { return component->blocking != 0; }
    // Whether the character's pose holds a second reference point apart from its own. Our
    // characters carry one reference point (see engine/bodies/second_position.h), so none does.
    static bool HasSecondPosition(const CharacterComponent4* /*component*/) { return false; }

    AnimActionPlayer player;
    ActionReport actionRecord;
    Vec4 targetPoint;
    int32_t requestValue = 0;
    uint16_t requestFlags = 0;
    float minTravel = -1.0f;
    int64_t resultKind = 4;
    uint64_t nodeFlags = 0;
    Transform endTransform;
    int64_t hasEndTransform = 0;
    EntityHandle tracked;
    uint64_t candidateClip = 0;
    Transform startTransform;
    float clipRoot = -1.0f;
    int32_t clipRootKind = 2;
    const MoveSequenceEntry* chosenEntry = nullptr;
    Transform approach;
    int8_t stepIndex = -1;
    float timeLimit = -1.0f;
    float eventATime = -1.0f;
    float eventBTime = -1.0f;
    uint8_t stateFlags = 0;
    int64_t reportedKind = 4;
    MoveSequenceEntry entryCopy;
    GameTime startStamp = 0;
    GameTime frameStamp = 0;
    // The events the owner was signalled, and the steps that failed for a clip that is missing.
    uint32_t eventsA = 0;
    uint32_t eventsB = 0;
    uint32_t failedSteps = 0;

    ComponentRequest lastRequest{};
    float animationValue = 0.0f;
    uint32_t requestStamp = 0;
    uint32_t requestCount = 0;
    uint8_t requestRunning = 0;
    uint8_t blocking = 0;
};

// What the move-sequence components did in this run: the run's "move sequences" line.
namespace MoveSequenceCounts {
uint64_t Attached();
uint64_t Started();
void Reset();
}  // namespace MoveSequenceCounts
