#pragma once

// Family A's request record: built on the stack by script natives and family-A steps, set to
// its defaults by FamilyARecord::Init, then filled with up to four points.

#include <cstdint>

#include "engine/world/transform.h"

struct FamilyARecord {
    static constexpr int32_t kMaxPoints = 4;

    struct Point {
        uint64_t word;
        uint32_t value;
        Vec4 position;
    };

    Vec4 firstVector;
    Vec4 secondVector;
    uint64_t words[2];
    Vec4 thirdVector;
    Vec4 fourthVector;
    int32_t index;
    float amount;
    uint32_t mask;
    void* pointer;
    uint32_t count;
    uint32_t furtherField;
    float scale;
    uint32_t scalePad;
    uint16_t shortCount;
    Point points[kMaxPoints];
    uint32_t pointCount;  // at most kMaxPoints
    uint8_t block[64];
    float factor;
    uint32_t factorPad;
    uint64_t word;
    uint32_t indexA;
    int32_t indexB;
    uint32_t flag;
    int32_t secondIndex;
    float limits[3];
    uint64_t limitWord;
    uint64_t limitCount;
    uint8_t engineRecord[16];  // the engine's sub-record
    uint64_t engineWord;
    uint32_t engineValue;
    float fourLimits[4];
    int64_t id;
    uint32_t values[2];
    uint64_t lateWord;
    uint32_t lateValue;
    uint16_t lateShort;
    uint8_t lateByte;
    uint8_t lateFlag;
    uint8_t engineFlag;  // the engine's query result
    uint8_t bytes[2];
    uint64_t lastWords[2];
    uint32_t lastValue;
    Vec4 lastVector;

    // Every field at its default: zero vectors and words, the engine's default vectors A (the
    // second and fourth vectors) and B (each point's vector and the last), -1 indexes and id,
    // mask 0x7f0000, scale 1.0, factor 2.0, limits -3.0, -1.0, -1.0 and four of -1.0, count
    // 2, the flags 1, the engine's sub-record and flag as the engine gives them. Returns record.
    static FamilyARecord* Init(FamilyARecord* record);
    // Appends a point; false (the record unchanged) once four points are held.
    static bool AddPoint(FamilyARecord* record, uint64_t word, uint32_t value, const Vec4& position);
};
