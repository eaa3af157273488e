#pragma once

// Module 28: a character with an assigned area that lets its characters move between points
// goes from interaction point to interaction point (kinds 55 and 56) inside it. At each point
// it either watches outward from the area for a while, one member of its coordinator per area
// at a time, or waits for its slot-13 component; then it moves on.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"
#include "engine/world/messages.h"
#include "engine/world/transform.h"

class Character;
struct AreaHandle;
struct StateDescriptor;

class BehaviourModule28 : public BehaviourModule {
public:
    static constexpr const char* kName = "area points";
    static constexpr uint64_t kTurnMessage = 0x93fa4141d78543b6;
    static constexpr uint64_t kMoveController = 0x23dfcc0b7c7bb7dd;
    static constexpr uint64_t kWalkController = 0x176112caa3b9e8c;
    static constexpr int32_t kHeldPointKind = 55;
    static constexpr int32_t kOtherPointKind = 56;
    static constexpr int32_t kAreaHandleTag = 13;
    static constexpr int32_t kStampTag = 8;
    // Bits of the area's flag byte: bit 6 lets its characters move between points, bit 5
    // keeps them from it.
    static constexpr uint8_t kAreaPointsFlag = 0x40;
    static constexpr uint8_t kAreaHeldFlag = 0x20;
    static constexpr GameTime kComponentWaitLimit = 0x25800000000;  // 600 s
    // How near the held point counts as in range, and the controller's time (seconds).
    static constexpr float kUnitFactor = 1.0f;
    static constexpr float kControllerSeconds = 1.0f;
    // The walk to a point: how far outward of the point it ends, and a record newer than this
    // (seconds) makes it quick.
    static constexpr float kOffsetScale = 0.5f;
    static constexpr Vec4 kOffset{0.0f, 0.0f, 0.0f, 0.0f};
    static constexpr float kQuickMoveSeconds = 10.0f;
    static constexpr float kFirstMoveFloat = 0.5f;
    // The point a watcher looks at: outward of it by the distance vector, raised by the offset.
    static constexpr Vec4 kWatchDistance{8.0f, 8.0f, 8.0f, 0.0f};
    static constexpr Vec4 kWatchOffset{0.0f, 1.5f, 0.0f, 0.0f};
    static constexpr float kWatchW = 1.0f;
    // The watch duration of a watcher whose turn has not been granted yet.
    static constexpr GameTime kUnsetDuration = kNeverTime;

    BehaviourModule28() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    void OnMessage(Character* character, NamedMessage* message) override;
    size_t GetLargestStateSize() const override;

    static const StateDescriptor kWatchState;
    static const StateDescriptor kComponentWaitState;
    static const StateDescriptor kMoveToPointState;

    static bool IsEligible(const Character* character);
    // The watch state for a kind-4 target or a usable feature, else the component wait.
    void ChooseNextState(Character* character);
    // The direction outward of the character's area at the point (its forward axis without one).
    static Vec4 GetAreaDirection(const Character* character, const Vec4& point);
    // Asks the other members of the coordinator whether this watcher's turn has come.
    static bool AreaTurnGranted(Character* character, GameTime watchEntry);
    static TypedValue MakeAreaHandleValue(const AreaHandle& handle);
    void SwitchTo(const StateDescriptor* state);

    uint8_t stopRequested = 0;
    // What other members' turn questions read, from their own threads: the state the module
    // answers for (0 none, 1 watching, 2 waiting for the component) and when its watch began.
    static constexpr uint8_t kAnswersNone = 0;
    static constexpr uint8_t kAnswersWatch = 1;
    static constexpr uint8_t kAnswersComponentWait = 2;
    std::atomic<uint8_t> answering{kAnswersNone};
    std::atomic<GameTime> watchEntry{0};
};
