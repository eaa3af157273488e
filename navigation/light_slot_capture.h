#pragma once

// The light slots a render worker captures: the callback the frame snapshot hands to the render
// worker set-up. It reads only the frame record's copies (the settings block and the 32 light
// slots), which the snapshot has filled before the set-up starts.

#include <cstdint>

struct FrameRecord;

// The slots of this kind are the ones captured.
constexpr uint32_t kCapturedLightKind = 3;
// A selection of every slot; any value below 32 selects that slot alone.
constexpr uint64_t kAllLightSlots = ~uint64_t{0};

// out[0] := the number of captured slots, then one value per captured slot in slot order: its
// range times the brightness of its colour, times the settings' intensity, halved for a slot
// without its flag bit. A record without its copies captures nothing.
void LightSlotCaptureCallback(const FrameRecord* frame, int32_t worker, void* state, uint64_t selection,
                              float* out);
