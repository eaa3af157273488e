/*
 * Keeps the game's registry filed under its name while a table checked by Refresh holds records.
 * FileTable swaps a table in and calls Refresh, which acts only when the wanted state differs from
 * g_filed.
 */
#include "tasks/data_record_registry.h"

#include "engine/data/named_records.h"

namespace {

DataRecordRegistry g_registry{nullptr};
bool g_filed = false;

bool HoldsRecords(const DataRecordTable* table) {
    return table != nullptr && table->count > 0;
}

}  // namespace

namespace GameDataRecords {

DataRecordRegistry* Registry() {
    return &g_registry;
}

void Refresh() {
    const bool wanted = HoldsRecords(g_registry.keyedTable) || HoldsRecords(g_registry.typeTable) ||
                        HoldsRecords(g_registry.sightGridTable) || HoldsRecords(g_registry.secondTable) ||
                        HoldsRecords(g_registry.itemTable) || HoldsRecords(g_registry.itemRecordTable) ||
                        HoldsRecords(g_registry.cueTable);
    if (wanted == g_filed) return;
    if (!wanted) {
        // Reached only when g_filed is true, so a registry filed by someone else is not removed.
        NameRegistry::UnregisterNamed(kNamedRecordNamespace, kDataRecordRegistryName);
        g_filed = false;
        return;
    }
    NamedEntry entry;
    // g_filed stays false here, so a later Refresh tries again.
    if (NameRegistry::FindNamed(kNamedRecordNamespace, kDataRecordRegistryName, &entry)) return;
    NameRegistry::RegisterNamed(kNamedRecordNamespace, kDataRecordRegistryName, &g_registry);
    g_filed = true;
}

// Only the pointer is kept, so the table must outlive its slot; null empties it.
void FileTable(const DataRecordTable* DataRecordRegistry::*slot, const DataRecordTable* table) {
    g_registry.*slot = table;
    Refresh();
}

}  // namespace GameDataRecords
