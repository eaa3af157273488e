/*
 * Answers whether a graph's play has reached a named event, comparing the event's time in the clip
 * with the time played.
 */
#include "engine/animation/graph_events.h"

#include "engine/animation/anim_clip.h"

namespace AnimGraphEvents {

bool QueryEvent(const AnimGraph* graph, uint64_t event, int32_t /*flag*/) {
    if (graph == nullptr) return false;
    const AnimClip* clip = graph->player.state != 0 ? AnimClips::Find(graph->player.state) : nullptr;
    float played = graph->player.time;
    // Also taken when the player has a state but no clip is found for it. Clip and played time
    // must switch together, or the event would be measured against the wrong clock.
    if (clip == nullptr && graph->activeState != nullptr) {
        clip = AnimClips::Find(graph->activeState->clipKey);
        played = graph->activeState->playTime;
    }
    bool found = false;
    const float at = AnimClip::FindEventTime(clip, event, 0.0f, &found);
    return found && played >= at;
}

}  // namespace AnimGraphEvents
