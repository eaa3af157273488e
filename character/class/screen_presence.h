#pragma once

// What the screen-presence score reads besides the character: a per-character value table
// (by character id, once it is ready), and the tuning of the score's factors.

#include <cstdint>

class Character;

namespace PresenceValues {

// Values must be finite and within this bound; any other counts as 0, and is reported once.
constexpr float kBound = 1000.0f;

void SetReady(bool ready);
void Set(uint64_t characterId, float value);
// The value of the character, 0 while the table is not ready or holds none for it.
float Get(uint64_t characterId);
// How many bad values the table has reported (each at most once).
int32_t ReportedCount();
void Reset();

}  // namespace PresenceValues

// The character update's presence test: the score, counted for the run's summary as scored
// and, when above 0, in view.
float ScoreScreenPresence(const Character* character);
