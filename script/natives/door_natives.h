#pragma once

// The door's checked operations offered to scripts: each native holds a callable of one of
// seven signatures and its name; its adapter checks the argument count, converts the script's
// arguments, calls the callable and writes the result.

#include <cstdint>
#include <functional>

class WorldEntity;

template <typename Signature>
struct BoundDoorNative {
    std::function<Signature> callable;
    const char* name;
};

// How the entity argument is converted: any object with a type record, or any entity.
enum class DoorEntityConverter { Object, Entity };

// The adapters: true when the callable ran. Too few arguments report the count error and leave
// the result slot as it was; an argument that names no entity writes 0 and calls nothing.
bool CallDoorNative(const BoundDoorNative<void(WorldEntity*, bool)>& native, uint64_t passed,
                    const uint64_t* values, uint64_t context, uint64_t* out);
bool CallDoorNative(const BoundDoorNative<void(WorldEntity*)>& native, uint64_t passed,
                    const uint64_t* values, uint64_t context, uint64_t* out,
                    DoorEntityConverter converter = DoorEntityConverter::Object);
bool CallDoorNative(const BoundDoorNative<void(WorldEntity*, bool, bool)>& native, uint64_t passed,
                    const uint64_t* values, uint64_t context, uint64_t* out);
bool CallDoorNative(const BoundDoorNative<bool(WorldEntity*)>& native, uint64_t passed,
                    const uint64_t* values, uint64_t context, uint64_t* out);
bool CallDoorNative(const BoundDoorNative<float(WorldEntity*)>& native, uint64_t passed,
                    const uint64_t* values, uint64_t context, uint64_t* out);
bool CallDoorNative(const BoundDoorNative<bool(WorldEntity*, bool)>& native, uint64_t passed,
                    const uint64_t* values, uint64_t context, uint64_t* out);
