/*
 * Plays lists of timed events on entities and passes the events each step crosses to callbacks.
 * Lists are filed first, by AddListFromData or FileList; Play then starts a playback that points
 * to one, and Step moves all playbacks forward. An event goes to the owner handler first and
 * reaches the raiser only if that handler does not take it. One lock guards the lists, playbacks,
 * callbacks and counts, but Step lets it go while callbacks run. The raiser may set a host object
 * per playback, which goes to the release callback when the playback ends.
 */
#include "engine/animation/clip_events.h"

#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/events/event_throttle.h"
#include "engine/world/world_build.h"

namespace {

struct Playback {
    EntityHandle entity;
    const ClipEventList* list;
    uint64_t context;
    float time;
    void* host;
};

void ReleaseHost(ClipEvents::HostRelease release, void* host) {
    if (host != nullptr && release != nullptr) release(host);
}

struct State {
    State() = default;
    // A copy would hold the same hosts and release them a second time in its destructor.
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    // A run that ends without stopping its clips still gives their hosts back.
    ~State() {
        for (const Playback& playback : playbacks) ReleaseHost(release, playback.host);
    }

    std::mutex lock;
    // Adding at the end of a deque does not move its elements, so the pointers in `lists` and in
    // running playbacks stay valid as more lists are read.
    std::deque<ClipEventList> owned;
    std::vector<const ClipEventList*> lists;
    std::vector<Playback> playbacks;
    ClipEvents::Raiser raiser = nullptr;
    ClipEvents::HostRelease release = nullptr;
    ClipEvents::OwnerHandler ownerHandler = nullptr;
    uint64_t raised = 0;
    uint64_t taken = 0;
};

State& GetState() {
    static State state;
    return state;
}

uint64_t Key(const char* name) {
    return HashName64(name);
}

// The caller must hold the lock. With several lists under one clip key, the one filed first is
// found.
const ClipEventList* FindLocked(State& state, uint64_t clipKey) {
    for (const ClipEventList* list : state.lists)
        if (list->clipKey == clipKey) return list;
    return nullptr;
}

// A text name wins over a number when both are given. A whole number is turned into a float too,
// so 1 and 1.0 give the same value.
bool ReadParameter(const PropertyTree* item, NamedEventParams::Parameter* out) {
    if (item == nullptr) return false;
    out->key = WorldBuild::ReadKeyText(item, "key");
    if (out->key == 0) return false;
    if (const PropertyValue* name = item->Find(Key("name"));
        name != nullptr && name->kind == PropertyKind::kText) {
        out->value = WorldBuild::ParseKeyText(name->text.c_str());
        return true;
    }
    const PropertyValue* value = item->Find(Key("value"));
    if (value == nullptr || (value->kind != PropertyKind::kFloat && value->kind != PropertyKind::kInt))
        return false;
    const float number = value->kind == PropertyKind::kFloat ? static_cast<float>(value->floatValue)
                                                             : static_cast<float>(value->intValue);
    // The float fills only four bytes of the value, so the rest are cleared first to keep the
    // result the same for equal numbers.
    out->value = 0;
    std::memcpy(&out->value, &number, sizeof(number));
    return true;
}

bool ReadEntry(const PropertyTree* event, ClipEventList::Entry* out, float duration) {
    if (event == nullptr) return false;
    out->time = static_cast<float>(event->GetFloat(Key("time"), -1.0));
    out->params.name = WorldBuild::ReadKeyText(event, "type");
    out->throttleKey = WorldBuild::ReadKeyText(event, "throttle");
    // Written as a negated range so that a NaN time fails as well. A missing time reads as -1 and
    // is refused. In a clip of 2 seconds, 0 is allowed and 2.0 is not, because the clip has
    // wrapped to 0 by then.
    if (!(out->time >= 0.0f && out->time < duration) || out->params.name == 0) return false;
    const PropertyValue* list = event->Find(Key("parameters"));
    if (list == nullptr) return true;
    if (list->kind != PropertyKind::kList || list->tree == nullptr ||
        list->tree->Count() > NamedEventParams::kCapacity)
        return false;
    for (size_t i = 0; i < list->tree->Count(); ++i) {
        const PropertyValue* item = list->tree->At(i);
        if (item->kind != PropertyKind::kTree ||
            !ReadParameter(item->tree, &out->params.parameters[out->params.count]))
            return false;
        ++out->params.count;
    }
    return true;
}

// The entries whose times lie in [from, to), in list order.
void CollectPassed(const ClipEventList* list, float from, float to,
                   std::vector<const ClipEventList::Entry*>* out) {
    for (int32_t i = 0; i < list->count; ++i) {
        const ClipEventList::Entry* entry = &list->entries[i];
        if (entry->time >= from && entry->time < to) out->push_back(entry);
    }
}

void ReleaseHost(State& state, void* host) {
    ReleaseHost(state.release, host);
}

}  // namespace

namespace ClipEvents {

void SetRaiser(Raiser raiser, HostRelease release) {
    State& state = GetState();
    std::lock_guard<std::mutex> hold(state.lock);
    state.raiser = raiser;
    state.release = release;
}

void SetOwnerHandler(OwnerHandler handler) {
    State& state = GetState();
    std::lock_guard<std::mutex> hold(state.lock);
    state.ownerHandler = handler;
}

bool AddListFromData(uint64_t clipKey, const PropertyTree* data, const char** whyRefused) {
    ClipEventList list{};
    list.clipKey = clipKey;
    list.duration = static_cast<float>(data->GetFloat(Key("duration"), 0.0));
    if (!(list.duration > 0.0f) || !std::isfinite(list.duration)) {
        *whyRefused = "its duration is not a number of seconds above 0";
        return false;
    }
    const PropertyValue* events = data->Find(Key("events"));
    if (events == nullptr || events->kind != PropertyKind::kList || events->tree == nullptr ||
        events->tree->Count() > ClipEventList::kCapacity) {
        *whyRefused = "its events are not a list of at most eight events";
        return false;
    }
    for (size_t i = 0; i < events->tree->Count(); ++i) {
        const PropertyValue* event = events->tree->At(i);
        // The entry is read in place, and the count goes up only after it passes. A refusal drops
        // the whole local list, so nothing of it is filed.
        if (!ReadEntry(event->kind == PropertyKind::kTree ? event->tree : nullptr, &list.entries[list.count],
                       list.duration)) {
            *whyRefused =
                "an event has no type, a time outside the clip or a parameter without key and value";
            return false;
        }
        ++list.count;
    }
    State& state = GetState();
    std::lock_guard<std::mutex> hold(state.lock);
    state.lists.push_back(&state.owned.emplace_back(list));
    return true;
}

void FileList(const ClipEventList* list) {
    State& state = GetState();
    std::lock_guard<std::mutex> hold(state.lock);
    state.lists.push_back(list);
}

const ClipEventList* FindList(uint64_t clipKey) {
    State& state = GetState();
    std::lock_guard<std::mutex> hold(state.lock);
    return FindLocked(state, clipKey);
}

bool Play(const EntityHandle& entity, uint64_t clipKey, uint64_t context) {
    State& state = GetState();
    std::lock_guard<std::mutex> hold(state.lock);
    const ClipEventList* list = FindLocked(state, clipKey);
    if (list == nullptr || entity.Resolve() == nullptr) return false;
    // One playback per entity is a rule Step depends on, since it finds a playback again by its
    // entity alone.
    for (const Playback& playback : state.playbacks)
        if (playback.entity == entity) return false;
    state.playbacks.push_back({entity, list, context, 0.0f, nullptr});
    return true;
}

// Callbacks run on the calling thread with the lock released, so they may call Play or StopAll.
// The host release callback runs under the lock and must not call back into functions here that
// take it.
void Step(float seconds) {
    EventThrottle::AdvanceClock(seconds);
    State& state = GetState();
    std::unique_lock<std::mutex> hold(state.lock);
    std::vector<const ClipEventList::Entry*> passed;
    for (size_t i = 0; i < state.playbacks.size();) {
        Playback& playback = state.playbacks[i];
        WorldEntity* entity = playback.entity.Resolve();
        if (entity == nullptr) {
            ReleaseHost(state, playback.host);
            // The next playback moves into this slot, so the index stays as it is.
            state.playbacks.erase(state.playbacks.begin() + static_cast<ptrdiff_t>(i));
            continue;
        }
        const float duration = playback.list->duration;
        const float from = playback.time;
        // A step is cut to one clip length, so an event is raised at most once per step. A zero or
        // negative step moves nothing.
        const float to = from + (seconds > 0.0f ? std::fmin(seconds, duration) : 0.0f);
        passed.clear();
        CollectPassed(playback.list, from, std::fmin(to, duration), &passed);
        // The part after the wrap. With a duration of 2, a time of 1.5 and a step of 1, `to` is
        // 2.5: first [1.5, 2) is collected, then [0, 0.5), and the new time is 0.5.
        if (to >= duration) CollectPassed(playback.list, 0.0f, to - duration, &passed);
        playback.time = to >= duration ? to - duration : to;
        // Everything the callbacks need is copied out here, because a Play call made while
        // unlocked may grow the vector and leave `playback` dangling.
        const Raiser raiser = state.raiser;
        const OwnerHandler ownerHandler = state.ownerHandler;
        const uint64_t context = playback.context;
        const EntityHandle handle = playback.entity;
        const ClipEventList* list = playback.list;
        void* host = playback.host;
        // The raiser may play other clips or end its entity: it runs without the lock.
        size_t taken = 0;
        hold.unlock();
        for (const ClipEventList::Entry* entry : passed) {
            const NamedEventSource source{list->clipKey, &entry->params, entry->throttleKey, 0, 0,
                                          list->clipKey};
            // Resolved again for each event, since the callback for an earlier one may have ended
            // the entity.
            WorldEntity* owner = handle.Resolve();
            if (owner == nullptr) continue;
            if (ownerHandler != nullptr && ownerHandler(owner, &source)) {
                ++taken;
                continue;
            }
            if (raiser != nullptr) raiser(owner, &source, context, &host);
        }
        hold.lock();
        state.raised += passed.size() - taken;
        state.taken += taken;
        // Other playbacks may have joined while unlocked: find this one again by its entity.
        for (size_t j = 0; j < state.playbacks.size(); ++j) {
            if (!(state.playbacks[j].entity == handle)) continue;
            // Stores what the raiser left in the slot, so the next step hands it the same host and
            // the playback's end can release it.
            state.playbacks[j].host = host;
            i = j;
            break;
        }
        ++i;
    }
}

int32_t PlaybackCount() {
    State& state = GetState();
    std::lock_guard<std::mutex> hold(state.lock);
    return static_cast<int32_t>(state.playbacks.size());
}

uint64_t RaisedCount() {
    State& state = GetState();
    std::lock_guard<std::mutex> hold(state.lock);
    return state.raised;
}

uint64_t TakenCount() {
    State& state = GetState();
    std::lock_guard<std::mutex> hold(state.lock);
    return state.taken;
}

void StopAll() {
    State& state = GetState();
    std::lock_guard<std::mutex> hold(state.lock);
    for (const Playback& playback : state.playbacks) ReleaseHost(state, playback.host);
    state.playbacks.clear();
}

void Reset() {
    // StopAll comes first because playbacks point into the lists cleared below. It takes the lock
    // itself, so the lock is taken here only after it returns. The callbacks stay set.
    StopAll();
    State& state = GetState();
    std::lock_guard<std::mutex> hold(state.lock);
    state.lists.clear();
    state.owned.clear();
    state.raised = 0;
    state.taken = 0;
}

}  // namespace ClipEvents
