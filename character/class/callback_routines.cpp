#include "character/class/callback_routines.h"

namespace {

// What a callee reads through the default pointer: a record of zeros.
constexpr uint64_t kDefaultCallbackObject[4] = {};

}  // namespace

void WriteZero32(int32_t* out) {
    *out = 0;
}

void WriteDefaultPointer(const void** out) {
    *out = GetDefaultCallbackObject();
}

const void* GetDefaultCallbackObject() {
    return kDefaultCallbackObject;
}

int32_t AddValues(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
