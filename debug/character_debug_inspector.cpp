/*
 * Counts each update of the one shared inspector, and counts separately the updates that find
 * debug mode on and an inspected handle that still resolves.
 */
#include "debug/character_debug_inspector.h"

namespace {
bool debugMode = false;
}  // namespace

CharacterDebugInspector* CharacterDebugInspector::Instance() {
    static CharacterDebugInspector inspector;
    return &inspector;
}

bool CharacterDebugInspector::IsDebugModeOn() {
    return debugMode;
}
void CharacterDebugInspector::SetDebugMode(bool on) {
    debugMode = on;
}

void CharacterDebugInspector::Update(CharacterDebugInspector* inspector) {
    ++inspector->frameCount;
    if (!debugMode) return;
    // Resolved anew on each update; no entity pointer is kept between frames.
    if (inspector->inspected.Resolve() == nullptr) return;
    ++inspector->drawnFrames;
}
