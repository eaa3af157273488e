#pragma once

// Holds back repeats of named events: a throttle key recorded less than kHoldTime ago is
// refused, so an event that several layers or loops raise at once plays once. Keys are kept
// in a small ring; the oldest record gives way to a new key. Times are on the events' own
// clock, the frame steps the engine raised events over, so a repeat is judged by the
// animation time between the two whatever the wall clock did.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/events/named_event_params.h"

struct EventThrottle {
    static constexpr int32_t kCapacity = 16;
    static constexpr GameTime kHoldTime = 0x80000000;  // half a second

    struct Entry {
        uint64_t key;
        GameTime time;
    };
    Entry records[kCapacity];
    int32_t next;
    uint64_t accepted;
    uint64_t held;

    // False for a key recorded within the hold time; key 0 is never held. The list and the
    // three flags are what the event says of itself; they do not change the answer here.
    static bool Accept(EventThrottle* throttle, const EventParams* list, uint64_t key, bool footContact,
                       uint8_t throttleFlag, uint8_t mirror);
    static void Record(EventThrottle* throttle, uint64_t key);
    // The process-wide totals of every throttle, for the run's summary.
    static uint64_t TotalHeld();
    static uint64_t TotalAccepted();
    static void ResetTotals();
    static void AdvanceClock(float seconds);
    static GameTime ClockNow();
};
