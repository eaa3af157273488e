#include "character/core/interactive_entity.h"

namespace {
constexpr uint8_t kUsableKind = 2;
}

EngineObject* FindInteractiveEntityKind2(uint64_t value) {
    if (value > UINT32_MAX) return nullptr;
    EngineObject* object = ObjectId::Resolve(static_cast<uint32_t>(value));
    return object != nullptr && object->kind == kUsableKind ? object : nullptr;
}
