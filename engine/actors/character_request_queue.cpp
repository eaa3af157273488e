/*
 * Keeps posted requests in one process-wide vector and hands out copies of it, with a single mutex
 * guarding both that vector and the setting byte.
 */
#include "engine/actors/character_request_queue.h"

namespace {

// Requests beyond this many are dropped: nothing here consumes them, so the queue stays bounded.
constexpr size_t kKept = 256;

std::mutex g_lock;
std::vector<CharacterRequestQueue::Entry> g_entries;
uint8_t g_settingByte = 0;

}  // namespace

void CharacterRequestQueue::Post(const CharacterRequestRecord& record, int64_t a, int64_t b, int64_t c) {
    const std::lock_guard<std::mutex> hold(g_lock);
    // A full queue keeps its oldest entries: request 257 is dropped without telling the caller,
    // until Reset makes room.
    if (g_entries.size() >= kKept) return;
    g_entries.push_back(Entry{record, {a, b, c}});
}

std::vector<CharacterRequestQueue::Entry> CharacterRequestQueue::Taken() {
    const std::lock_guard<std::mutex> hold(g_lock);
    // The copy is made under the lock, and the queue keeps its own entries.
    return g_entries;
}

void CharacterRequestQueue::Reset() {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_entries.clear();
    g_settingByte = 0;
}

uint8_t CharacterRequestQueue::GetSettingByte() {
    const std::lock_guard<std::mutex> hold(g_lock);
    return g_settingByte;
}

void CharacterRequestQueue::SetSettingByte(uint8_t value) {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_settingByte = value;
}
