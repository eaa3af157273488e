#include "engine/actors/anchor_records.h"

namespace {

// Set while a level loads, read by spawns on the same thread.
AnchorRecord g_default;
bool g_hasDefault = false;

}  // namespace

namespace AnchorRecords {

AnchorRecord* Get(int32_t index) {
    if (index != kDefault || !g_hasDefault) return nullptr;
    return &g_default;
}

void SetDefault(const EntityHandle& handle) {
    g_default.handle = handle;
    g_hasDefault = true;
}

void Clear() {
    g_default = AnchorRecord{};
    g_hasDefault = false;
}

}  // namespace AnchorRecords
