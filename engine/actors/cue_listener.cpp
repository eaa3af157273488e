/*
 * Records what a listener is told in its own fields, ignoring calls on a null listener.
 */
#include "engine/actors/cue_listener.h"

void CueListener::Notify(CueListener* listener, uint64_t key) {
    if (listener == nullptr) return;
    listener->lastKey = key;
    ++listener->notices;
}

void CueListener::SetCurrentCue(CueListener* listener, const WorldEntity* cue) {
    if (listener == nullptr) return;
    listener->currentCue = EntityHandle::FromEntity(cue);
}

void CueListener::Request(CueListener* listener, uint64_t name) {
    if (listener == nullptr) return;
    // The count runs on past the array: after ten requests it is 10 with eight names stored, so
    // readers must cap it.
    if (listener->requestCount < kRequestCapacity) listener->requested[listener->requestCount] = name;
    ++listener->requestCount;
}
