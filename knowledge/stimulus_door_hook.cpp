// The doors post their opening and closing stimuli into the stimulus ring.

#include "entities/types/door/door_hooks.h"
#include "knowledge/stimulus_ring.h"

namespace {

void PostDoorStimulus(uint64_t name, const Vec4& position, const EntityHandle& source, float value,
                      uint64_t extra) {
    const float factor = static_cast<float>(extra);
    StimulusRing::PostAtPosition(name, position, source, value, extra != 0 ? &factor : nullptr);
}

const bool kStimulusDoorHook = RegisterStimulusDoorHook(&PostDoorStimulus);

}  // namespace
