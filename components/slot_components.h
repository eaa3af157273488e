#pragma once

// The components every character's table holds, one class per slot number. Each is made by
// its Create for its character; what one keeps so far is what the character's message
// handler, module selection and goal point read and write of it, and the slots' own code
// fills in the rest in place.

#include <cstdint>

#include "character/class/character_component_table.h"
#include "components/character_component0.h"
#include "components/character_component11.h"
#include "components/character_component13.h"
#include "components/character_component19.h"
#include "components/character_component2.h"
#include "components/character_component5.h"
#include "components/character_component8.h"
#include "engine/core/game_time.h"
#include "engine/world/location_ref.h"
#include "engine/world/transform.h"

class Character;
struct EngineObject;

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

// Carries out one action handed to the character. Its own steps come with later work: until
// then it refuses every action, so none is ever active or running.
class CharacterComponent4 : public TableComponent {
public:
    // Starts the request and answers its stamp, never 0; a later request replaces it.
    static uint32_t SubmitRequest(CharacterComponent4* component, const ComponentRequest& request);
    // True while the request with that stamp runs: it was the last one submitted and nothing
    // ended it.
    static bool IsRequestRunning(const CharacterComponent4* component, uint32_t stamp);
    // The running request ends (its playback finished or was cut off).
    static void EndRequest(CharacterComponent4* component) { component->requestRunning = 0; }

    // The running request's type, or 0 while none runs.
    static uint64_t GetCurrentEntry(const CharacterComponent4* component) {
        return component->requestRunning != 0 ? component->lastRequest.type : 0;
    }
    // How far the running request's animation has played, 0 to 1, as its playback reports it.
    static float GetAnimationValue(const CharacterComponent4* component) { return component->animationValue; }

    ComponentRequest lastRequest{};
    float animationValue = 0.0f;
    uint32_t requestStamp = 0;
    uint32_t requestCount = 0;
    uint8_t requestRunning = 0;

    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent4* Create(Character* character);
    // The component of the character's table, or null.
    static CharacterComponent4* Of(const Character* character);

    using TableComponent::Start;  // the component's own start stays callable beside the action's
    virtual bool Start(const Vec4& target, int32_t kind, const ComponentActionRequest& request) {
        (void)target, (void)kind, (void)request;
        return false;
    }
    virtual bool IsRunning() const { return false; }
    virtual void Cancel() {}

    // True forbids the character's side steps.
    static bool IsBlocking(const CharacterComponent4* component) { return component->blocking != 0; }

    uint8_t blocking = 0;
};

// The component in slot 22: notified at module ends, with an alert, a reaction and an action
// it starts. It keeps what callers asked of it; nothing it runs makes it busy yet.
class CharacterComponent22 : public TableComponent {
public:
    virtual void Reset() { ++resets; }
    void Notify() { ++notifications; }
    bool IsBusy() const { return false; }
    int32_t GetState() const { return 0; }
    void StartAlert() { alertActive = 1; }
    void StopAlert() { alertActive = 0; }
    void StartReaction(uint64_t key) { lastReaction = key; }
    void StartAction(uint64_t key) { lastAction = key; }

    uint32_t resets = 0;
    uint32_t notifications = 0;
    uint8_t alertActive = 0;
    uint64_t lastReaction = 0;
    uint64_t lastAction = 0;
};

class CharacterComponent6 : public TableComponent {
public:
    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent6* Create(Character* character);
};

class CharacterComponent7 : public TableComponent {
public:
    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent7* Create(Character* character);
};

class CharacterComponent12 : public TableComponent {
public:
    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent12* Create(Character* character);
    // Whether one of its actions plays now: the character is busy with it.
    static bool IsPlaying(const CharacterComponent12* component) { return component->playing != 0; }
    // The component of the character's table, or null.
    static CharacterComponent12* Of(const Character* character);
    // Its two readiness tests: the character may take up a side call, by each of its measures.
    static bool IsReadyA(const CharacterComponent12* component) { return component->readyA != 0; }
    static bool IsReadyB(const CharacterComponent12* component) { return component->readyB != 0; }

    uint8_t playing = 0;
    uint8_t readyA = 0;
    uint8_t readyB = 0;
};

class CharacterComponent14 : public TableComponent {
public:
    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent14* Create(Character* character);
};

class CharacterComponent20 : public TableComponent {
public:
    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent20* Create(Character* character);
    // Asks for a movement clip that ends near the point along the direction; true when one
    // started (lastMoveTime is then now). Refused while disabled; without clip lists to
    // search no clip starts, and each request is only counted.
    bool RequestMove(const Vec4& point, const Vec4& direction, bool force);

    GameTime lastMoveTime = kNeverTime;
    uint8_t enabled = 1;
    uint32_t moveRequests = 0;
    Vec4 lastRequestPoint{};
    Vec4 lastRequestDirection{};
};

// Takes the rate and level records messages hand it.
class CharacterComponent15 : public TableComponent {
public:
    void SetRate(float value) { rate = value; }
    void ApplyRecord(float value, bool fromOtherSource) {
        level = value;
        levelFromOtherSource = fromOtherSource ? 1 : 0;
    }

    // Riding while the carrier lives. Mounting and dismounting count only when asked for;
    // both are carried by the carrier link, so here they read as riding.
    bool IsRiding(bool /*includeMount*/, bool /*includeDismount*/) const {
        return carrier.Resolve() != nullptr;
    }

    // Whether an item action runs; the two words say which parts of it count, and here every
    // running one does.
    bool IsItemActionActive(int32_t /*a*/, int32_t /*b*/) const { return itemActionActive != 0; }

    float rate = 0.0f;
    float level = 0.0f;
    uint8_t levelFromOtherSource = 0;
    EntityHandle carrier;
    uint8_t itemActionActive = 0;
};

// Follows a target point or transform until stopped.
class CharacterComponent21 : public TableComponent {
public:
    bool IsActive() const override { return active != 0; }
    void SetTarget(const Vec4& point, float a, float b) {
        target = point;
        values[0] = a;
        values[1] = b;
        active = 1;
    }
    void SetTargetTransform(const Transform& transform, const EntityHandle& entity) {
        targetTransform = transform;
        targetEntity = entity;
        active = 1;
    }
    void Stop() { active = 0; }

    uint8_t active = 0;
    Vec4 target;
    float values[2] = {};
    Transform targetTransform;
    EntityHandle targetEntity;
};

class CharacterComponent26 : public TableComponent {
public:
    static constexpr uint8_t kTargetSetFlag = 0x02;  // bit 1 of the owner character's flags2

    void Refresh() override { ++refreshes; }
    void SetSubject(void* moverRecord) { subject = moverRecord; }
    // The entity becomes the component's target (none for null) with its state word cleared,
    // and a character owner is marked.
    static void SetTarget(CharacterComponent26* component, WorldEntity* entity);
    // Ends the component; bit 0 of flags also frees it.
    static void Destroy(CharacterComponent26* component, uint32_t flags);

    uint32_t refreshes = 0;
    void* subject = nullptr;
    EntityHandle target;
    uint32_t stateWord = 0;
};

// The record the rate and level messages carry.
struct ComponentRateRecord {
    float level;
    float rate;
};
