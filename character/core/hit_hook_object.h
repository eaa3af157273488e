#pragma once

// An object a character may carry that hears of every event record reaching the character
// while it may not act, when the global hit-hook switch is on.

#include <cstdint>

class Character;
class EventMessage;

class HitHookObject {
public:
    virtual ~HitHookObject() = default;
    virtual void OnBlockedHit(Character* character, const EventMessage* event, int32_t flag) = 0;
};

// Off by default; the developer settings turn it on.
extern uint8_t HitHookSwitch;
// Set: a down the award table took is marked above the character for the developer.
extern uint8_t HitDebugDrawSwitch;
