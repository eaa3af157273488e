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
