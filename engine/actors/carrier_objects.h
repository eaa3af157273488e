#pragma once

// The engine-side objects a carrier drives: the motion object that moves it, its two
// policies, the gait-test object, the occupant link and the registry every carrier joins.
// Headless, each keeps what a caller can observe.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

// Moves its owner: a desired velocity and heading, a stored point, state flags, the stuck and
// hold tests and the keep-moving byte, fed from the rider's input queue.
struct CarrierMotionObject {
    static constexpr uint32_t kStuck = 0x01;
    static constexpr uint32_t kHold = 0x02;
    static constexpr int32_t kInputCapacity = 8;
    // Bits of steerFlags: any of kTurnBits turns the heading off the forward at once, to the
    // second side when kTurnSecondSide is set.
    static constexpr uint8_t kTurnSecondSide = 0x02;
    static constexpr uint8_t kTurnBits = 0x58;

    // One entry of the rider's input: what the object reports until the next entry is taken.
    struct Input {
        Vec4 velocity;
        Vec4 heading;  // zero: along the velocity
        Vec4 point;
        uint8_t steerFlags;
        uint8_t stuck;
        uint8_t hold;
        uint8_t keepMoving;
    };

    const WorldEntity* owner = nullptr;
    Vec4 desiredVelocity{};
    Vec4 heading{0.0f, 0.0f, 1.0f, 0.0f};
    Vec4 point{};
    uint8_t pointValid = 0;
    uint8_t started = 0;
    uint8_t keepMoving = 0;
    uint8_t steerFlags = 0;
    uint8_t resume = 0;
    int32_t mode = 0;
    uint32_t stateFlags = 0;
    uint32_t steps = 0;
    // A message id the object serves itself (0: none), and how many it took.
    uint64_t servedMessage = 0;
    uint32_t messagesTaken = 0;
    // The rider's input, oldest first.
    Input input[kInputCapacity] = {};
    int32_t inputCount = 0;

    // Zero-filled from the engine heap and bound to its owner; null when allocation fails.
    static CarrierMotionObject* Create(const WorldEntity* owner);
    static void Destroy(CarrierMotionObject* object);
    static void Start(CarrierMotionObject* object) { object->started = 1; }
    static bool IsStuck(const CarrierMotionObject* object) { return (object->stateFlags & kStuck) != 0; }
    static bool IsHeld(const CarrierMotionObject* object) { return (object->stateFlags & kHold) != 0; }
    static float VelocityLength(const CarrierMotionObject* object) {
        return Length3(object->desiredVelocity);
    }
    // What the carrier's frame hands it and asks of it: its stamp, the carrier's transform (it
    // answers its motion state: 18 or 20 while it follows on the right or left), pause and
    // resume, the sub-object's sync and stop, the three forwards, the interrupting state.
    int64_t stamp = -1000;
    Transform carrierTransform{};
    uint8_t motionState = 0;
    uint8_t paused = 0;
    uint8_t interrupting = 0;
    float pathBlend = 0.0f;  // how far the travel has blended from the path's first direction
    float weight = 1.0f;
    uint32_t syncs = 0;
    uint32_t stops = 0;
    uint32_t forwards[3] = {};
    static uint8_t TakeTransform(CarrierMotionObject* object, const Transform& transform) {
        object->carrierTransform = transform;
        return object->motionState;
    }
    // True when the object served the message itself.
    static bool OfferMessage(CarrierMotionObject* object, uint64_t id) {
        if (object->servedMessage == 0 || id != object->servedMessage) return false;
        ++object->messagesTaken;
        return true;
    }
    // Queues a rider's input; false when the queue is full.
    static bool PushInput(CarrierMotionObject* object, const Vec4& velocity);
    static bool PushInput(CarrierMotionObject* object, const Input& input);
    // Takes the oldest input: its velocity, heading (the velocity's direction when none is
    // given and it moves), point and flags; false without one.
    static bool TakeInput(CarrierMotionObject* object);
};

// A policy bound to a carrier: it decides whether a rider may be accepted (the occupancy
// policy) or how the carrier moves (the motion policy). Shutting it down unbinds it.
struct CarrierPolicy {
    static constexpr int32_t kOccupancy = 0;
    static constexpr int32_t kMotion = 1;

    int32_t kind = 0;
    const WorldEntity* bound = nullptr;
    uint8_t shutDown = 0;
    uint8_t refuses = 0;  // an occupancy policy that accepts nobody
    Vec4 query{};         // what the motion policy's query answers
    // The motion policy's two tests, the occupancy policy's two written values, the updates.
    uint8_t testA = 0;
    uint8_t testB = 0;
    int32_t limit = 0;
    int32_t side = 0;
    uint32_t updates = 0;

    static CarrierPolicy* Create(int32_t kind);
    static void Bind(CarrierPolicy* policy, const WorldEntity* carrier) { policy->bound = carrier; }
    static void Shutdown(CarrierPolicy* policy);
    static void Destroy(CarrierPolicy* policy);
    static bool Accepts(const CarrierPolicy* policy, int32_t side, const WorldEntity* user, int32_t flag);
    // The frame's word to it: the occupancy policy hears of each rider (with the rider's flag),
    // the motion policy of the carrier's transform.
    const WorldEntity* lastOccupant = nullptr;
    int32_t lastOccupantFlag = 0;
    uint32_t occupantCalls = 0;
    Transform lastTransform{};
    uint32_t transformCalls = 0;
    // A character's notice to the occupancy policy (with a flag and a value): kept as the last
    // occupant it heard of, and counted.
    int32_t lastNoticeValue = 0;
    uint32_t notices = 0;
    static void Notify(CarrierPolicy* policy, const WorldEntity* character, int32_t flag, int32_t value) {
        TakeOccupant(policy, character, flag);
        policy->lastNoticeValue = value;
        ++policy->notices;
    }
    static void TakeOccupant(CarrierPolicy* policy, const WorldEntity* occupant, int32_t flag) {
        policy->lastOccupant = occupant;
        policy->lastOccupantFlag = flag;
        ++policy->occupantCalls;
    }
    static void TakeTransform(CarrierPolicy* policy, const Transform& transform) {
        policy->lastTransform = transform;
        ++policy->transformCalls;
    }
    // The final call of the carrier's frame: whether the policy heard of an occupant since the
    // previous final call.
    uint32_t occupantCallsAtFinish = 0;
    uint32_t finishes = 0;
    static bool Finish(CarrierPolicy* policy) {
        ++policy->finishes;
        const bool heard = policy->occupantCalls != policy->occupantCallsAtFinish;
        policy->occupantCallsAtFinish = policy->occupantCalls;
        return heard;
    }
};

// Tests gait entries for a carrier: while the navigation blocks its gaits, entries marked as
// blocked by it fail.
struct GaitTestObject {
    uint8_t blocked = 0;
    uint8_t released = 0;
    uint32_t tests = 0;
    static GaitTestObject* Create();
    static void Release(GaitTestObject* object) { object->released = 1; }
    static void Destroy(GaitTestObject* object);
    // Whether the navigation blocks gaits now.
    static bool TestFirst(GaitTestObject* object) {
        ++object->tests;
        return object->blocked != 0;
    }
    // Whether it blocks this entry (one marked as blocked by the navigation).
    static bool TestSecond(GaitTestObject* object, bool navBlocked) {
        return navBlocked && TestFirst(object);
    }
    // Its two calls each frame with the carrier: it samples the navigation around the carrier,
    // then settles what it sampled.
    const WorldEntity* sampledFor = nullptr;
    uint32_t samples = 0;
    uint32_t settles = 0;
    static void Sample(GaitTestObject* object, const WorldEntity* carrier) {
        object->sampledFor = carrier;
        ++object->samples;
    }
    static void Settle(GaitTestObject* object, const WorldEntity* carrier) {
        if (carrier == object->sampledFor) ++object->settles;
    }
};

// Told when the carrier's primary occupant changes.
struct OccupantLink {
    const WorldEntity* carrier = nullptr;
    uint32_t primaryChanges = 0;
    static OccupantLink* Create(const WorldEntity* carrier);
    static void Destroy(OccupantLink* link);
    static bool NotifyPrimaryChanged(OccupantLink* link) {
        ++link->primaryChanges;
        return true;
    }
    // The pose step's word about the rider in front: who it is and whether it rides.
    const WorldEntity* lastRider = nullptr;
    uint8_t lastRiding = 0;
    uint32_t riderCalls = 0;
    static void TellRider(OccupantLink* link, const WorldEntity* rider, bool riding) {
        link->lastRider = rider;
        link->lastRiding = riding ? 1 : 0;
        ++link->riderCalls;
    }
    // The physics step's word, once a frame.
    uint32_t physicsSteps = 0;
    static void StepPhysics(OccupantLink* link) { ++link->physicsSteps; }
};

// Plays the gait clips a carrier hands it: the clip, the request it came with and the speed pair
// it runs at.
struct CarrierLocomotion {
    uint64_t clip = 0;
    uint32_t requestFlags = 0;
    int32_t mode = 0;
    float speed = 0.0f;
    float speedPair[2] = {};
    uint8_t active = 1;
    uint8_t alternate = 0;  // its own alternate-locomotion test
    uint32_t plays = 0;
    static CarrierLocomotion* Create();
    static void Destroy(CarrierLocomotion* locomotion);
    static void Play(CarrierLocomotion* locomotion, uint64_t clip, int32_t mode, uint32_t flags, float speed);
    static void SetSpeedPair(CarrierLocomotion* locomotion, float a, float b, int32_t mode);
};

// Every spawned carrier, for the world's walks; a token names a carrier's entry.
struct CarrierRegistry {
    static constexpr int32_t kCapacity = 64;
    struct Token {
        const WorldEntity* carrier;
    };
    // Null when the registry is full.
    static Token* Add(const WorldEntity* carrier);
    static void Remove(Token* token);
    static int32_t Count();
    static void Reset();
};

// The index service a carrier registers one of its components with, twice, each time with two
// lists of five index entries. A full service refuses.
namespace CarrierIndexService {
constexpr int32_t kCapacity = 128;
bool Register(const void* component, int32_t count, const int32_t (&first)[5], const int32_t (&second)[5],
              int32_t optionA, int32_t optionB);
int32_t Registrations();
void Reset();
}  // namespace CarrierIndexService

// The interaction points carriers put in the world (their boarding points).
namespace CarrierPointList {
// Null is taken as the engine takes it: counted as asked, not kept.
void Add(const void* point);
void Remove(const void* point);
bool Contains(const void* point);
int32_t Count();
int32_t AddCalls();
void Reset();
}  // namespace CarrierPointList
