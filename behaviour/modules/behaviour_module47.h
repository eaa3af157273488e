#pragma once

// Module 47: while a carrier carries a controlled occupant, it walks to the target point of
// its hand-over component and, once the move has ended, hands the pending object over.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"
#include "engine/world/transform.h"

class Character;
class WorldEntity;
struct StateDescriptor;

class BehaviourModule47 : public BehaviourModule {
public:
    static constexpr const char* kName = "BehaviourModule47";
    static constexpr uint64_t kMoveType = 0x3f6c2d1b0a984747;
    static constexpr uint64_t kMoveKey = 0xc95b3c1f3263ab65;
    // The parameter whose transform stands in for an entity's own.
    static constexpr uint64_t kPlacementParameter = 0xe5986422566daccf;
    static constexpr float kMoveLimit = 1.0f;
    static constexpr float kLookDistance = 2.0f;
    static constexpr float kFrontDistance = 1.5f;
    // A pending hand-over gets a fresh move once the state has run this long.
    static constexpr float kRestartSeconds = 10.0f;
    static constexpr float kFaceSeconds = 1.0f;
    static constexpr Vec4 kForwardAxis{0.0f, 0.0f, 1.0f, 0.0f};

    BehaviourModule47() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    // The second boolean override: the activation rule.
    bool PermitsAction() override;
    size_t GetLargestStateSize() const override;

    static const StateDescriptor kMoveState;
    static const StateDescriptor kWaitState;
    static bool EnterMoveState(BehaviourModule47* module);
    static bool EnterWaitState(BehaviourModule47* module);
    // A carrier carrying a controlled occupant.
    static bool IsCarrying(Character* character);
    // The point the unit's distance ahead of the entity, on the horizontal plane.
    static Vec4* PointInFrontOf(Vec4* out, const WorldEntity* entity);

    uint8_t stopRequested = 0;
};
