/*
 * Keeps one process-wide set of switch bytes, zero at start and after a reset, and derives the
 * text from it on each call.
 */
#include "entities/platform_text.h"

namespace {
PlatformSwitchBytes g_bytes = {};
}

PlatformSwitchBytes& GetPlatformSwitchBytes() {
    return g_bytes;
}

void ResetPlatformSwitchBytes() {
    g_bytes = {};
}

const char* PlatformTextSelector() {
    if (g_bytes.second != 0) return kPlatformTexts[0];
    if (g_bytes.third != 0) return kPlatformTexts[1];
    if (g_bytes.first != 0) return kPlatformTexts[2];
    return kPlatformTexts[0];
}
