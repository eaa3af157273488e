/*
 * Looks up and stores keyed properties on spawn records, holds the installed hook table and
 * definition reader, and logs what is handed to the engine's registries. The record functions
 * touch only the record passed in and search its used slots in order. The hook table and reader
 * are plain globals without a lock, whereas the log, its counters and the replay settings share
 * one state object behind a mutex.
 */
#include "engine/world/spawn_hooks.h"

#include <mutex>

namespace {

SpawnHookTable g_table = {};
DefinitionReader g_definitionReader = nullptr;

const SpawnRecord::Property* FindProperty(const SpawnRecord* record, uint64_t key) {
    // Clamped so that an oversized count cannot run past the array: a count of 20 still scans 16
    // slots. A negative count makes the loop run zero times.
    const int32_t count = record->propertyCount < SpawnRecord::kPropertyCapacity
                              ? record->propertyCount
                              : SpawnRecord::kPropertyCapacity;
    for (int32_t i = 0; i < count; ++i) {
        if (record->properties[i].key == key) return &record->properties[i];
    }
    return nullptr;
}

bool Store(SpawnRecord* record, uint64_t key, uint64_t value, const char* text) {
    // The search is shared with the const getters; casting const away is valid because this record
    // arrived non-const.
    auto* found = const_cast<SpawnRecord::Property*>(FindProperty(record, key));
    if (found == nullptr) {
        // Only a new key needs a free slot: with 16 properties stored, replacing an existing key
        // still succeeds while a seventeenth key is refused.
        if (record->propertyCount < 0 || record->propertyCount >= SpawnRecord::kPropertyCapacity)
            return false;
        // The whole property is overwritten next, so Set clears an older text and SetText zeroes
        // an older value under the same key.
        found = &record->properties[record->propertyCount++];
    }
    *found = {key, value, text};
    return true;
}

struct RegistryState {
    std::mutex mutex;
    SpawnRegistration log[SpawnRegistries::kCapacity];
    int32_t logCount = 0;
    // Indexed by the enum's value; the enumerator Count serves as the array size and is not a
    // registry itself.
    int32_t counts[static_cast<int32_t>(SpawnRegistry::Count)] = {};
    int32_t groupResult = 0;
    bool replayMode = false;
    bool replayAccepts = true;
    const WorldEntity* replayHeld[SpawnRegistries::kCapacity] = {};
    int32_t replayCount = 0;
};

RegistryState& State() {
    static RegistryState state;
    return state;
}

}  // namespace

uint64_t SpawnRecord::Get(const SpawnRecord* record, uint64_t key, uint64_t fallback) {
    const Property* found = FindProperty(record, key);
    return found != nullptr ? found->value : fallback;
}

int32_t SpawnRecord::GetInt32(const SpawnRecord* record, uint64_t key, int32_t fallback) {
    const Property* found = FindProperty(record, key);
    // Keeps the low 32 bits, so a stored 0xFFFFFFFF reads back as -1.
    return found != nullptr ? static_cast<int32_t>(found->value) : fallback;
}

uint8_t SpawnRecord::GetByte(const SpawnRecord* record, uint64_t key, uint8_t fallback) {
    const Property* found = FindProperty(record, key);
    // Keeps the low 8 bits, so a stored 0x1FF reads back as 0xFF.
    return found != nullptr ? static_cast<uint8_t>(found->value) : fallback;
}

const char* SpawnRecord::GetText(const SpawnRecord* record, uint64_t key, const char* fallback) {
    const Property* found = FindProperty(record, key);
    return found != nullptr && found->text != nullptr ? found->text : fallback;
}

bool SpawnRecord::Set(SpawnRecord* record, uint64_t key, uint64_t value) {
    return Store(record, key, value, nullptr);
}

bool SpawnRecord::SetText(SpawnRecord* record, uint64_t key, const char* text) {
    // Only the pointer is kept, so the text must live as long as the record is read. Get on this
    // key finds the property and returns 0, not its fallback.
    return Store(record, key, 0, text);
}

void EngineDefaultSpawnHook(SpawnRecord*) {}

void SetSpawnHookTable(const SpawnHookTable& table) {
    g_table = table;
}

const SpawnHookTable& GetSpawnHookTable() {
    return g_table;
}

void SetDefinitionReader(DefinitionReader reader) {
    g_definitionReader = reader;
}

DefinitionReader GetDefinitionReader() {
    return g_definitionReader;
}

void ResetSpawnHooksForTests() {
    g_table = {};
    g_definitionReader = nullptr;
}

namespace SpawnRegistries {

void Add(SpawnRegistry registry, const void* subject, uint64_t first, uint64_t second) {
    RegistryState& s = State();
    std::lock_guard hold(s.mutex);
    // Counted before the capacity test, so Count keeps rising once the log is full: the 513th
    // hand-over raises its counter, but Last and Holds cannot find it.
    ++s.counts[static_cast<int32_t>(registry)];
    if (s.logCount < kCapacity) s.log[s.logCount++] = {registry, subject, first, second};
}

int32_t Count(SpawnRegistry registry) {
    std::lock_guard hold(State().mutex);
    return State().counts[static_cast<int32_t>(registry)];
}

const SpawnRegistration* Last(SpawnRegistry registry) {
    RegistryState& s = State();
    std::lock_guard hold(s.mutex);
    // Tests before decrementing, so a logCount of 3 visits 2, 1, 0 and an empty log visits
    // nothing.
    for (int32_t i = s.logCount; i-- > 0;) {
        // The pointer is used after the lock is released; the entry stays unchanged until a Reset
        // lets later calls to Add overwrite its slot.
        if (s.log[i].registry == registry) return &s.log[i];
    }
    return nullptr;
}

bool Holds(SpawnRegistry registry, const void* subject) {
    RegistryState& s = State();
    std::lock_guard hold(s.mutex);
    for (int32_t i = 0; i < s.logCount; ++i) {
        // Compares addresses only, so the subject is not dereferenced and may already be gone.
        if (s.log[i].registry == registry && s.log[i].subject == subject) return true;
    }
    return false;
}

int32_t GroupResult() {
    std::lock_guard hold(State().mutex);
    return State().groupResult;
}

void SetGroupResult(int32_t result) {
    std::lock_guard hold(State().mutex);
    State().groupResult = result;
}

bool InReplayMode() {
    std::lock_guard hold(State().mutex);
    return State().replayMode;
}

void SetReplayMode(bool on) {
    std::lock_guard hold(State().mutex);
    State().replayMode = on;
}

bool ReplayHolds(const WorldEntity* entity) {
    RegistryState& s = State();
    std::lock_guard hold(s.mutex);
    for (int32_t i = 0; i < s.replayCount; ++i) {
        if (s.replayHeld[i] == entity) return true;
    }
    return false;
}

void AddToReplay(const WorldEntity* entity) {
    RegistryState& s = State();
    std::lock_guard hold(s.mutex);
    // A repeated entity takes another slot, and at 512 held entries further ones are not added.
    if (s.replayCount < kCapacity) s.replayHeld[s.replayCount++] = entity;
}

bool ReplayAccepts() {
    std::lock_guard hold(State().mutex);
    return State().replayAccepts;
}

void SetReplayAccepts(bool accepts) {
    std::lock_guard hold(State().mutex);
    State().replayAccepts = accepts;
}

void Reset() {
    RegistryState& s = State();
    std::lock_guard hold(s.mutex);
    // Zeroing the two lengths is enough to empty both arrays, since their searches stop at
    // logCount and replayCount.
    s.logCount = 0;
    for (int32_t& count : s.counts) count = 0;
    s.groupResult = 0;
    s.replayMode = false;
    s.replayAccepts = true;
    s.replayCount = 0;
}

}  // namespace SpawnRegistries
