#pragma once

// The engine records the frame snapshot copies into frame memory and the render side reads:
// the settings block of each settings index, post-process, light slots, lighting, environment
// and output records, the render camera's pair record and the small entries of the snapshot's
// lists. The layouts are ours; each keeps what a render step reads.

#include <cstdint>

#include "engine/render/hazard_table.h"
#include "engine/world/transform.h"

// One of the two clock blocks the snapshot takes from service 1.
struct FrameClockBlock {
    static constexpr int32_t kWideCount = 9;
    static constexpr int32_t kNarrowCount = 8;

    uint64_t wide[kWideCount];
    uint32_t narrow[kNarrowCount];
};

// An entry of the engine's settings table, one per settings index.
struct RenderSettingsBlock {
    // View floats and the view-mode values.
    float viewFloats[3];
    uint8_t overrideByte;
    uint8_t secondOverrideByte;
    int32_t overrideValue;
    uint8_t featureBytes[2];
    uint32_t outputStateValue;
    uint8_t engineCopyByte;
    // Highlights: the snapshot collects them only while a count is above 0.
    int32_t highlightCounts[3];
    // Light slots and the lighting set-up.
    int32_t slotMode;
    int32_t shiftValue;
    float slotValue;
    float slotLimit;
    // The sun: colour, intensity and direction.
    float colour[3];
    float intensity;
    Vec4 direction;
    // Detail tiers.
    uint32_t detailCount;
    uint8_t detailSwitches[3];
    uint8_t detailThreeAllowed;
    // Render-path switches and values.
    float stampFloat;
    uint8_t pathSwitches[5];
    float pathValue;
    float pathScale;
    float pathFloat;
    // The interface.
    uint8_t interfaceSwitch;
    uint8_t secondInterfaceSwitch;
    uint8_t secondaryInterfaceSwitch;
    int32_t interfaceOffValue;
    uint8_t presentationByte;
    // The player's linked object's box.
    uint8_t linkedByte;
    Vec4 halfExtents;
    uint8_t boxDebug;
    float playerValue;
    // Values the snapshot keeps from frame to frame.
    uint64_t memoryTime;
    Vec4 memoryVector;
    float memoryValue;
    uint8_t memorySwitch;
    // Further switches and values of steps that only pass them on.
    uint8_t extraSwitches[4];
    float extraValues[4];
    // The render view set-up: the first focus region's distance and extent, the resolution
    // exponent of its pass, the second region's extent and the request's flags.
    float focusDistance;
    float focusExtent;
    int32_t focusResolutionExponent;
    float secondFocusExtent;
    uint8_t skipRequestFlag;
    uint8_t noCullFlag;
};

// The view-options values the render side reads beside the engine's view-options record.
struct RenderViewOptions {
    uint32_t detailValue;
    uint32_t detailCount;
    uint8_t detailSwitch;
    uint8_t secondOutput;
    uint8_t adaptive;
    int32_t outputValue;
    int32_t presentationValue;
    int32_t kind;
    float slotParameter;
    uint8_t passByte;
    float passFloat;
    int32_t passValue;
    Vec4 position;
    Vec4 direction;
};

struct PostProcessRecord {
    Vec4 parameters[4];
    float exposure;
};

struct LightingRecord {
    Vec4 direction;
    Vec4 colour;
    float intensity;
    uint32_t refreshes;  // how often the engine refreshed it
};

struct EnvironmentRecord {
    Vec4 colours[2];
};

// A screen output's size, mode and scale, as the frame snapshot copies it.
struct ScreenOutputRecord {
    uint32_t width;
    uint32_t height;
    int32_t mode;
    float scale;
};

// The render camera's record the snapshot copies.
struct CameraPairRecord {
    float matrices[4][16];
    Vec4 position;
    Vec4 direction;
    uint8_t flag;
};

// A shape the engine draws beside the world this frame.
struct ExtraShapeRecord {
    Vec4 centre;
    Vec4 extent;
};

// The snapshot's highlight entries: a character, where it is marked and how.
struct HighlightEntry {
    void* object;
    Vec4 position;
    uint8_t kind;
};
constexpr int32_t kHighlightCapacity = 4;

// A draw request the engine queues for the frame.
struct DrawRequestRecord {
    uint64_t key;
    Vec4 position;
};

// A focus region the render view set-up builds: a centre snapped to its grid and the view's
// direction, the region's scale and the values the engine's region builder derives.
struct FocusRegionRecord {
    Vec4 centre;
    Vec4 direction;
    float scale;
    float inverseExtent;
    float constants[2];
    uint8_t finished;
};

// What the first focus region writes into the frame record.
struct FocusRegionFields {
    Vec4 centres[2];  // snapped; w holds the extent A
    float extent;
    float texelSize;  // a / R
    Vec4 passValue;   // read back from the region's pass
    Vec4 direction;   // d, masked
    FocusRegionRecord regions[2];
};
