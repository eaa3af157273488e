#pragma once

// Service 15's navigation tile table: per tile slot a stamp word (bits 16..31 the tile's
// generation), an alive byte and the tile, which holds its world origin and its polygons. A
// replaced tile gets a new generation, so records of the old one can tell they are stale.

#include <cstdint>

#include "engine/navigation/nav_mesh.h"
#include "engine/world/transform.h"

struct NavTile {
    Vec4 origin;
    NavPolygon* polygons;
    int32_t polygonCount;
};

struct NavTileEntry {
    uint64_t stamp;
    uint8_t alive;
    NavTile* tile;

    static uint16_t Generation(const NavTileEntry* entry) {
        return static_cast<uint16_t>(entry->stamp >> 16);
    }
};

struct NavTileTable {
    static constexpr int32_t kSlots = 256;

    NavTileEntry entries[kSlots];

    // Puts `tile` into the slot under a new generation; returns it.
    static uint16_t SetTile(NavTileTable* table, uint16_t slot, NavTile* tile);
    static void RemoveTile(NavTileTable* table, uint16_t slot);
    static const NavTileEntry* Entry(const NavTileTable* table, uint16_t slot);
    static void Reset(NavTileTable* table);
};

// The tile table of service 15.
NavTileTable* GetNavTileTable();
