/*
 * Counts how often each character was noted under each lookup value, in one ordered map behind a
 * mutex. Both the writer and the reader build their key through KeyOf, so they agree on a
 * character's identity.
 */
#include <map>
#include <mutex>
#include <utility>

#include "engine/players/player_lookup_table.h"
#include "engine/world/entity.h"

namespace {

// By lookup value and the character's handle, so a later character in the same memory starts
// with no notes.
using NoteKey = std::pair<uint64_t, std::pair<const HandleSlot*, int32_t>>;

std::mutex g_lock;
std::map<NoteKey, int32_t> g_notes;

NoteKey KeyOf(uint64_t lookupValue, const WorldEntity* character) {
    const EntityHandle handle = EntityHandle::FromEntity(character);
    return {lookupValue, {handle.slot, handle.id}};
}

}  // namespace

namespace PlayerLookupTable {

void NoteCharacter(uint64_t lookupValue, const WorldEntity* character) {
    if (character == nullptr) return;
    const std::lock_guard<std::mutex> hold(g_lock);
    // A new key starts at 0, so the first note makes the count 1.
    ++g_notes[KeyOf(lookupValue, character)];
}

int32_t NotedCount(uint64_t lookupValue, const WorldEntity* character) {
    if (character == nullptr) return 0;
    const std::lock_guard<std::mutex> hold(g_lock);
    // Uses find rather than indexing, so asking about an unnoted character adds no entry.
    const auto found = g_notes.find(KeyOf(lookupValue, character));
    return found != g_notes.end() ? found->second : 0;
}

void ResetNotes() {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_notes.clear();
}

}  // namespace PlayerLookupTable
