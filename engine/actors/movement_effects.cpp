/*
 * Fills effect records from an event and its entity, and keeps the count and the last of the
 * records submitted. Fill touches only the caller's record and takes no lock, while the other
 * functions share one sink under its mutex.
 */
#include "engine/actors/movement_effects.h"

#include <mutex>

#include "engine/world/world.h"

namespace {

struct Sink {
    std::mutex mutex;
    uint64_t submitted = 0;
    MovementEffectRecord last;
};

Sink& TheSink() {
    static Sink sink;
    return sink;
}

}  // namespace

namespace MovementEffects {

// Leaves the record's key and contacts as they were. A null event gives name 0 and no cue target;
// a null entity gives an empty source.
void Fill(MovementEffectRecord* record, const NamedEventParams* event, const WorldEntity* entity,
          int32_t /*a*/, uint8_t surface, int32_t /*b*/) {
    record->eventName = event != nullptr ? event->name : 0;
    record->source = entity != nullptr ? entity->GetHandle() : EntityHandle{};
    record->surface = surface;
    const NamedEventParams::Parameter* target =
        event != nullptr ? NamedEventParams::Find(event, kCueTargetParam) : nullptr;
    // The parameter's value is an entity id, looked up now so that the record carries a handle; an
    // id that finds nobody leaves the cue target empty.
    const WorldEntity* named = target != nullptr ? World::FindEntityById(target->value) : nullptr;
    record->cueTarget = named != nullptr ? named->GetHandle() : EntityHandle{};
}

void Submit(const MovementEffectRecord& record) {
    const std::lock_guard hold(TheSink().mutex);
    ++TheSink().submitted;
    TheSink().last = record;
}

uint64_t Submitted() {
    const std::lock_guard hold(TheSink().mutex);
    return TheSink().submitted;
}

MovementEffectRecord Last() {
    const std::lock_guard hold(TheSink().mutex);
    return TheSink().last;
}

void Reset() {
    const std::lock_guard hold(TheSink().mutex);
    TheSink().submitted = 0;
    TheSink().last = MovementEffectRecord{};
}

}  // namespace MovementEffects
