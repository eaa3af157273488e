#pragma once

// The notice a pair head gives the engine when it finds itself apart from its bound mate: its
// position and name. The engine keeps the count and the last notice.

#include <cstdint>

#include "engine/world/transform.h"

struct PairApartNotice {
    Vec4 position;
    uint64_t name = 0;
};

void NotifyPairApart(const Vec4& position, uint64_t name);
uint64_t PairApartNotices();
PairApartNotice LastPairApartNotice();
void ResetPairApartNotices();
