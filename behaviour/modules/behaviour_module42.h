#pragma once

// Module 42: moves its character along a route network. It plans a path of routes to its
// destination (the target of its primary knowledge record, a random point of the network, or
// an external target set in this or the previous frame), reserves the segments just ahead on
// the network's graph, and hands move-to tasks along the route it is on. A carrier whose
// occupant may not act cruises along the network instead. Scripts set its speed override and
// its external target.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/data/named_ref.h"
#include "navigation/routes/route_handle.h"
#include "navigation/routes/route_path.h"

class Character;
class MoveToTask;
struct RouteGraph;
struct RouteSettings;
struct StateDescriptor;

class BehaviourModule42 : public BehaviourModule {
public:
    static constexpr const char* kName = "route network travel";
    static constexpr uint64_t kModuleId = 0x77d4a975c82cc533;
    // The route-settings record a character without a key of its own travels by.
    static constexpr uint64_t kDefaultSettingsKey = 0x7568d784945eac3b;
    static constexpr uint64_t kDefaultOverrideController = 0x2e7e7f3a24b618d5;
    static constexpr int32_t kDefaultOverrideMode = 2;
    static constexpr int64_t kNoExternalFrame = -1000;
    // Tuning.
    static constexpr float kArriveRangeSq = 4.0f;
    static constexpr float kPickSpread = 0.8f;
    static constexpr float kPickBase = 0.1f;
    static constexpr float kLookMin = 1.0f;
    static constexpr float kLookFactor = 2.0f;
    static constexpr float kMinLead = 4.0f;
    static constexpr float kLeadScale = 2.0f;
    static constexpr float kSegmentEnd = 0.5f;
    static constexpr float kArriveRadius = 1.0f;
    static constexpr uint64_t kRouteMoveKey = 0x42a1d2c3b4e5f607;

    BehaviourModule42();

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    static const StateDescriptor kTravelState;
    static const StateDescriptor kCruiseState;

    // What scripts set, while this is the character's active module.
    void SetSpeedOverride(int32_t mode, uint64_t controller);
    void SetExternalTarget(const Vec4& position);
    // The external target while it was set in this or the previous frame.
    bool GetExternalTarget(Vec4* out) const;

    bool CanRun(Character* character) const;
    // The per-frame hook while the character holds a behaviour target: the settings follow the
    // character's key again (the default settings without one) and its pose scalar is 1.
    static void UpdateCharacterReference(BehaviourModule42* module, Character* character);
    // The graph of the character's network, or null.
    static RouteGraph* GraphOf(const Character* character);
    const RouteSettings* GetSettings() const;

    // The target to travel to and whether it is urgent; writes a fresh random point into
    // *destinationField when the destination is unset or reached.
    Vec4 ChooseDestination(Character* character, bool* urgent, Vec4* destinationField);
    // The speed mode, and the controller into *controller.
    int32_t ChooseSpeed(Character* character, uint64_t* controller);
    bool AdvanceAlongPath(Character* character, uint8_t* replan);
    // Releases the character's reservations, then reserves at most three segments ahead.
    void ReserveAhead(Character* character, RouteGraph* graph);
    // Whether the character faces the target within the settings' approach angle.
    bool Faces(const Character* character, const Vec4& target) const;
    bool TravelTick(Character* character);
    void CruiseEnter(Character* character);
    bool CruiseTick(Character* character, uint8_t* replan);

    RoutePath plan;
    RouteHandle current;
    uint64_t currentValue = 0;
    NamedRef settings{};
    Vec4 destination;
    Vec4 externalTarget{};
    int64_t externalFrame = kNoExternalFrame;
    float along = -1.0f;
    int32_t overrideMode = kDefaultOverrideMode;
    uint64_t overrideController = kDefaultOverrideController;
    uint8_t stopRequested = 0;
};

// The probe filter's callback while module 42 runs: every entity but a live character counts.
bool IgnoreCharactersFilter(const EntityHandle& argument, const EntityHandle& candidate);
