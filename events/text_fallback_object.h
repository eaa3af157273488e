#pragma once

// The text fallback object: spawned in place of a response whose resource is missing, it holds
// the response's text for its display time and the start request's slot, and leaves the world
// once that time has passed.

#include <cstddef>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/core/name_hash.h"
#include "engine/events/request_slot.h"
#include "entities/base/registered_object.h"

// What the spawner hands over under kSpawnKey: the text's copy (from the text heap) and how
// long it is shown. The object takes the copy and clears `text`; what is left is the caller's.
struct TextFallbackSpawn {
    char* text;
    size_t bytes;  // with the terminator
    float seconds;
};

class TextFallbackObject : public RegisteredObject {
public:
    static constexpr uint64_t kType = 0x4fc2235ae2b934b8;
    static constexpr uint64_t kSpawnKey = HashName64("text fallback spawn");
    static constexpr int32_t kTextHeap = 18;
    static ClassDescriptor descriptor;

    TextFallbackObject();
    // Gives the text back to its heap.
    ~TextFallbackObject() override;

    static TextFallbackObject* Cast(WorldEntity* object);
    // Takes the text and sets the expiry from the clock and the display time.
    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    // At or past the expiry: cancels the slot when armed and answers true (the object is done).
    static bool Update(TextFallbackObject* object);
    // Updates every text fallback of the service-object group; those done leave the world.
    static void UpdateAll();
    // How many were spawned and how many ran out, since the start.
    static uint64_t SpawnedCount();
    static uint64_t ExpiredCount();
    static void ResetCounts();

    GameTime expiry = 0;
    EngineRequestSlot requestSlot;
    char* text = nullptr;
    size_t textBytes = 0;
};
