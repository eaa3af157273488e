#pragma once

// The state-stream part of a character's knowledge: the container's flags, overrides and
// reach, then its valid entries (key, kind and level) when written in full detail. Size is
// what a full-detail write takes, so a writer can reserve it before it knows the detail.

#include <cstddef>

#include "engine/data/stream_cursor.h"

class ActorKnowledge;

namespace KnowledgeStream {

constexpr size_t kHeaderSize = 3 + 4 + 4 + 4 + 1;
constexpr size_t kEntrySize = 16;
constexpr size_t kMaxEntries = 255;

// The size of a full-detail write (the header alone for a null container).
size_t Size(const ActorKnowledge* knowledge);
// Writes the entries only in full detail, and only as many as the writer has room for.
bool Write(const ActorKnowledge* knowledge, StreamWriter* out, bool fullDetail);
// Applies the header, and each entry's kind and level to the entry with the same key the
// container holds; nothing when the part is cut short.
bool Read(ActorKnowledge* knowledge, StreamReader* in);

}  // namespace KnowledgeStream
