#pragma once

// The route patrol task: walks a character along the route an anchor object carries, from stop
// node to stop node, one move-to leg at a time. At the nodes the route's values say what
// happens: arrive and leave events, a wait, an interactive entity to use or a named record to
// play. At the route's end it finishes, turns back or loops, as the route says.

#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "engine/navigation/route_ref.h"
#include "engine/world/transform.h"
#include "tasks/state_task.h"

class Character;
struct EngineObject;
struct InteractiveEntity;

struct Task259CParams {
    static constexpr uint64_t kTypeId = 0x259cefc1e29d44fd;
    uint64_t type = kTypeId;
    EngineObject* anchorObject = nullptr;
    uint8_t startReversed = 0;
    static Task259CParams* Init(Task259CParams* params);
};

// A record a node names for the character to play there (filed with NameRegistry): the
// behaviour target (an entity by script id, and a point with its follow rate and dwell
// time) and the animation set applied while it plays.
struct RouteActRecord {
    uint64_t targetEntityId = 0;
    Vec4 targetPoint{};
    float followRate = 0.0f;
    float dwellTime = 0.0f;
    uint64_t animationSet = 0;
};

class Task259C : public StateTask {
public:
    static constexpr uint64_t kTypeId = Task259CParams::kTypeId;
    // Results.
    static constexpr uint64_t kRouteGone = 0xa8f3c80c02256d60;
    static constexpr uint64_t kRouteGoneAtLeg = 0xbaf8775fbb4d744d;
    // What a running sub-task is asked when the task ends: to finish.
    static constexpr uint64_t kFinishMessage = 0x5f8dcdf58fde240d;
    // Per-node values.
    static constexpr uint64_t kWaitKey = 0x965fb74c80972967;
    static constexpr uint64_t kNoFacingKey = 0x6c602e359cf3d7eb;
    static constexpr uint64_t kEntityKey = 0x51d063bc33ee6172;
    static constexpr uint64_t kRecordKey = 0x54451d0cdfe75361;
    static constexpr uint64_t kEventTargetKey = 0xa74b40a61e66433c;
    static constexpr uint64_t kIdleStepKey = 0xa4478594195431cf;
    static constexpr uint64_t kArriveEventKey = 0x3b0c6e1f8d2a4471;
    static constexpr uint64_t kLeaveEventKey = 0x7e52a90c14d3b6f8;
    // The event target that names the character itself.
    static constexpr uint64_t kTargetSelf = 0x2d19e518d40792b7;
    // Values of the whole route.
    static constexpr uint64_t kSlotPointerKey = 0x7a6d710e2419afba;
    static constexpr uint64_t kMoveModeKey = 0x8f8bfa7041709e68;
    static constexpr uint64_t kEndModeKey = 0x142059cec3eeadbd;
    // Events posted with the character.
    static constexpr uint64_t kPlayDoneEvent = 0xf81a6329ac595b0b;
    static constexpr uint64_t kWaitEvent = 0xfa90205cf33daf1e;
    // The controller the walk keeps in slot 2 (and the busy state in slot 1).
    static constexpr uint64_t kWalkController = 0x176112caa3b9e8c;
    // The animation set a played record leaves behind.
    static constexpr uint64_t kPlayEndSet = 0xf2797ede5d5d50a7;
    static constexpr int32_t kPlaySetSlot = 0;

    static constexpr int32_t kLoop = 0;
    static constexpr int32_t kComplete = 1;
    static constexpr int32_t kTurnBack = 2;
    static constexpr uint8_t kBackwards = 0x01;
    static constexpr float kNoPosition = FLT_MAX;

    // Tuning values: distances are along the route (one unit from node to node) unless they
    // say metres; times are seconds.
    static constexpr float kRadius = 0.5f;             // metres: a leg over within it arrived
    static constexpr float kLegStartShift = 0.05f;     // a leg from its own node starts past it
    static constexpr float kProgressTolerance = 0.5f;  // the walk's own progress is trusted within it
    static constexpr float kApproachOffset = 0.5f;     // the busy walk's point past the object
    static constexpr float kLapFraction = 0.01f;       // of the route: a lap's leg back home is over
    static constexpr float kRetrySeconds = 2.0f;       // a leg over away from its node is pushed again
    static constexpr float kFacingAhead = 1.0f;        // metres ahead of a stop node to face
    static constexpr float kMoveFloatC = 0.1f;
    static constexpr float kRouteParamForward = 2.0f;
    static constexpr float kRouteParamBackward = -2.0f;
    static constexpr float kWalkPoseScalar = 0.5f;
    static constexpr float kIdleStepAhead = 2.0f;  // metres ahead of a variant's idle step

    explicit Task259C(const Task259CParams* record);
    ~Task259C() override = default;
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    void OnEnd() override;
    void Update() override;
    void StartRunner() override;
    size_t GetStateBlockSize() const override;
    void EnterInitialState() override { EnterMoveState(0); }

    void EnterMoveState(uint8_t resume);
    void EnterBusyState(uint32_t objectId);
    void EnterUseState();
    void EnterPlayState(const RouteActRecord* record);
    void EnterWaitState();
    void EnterIdleState(uint8_t push);
    bool InMoveState() const;

    int32_t GetMoveMode() const { return moveMode; }
    int32_t GetMoveModeFor(int32_t index) const { return index == -1 ? 0 : moveMode; }
    float GetRadius() const { return kRadius; }
    // Metres from the character to its projection on the route; far without a route.
    float DistanceToRoute() const;

    // ---- the walk's steps ----
    // The route while it is registered, else null.
    const RouteRecord* ResolveRoute() const;
    bool Backwards() const { return (flags & kBackwards) != 0; }
    // Sets currentNode to the next stop node from targetNode; *atEnd: no stop node came.
    void FindNextStop(uint8_t* atEnd);
    void PushLeg(bool resume, bool atEnd);
    void UpdateProgress();
    void NodeDone();
    void EndCheck();
    void RaiseNodeEvent(int32_t node, uint64_t key);
    bool IsStopNode(int32_t node) const;
    // The node's interactive entity when the character may use it, else null.
    InteractiveEntity* UsableEntityAt(int32_t node) const;
    // The node's wait as a span of the clock.
    GameTime WaitSpanAt(int32_t node) const;

    Character* OwnerCharacter() const;

    Task259CParams params;
    RouteRef route;
    int32_t endMode = kLoop;
    int32_t moveMode = 0;
    float routePosition = kNoPosition;
    int32_t nextNode = -1;
    int32_t targetNode = -1;
    int32_t currentNode = -1;
    uint8_t flags = 0;
};
