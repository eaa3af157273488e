/*
 * Keeps integers and floats of three kinds in one map by storing each value as a 64-bit pattern
 * beside a kind tag. The getters share one lookup that demands a matching kind, and the setters
 * overwrite the slot, tag included.
 */
#include "engine/navigation/route_info.h"

#include <bit>

namespace {

constexpr uint8_t kU64 = 1;
constexpr uint8_t kInt = 2;
constexpr uint8_t kFloat = 3;

// A null record, an absent pair and a value of another kind all give null, which the getters turn
// into the fallback.
const RouteInfo::Value* Find(const RouteInfo* info, uint64_t key, int32_t index, uint8_t kind) {
    if (info == nullptr) return nullptr;
    const auto found = info->values.find({key, index});
    if (found == info->values.end() || found->second.kind != kind) return nullptr;
    return &found->second;
}

}  // namespace

uint64_t RouteInfo::GetU64(const RouteInfo* info, uint64_t key, int32_t index, uint64_t fallback) {
    const Value* value = Find(info, key, index, kU64);
    return value != nullptr ? value->bits : fallback;
}

int32_t RouteInfo::GetInt(const RouteInfo* info, uint64_t key, int32_t index, int32_t fallback) {
    const Value* value = Find(info, key, index, kInt);
    // Narrowing to the low 32 bits first brings the sign back: 0xFFFFFFFF reads as -1.
    return value != nullptr ? static_cast<int32_t>(static_cast<uint32_t>(value->bits)) : fallback;
}

float RouteInfo::GetFloat(const RouteInfo* info, uint64_t key, int32_t index, float fallback) {
    const Value* value = Find(info, key, index, kFloat);
    return value != nullptr ? std::bit_cast<float>(static_cast<uint32_t>(value->bits)) : fallback;
}

void RouteInfo::SetU64(RouteInfo* info, uint64_t key, int32_t index, uint64_t value) {
    // A key and index hold one value whatever its kind, so SetU64 after SetInt makes GetInt answer
    // its fallback there.
    info->values[{key, index}] = Value{kU64, value};
}

void RouteInfo::SetInt(RouteInfo* info, uint64_t key, int32_t index, int32_t value) {
    info->values[{key, index}] = Value{kInt, static_cast<uint32_t>(value)};
}

void RouteInfo::SetFloat(RouteInfo* info, uint64_t key, int32_t index, float value) {
    info->values[{key, index}] = Value{kFloat, std::bit_cast<uint32_t>(value)};
}
