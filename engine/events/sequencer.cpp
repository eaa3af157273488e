/*
 * Creates sequencers on the engine heap and records the plays and ends they are told of. The
 * activity flag is separate from any sequencer and shared by the whole process. Init, Play, End
 * and Destroy ignore null, so the result of a failed Create can be passed to them.
 */
#include "engine/events/sequencer.h"

#include <atomic>
#include <new>

#include "engine/memory/memory.h"

namespace {

std::atomic<bool> g_active{false};

}  // namespace

EngineSequencer* EngineSequencer::Create() {
    void* block = MemAlloc(sizeof(EngineSequencer));
    return block != nullptr ? new (block) EngineSequencer : nullptr;
}

void EngineSequencer::Destroy(EngineSequencer* sequencer) {
    if (sequencer == nullptr) return;
    sequencer->~EngineSequencer();
    // Memory from MemAlloc is given back with the size it was requested with, after the destructor
    // has run.
    MemFree(sequencer, sizeof(EngineSequencer));
}

void EngineSequencer::Init(EngineSequencer* sequencer) {
    // Everything returns to its default, including key and hold, so set those after Init.
    if (sequencer != nullptr) *sequencer = EngineSequencer{};
}

void EngineSequencer::Play(EngineSequencer* sequencer, float playTime, const char*) {
    if (sequencer == nullptr) return;
    sequencer->lastPlayTime = playTime;
    ++sequencer->plays;
}

void EngineSequencer::End(EngineSequencer* sequencer, uint64_t nameKey, int32_t code) {
    if (sequencer == nullptr) return;
    ++sequencer->ends;
    sequencer->lastEndKey = nameKey;
    sequencer->lastEndCode = code;
}

namespace EngineActivity {

bool IsActive(int32_t, int32_t) {
    return g_active.load(std::memory_order_relaxed);
}

void SetActive(bool active) {
    g_active.store(active, std::memory_order_relaxed);
}

}  // namespace EngineActivity
