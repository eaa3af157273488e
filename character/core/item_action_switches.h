#pragma once

// Developer switches over every item action: no action hits, or every action hits as a
// critical one; every plain hit that is shown posts its event; every decided action draws
// where it aims. Plain bytes read without a lock.

#include <cstdint>

extern uint8_t ItemActionNoHitSwitch;
extern uint8_t ItemActionAlwaysHitSwitch;
extern uint8_t ItemActionEventSwitch;
extern uint8_t ItemActionDebugDrawSwitch;
