// The developer tools' answers to the world's developer hooks, registered before main.

#include "debug/character_debug_inspector.h"
#include "debug/developer_recorder.h"
#include "world/world_developer_hooks.h"

namespace {

void StepInspector() {
    CharacterDebugInspector::Update(CharacterDebugInspector::Instance());
}

void MarkMoved() {
    DeveloperRecorder::Mark(GetDeveloperRecorder());
}

[[maybe_unused]] const bool g_registered = SetWorldDeveloperHooks({&StepInspector, &MarkMoved});

}  // namespace
