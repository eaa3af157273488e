#pragma once

// Named events at times of a clip: while a clip plays on an entity, each frame raises the
// events whose times the clip's (looping) play time passed, through the game's raiser. A
// playback ends when its entity is gone; the game's host object of the playback (what
// handles its events) is released with it.

#include <cstdint>

#include "engine/events/named_event_source.h"
#include "engine/world/entity.h"

class PropertyTree;

struct ClipEventList {
    static constexpr int32_t kCapacity = 8;
    struct Entry {
        float time;  // seconds from the clip's start
        uint64_t throttleKey;
        EventParams params;
    };
    uint64_t clipKey;
    float duration;  // seconds; the clip loops
    Entry entries[kCapacity];
    int32_t count;
};

namespace ClipEvents {

// host: the playback's slot for the game's object, null until the game makes one.
using Raiser = void (*)(WorldEntity* entity, const NamedEventSource* source, uint64_t context, void** host);
using HostRelease = void (*)(void* host);
void SetRaiser(Raiser raiser, HostRelease release);
// The entity's own class may take an event first (answering true); the raiser then does not see
// it.
using OwnerHandler = bool (*)(WorldEntity* entity, const NamedEventSource* source);
void SetOwnerHandler(OwnerHandler handler);

// {"key": clip, "duration": s, "events": [{"time": s, "type": key text, "throttle": key text,
// "parameters": [{"key": key text, "name": key text} or {"key", "value": number}]}]}.
bool AddListFromData(uint64_t clipKey, const PropertyTree* data, const char** whyRefused);
// Files a list made in code; the list must outlive its filing.
void FileList(const ClipEventList* list);
const ClipEventList* FindList(uint64_t clipKey);

// Plays the clip's events on the entity from time 0; `context` is handed to the raiser with
// each event. False when the clip has no event list or the entity already plays one.
bool Play(const EntityHandle& entity, uint64_t clipKey, uint64_t context);
// Advances every playback by the step and raises what it passed; drops (and releases the
// host of) a playback whose entity is gone.
void Step(float seconds);
int32_t PlaybackCount();
// Events handed to the raiser, and events the entities' own classes took.
uint64_t RaisedCount();
uint64_t TakenCount();
// Ends every playback, releasing their hosts.
void StopAll();
// StopAll, and forgets the lists.
void Reset();

}  // namespace ClipEvents
