#pragma once

// The character's replicated core record in the world's state stream: where it stands, its
// team and its mode, 14 bytes.

#include <cstddef>

#include "engine/data/stream_cursor.h"

class Character;

namespace CharacterStream {
constexpr size_t kCoreRecordSize = 14;
bool WriteCoreRecord(const Character* character, StreamWriter* out);
// Applies the record only when all of it was there.
bool ReadCoreRecord(Character* character, StreamReader* in);
}  // namespace CharacterStream
