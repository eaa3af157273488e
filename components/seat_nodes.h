#pragma once

// The rider's graph nodes that place graph outputs on a carrier's seats: the base seat node
// (carrier and seat mode) with two kinds that share its operations, the node that follows the
// rider's own seat with the carrier's height and riding key, and the node that spreads both
// seat points over the rider's graph. Each reads the rider's ride component afresh through
// the owner's component table; none keeps a pointer to it.

#include <cstdint>

#include "character/variants/small_component_base.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

class CharacterComponent15;

class SeatNode : public SmallComponentBase {
public:
    static constexpr uint64_t kTypeHash = 0x2065ea03da5ae464;
    static constexpr int32_t kCarrierTransformMode = 2;

    void OnActivate(GraphNodeResult* result, const GraphNodeParams* params, int32_t a) override;
    // The carrier's transform (mode 2) or its reference point of the mode's seat; false,
    // out kept, without a live carrier.
    bool GetTarget(Transform* out) const;
    void ApplyToOutput(GraphOutput* target) const;
    void ApplyToOwnOutput();
    void CopyTarget(Transform* record) const { GetTarget(record); }
    void OnRiderLeft();
    void ReleaseHeld();
    int32_t GetSeatOfOwner() const;
    // While the owner dismounts: its exit action aims at the carrier's exit transform and
    // the carrier is told. The answer is the hand-over of a follow-up object, and no object
    // here offers one, so it is null.
    void* ExitStep();
    // The owner's ride component, read through its table each time; null for a non-character.
    CharacterComponent15* RideOfOwner() const;

    EntityHandle carrier;
    int32_t seatMode = 0;
};

class SeatNodeB : public SeatNode {
public:
    static constexpr uint64_t kTypeHash = 0x92737a792dd02891;
};

class SeatNodeC : public SeatNode {
public:
    static constexpr uint64_t kTypeHash = 0xb1620304ca927bdf;
};

class RiderSeatNode : public SeatNode {
public:
    static constexpr uint64_t kTypeHash = 0xf12ec89b917e8827;
    static constexpr uint64_t kProgressNode = 0x44b587fec5b6de77;
    static constexpr uint64_t kHeightOutput = 0x6fa5eeee95d2d474;
    static constexpr int32_t kNotACharacter = 0xcf10003;

    void OnActivate(GraphNodeResult* result, const GraphNodeParams* params, int32_t a) override;
    void Apply(GraphOutput* target);
    void RefreshKey(GraphOutput* target);
    int32_t GetSeat() const { return seat; }
    void GetSeatTransform(Transform* out, uint8_t* set) const;

    int32_t seat = 0;
    float carrierHeight = 0.0f;
};

class SeatPointsNode : public SmallComponentBase {
public:
    static constexpr uint64_t kTypeHash = 0xc28c062e5c4b9813;

    void OnActivate(GraphNodeResult* result, const GraphNodeParams* params, int32_t a) override;
    // Both seat points on the rider's graph, then the output (when given) on the owner's seat.
    void Apply(GraphOutput* target);

    EntityHandle carrier;
};
