#pragma once

// The engine's view records: the view record a frame renders from, the view-options record,
// and the special view mode during which the frame does not tick the world's entities.

#include <cstdint>

#include "engine/world/transform.h"

bool InSpecialViewMode();
void SetSpecialViewMode(bool on);

struct ViewRecord {
    // Member-wise copy; the seven flag bits are copied one by one, so the destination keeps
    // the eighth bit of that byte.
    static ViewRecord* Assign(ViewRecord* destination, const ViewRecord* source);
    // The same copy without the last four 32-bit words, which keep their destination values.
    static ViewRecord* AssignCore(ViewRecord* destination, const ViewRecord* source);

    Vec4 position;
    Vec4 forward;
    float fieldOfView;
    float nearPlane;
    float farPlane;
    int32_t viewIndex;
    uint8_t split : 1;
    uint8_t primary : 1;
    uint8_t mirrored : 1;
    uint8_t overlay : 1;
    uint8_t letterbox : 1;
    uint8_t frozen : 1;
    uint8_t hidden : 1;
    uint8_t ownBit : 1;  // the record's own bit, never copied
    uint16_t state;
    uint32_t tailWords[4];
};

struct ViewOptionsRecord {
    static constexpr int32_t kLayerCount = 8;

    // Member-wise copy of every member in order, the layer array by a block copy.
    static ViewOptionsRecord* Assign(ViewOptionsRecord* destination, const ViewOptionsRecord* source);

    uint8_t pending;
    uint8_t overrideOn;
    uint8_t firstTest;
    uint8_t secondTest;
    int32_t mode;
    int32_t outputMode;
    uint64_t frameSteps;
    uint64_t streamState;
    Vec4 tint;
    uint8_t layers[kLayerCount];
};

// The engine's view records, one per view; view 0 is the main view. Null outside 0..kViewCount-1.
constexpr int32_t kViewCount = 4;
ViewRecord* GetViewRecord(int32_t index);

// The renderer's two view slots: its view setter keeps a copy of the record it was last given
// for each slot, and counts the calls, so a caller can read back what the frame rendered.
namespace RendererViews {
constexpr int32_t kSlotCount = 2;
// Slots outside 0..kSlotCount-1 are refused.
void Set(const ViewRecord* view, int32_t slot);
// The record last set for the slot, or null before the first set.
const ViewRecord* Get(int32_t slot);
int32_t SetCalls();
void ResetForTests();
}  // namespace RendererViews
