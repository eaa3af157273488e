/*
 * Keeps a response's text in the world until its display time runs out. SpawnInit takes the text
 * over from the spawner and fixes the expiry, UpdateAll compares that expiry with the clock and
 * destroys the objects that are done, and the destructor frees the text. Two atomic counters
 * record spawns and expiries across all objects.
 */
#include "events/text_fallback_object.h"

#include <atomic>
#include <vector>

#include "engine/core/time_mode.h"
#include "engine/memory/memory.h"
#include "engine/world/world_groups.h"
#include "entities/base/class_registry.h"
#include "options/frame_state.h"

ClassDescriptor TextFallbackObject::descriptor{};

namespace {

const bool kTextFallbackRegistered = RegisterClass<TextFallbackObject>(
    TextFallbackObject::kType, kRegisteredObjectType, 0x10000, &ClassFactoryOf<TextFallbackObject>);

std::atomic<uint64_t> g_spawned{0};
std::atomic<uint64_t> g_expired{0};

GameTime ClockNow() {
    const FrameState* clock = GetFrameState();
    // Without a frame state the time reads as 0, so an object with a positive display time does
    // not expire while the clock is absent.
    if (clock == nullptr) return 0;
    return EngineTimeMode != 0 ? clock->realTime : clock->time;
}

}  // namespace

TextFallbackObject::TextFallbackObject() {
    typeRecord = ClassRecord<TextFallbackObject>();
}

TextFallbackObject::~TextFallbackObject() {
    if (text == nullptr) return;
    // The tag and byte count must match the allocation, so the spawner has to take the text from
    // kTextHeap and report its full size.
    const HeapTag heap{kTextHeap, 0};
    MemFreeTagged(text, textBytes, &heap);
}

TextFallbackObject* TextFallbackObject::Cast(WorldEntity* object) {
    return CheckedCast<TextFallbackObject>(object);
}

void TextFallbackObject::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    RegisteredObject::SpawnInit(out, params);
    // Leaving here on a failed base initialisation keeps the text with the spawner, since
    // ownership has not moved yet.
    if (out->code >= 1) return;
    const TypedValue* given = SpawnParameterSet::Find(params, kSpawnKey);
    auto* spawn = given != nullptr ? static_cast<TextFallbackSpawn*>(given->GetPointer()) : nullptr;
    // With no spawn record the display time stays zero, so the expiry equals the current time.
    float seconds = 0.0f;
    if (spawn != nullptr) {
        text = spawn->text;
        textBytes = spawn->bytes;
        seconds = spawn->seconds;
        // Clearing the spawner's pointer marks the handover; with both sides holding it, the text
        // could be freed twice.
        spawn->text = nullptr;
    }
    expiry = ClockNow() + SecondsToClockTicks(seconds);
    g_spawned.fetch_add(1, std::memory_order_relaxed);
}

bool TextFallbackObject::Update(TextFallbackObject* object) {
    // Reaching the expiry exactly already counts as done.
    if (ClockNow() < object->expiry) return false;
    if (object->requestSlot.IsArmed()) EngineRequestSlot::Cancel(&object->requestSlot);
    return true;
}

void TextFallbackObject::UpdateAll() {
    // Finished objects are gathered first and destroyed after the walk, so the list is not changed
    // while it is being traversed.
    std::vector<WorldEntity*> done;
    ForEachInWorldList(
        nullptr, WorldGroup::ServiceObjects,
        [](WorldEntity* entity, void* context) {
            // The group can hold other kinds of object; the cast gives null for those and they are
            // skipped.
            TextFallbackObject* object = Cast(entity);
            if (object != nullptr && Update(object))
                static_cast<std::vector<WorldEntity*>*>(context)->push_back(entity);
            return true;
        },
        &done, 0);
    for (WorldEntity* entity : done) {
        g_expired.fetch_add(1, std::memory_order_relaxed);
        Entity::Destroy(entity);
    }
}

uint64_t TextFallbackObject::SpawnedCount() {
    return g_spawned.load(std::memory_order_relaxed);
}

uint64_t TextFallbackObject::ExpiredCount() {
    return g_expired.load(std::memory_order_relaxed);
}

void TextFallbackObject::ResetCounts() {
    g_spawned.store(0, std::memory_order_relaxed);
    g_expired.store(0, std::memory_order_relaxed);
}
