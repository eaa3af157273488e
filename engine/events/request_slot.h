#pragma once

// The engine's request slot: what a start request waits on. Armed for a target and a slot
// index, it reports back to the engine when the request is taken, refused or cancelled.

#include <cstdint>

#include "engine/world/entity.h"

struct EngineRequestSlot {
    static constexpr uint8_t kArmed = 0x02;

    EntityHandle target;
    uint32_t id = 0;
    uint8_t flags = 0;

    bool IsArmed() const { return (flags & kArmed) != 0; }
    // Waits on the target's slot `id`.
    static void Arm(EngineRequestSlot* slot, const EntityHandle& target, uint32_t id);
    // flag set: idle (armed cleared); flag clear: in use (armed kept).
    static void SetIdle(EngineRequestSlot* slot, bool flag);
    // Tells the engine the request is gone and empties the slot.
    static void Cancel(EngineRequestSlot* slot);
    // Tells the engine for the target that the request under the slot's id is being served.
    static void Notify(EngineRequestSlot* slot);
    // Posts the slot's refusal event for its target, with its id.
    static void PostRefusal(EngineRequestSlot* slot);
    // Moves `from` into `to`, cancelling an armed `to` first; `from` is left empty.
    static void MoveInto(EngineRequestSlot* to, EngineRequestSlot* from);

    // What the engine was told, for tests.
    struct Totals {
        uint64_t cancelled;
        uint64_t notified;
        uint64_t refused;
    };
    static Totals GetTotals();
    static void ResetTotals();
};
