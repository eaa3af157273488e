#pragma once

// The root of registered objects that are not EntityBase entities: it holds its own handle
// slot and id like a world entity, its instances are 32-byte aligned, and its spawn-time
// initialise needs a spawn record.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/world.h"

// A spawn-time initialise given no spawn record fails with this code.
constexpr int32_t kMissingSpawnRecordCode = 0xcf10003;

class FrameState;

class alignas(32) RegisteredObject : public WorldEntity {
public:
    static ClassDescriptor descriptor;

    RegisteredObject();
    ~RegisteredObject() override = default;

    static RegisteredObject* Cast(WorldEntity* object);
    static RegisteredObject* CastAny(void* object);

    void SpawnInit(SpawnResult* out, const SpawnParameterSet* record) override;
    void Remove() override;
    // Ends the object: it leaves the world at the next removal flush.
    static void Finish(RegisteredObject* object);

    // The object's state byte; its top bit marks an object that completed its work.
    static constexpr uint8_t kCompletedState = 0x80;
    uint8_t objectState = 0;
    // The clock the object reads its time from; null until its initialise sets it.
    const FrameState* clockRecord = nullptr;
};
