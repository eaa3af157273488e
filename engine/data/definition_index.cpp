/*
 * Defines the readiness flag, which starts at 0, not ready.
 */
#include "engine/data/definition_index.h"

uint8_t DefinitionsReady = 0;
