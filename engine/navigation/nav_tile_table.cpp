/*
 * Keeps tiles in fixed slots and counts a generation up on each SetTile, so a holder of the
 * returned number can compare it with the slot's later.
 */
#include "engine/navigation/nav_tile_table.h"

uint16_t NavTileTable::SetTile(NavTileTable* table, uint16_t slot, NavTile* tile) {
    // The slot wraps here, 300 landing in entry 44, whereas Entry answers null for 300.
    NavTileEntry& entry = table->entries[slot % kSlots];
    const uint16_t generation = static_cast<uint16_t>(NavTileEntry::Generation(&entry) + 1);
    entry.stamp = (entry.stamp & ~(uint64_t{0xffff} << 16)) | (uint64_t{generation} << 16);
    entry.alive = tile != nullptr ? 1 : 0;
    entry.tile = tile;
    return generation;
}

void NavTileTable::RemoveTile(NavTileTable* table, uint16_t slot) {
    NavTileEntry& entry = table->entries[slot % kSlots];
    // The stamp is kept, so the next SetTile goes on counting from it.
    entry.alive = 0;
    entry.tile = nullptr;
}

const NavTileEntry* NavTileTable::Entry(const NavTileTable* table, uint16_t slot) {
    return slot < kSlots ? &table->entries[slot] : nullptr;
}

void NavTileTable::Reset(NavTileTable* table) {
    for (NavTileEntry& entry : table->entries) entry = NavTileEntry{};
}

NavTileTable* GetNavTileTable() {
    static NavTileTable table{};
    return &table;
}
