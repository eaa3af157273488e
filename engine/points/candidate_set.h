#pragma once

// The candidates of one point query: the point indices its generators chose, each with one
// score, the position the query clamped it to (position C) and the record of where it came
// from, plus named value columns and the set's query type and search context. An iterator
// walks the set in order and ends on a null set or point index 0xffff.

#include <cstdint>

#include "engine/points/point_mask.h"
#include "engine/points/point_table.h"
#include "engine/world/transform.h"

struct SearchTree;
class CandidateSet;

// Where a candidate came from: the position the query started from for it.
struct CandidateOrigin {
    Vec4 position;
};

struct CandidateIterator {
    CandidateSet* set;
    uint16_t index;  // the point index; kNoPoint at the end
    int32_t position;

    static void SetScore(CandidateIterator* it, float score);
    static float GetScore(const CandidateIterator* it);
    // Three forms of the candidate's world position: the point's, its standing position, and
    // the one the query clamped it to.
    static Vec4 GetPosition(const CandidateIterator* it);
    static Vec4 GetPositionB(const CandidateIterator* it);
    static Vec4 GetPositionC(const CandidateIterator* it);
    static uint8_t GetKind(const CandidateIterator* it);
    // The object at the point (the point's object id), or 0.
    static uint64_t GetObject(const CandidateIterator* it);
    static Quat GetRotation(const CandidateIterator* it);
    // False when the point has no direction.
    static bool GetDirection(const CandidateIterator* it, Vec4* out);
    static const PointRecord* GetPointRecord(const CandidateIterator* it);
    static const PointData* GetPointData(const CandidateIterator* it);
    static bool AtEnd(const CandidateIterator* it) { return it->set == nullptr || it->index == kNoPoint; }
};

class CandidateSet {
public:
    static constexpr int32_t kCapacity = 512;
    static constexpr int32_t kMaxColumns = 4;

    struct Candidate {
        uint16_t index;
        float score;
        float total;  // the product of the scores of every test run so far
        Vec4 positionC;
        uint8_t hasOrigin;
        CandidateOrigin origin;
    };
    struct Column {
        uint64_t key;
        float values[kCapacity];
    };

    virtual ~CandidateSet() = default;

    static void Clear(CandidateSet* set);
    // Adds a candidate once; false when it is there already or the set is full.
    static bool Add(CandidateSet* set, uint16_t index, const Vec4& positionC);
    static bool Contains(const CandidateSet* set, uint16_t index);
    static void SetAllScores(CandidateSet* set, float score);
    static CandidateIterator* Begin(CandidateSet* set, CandidateIterator* it);
    static CandidateIterator* Next(CandidateIterator* it);
    // The column of `key` (-1 when the set has none); `value` is the test's own argument.
    static int32_t FindColumn(const CandidateSet* set, uint64_t key, uint64_t value);
    static float GetValue(const CandidateSet* set, int32_t column, const CandidateIterator* it);
    // Adds (or finds) a column; -1 when the set holds kMaxColumns.
    static int32_t AddColumn(CandidateSet* set, uint64_t key);
    static void SetValue(CandidateSet* set, int32_t column, int32_t position, float value);
    // The candidate's origin record, or null.
    static const CandidateOrigin* GetOriginRecord(const CandidateSet* set, const CandidateIterator* it);

    int32_t type = 0;                        // the query type
    const SearchTree* searchTree = nullptr;  // the query's search context; null: none
    const void* ownerRecord = nullptr;
    Candidate candidates[kCapacity];
    int32_t count = 0;
    Column columns[kMaxColumns];
    int32_t columnCount = 0;
    PointMask members = {};  // the indices the set holds
};
