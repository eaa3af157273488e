#pragma once

// The engine's record of gameplay events: a named event with a count, a text (who it is
// about) and a place. The engine keeps how many it recorded and the last one.

#include <cstdint>
#include <string>

#include "engine/world/transform.h"

struct GameplayEvent {
    uint64_t name = 0;
    int32_t count = 0;
    std::string text;
    Vec4 position;
};

void RecordGameplayEvent(uint64_t name, int32_t count, const char* text, const Vec4& position);
uint64_t GameplayEventCount();
GameplayEvent LastGameplayEvent();
void ResetGameplayEvents();
