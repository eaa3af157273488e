/*
 * Decides whether a keyed event may play again by comparing its last recorded time with an
 * accumulated clock. Accept only reads the ring and counts its answer; a caller has to follow with
 * Record, or the next repeat finds no entry to be held by. The atomics cover the clock and the
 * totals, not a throttle's own records and counters.
 */
#include "engine/events/event_throttle.h"

#include <atomic>

namespace {

std::atomic<uint64_t> g_held{0};
std::atomic<uint64_t> g_accepted{0};
std::atomic<GameTime> g_eventClock{0};

GameTime Now() {
    return g_eventClock.load(std::memory_order_relaxed);
}

}  // namespace

bool EventThrottle::Accept(EventThrottle* throttle, const EventParams* /*list*/, uint64_t key,
                           bool /*footContact*/, uint8_t /*throttleFlag*/, uint8_t /*mirror*/) {
    if (key != 0) {
        const GameTime now = Now();
        for (const Entry& record : throttle->records) {
            // A key recorded at 1.0 s is held at 1.4 s and accepted again at exactly 1.5 s.
            if (record.key != key || now - record.time >= kHoldTime) continue;
            ++throttle->held;
            g_held.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
    }
    ++throttle->accepted;
    g_accepted.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void EventThrottle::Record(EventThrottle* throttle, uint64_t key) {
    if (key == 0) return;
    const GameTime now = Now();
    for (Entry& record : throttle->records) {
        if (record.key != key) continue;
        // Refreshing in place keeps one entry per key and leaves `next` alone.
        record.time = now;
        return;
    }
    throttle->records[throttle->next] = {key, now};
    throttle->next = (throttle->next + 1) % kCapacity;
}

uint64_t EventThrottle::TotalHeld() {
    return g_held.load(std::memory_order_relaxed);
}

uint64_t EventThrottle::TotalAccepted() {
    return g_accepted.load(std::memory_order_relaxed);
}

void EventThrottle::AdvanceClock(float seconds) {
    // A zero, negative or NaN step leaves the clock where it was.
    if (seconds > 0.0f) g_eventClock.fetch_add(SecondsToTime(seconds), std::memory_order_relaxed);
}

GameTime EventThrottle::ClockNow() {
    return Now();
}

void EventThrottle::ResetTotals() {
    g_held = 0;
    g_accepted = 0;
}
