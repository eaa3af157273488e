#pragma once

// Sight profiles: the definition records that say how a character sees one kind of target,
// and the 4 x 8 grids of them that the data-record registry keeps by name hash.

#include <cstdint>

#include "engine/data/curve.h"
#include "navigation/sight/view_volume.h"

struct SightGainCurves {
    const Curve* distance;
    const Curve* angle;
    const Curve* altDistance;
};

struct SightProfile {
    uint64_t header;
    ViewProfile primaryView;
    ViewProfile secondaryView;
    // Primary, secondary, then both again for a known hostile target.
    SightGainCurves gainCurves[4];
    float scale;
    float heightScale;
    float heightScaleFactor;
    float candidateRange;
    uint8_t primaryEnabled;
    uint8_t coreFlag;
};

struct VariantRecord {
    static constexpr int32_t kRows = 4;
    static constexpr int32_t kColumns = 8;

    const SightProfile* profiles[kRows][kColumns];

    // Rows other than 1 to 3 read row 0; a column outside 0 to 7 gives null.
    static const SightProfile* Get(const VariantRecord* record, int32_t row, int32_t column);
};

struct KeyedRecordTable;

// Halving search of the data-record registry's grid table (its fourth table): the grid of the
// key, or null for an empty or missing table or an absent key.
const VariantRecord* FindVariantRecord(uint64_t key);
const VariantRecord* FindVariantRecordIn(const KeyedRecordTable* table, uint64_t key);

constexpr uint64_t kDefaultSightKey = 0xebada5168620c5fe;
