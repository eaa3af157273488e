#pragma once

// The component of a character's table that takes the value and code of a record message;
// the stand-in keeps the last pair it was given.

#include <cstdint>

#include "character/class/character_component_table.h"

class RecordComponent : public TableComponent {
public:
    virtual void TakeRecord(float value, int32_t code) {
        lastValue = value;
        lastCode = code;
        ++records;
    }

    float lastValue = 0.0f;
    int32_t lastCode = 0;
    uint32_t records = 0;
};
