/*
 * Defines the developer switch, off at start, and its marker text.
 */
#include "engine/render/cue_developer.h"

uint8_t CueDeveloperFlag = 0;
const char* const kCueMarkerText = "__dev";
