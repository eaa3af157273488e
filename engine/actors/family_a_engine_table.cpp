/*
 * Hands out one static, zero-initialised table and counts its initialisations.
 */
#include "engine/actors/family_a_engine_table.h"

FamilyAEngineTable* GetFamilyAEngineTable() {
    static FamilyAEngineTable table{};
    return &table;
}

void InitFamilyAEngineTable(FamilyAEngineTable* table) {
    ++table->initialisations;
}
