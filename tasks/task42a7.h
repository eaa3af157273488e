#pragma once

// The approach-point task: brings a character to a target transform where a named approach
// record says what happens. It resolves one entry of the record for the character, sets up an
// approach object there and moves the character straight to the target location, to the
// approach object, or along a route it plans into a buffer of its own. It waits when blocked,
// switches to its approach move mode once close enough, marks arrival and tells the approach
// object when the distinguished character comes near. It ends only when its owner ends it, or
// when its blocked wait runs out with finishOnBlockTimeout set.

#include <cstddef>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/data/named_ref.h"
#include "engine/navigation/route_ref.h"
#include "tasks/held_tasks.h"
#include "tasks/state_task.h"

class Character;
struct ApproachObject;

class Task42A7 : public StateTask {
public:
    static constexpr uint64_t kTypeId = Task42A7Params::kTypeId;
    // The result of a blocked wait that ran out.
    static constexpr uint64_t kBlockTimeout = 0x5a107359267c3693;
    // The module whose characters raise bit 0x10 of their status word on arrival.
    static constexpr uint64_t kArrivalModule = 0x613fb837405307b;
    static constexpr uint32_t kArrivedStatusBit = 0x10;
    static constexpr uint8_t kHintNear = 0x10;
    static constexpr uint8_t kHintHold = 0x20;
    static constexpr size_t kRouteBufferSize = 2048;
    // Speed factors of route planning by move mode (0, 1, 2, any other).
    static constexpr float kRouteSpeedFactors[4] = {0.6f, 1.0f, 1.6f, 2.4f};
    // Route planning: the start point counts as reached within this, and the route is at most
    // this many seconds of the character's speed long.
    static constexpr float kRouteStartReach = 0.5f;
    static constexpr float kRouteLengthSeconds = 20.0f;
    // The entry query's search radius, the distinguished character's nearness to the approach
    // object and to the target.
    static constexpr float kEntrySearchRadius = -1.0f;
    static constexpr float kPlayerNearDistance = 3.0f;
    static constexpr float kPlayerNearHeight = 2.0f;
    static constexpr float kPlayerTargetDistance = 5.0f;
    // Arriving soon: the motion must be this fast, its share toward the target this large, and
    // the target reached within this many seconds.
    static constexpr float kArrivalMinSpeed = 0.1f;
    static constexpr float kArrivalMinShare = 0.01f;
    static constexpr float kArrivalSeconds = 0.5f;

    explicit Task42A7(const Task42A7Params* record);
    // For a derived type: its own id, no record.
    explicit Task42A7(uint64_t derivedType);
    ~Task42A7() override;
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void StartRunner() override;
    size_t GetStateBlockSize() const override;
    void OnEnd() override;
    void Update() override;
    void Relocate(ptrdiff_t delta, const void* low, const void* high) override;

    // Resolves the record's entry for the character, configures the approach object and
    // chooses the first state.
    void BeginApproach();
    // The state a blocked wait or a failed move goes on with.
    void EnterNextState();
    void EnterLocationState();
    void EnterObjectState();
    void EnterRouteState();
    void EnterWaitState(float seconds);
    // Plans the route into the node's own buffer (only while none is planned).
    void PlanRoute();
    void StartRouteMove();
    void MarkArrived();
    bool ArrivingSoon() const;
    bool CanShortcut(bool* shortcutTaken) const;
    // The blocked timer starts (when not yet running).
    void StartBlockedTimer();
    // The chosen entry's record value, or null outside the record.
    const void* GetEntryValue() const;

    Character* OwnerCharacter() const;
    const RouteRecord* GetPlannedRoute() const { return plannedRoute; }

    Task42A7Params params;
    ApproachObject* approachObject = nullptr;
    NamedRef record{};
    int32_t entryIndex = -1;
    alignas(16) uint8_t routeBuffer[kRouteBufferSize] = {};
    RouteRecord* plannedRoute = nullptr;
    RouteRef plannedRouteRef{};
    float approachDistance = -1.0f;
    // Read directly by the modules that watch the task.
    uint8_t arrived = 0;
    uint8_t approachModeSet = 0;
    uint8_t blocked = 0;
    uint8_t blockTimedOut = 0;
    GameTime blockedSince = NeverExpires;
};
