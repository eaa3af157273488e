#pragma once

// An area's grid of cells: origin, size and row stride in cells, an occupancy bitset, and four
// bit-planes of layers (layers 1 and 0 in the base array at 2 x and 4 x the plane size, layers
// 2 and 3 in arrays of their own), with a byte per layer kind saying whether it holds data.

#include <cstdint>

struct AreaGrid {
    int32_t originX;
    int32_t originY;
    int32_t width;
    int32_t height;
    int32_t stride;
    int32_t planeSize;  // 32-bit words of one bit-plane
    const uint32_t* occupancy;
    const uint32_t* base;
    const uint32_t* layer2;
    const uint32_t* layer3;
    uint8_t layerPresent[3];

    static bool HasLayers(const AreaGrid* grid) {
        return grid->layerPresent[0] != 0 || grid->layerPresent[1] != 0 || grid->layerPresent[2] != 0;
    }
};
