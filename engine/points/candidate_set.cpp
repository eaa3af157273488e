/*
 * Stores a query's candidates in a fixed array, with a bit mask for quick membership tests and
 * columns of values lined up by candidate position. Begin and Next move an iterator over the
 * array, and its getters look the current point up in the global point table on each call. When
 * the table has no entry for that point, they fall back to the clamped position or to an empty
 * value. Scores and column values belong to the set and don't need the table.
 */
#include "engine/points/candidate_set.h"

namespace {

// The iterator must be on a candidate: neither the set nor the position is checked here.
const CandidateSet::Candidate* At(const CandidateIterator* it) {
    return &it->set->candidates[it->position];
}

const PointEntry* EntryOf(const CandidateIterator* it) {
    return PointTable::Find(GetPointTable(), it->index);
}

// Sets the index from the position, or marks the end. The null test comes first, so Begin may be
// given a null set.
void Seek(CandidateIterator* it) {
    if (it->set == nullptr || it->position >= it->set->count) {
        it->index = kNoPoint;
        return;
    }
    it->index = it->set->candidates[it->position].index;
}

}  // namespace

void CandidateIterator::SetScore(CandidateIterator* it, float score) {
    it->set->candidates[it->position].score = score;
}

float CandidateIterator::GetScore(const CandidateIterator* it) {
    return At(it)->score;
}

Vec4 CandidateIterator::GetPosition(const CandidateIterator* it) {
    const PointEntry* entry = EntryOf(it);
    return entry != nullptr ? entry->position : At(it)->positionC;
}

Vec4 CandidateIterator::GetPositionB(const CandidateIterator* it) {
    const PointEntry* entry = EntryOf(it);
    return entry != nullptr ? entry->standing : At(it)->positionC;
}

Vec4 CandidateIterator::GetPositionC(const CandidateIterator* it) {
    return At(it)->positionC;
}

uint8_t CandidateIterator::GetKind(const CandidateIterator* it) {
    const PointEntry* entry = EntryOf(it);
    return entry != nullptr ? PointEntry::Kind(entry) : 0;
}

uint64_t CandidateIterator::GetObject(const CandidateIterator* it) {
    const PointEntry* entry = EntryOf(it);
    return entry != nullptr ? entry->objectId : 0;
}

Quat CandidateIterator::GetRotation(const CandidateIterator* it) {
    const PointEntry* entry = EntryOf(it);
    return entry != nullptr ? entry->rotation : Quat{};
}

// On false, `out` is left as it was.
bool CandidateIterator::GetDirection(const CandidateIterator* it, Vec4* out) {
    const PointEntry* entry = EntryOf(it);
    if (entry == nullptr || entry->hasDirection == 0) return false;
    *out = entry->direction;
    return true;
}

const PointRecord* CandidateIterator::GetPointRecord(const CandidateIterator* it) {
    const PointEntry* entry = EntryOf(it);
    return entry != nullptr ? &entry->record : nullptr;
}

const PointData* CandidateIterator::GetPointData(const CandidateIterator* it) {
    const PointEntry* entry = EntryOf(it);
    return entry != nullptr ? &entry->data : nullptr;
}

void CandidateSet::Clear(CandidateSet* set) {
    set->count = 0;
    set->columnCount = 0;
    // The mask must be emptied together with the count, or Add would refuse the old indices as
    // already present. Query type, search tree and owner record are kept.
    set->members = PointMask{};
}

bool CandidateSet::Add(CandidateSet* set, uint16_t index, const Vec4& positionC) {
    // kNoPoint is refused because an iterator reads it as the end and a walk would stop there
    // early. It is tested before Contains, so it never reaches the mask.
    if (set->count >= kCapacity || index == kNoPoint || Contains(set, index)) return false;
    // Score and total start at 1, the neutral value for a product, and the candidate has no origin
    // yet.
    set->candidates[set->count++] = Candidate{index, 1.0f, 1.0f, positionC, 0, {}};
    PointMask::Set(&set->members, index);
    return true;
}

bool CandidateSet::Contains(const CandidateSet* set, uint16_t index) {
    return PointMask::Test(&set->members, index);
}

void CandidateSet::SetAllScores(CandidateSet* set, float score) {
    for (int32_t i = 0; i < set->count; ++i) set->candidates[i].score = score;
}

CandidateIterator* CandidateSet::Begin(CandidateSet* set, CandidateIterator* it) {
    *it = CandidateIterator{set, kNoPoint, 0};
    Seek(it);
    return it;
}

CandidateIterator* CandidateSet::Next(CandidateIterator* it) {
    // Stepping on from the last of three candidates gives position 3, which equals the count, so
    // Seek marks the end.
    ++it->position;
    Seek(it);
    return it;
}

int32_t CandidateSet::FindColumn(const CandidateSet* set, uint64_t key, uint64_t /*value*/) {
    for (int32_t c = 0; c < set->columnCount; ++c) {
        if (set->columns[c].key == key) return c;
    }
    return -1;
}

float CandidateSet::GetValue(const CandidateSet* set, int32_t column, const CandidateIterator* it) {
    // A column of -1 from FindColumn can be passed straight in and reads as 0.
    if (column < 0 || column >= set->columnCount) return 0.0f;
    return set->columns[column].values[it->position];
}

int32_t CandidateSet::AddColumn(CandidateSet* set, uint64_t key) {
    const int32_t found = FindColumn(set, key, 0);
    if (found >= 0) return found;
    if (set->columnCount >= kMaxColumns) return -1;
    set->columns[set->columnCount].key = key;
    // Returns the index before the increment: with two columns present, the new one is 2 and the
    // count becomes 3.
    return set->columnCount++;
}

// `position` is the candidate's place in the set, not its point index. A column or position out of
// range is ignored silently.
void CandidateSet::SetValue(CandidateSet* set, int32_t column, int32_t position, float value) {
    if (column < 0 || column >= set->columnCount || position < 0 || position >= kCapacity) return;
    set->columns[column].values[position] = value;
}

const CandidateOrigin* CandidateSet::GetOriginRecord(const CandidateSet* set, const CandidateIterator* it) {
    const Candidate& candidate = set->candidates[it->position];
    // The pointer leads into the set's own array, so it is good only while that candidate stays in
    // place.
    return candidate.hasOrigin != 0 ? &candidate.origin : nullptr;
}
