#pragma once

// A character's counter: a count of units, the value of them left, a limit the owner's
// behaviour sets and the stamp of the last change it noted. Its ratio is value over count.

#include <cstdint>

#include "engine/core/game_time.h"

class CounterComponent {
public:
    static int32_t GetCount(const CounterComponent* counter) { return counter->count; }
    static void SetCount(CounterComponent* counter, int32_t count) { counter->count = count; }
    // The value back to the given count.
    static void Refill(CounterComponent* counter, int32_t count) { counter->value = count; }
    static int32_t GetValue(const CounterComponent* counter) { return counter->value; }
    static void SetValue(CounterComponent* counter, int32_t value) { counter->value = value; }
    static float GetLimit(const CounterComponent* counter) { return counter->limit; }
    static void SetLimit(CounterComponent* counter, float limit) { counter->limit = limit; }
    // value / count; an empty counter has nothing left, so 0.
    static float GetRatio(const CounterComponent* counter);
    // Keeps the value the change was noted at and stamps it.
    static void NoteChange(CounterComponent* counter, int32_t value, GameTime now);
    static GameTime GetChangeStamp(const CounterComponent* counter) { return counter->changeStamp; }
    static GameTime TimeSinceChange(const CounterComponent* counter, GameTime now) {
        return now - counter->changeStamp;
    }

    int32_t count = 0;
    int32_t value = 0;
    float limit = 0.0f;
    int32_t notedValue = 0;
    GameTime changeStamp = kNeverTime;
};
