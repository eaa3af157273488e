/*
 * Sets a caller-owned record to its defaults and then appends points to it. Init has to run before
 * AddPoint, because the fields have no initializers of their own and AddPoint uses pointCount both
 * as its bound and as its write index.
 */
#include "families/family_a_record.h"

#include <algorithm>
#include <iterator>

#include "engine/actors/family_a_requests.h"

FamilyARecord* FamilyARecord::Init(FamilyARecord* r) {
    using FamilyARequests::kDefaultVectorA;
    using FamilyARequests::kDefaultVectorB;
    r->firstVector = Vec4{};
    r->secondVector = kDefaultVectorA;
    r->words[0] = r->words[1] = 0;
    r->thirdVector = Vec4{};
    r->fourthVector = kDefaultVectorA;
    r->index = -1;
    r->amount = 0.0f;
    r->mask = 0x7f0000;
    r->pointer = nullptr;
    r->count = 0;
    r->furtherField = 0;
    r->scale = 1.0f;
    r->scalePad = 0;
    r->shortCount = 0;
    // All four slots are reset, not just the ones in use; pointCount then marks none of them as
    // held.
    for (Point& point : r->points) point = Point{0, 0, kDefaultVectorB};
    r->pointCount = 0;
    std::fill(std::begin(r->block), std::end(r->block), uint8_t{0});
    r->factor = 2.0f;
    r->factorPad = 0;
    r->word = 0;
    r->indexA = 0;
    r->indexB = -1;
    r->flag = 1;
    r->secondIndex = -1;
    r->limits[0] = -3.0f;
    r->limits[1] = -1.0f;
    r->limits[2] = -1.0f;
    r->limitWord = 0;
    r->limitCount = 2;
    FamilyARequests::InitSubRecord(r->engineRecord);
    r->engineWord = 0;
    r->engineValue = 0;
    std::fill(std::begin(r->fourLimits), std::end(r->fourLimits), -1.0f);
    r->id = -1;
    r->values[0] = 0;
    r->values[1] = 1;
    r->lateWord = 0;
    r->lateValue = 0;
    r->lateShort = 0;
    r->lateByte = 0;
    r->lateFlag = 1;
    // Stored as exactly 1 or 0, whatever nonzero value the query may give.
    r->engineFlag = FamilyARequests::QueryEngineFlag() ? 1 : 0;
    r->bytes[0] = 0;
    r->bytes[1] = 1;
    r->lastWords[0] = r->lastWords[1] = 0;
    r->lastValue = 0;
    r->lastVector = kDefaultVectorB;
    return r;
}

bool FamilyARecord::AddPoint(FamilyARecord* record, uint64_t word, uint32_t value, const Vec4& position) {
    // Tested before the write: with pointCount 3 the point goes to slot 3 and the count becomes 4,
    // so the next call is refused.
    if (record->pointCount >= static_cast<uint32_t>(kMaxPoints)) return false;
    record->points[record->pointCount++] = Point{word, value, position};
    return true;
}
