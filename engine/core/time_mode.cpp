/*
 * Defines the time-mode byte, which starts out clear.
 */
#include "engine/core/time_mode.h"

uint8_t EngineTimeMode = 0;
