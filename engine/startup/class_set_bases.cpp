/*
 * Keeps an ordered log of set-up steps and of the constructions and destructions ClassSetBase
 * reports, together with a live count, all under one mutex. Entries hands out a copy, so a caller
 * can walk it while objects still come and go.
 */
#include "engine/startup/class_set_bases.h"

#include <mutex>

namespace {

std::mutex g_lock;
std::vector<ClassSetLog::Entry> g_entries;
int32_t g_live = 0;

void Append(ClassSetLog::Entry::Kind kind, int32_t slot) {
    const std::lock_guard hold(g_lock);
    g_entries.push_back({kind, slot});
    // Steps leave the count alone: two constructions, a step and one destruction give 1.
    if (kind == ClassSetLog::Entry::kConstructed) ++g_live;
    if (kind == ClassSetLog::Entry::kDestroyed) --g_live;
}

}  // namespace

namespace ClassSetLog {

void NoteStep(int32_t step) {
    Append(Entry::kStep, step);
}

void NoteConstructed(int32_t slot) {
    Append(Entry::kConstructed, slot);
}

void NoteDestroyed(int32_t slot) {
    Append(Entry::kDestroyed, slot);
}

int32_t Live() {
    const std::lock_guard hold(g_lock);
    return g_live;
}

std::vector<Entry> Entries() {
    const std::lock_guard hold(g_lock);
    return g_entries;
}

void Reset() {
    const std::lock_guard hold(g_lock);
    g_entries.clear();
    g_live = 0;
}

}  // namespace ClassSetLog

void RunEngineSetUpStep(int32_t step) {
    ClassSetLog::NoteStep(step);
}
