#pragma once

// The state-stream parts navigation owns for a character: its navigation status record, its
// path record and its timed status. Sizes are what the writes take; a read applies a part only
// when the whole part was there.

#include <cstddef>

#include "engine/data/stream_cursor.h"

class Character;

namespace NavigationStream {

// The agent's mode, the world's agent mode, the navigation flag byte and mode byte.
constexpr size_t kStatusSize = 10;
size_t StatusSize(const Character* character);
bool WriteStatus(const Character* character, StreamWriter* out);
bool ReadStatus(Character* character, StreamReader* in);

// A character has a path record while its path holds points.
bool HasPath(const Character* character);
size_t PathSize(const Character* character);
// Writes the points that fit the range the writer was given.
bool WritePath(const Character* character, StreamWriter* out);
bool ReadPath(Character* character, StreamReader* in);

// A character has a timed status while it holds one; the part is its floor stamp.
constexpr size_t kTimedStatusSize = 8;
bool HasTimedStatus(const Character* character);
bool WriteTimedStatus(const Character* character, StreamWriter* out);
bool ReadTimedStatus(Character* character, StreamReader* in);

}  // namespace NavigationStream
