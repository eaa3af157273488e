#pragma once

// The clock and frame state (service 1): frame counters, the game clock in 32.32 fixed-point
// seconds with its step and time scale, an unscaled second clock, the phase word the frame
// announces, and the per-frame settings the frame loop reads. Each frame the service decides
// whether the game is paused and its sound and input groups suppressed, smooths a slow-motion
// factor into the time scale, runs a timed fade of a float variable with its completion
// message, applies a pending transition, and can drive pads with random or circular input.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/core/object_base.h"
#include "engine/core/option_set.h"
#include "engine/data/override_var.h"
#include "engine/platform/input_system.h"
#include "engine/world/entity.h"

struct HeapTag;
struct PhaseResult;
struct PadState;
struct InputDevice;

constexpr int32_t kFrameStateServiceId = 1;

// A record of named values that the frame binds each frame (four keys per slot).
struct FrameValueSlot {
    static constexpr int32_t kCapacity = 8;

    // Replaces the value of `key` or adds it; false when the slot is full.
    bool Set(uint64_t key, uint64_t value);
    // The value of `key`, or `fallback` when the slot has none.
    uint64_t Get(uint64_t key, uint64_t fallback) const;

    int32_t count;
    uint64_t keys[kCapacity];
    uint64_t values[kCapacity];
};

// A timer of the clock service: running while its running count is above 0.
struct ClockTimer {
    int32_t runningCount;
    GameTime currentTime;
};

constexpr int32_t kFrameValueSlotCount = 6;
constexpr int32_t kClockTimerCount = 10;
// The two developer stopwatches are timers 8 and 9.
constexpr int32_t kStopwatchTimerFirst = 8;
constexpr int32_t kStopwatchCount = 2;

// A pad's random input: a fresh draw of buttons and sticks every interval.
struct RandomInputRecord {
    uint8_t enabled = 0;
    uint16_t buttonMask = 0xffff;
    uint8_t randomiseLeft = 1;
    uint8_t randomiseRight = 1;
    float interval = 0.5f;  // seconds
    uint32_t currentButtons = 0;
    float leftX = 0.0f;
    float leftY = 0.0f;
    float rightX = 0.0f;
    float rightY = 0.0f;
    float elapsed = 0.0f;

    // Buttons never hold both bits of this mask at once.
    static constexpr uint32_t kExclusiveButtons = 0x2200;

    static void Step(RandomInputRecord* record, float dt, PadState* pad, InputDevice* device, int32_t index);
};

constexpr int32_t kPadCount = kInputPadCount;

class FrameState {
public:
    // Builds the service in `block` (sizeof(FrameState) bytes) with its start values.
    static FrameState* Construct(void* block);
    // Makes the service from the tagged heap, 16,384-byte aligned; null when out of memory.
    static FrameState* Create(const HeapTag* tag);
    // Ends a state made by Create with the same tag.
    static void Destroy(FrameState* state, const HeapTag* tag);

    // Advances the clocks by one frame of `realSeconds`: the second clock by the real step,
    // the game clock by the step times timeScale, or by nothing while paused.
    void UpdateScaled(float realSeconds);
    void SetPaused(bool paused);
    // The game build starts the clock service once every other service is there.
    static void Start(FrameState* state);
    // The engine's monotonic clock in 32.32 seconds: read without a lock from any thread (the
    // store platform layer's server-time estimate is stamped with it).
    static GameTime PlatformTime();

    // ---- the frame-state service ----
    // Sets the service up after the base: a failed base result is returned unchanged.
    static PhaseResult* Init(FrameState* service, PhaseResult* out);
    // The per-frame update: pause and speed, then the clocks, the forced option, the fade, the
    // pending transition, and the pause and suppression states.
    static void UpdateFrame(FrameState* service, float dt);
    // The per-pad input step of a frame.
    static void UpdatePad(FrameState* service, PadState* pad, InputDevice* device, int32_t index);
    // The frame's pad step: every engine pad through `UpdatePad`, in index order.
    static void UpdatePads(FrameState* service);
    // Fades the fade variable from its current value to `target` over `seconds`; `message`
    // goes to the handle's entity when the fade ends. A message still pending is sent first.
    static void StartFade(FrameState* service, float target, float seconds, float exponent,
                          const EntityHandle* handle, uint64_t message);
    static void ResetFade(FrameState* service);
    static void SetSuppression(FrameState* service, bool on);
    // The pause state last applied.
    static uint8_t GetStateByte(const FrameState* service);
    // The developer view entity near the view source (the view source must be live): on makes,
    // activates and registers it (false when it exists already or nothing can be made), off
    // takes it away. Init files it as the engine's view-toggle callback.
    static bool ToggleViewEntity(bool on);
    // The circular input of a pad whose spin input is on.
    static void SpinInputStep(FrameState* service, PadState* pad, InputDevice* device, int32_t index);
    // The base's own steps, which the service's update calls first.
    static PhaseResult* BaseInit(FrameState* service, PhaseResult* out);
    static void BaseUpdate(FrameState* service, bool overlayActive);
    // Waits for the program's global job counter.
    static void WaitForJobs();

    int32_t phaseWord = 0;  // 0, 2, 3, 4, 5, 6, 7, 8 through the frame; 1 is never written
    uint64_t frameCounter = 0;
    uint64_t steppedFrameCounter = 0;  // counts only frames whose game step is not zero
    float frameStepSeconds = 0.0f;     // game step of the frame; 0 while paused
    GameTime timeStep = 0;             // game step of the frame, 32.32
    GameTime time = 0;                 // game clock
    float timeScale = 1.0f;
    GameTime realTimeStep = 0;
    GameTime realTime = 0;
    uint64_t referenceTimeSource = 0;
    uint8_t paused = 0;
    uint8_t snapFrameEnd = 0;
    uint8_t rateLimitOn = 0;
    uint8_t modeByte = 0;
    float rateLimit = 60.0f;  // frames per second
    uint64_t debugFlagWord = 0;
    FrameValueSlot valueSlots[kFrameValueSlotCount] = {};
    int32_t alternateSlotValues = 0;
    void* engineObject = nullptr;  // null when absent
    void* slotPointerA = nullptr;  // handed to service 11 at start-up
    void* slotPointerB = nullptr;
    uint32_t pickInput = 0;  // bit 1: a pick click
    int32_t clickValue = 0;
    float viewScaleX = 1.0f;  // pointer to view coordinates
    float viewScaleY = 1.0f;
    int32_t textVariantMode = 0;
    ClockTimer timers[kClockTimerCount] = {};
    uint8_t started = 0;
    GameTime sessionTime = 0;  // the networked session's clock; event records stamp it

    // The service's two option sets: the first takes tuning keys, the second transitions.
    OptionSet optionSets[2] = {};
    // The float the fades drive (set up with 1.0 by Init).
    OverrideVar fadeVariable{};

    // The base's scale and this frame's factor; timeScale = speed x base scale x factor.
    float baseTimeScale = 1.0f;
    float timeScaleFactor = 1.0f;
    uint8_t overlayActive = 0;   // what the base update was told this frame
    uint32_t enableFlags = 1;    // bit 0: the service may run the game
    uint32_t readinessBits = 0;  // set by the engine as its parts become ready for play
    int32_t frameHoldValue = 0;

    uint8_t appliedPause = 0;   // pause state last applied through SetPaused
    uint8_t pauseDecision = 0;  // the pause state decided last frame
    uint8_t suppressed = 0;     // suppression state last applied
    GameTime fadeStart = kZeroTime;
    GameTime fadeEnd = kZeroTime;  // idle while both are kZeroTime
    float fadeFrom = 1.0f;
    float fadeTo = 1.0f;
    float fadeValue = 1.0f;
    float fadeExponent = 1.0f;
    uint64_t fadeMessage = 0;
    EntityHandle fadeTarget;
    float slowValue = 1.0f;
    float slowVelocity = 0.0f;
    uint8_t slowActive = 0;
    uint8_t unscaled = 0;           // set while something holds the game at normal speed
    uint8_t pendingTransition = 1;  // a transition waits for its target
    uint8_t pendingKeep = 0;        // keeps the suppression on while the transition waits
    EntityHandle pendingTarget;
    uint64_t pendingKey = 0;
    RandomInputRecord randomInput[kPadCount] = {};
    uint8_t spinInput[kPadCount] = {};
};

// Receives the values of the service's fade variable.
extern OverrideVar FadeMirrorVariable;
// A key the developer forces into the first option set each frame, with its pair of floats.
struct ForcedOption {
    uint64_t key;
    float pair[2];
};
extern ForcedOption ForcedOptionKey;
// Developer options read by the speed step.
extern uint8_t HalfSpeedOption;
extern uint8_t SlowMotionOption;
// Set: the engine's default pad steps run their extra step.
extern uint8_t PadExtraStepFlag;
// The spin input's right-stick tuning value, and the two input-override bytes spin input sets.
extern float SpinInputTuning;
extern uint8_t InputOverrideBytes[2];
// The four reference words the suppression requests share with other requesters.
extern uint32_t SuppressionWords[4];
// The settings a frame step needs: P permits it, B blocks it.
struct FrameStepSettings {
    uint8_t permit;
    uint8_t block;
};
extern FrameStepSettings FrameStepSettingsRecord;

// The sources and priority of the fade's pushes.
constexpr uint64_t kFadeSource = 0xe6a44a6bb20317bb;
constexpr int32_t kFadePriority = 230;

// The platform questions the speed step asks of service 0; the application state registers
// them (it sits above this folder).
struct FramePlatformQueries {
    bool (*mode)();
    bool (*state1)();
    bool (*state1WithPlayer)();
};
void SetFramePlatformQueries(const FramePlatformQueries& queries);
const FramePlatformQueries& GetFramePlatformQueries();

// An object holding one entity handle, which it starts and ends empty.
class EntityHandleHolder : public ObjectBase {
public:
    EntityHandleHolder() = default;
    ~EntityHandleHolder() override { handle.Clear(); }

    EntityHandle handle;
};

// The developer view entity ToggleViewEntity made, or empty.
extern EntityHandle ViewEntityHandle;
// The view entity's named values, and the slot factor taken when a slot's last two were equal.
constexpr uint64_t kViewEntityShownKey = 0x1a249b1921e2bdea;
constexpr uint64_t kViewEntitySecondKey = 0x6580790b036f0c6f;
constexpr float kAlternativeSlotFactor = 0.5f;
// The event SendEventToEntity posts through service 22, and its buffer's entries.
constexpr uint64_t kHolderEventKey = 0x59ceec1a9307a7ca;
constexpr int32_t kHolderEventEntries = 50;

// The global view-source handle is live.
bool IsToggleViewReady();
// Posts the holder's event through service 22 when its entity is live and service 22 takes
// events for it and the three words, or its flag 0x40 is set.
void SendEventToEntity(const EntityHandleHolder* holder, uint64_t a, uint64_t b, uint64_t c);

// Trivial helpers: clears 32 handles, one handle, a byte; the handle of an entity.
void ClearHandles(EntityHandle (&handles)[32]);
void ClearHandle(EntityHandle* handle);
void ClearByte(uint8_t* out);
EntityHandle HandleOfEntity(const WorldEntity* entity);

void SetPendingTransition(FrameState* service, const EntityHandle* target, uint64_t key, bool flag);
void ClearPendingTransition(FrameState* service);
// Requests (or releases) the suppression bit 0x4 of the first reference word.
void SetSuppressionBit4(bool on);
// Maps v from [x0, x1] onto [y0, y1], held at the output of an end v reaches or passes.
float RemapClamped(float x0, float x1, float y0, float y1, float v);
// The same mapping with x first: a maps to c and b to d.
inline float MapRangeClamped(float x, float a, float b, float c, float d) {
    return RemapClamped(a, b, c, d, x);
}
bool EntityHandleIsLive(const EntityHandle& handle);
bool IsFrameStepAllowed();

// Service 1, or null before start-up made it.
FrameState* GetFrameState();
// Service 1's clock time; 0 before start-up made it.
GameTime GetFrameTime();

// Process-wide companions of the stopwatch timers: a show flag and a lap reference each.
struct StopwatchRef {
    uint8_t show;
    GameTime reference;
};
extern StopwatchRef StopwatchRefs[kStopwatchCount];

// Resets the stopwatch timers of service 1 (when it exists) and clears their references.
void ResetClockTimers();
