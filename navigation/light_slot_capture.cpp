/*
 * Filters a frame's light slots by selection and kind, and packs one weighted value for each match
 * behind a leading count.
 */
#include "navigation/light_slot_capture.h"

#include "engine/render/frame.h"

namespace {

constexpr float kUnflaggedWeight = 0.5f;

float Brightness(const Vec4& colour) {
    return 0.2126f * colour.x + 0.7152f * colour.y + 0.0722f * colour.z;
}

}  // namespace

void LightSlotCaptureCallback(const FrameRecord* frame, int32_t, void*, uint64_t selection, float* out) {
    if (out == nullptr) return;
    // Set before the checks, so an incomplete record reads as zero captured.
    out[0] = 0.0f;
    if (frame == nullptr || frame->lightSlots == nullptr || frame->frameSettings == nullptr) return;
    int32_t captured = 0;
    for (int32_t i = 0; i < kLightSlotCount; ++i) {
        if (selection != kAllLightSlots && selection != static_cast<uint64_t>(i)) continue;
        const LightSlotRecord& slot = frame->lightSlots[i];
        if ((slot.bits & LightSlotRecord::kKindMask) != kCapturedLightKind) continue;
        const float weight = (slot.bits & LightSlotRecord::kFlagBit) != 0 ? 1.0f : kUnflaggedWeight;
        // The increment comes first because out[0] is the count, so out needs room for
        // kLightSlotCount + 1 floats. Range 10, brightness 1 and intensity 2 without the flag give
        // 10 * 1 * 2 * 0.5 = 10.
        out[++captured] = slot.range * Brightness(slot.colour) * frame->frameSettings->intensity * weight;
    }
    out[0] = static_cast<float>(captured);
}
