#pragma once

// A point beside a carrier's slot where a character boards it: one per slot and side. The
// carrier builds and releases its points; the point keeps its place in the world and whether
// it moved since it was last placed.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

class BoardingPoint {
public:
    // Placed at the carrier's reference point for the slot, moved out to the slot's named point
    // on the side (the name is the carrier's for the slot and side).
    BoardingPoint(const Transform& reference, const EntityHandle& carrier, int32_t slot, int32_t side,
                  uint64_t pointName);
    // Built in zeroed memory from the engine heap; null when allocation fails. Destroy releases
    // the point and frees it (nothing for null).
    static BoardingPoint* Create(const Transform& reference, const EntityHandle& carrier, int32_t slot,
                                 int32_t side, uint64_t pointName);
    static void Destroy(BoardingPoint* point);
    // Takes the point out of the world's point list; a second call does nothing.
    static void Release(BoardingPoint* point);
    // Placed again from the reference while the point is flagged; the flag is then cleared.
    static void Refresh(BoardingPoint* point, const Transform& reference);
    // The named point in the frame of the slot's reference: one metre out to the side.
    static Vec4 LocalOffset(int32_t side);

    EntityHandle carrier;
    int32_t slot;
    int32_t side;
    uint64_t pointName;
    Transform transform;
    uint8_t changed = 0;
    uint8_t released = 0;
    uint32_t id = 0;  // the engine's object id

private:
    void Place(const Transform& reference);
};
