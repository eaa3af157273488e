#pragma once

// The use point component of table slot 19: it makes its owner use an interactive object.
// It hands use requests to its target-follow controller, which walks the owner there and plays
// the use, follows the use's phases (approaching, placing, using, aboard), engages from the
// object with its turn player, and keeps a relay that holds a request other code fills and
// starts. Behaviour modules drive it through the operations below, in table order.

#include <cstddef>
#include <cstdint>

#include "character/class/character_component_table.h"
#include "engine/animation/anim_action_player.h"
#include "engine/core/game_time.h"
#include "engine/world/transform.h"
#include "entities/target_follow_controller.h"

class Character;

// Holds a use request that other code fills and starts.
struct UseRequestRelay {
    uint32_t objectId;  // the object of the last start
    UseRequest request;
    GameTime startTime;  // kNeverTime before the first start
};

// The object the slot-19 component gives: whether the character's hands are mirrored.
class HandednessObject {
public:
    virtual ~HandednessObject() = default;
    virtual bool IsMirrored() const { return mirrored != 0; }
    uint8_t mirrored = 0;
};

class CharacterComponent19 : public TableComponent {
public:
    // The turn player's engage signal and the keys it writes into the controller's block.
    static constexpr uint64_t kEngageSignal = 0xe701c01905288cb6;
    static constexpr uint64_t kEngageKeyA = 0x6014781cbfc99586;
    static constexpr uint64_t kEngageKeyB = 0xab63af75e56e3245;
    static constexpr uint64_t kEngageKeyC = 0x6cbe3dc230f5991f;
    // The keys of the action that leaves a use, by use code 1 to 3.
    static constexpr uint64_t kLeaveKeys[3] = {0xe84ffc513a095335, 0x534a7a2784f0ca79, 0x9a46ff9baa276602};
    // Objects of this type are used from a placement; the tagged form derives from the second.
    static constexpr uint64_t kPlacedUseType = 0x0d7e9255c57e6981;
    static constexpr uint64_t kTaggedUseType = 0xb7f3c49575b3d23b;
    static constexpr int32_t kLeaveAtOnce = 3;

    CharacterComponent19() = default;
    ~CharacterComponent19() override;

    // A new component for the character from the current heap, cleared and attached (its
    // controller and relay made), or null when memory ran out.
    static CharacterComponent19* Create(Character* character);
    // Makes the controller and the relay; either is null when its allocation fails.
    static void OnAttach(CharacterComponent19* component, Character* owner);
    // Shifts the owned objects' owner pointers that lay in [oldLow, oldHigh).
    static void Relocate(CharacterComponent19* component, ptrdiff_t delta, const void* oldLow,
                         const void* oldHigh);

    // ---- the operations table, in order ----
    bool IsActive() const override;
    // The controller holds a use of the owner's linked entity.
    virtual bool HoldsRequest() const;
    virtual GameTime GetRelayTime() const;
    virtual void OnGatedEvent() {}
    // Starts the relay's request; its start time becomes the owner's current time.
    virtual void RelayRequest();
    // Starts or stops a use; without a live target with use data nothing changes.
    virtual void Request(const UseRequest& request);
    virtual bool IsReadyToEngage() const;
    virtual bool StartEngage();
    virtual bool IsEngageOver() const { return turnPlayer.state == AnimActionPlayer::kEnded; }
    virtual bool IsEngaging() const;
    // Whether the object can take the owner now: no live occupant other than the owner.
    virtual bool AcceptsCarrier(const EntityHandle& handle) const;
    // Chooses and claims a use point of the object; the object's use points are not listed
    // here, so none is chosen.
    virtual void StartBoarding(const EntityHandle& handle);
    virtual bool IsApproachOver() const;
    virtual bool IsApproaching() const;
    // Pauses engaging: false while a use phase is on, else the controller's idle answer.
    virtual bool StopEngage();
    virtual void StartApproach() {}
    virtual bool IsPlacing() const { return Phase() == TargetFollowController::kPlacing; }
    virtual bool IsUsing() const { return Phase() == TargetFollowController::kUsing; }
    virtual bool IsAboard() const { return Phase() == TargetFollowController::kAboard; }
    // 0 without a use, else the phase past the approach: 1 placing, 2 using, 3 aboard.
    virtual int32_t GetUseCode() const;
    virtual void LeaveUse(int32_t kind);
    virtual EntityHandle* GetTarget(EntityHandle* out) const;
    virtual TargetFollowController* GetController() const { return controller; }
    // The handedness object, or null while the component has none.
    virtual const HandednessObject* GetHandednessObject() const { return handedness; }

    // The per-frame operation: follows the controller and updates the players.
    virtual void Update();
    void FrameWork() override { Update(); }
    virtual void FinishUse();
    // Copies a whole request into the relay.
    void SetRelayRequest(const UseRequest& source);
    UseRequestRelay* GetRelay() const { return relay; }

    // What the character's message handler tells the component.
    void Refresh() override { ++refreshes; }
    void Rebuild() { ++rebuilds; }

    TargetFollowController* controller = nullptr;  // owned
    uint8_t placementValid = 0;
    Transform placement{};
    uint8_t placementFlag = 0;
    void* placementHint = nullptr;
    int32_t side = 0;
    AnimActionPlayer playerA;
    AnimActionPlayer playerB;
    AnimActionPlayer alignPlayer;
    AnimActionPlayer turnPlayer;
    EntityHandle useTarget;
    uint8_t useFlag = 0;
    uint64_t pendingKeyA = 0, pendingKeyB = 0, pendingKeyC = 0;
    uint64_t actionKey = 0;
    UseParameterBlock parameters{};
    UseRequestRelay* relay = nullptr;  // owned
    uint8_t eventPending = 0;
    uint32_t refreshes = 0;
    uint32_t rebuilds = 0;
    const HandednessObject* handedness = nullptr;  // not owned

private:
    int32_t Phase() const {
        return controller != nullptr ? controller->GetState() : TargetFollowController::kNone;
    }
    WorldEntity* LiveUseTarget() const;
    void ClearPlacement();
};
