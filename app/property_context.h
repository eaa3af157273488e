#pragma once

// The game's side of the engine's property context: typed reads by 64-bit key over two
// property tables, the first before the second, with the engine's override table answering
// some reads that neither table can.

#include <cstdint>

#include "engine/data/property_overrides.h"
#include "engine/world/transform.h"

struct PropertyContext {
    const PropertyTable* first;
    const PropertyTable* second;

    static uintptr_t GetValue(const PropertyContext* context, uint64_t key, uintptr_t fallback);
    static uint64_t GetUInt64(const PropertyContext* context, uint64_t key, uint64_t fallback);
    static Vec4 GetVector(const PropertyContext* context, uint64_t key, const Vec4& fallback);
    // The 16-byte value of the second kind (a rotation), read the same way.
    static Vec4 GetVectorB(const PropertyContext* context, uint64_t key, const Vec4& fallback);
    static int32_t GetInt32(const PropertyContext* context, uint64_t key, int32_t fallback);
    static float GetFloat(const PropertyContext* context, uint64_t key, float fallback);
    // The stored pointer when the entry carries the object tag, else the fallback.
    static void* GetObject(const PropertyContext* context, uint64_t key, void* fallback);
    static uint8_t GetByte(const PropertyContext* context, uint64_t key, uint8_t fallback);
    // Every value of the key in the first table, then the second, in table order, skipping
    // values equal to the fallback; at most `capacity` are written. Returns how many.
    static uint32_t GetAll(const PropertyContext* context, uint64_t key, uint64_t* out, uint32_t capacity,
                           uint64_t fallback);
    // Entries of the key in both tables.
    static uint32_t Count(const PropertyContext* context, uint64_t key);
    static bool HasKey(const PropertyContext* context, uint64_t key);
};
