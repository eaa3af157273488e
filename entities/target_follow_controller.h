#pragma once

// The controller that walks its owner to an object and plays the use there. The use point
// component hands it the use requests and reads its state and phases; the walk and the use
// clips are the engine's, so what the controller keeps here is the request, the phase it was
// asked for and the keys the component writes into its parameter block.

#include <cstddef>
#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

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
    // Fills target, kind, mode, key, flag and stop word from the message's arguments in that
    // order, each only when the message carries it; the rest stays as Init leaves it.
    static void FromMessage(UseRequest* request, const NamedMessage& message);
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

// What a use asks the controller for its placement, and the hint it answers: the key of the
// clip whose motion places the owner, held until the component drops it.
struct PlacementQuery {
    EntityHandle target;
    int32_t previousState = 0;
    int32_t mode = 0;
    uint8_t immediate = 0;  // the request's time is 0
};
struct PlacementHint {
    uint64_t key = 0;
    uint8_t held = 0;
};

class TargetFollowController {
public:
    // The controller's states: the phases of a use, in order.
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kApproaching = 1;
    static constexpr int32_t kPlacing = 2;
    static constexpr int32_t kUsing = 3;
    static constexpr int32_t kAboard = 4;
    // The key a placement follows without a hint: none, so the owner stands at the anchor.
    static constexpr uint64_t kDefaultHintKey = 0;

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

    // The hint for the query's target: its use data's placement key, held; null without one.
    virtual PlacementHint* GetPlacementHint(const PlacementQuery& query);
    // out := where the clip of the key has moved its owner from the anchor at its end (the
    // anchor itself without the clip).
    virtual Transform* ComputePlacement(Transform* out, uint64_t key, const Transform& anchor, float zero);
    virtual void DropHint(PlacementHint* dropped, int32_t flag);
    // The use point name the owner uses the object by, and the key it stands for there (0 for
    // a gone object or no name).
    virtual void SetUseName(const EntityHandle& target, const char* name);
    virtual uint64_t* ResolveUseName(uint64_t* out, const EntityHandle& target, const char* name) const;
    // The hand test: the use places the owner's hands on the object (the request's flag).
    virtual bool UsesHands() const { return IsActive() && request.flag != 0; }
    // Takes a message under the key; answers the key.
    virtual uint64_t HandleMessage(const NamedMessage& message, uint64_t key);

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
    PlacementHint hint;
    uint32_t hintsDropped = 0;
    EntityHandle useNameTarget;
    const char* useName = nullptr;
    uint64_t lastMessageKey = 0;
    uint32_t messages = 0;
};
