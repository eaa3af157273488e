#pragma once

// Script events: a key triggered in the script machine wakes the scripts that wait for it.
// The values a trigger carries are pushed on the current script frame first. The machine
// keeps what was triggered, with the values pushed at the time, for its callers to read.

#include <cstdint>

struct ScriptFrame {
    int32_t depth;
    const void* values;  // the values pushed last, or null

    static void PushValues(ScriptFrame* frame, const void* values);
    static void PopValues(ScriptFrame* frame);
};

namespace ScriptVm {
// Enters the script machine on this thread; the current frame is valid until Leave.
void Enter();
void Leave();
ScriptFrame* CurrentFrame();
}  // namespace ScriptVm

namespace ScriptEvents {

struct Triggered {
    uint64_t key;
    const void* values;  // the values pushed when it was triggered
};

void Trigger(uint64_t key);
int32_t TriggerCount();
// Triggers of the key since the last reset.
int32_t CountOf(uint64_t key);
Triggered TriggeredAt(int32_t index);
void ResetForTests();

}  // namespace ScriptEvents
