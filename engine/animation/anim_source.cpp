/*
 * Starts clips on the source behind an animation parameter and keeps process-wide play statistics.
 */
#include "engine/animation/anim_source.h"

#include <atomic>

#include "engine/animation/animation.h"

AnimSource* GetAnimSource(const AnimParameter* parameter) {
    // The cast checks nothing: object must really point to an AnimSource, or be null.
    return parameter != nullptr ? static_cast<AnimSource*>(const_cast<void*>(parameter->object)) : nullptr;
}

namespace {
std::atomic<uint32_t> g_plays{0};
std::atomic<uint64_t> g_lastClip{0};
}  // namespace

void PlayAnimParameter(AnimParameter* parameter, uint64_t clip, const AnimPlaySettings& settings) {
    if (AnimSource* source = GetAnimSource(parameter)) {
        source->clip = clip;
        source->rate = settings.rate;
        AnimSource::SetTime(source, settings.time);
    }
    // Counted even without a source; relaxed order means a reader may pair a new count with an
    // older clip.
    g_lastClip.store(clip, std::memory_order_relaxed);
    g_plays.fetch_add(1, std::memory_order_relaxed);
}

uint32_t AnimParameterPlayCount() {
    return g_plays.load(std::memory_order_relaxed);
}

uint64_t LastPlayedClip() {
    return g_lastClip.load(std::memory_order_relaxed);
}
