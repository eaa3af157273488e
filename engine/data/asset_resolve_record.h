#pragma once

// What a request for an asset resolved to: the asset and its kind (0 when the lookup does not
// know it), and the substitute an entity's class put in its place, retained while held.

#include <cstdint>

struct AssetResolveRecord {
    uint64_t asset = 0;
    uint64_t kind = 0;
    uint64_t substitute = 0;
    uint8_t retained = 0;
};
