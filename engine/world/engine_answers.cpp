/*
 * Keeps in memory what callers set or post and answers later queries from it. One State holds the
 * keys, the event record, the named and created objects and the containers, and the functions that
 * search or change these lock its mutex. The character, default-object and item queries compute
 * from their arguments alone. Callers reach the global variables, the world object and the
 * returned record without that lock. Reset restores the state and the globals but leaves the count
 * of live auxiliary objects.
 */
#include "engine/world/engine_answers.h"

#include "engine/actors/held_item.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

EntityHandle FocusEntityHandle = {};
EntityHandle SecondGlobalHandle = {};
uint8_t GlobalFlagByte = 0;
uint8_t GlobalModeByte = 0;
uint8_t EngineSettingsByte = 0;
uint8_t ProfileOverride = 0;
int32_t GlobalWordB = 0;
int32_t EngineSelectionWord = 0;

namespace {

// Callers see only its address, which serves as a distinct identity for the key.
struct AnsweredObject {
    uint64_t key;
};

struct State {
    // Not recursive: a function holding it must not call another that locks it.
    std::mutex mutex;
    EngineWorldObject world;
    std::vector<uint64_t> keys;
    EngineAnswers::Record record;
    std::map<uint64_t, void*> named;
    std::map<uint64_t, std::unique_ptr<AnsweredObject>> objects;
    std::vector<std::pair<uint64_t, EntityHandle>> containers;
    std::map<const WorldEntity*, uint64_t> ownContainers;
};

State& Answers() {
    // Never freed, so the state stays usable while other statics are destroyed at exit.
    static State* const state = new State;
    return *state;
}

std::atomic<int32_t> g_auxiliaryObjects{0};

}  // namespace

EngineWorldObject* EngineWorldObject::Get() {
    return &Answers().world;
}

void EngineWorldObject::Step(EngineWorldObject* object, int32_t argument) {
    ++object->steps;
    object->lastStepArgument = argument;
}

namespace EngineAnswers {

bool TestKey(uint64_t key) {
    const std::lock_guard hold(Answers().mutex);
    const std::vector<uint64_t>& keys = Answers().keys;
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

void SetKey(uint64_t key, bool on) {
    const std::lock_guard hold(Answers().mutex);
    std::vector<uint64_t>& keys = Answers().keys;
    const auto found = std::find(keys.begin(), keys.end(), key);
    // Keys stay unique, so the single erase below is enough to switch one off. The push may
    // invalidate found, but the next test then stops at !on.
    if (on && found == keys.end()) keys.push_back(key);
    if (!on && found != keys.end()) keys.erase(found);
}

uint64_t QueryCharacter(const WorldEntity* character, uint8_t argument) {
    // The character must not be null. Script id 100 with argument 3 gives 103.
    return character->scriptId + argument;
}

uint64_t QueryDefaultObject(uint8_t argument) {
    return argument;
}

uint64_t GetItemDataValue(const HeldItemDefinition* data) {
    return data != nullptr ? data->flags : 0;
}

void PostEvent(uint64_t event, uint64_t value) {
    const std::lock_guard hold(Answers().mutex);
    Record& record = Answers().record;
    ++record.postedEvents;
    record.lastEvent = event;
    record.lastEventValue = value;
}

void QueueRoutineA(uint64_t key) {
    const std::lock_guard hold(Answers().mutex);
    ++Answers().record.queueA;
    Answers().record.lastQueueKey = key;
}

void QueueRoutineB(uint64_t key) {
    const std::lock_guard hold(Answers().mutex);
    ++Answers().record.queueB;
    // Both queues share this field: after A takes 5 and B takes 7, it reads 7.
    Answers().record.lastQueueKey = key;
}

namespace {
// The index runs from 0 for RoutineA to 4 for RoutineE and is not checked against the array.
void NoteRoutine(int32_t index, uint64_t value) {
    const std::lock_guard hold(Answers().mutex);
    ++Answers().record.routineCalls[index];
    Answers().record.lastRoutineValue = value;
}
}  // namespace

uint64_t RoutineA(uint64_t value) {
    NoteRoutine(0, value);
    return value;
}

bool RoutineB(uint64_t a, uint64_t b) {
    // Only the first value is recorded; the second serves the comparison alone.
    NoteRoutine(1, a);
    return a == b;
}

void RoutineC(const void* record) {
    NoteRoutine(2, reinterpret_cast<uintptr_t>(record));
}

int32_t RoutineD(int32_t value) {
    // Going through uint32_t stops sign extension: -1 is recorded as 4294967295.
    NoteRoutine(3, static_cast<uint64_t>(static_cast<uint32_t>(value)));
    return value;
}

uint64_t* RoutineE(uint64_t* out) {
    NoteRoutine(4, 0);
    *out = 0;
    return out;
}

const Record& GetRecord() {
    // The reference is to the live record, so later calls and Reset show through it.
    return Answers().record;
}

void* LookupNamedObject(uint64_t /*a*/, uint64_t /*hash*/, uint64_t c, uint64_t /*d*/) {
    const std::lock_guard hold(Answers().mutex);
    const auto found = Answers().named.find(c);
    return found != Answers().named.end() ? found->second : nullptr;
}

void FileNamedObject(uint64_t name, void* object) {
    const std::lock_guard hold(Answers().mutex);
    Answers().named[name] = object;
}

void* FindOrCreateObject(uint64_t key) {
    const std::lock_guard hold(Answers().mutex);
    // Indexing inserts an empty pointer for a new key, which the next line fills. The object then
    // keeps its address until Reset.
    std::unique_ptr<AnsweredObject>& object = Answers().objects[key];
    if (object == nullptr) object.reset(new AnsweredObject{key});
    return object.get();
}

bool ContainerHolds(uint64_t containerKey, const EntityHandle& handle) {
    const std::lock_guard hold(Answers().mutex);
    for (const auto& [key, held] : Answers().containers) {
        if (key == containerKey && held == handle) return true;
    }
    return false;
}

void AddToContainer(uint64_t containerKey, const EntityHandle& handle) {
    const std::lock_guard hold(Answers().mutex);
    // Repeats are appended as they come; ContainerHolds stops at the first match, so they don't
    // change its answer.
    Answers().containers.emplace_back(containerKey, handle);
}

uint64_t OwnContainerOf(const WorldEntity* entity) {
    const std::lock_guard hold(Answers().mutex);
    const auto found = Answers().ownContainers.find(entity);
    return found != Answers().ownContainers.end() ? found->second : 0;
}

void SetOwnContainer(const WorldEntity* entity, uint64_t containerKey) {
    const std::lock_guard hold(Answers().mutex);
    // A stored key of 0 reads back the same as no entry.
    Answers().ownContainers[entity] = containerKey;
}

void Reset() {
    State& state = Answers();
    const std::lock_guard hold(state.mutex);
    state.world = EngineWorldObject{};
    state.keys.clear();
    state.record = Record{};
    state.named.clear();
    // This destroys the created objects, ending every pointer FindOrCreateObject gave out. Named
    // objects are not owned and are merely forgotten.
    state.objects.clear();
    state.containers.clear();
    state.ownContainers.clear();
    FocusEntityHandle = {};
    SecondGlobalHandle = {};
    GlobalFlagByte = 0;
    GlobalModeByte = 0;
    EngineSettingsByte = 0;
    ProfileOverride = 0;
    GlobalWordB = 0;
    EngineSelectionWord = 0;
}

}  // namespace EngineAnswers

AuxiliaryObject::AuxiliaryObject() {
    // Relaxed order is enough, since the counter guards no other data.
    g_auxiliaryObjects.fetch_add(1, std::memory_order_relaxed);
}

AuxiliaryObject::~AuxiliaryObject() {
    g_auxiliaryObjects.fetch_sub(1, std::memory_order_relaxed);
}

int32_t AuxiliaryObject::LiveCount() {
    return g_auxiliaryObjects.load(std::memory_order_relaxed);
}
