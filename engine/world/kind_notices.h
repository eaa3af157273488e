#pragma once

// The engine's kind notice: entities tell it their kind each frame; it keeps how often each
// kind was told, so the world knows which kinds are about.

#include <cstdint>

namespace KindNotices {
void Note(uint64_t kind);
uint64_t CountOf(uint64_t kind);
uint64_t Total();
void Reset();
}  // namespace KindNotices
