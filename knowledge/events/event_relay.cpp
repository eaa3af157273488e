/*
 * Each update overwrites the one before it; a null relay leaves it uncounted.
 */
#include "knowledge/events/event_relay.h"

void EventRelay::Update(EventRelay* relay, const EventRelayUpdate& update, uint64_t value) {
    if (relay == nullptr) return;
    relay->lastHandle = update.handle;
    relay->lastValue = value;
    ++relay->updates;
}
