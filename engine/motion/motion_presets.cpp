/*
 * Writes the given argument and values into the caller's preset and adds one to a process-wide
 * count. ChooseFor goes through Choose, so it is counted once as well, and a null entity gives the
 * same preset as argument 0.
 */
#include "engine/motion/motion_presets.h"

#include <atomic>

#include "engine/world/entity.h"

namespace {

std::atomic<uint64_t> g_chosen{0};

}  // namespace

MotionPreset* MotionPresets::Choose(uint64_t arg, MotionPreset* out, float first, float second) {
    *out = MotionPreset{arg, first, second};
    g_chosen.fetch_add(1, std::memory_order_relaxed);
    return out;
}

MotionPreset* MotionPresets::ChooseFor(const WorldEntity* other, MotionPreset* out, float first,
                                       float second) {
    return Choose(other != nullptr ? static_cast<uint64_t>(other->id) : 0, out, first, second);
}

uint64_t MotionPresets::Chosen() {
    return g_chosen.load(std::memory_order_relaxed);
}
