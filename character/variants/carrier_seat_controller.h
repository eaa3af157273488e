#pragma once

// The carrier's seat controller: what it answers riders about its seats (control, value,
// flag), the side they leave by, the seat a warp picks and the transform they leave to. A
// carrier without one gives exit side 0, warp side 0 and value 0.

#include <cstdint>

#include "character/class/character_component_table.h"
#include "engine/world/transform.h"

class Character;

class CarrierSeatController {
public:
    virtual ~CarrierSeatController() = default;
    virtual bool HasSeatControl(int32_t /*seat*/) const { return false; }
    virtual float SeatValue(int32_t /*seat*/) const { return 0.0f; }
    virtual bool SeatFlag(int32_t /*seat*/) const { return false; }
    // 0 or 1: the side; 2: not now, ask again next frame.
    virtual int32_t ChooseExitSide(const Character* /*rider*/, bool /*seatIsOne*/) { return exitSide; }
    // 1 makes a warping rider use the other seat name.
    virtual int32_t GetWarpSide(const Character* /*rider*/, int32_t /*seat*/) { return warpSide; }
    // Where the rider leaving a seat ends up; the exit interface of the carrier.
    virtual Transform GetExitTransform(const Character* /*rider*/, bool /*seatIsOne*/) {
        return exitTransform;
    }
    virtual void NotifyExit(const Character* /*rider*/, int32_t /*value*/) { ++exitNotices; }

    int32_t exitSide = 0;
    int32_t warpSide = 0;
    Transform exitTransform;
    uint32_t exitNotices = 0;
};

// The carrier's slot-16 component: its two hold tests read two pairs of flag bytes, and a
// holding carrier keeps its riders' hands off and its seats from being free.
class CarrierHoldComponent : public TableComponent {
public:
    static constexpr int32_t kSlot = 16;
    // The carrier's component, or null when it has none.
    static const CarrierHoldComponent* Of(const Character* carrier);
    static bool HoldsA(const CarrierHoldComponent* state) {
        return state != nullptr && (state->bytes[0] != 0 || state->bytes[1] != 0);
    }
    static bool HoldsB(const CarrierHoldComponent* state) {
        return state != nullptr && (state->bytes[2] != 0 || state->bytes[3] != 0);
    }
    uint8_t bytes[4] = {};
};

class CharacterVariantB;

// The carrier's control module as its front rider drives it: updated by the rider each frame,
// busy while either busy byte is set, and answering the control the rider's ride object takes
// (two values). A carrier without one is driven by nobody.
class CarrierControlModule {
public:
    virtual ~CarrierControlModule() = default;
    // moving: the rider is boarding, leaving or changing seats.
    virtual void Update(const Character* rider, CharacterVariantB* /*carrier*/, bool moving) {
        lastRider = rider;
        lastMoving = moving ? 1 : 0;
        ++updates;
    }
    virtual void SecondUpdate(CharacterVariantB* /*carrier*/) { ++secondUpdates; }
    virtual void ComputeAnswer(const Character* /*rider*/, CharacterVariantB* /*carrier*/, bool /*moving*/,
                               float out[2]) {
        out[0] = answer[0];
        out[1] = answer[1];
    }
    static bool IsBusy(const CarrierControlModule* module) {
        return module->busy[0] != 0 || module->busy[1] != 0;
    }

    uint8_t busy[2] = {};
    float answer[2] = {};
    const Character* lastRider = nullptr;
    uint8_t lastMoving = 0;
    uint32_t updates = 0;
    uint32_t secondUpdates = 0;
};
