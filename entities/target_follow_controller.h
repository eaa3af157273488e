#pragma once

// The controller that walks its owner to an object and plays the use there. The use point
// component hands it the use requests and reads its state and phases; the walk and the use
// clips are the engine's, so what the controller keeps here is the request, the phase it was
// asked for and the keys the component writes into its parameter block.

#include <cstddef>
#include <cstdint>

#include "engine/world/entity.h"

struct NamedMessage;

// A use request: filled by other code and handed to the use point component.
struct UseRequest {
    static constexpr int32_t kLeave = 2;
    static constexpr int32_t kApproachFromSide = 1;

    EntityHandle target;
    int32_t kind = 0;
    int32_t mode = 0;  // compared with the controller's state
    uint64_t key = 0;
    uint8_t flag = 0;
    uint64_t stopWord = 0;  // nonzero: only hand the request over and stop
    float time = -1.0f;     // below 0: none

    // Clears the request; its time becomes -1.0.
    static void Init(UseRequest* request);
};

// The controller's per-use parameter block, which the use point component keeps a copy of.
struct UseParameterBlock {
    uint64_t actionKey;
    uint64_t sideKey;
    uint64_t sideKeys[3];  // derived from the side key; the third is the entry clip key
    uint64_t entryKey;
    uint64_t alignKey;
    uint8_t special;
    uint64_t keyC;
    uint64_t keyA;
    uint64_t keyB;
    uint64_t turnKey;
    uint8_t setFlag;
    uint8_t carriedFlag;
    uint8_t taggedTargetFlag;
    float relativeYaw;
    float defaults[3];

    // Clears the block; its three default floats become 0.5, 0.5 and 1.0.
    static void Init(UseParameterBlock* block);
};

class TargetFollowController {
public:
    // The controller's states: the phases of a use, in order.
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kApproaching = 1;
    static constexpr int32_t kPlacing = 2;
    static constexpr int32_t kUsing = 3;
    static constexpr int32_t kAboard = 4;

    virtual ~TargetFollowController() = default;

    // A new controller from the current heap, cleared, or null when memory ran out.
    static TargetFollowController* Create();

    virtual void Attach(WorldEntity* owner, void* listener);
    // Takes the request; a live target makes the controller active in the phase the request
    // asks for (approaching unless it names a later one).
    virtual void SetRequest(const UseRequest& request);
    virtual EntityHandle* GetTarget(EntityHandle* out) const;
    virtual bool IsActive() const { return active != 0; }
    virtual bool IsApproaching() const { return IsActive() && state == kApproaching; }
    // Pauses the active use; true when it was running.
    virtual bool Idle();
    virtual int32_t GetState() const { return IsActive() ? state : kNone; }
    virtual void Stop(int32_t flag);
    // A use whose object is gone stops: the controller never plays on a stale handle.
    virtual void Tick();
    virtual void SetFlag(int32_t value) { flag = value != 0 ? 1 : 0; }
    // The key of the action that ends the use; once given, the use is complete.
    virtual void SetActionKey(uint64_t key);
    virtual bool IsComplete() const { return IsActive() && complete != 0; }
    virtual void Reset();
    virtual UseParameterBlock* GetParameterBlock() { return &parameters; }
    // Moves the owner pointer with its block.
    virtual void Relocate(ptrdiff_t delta, const void* oldLow, const void* oldHigh);

    // Takes a paused use up again.
    void Resume() { paused = 0; }
    bool IsPaused() const { return paused != 0; }

    WorldEntity* owner = nullptr;
    void* listener = nullptr;
    UseRequest request;
    UseParameterBlock parameters{};
    uint64_t actionKey = 0;
    int32_t state = kNone;
    uint8_t active = 0;
    uint8_t paused = 0;
    uint8_t complete = 0;
    uint8_t flag = 0;
};
