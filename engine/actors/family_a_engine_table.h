#pragma once

// The further static engine table of entity family A, beside its slot table: the family's
// set-up initialises it once per start of the game. Nothing of the family reads an entry of it,
// so the engine keeps only whether, and how often, it was initialised.

#include <cstdint>

struct FamilyAEngineTable {
    int32_t initialisations;
};

FamilyAEngineTable* GetFamilyAEngineTable();
void InitFamilyAEngineTable(FamilyAEngineTable* table);
