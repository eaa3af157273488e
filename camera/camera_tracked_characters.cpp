/*
 * Keeps characters and their keys in one fixed array behind a mutex, filled from a character hook
 * and through Add. An entry whose character is gone stays in place until Add overwrites it or
 * Clear empties the list, so the readers test IsLive themselves.
 */
#include "camera/camera_tracked_characters.h"

#include <mutex>

#include "character/class/camera_track_hook.h"

namespace {

struct TrackedList {
    std::mutex mutex;
    CameraTrackedCharacters::Entry entries[CameraTrackedCharacters::kCapacity] = {};
    int32_t used = 0;  // entries ever taken; gone ones are reused first
};

TrackedList& List() {
    // Built on first use, so the list is ready even when the hook fires during static
    // initialisation.
    static TrackedList list;
    return list;
}

void TrackFromSpawn(WorldEntity* character, uint64_t key) {
    CameraTrackedCharacters::Add(character, key);
}

// The initialiser is there for its side effect: it installs the hook.
[[maybe_unused]] const bool kHookRegistered = SetCameraTrackHook(&TrackFromSpawn);

}  // namespace

namespace CameraTrackedCharacters {

bool Add(const WorldEntity* character, uint64_t key) {
    TrackedList& list = List();
    const std::lock_guard guard(list.mutex);
    const Entry entry{key, EntityHandle::FromEntity(character)};
    // There is no search for duplicates: adding the same live character twice takes two entries,
    // and LiveCount counts both.
    for (int32_t i = 0; i < list.used; ++i) {
        if (list.entries[i].character.IsLive()) continue;
        list.entries[i] = entry;
        return true;
    }
    if (list.used == kCapacity) return false;
    list.entries[list.used++] = entry;
    return true;
}

bool IsTracked(const WorldEntity* character, uint64_t key) {
    TrackedList& list = List();
    const std::lock_guard guard(list.mutex);
    const EntityHandle handle = EntityHandle::FromEntity(character);
    for (int32_t i = 0; i < list.used; ++i) {
        if (list.entries[i].key == key && list.entries[i].character == handle && handle.IsLive()) return true;
    }
    return false;
}

int32_t LiveCount() {
    TrackedList& list = List();
    const std::lock_guard guard(list.mutex);
    int32_t count = 0;
    for (int32_t i = 0; i < list.used; ++i) count += list.entries[i].character.IsLive() ? 1 : 0;
    return count;
}

void Clear() {
    TrackedList& list = List();
    const std::lock_guard guard(list.mutex);
    for (Entry& entry : list.entries) entry = Entry{};
    list.used = 0;
}

}  // namespace CameraTrackedCharacters
