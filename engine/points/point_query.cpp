/*
 * Turns a template into one chosen point. Evaluate clears the set, lets the query prepare itself
 * and generate, runs the tests over the finished set and picks the highest product. The generators
 * select points by shape and pass each to Offer, which applies the shared filters and adds to the
 * set in `generating`. Evaluate sets that pointer just for the generation, and Offer does nothing
 * while it is null. Templates are kept separately, in a store guarded by a mutex.
 */
#include "engine/points/point_query.h"

#include <algorithm>
#include <cmath>
#include <mutex>

uint8_t GameModeFlag = 0;

namespace {

struct TemplateEntry {
    uint64_t key;
    const PointQueryTemplate* queryTemplate;
};

struct TemplateStore {
    std::mutex mutex;
    TemplateEntry entries[PointQueryTemplates::kCapacity];
    int32_t count = 0;
};

// Built on first use, so templates can be registered from static initialisers in any order.
TemplateStore& Templates() {
    static TemplateStore store;
    return store;
}

// Calls `visit` with every live point of the table, in index order.
template <typename Visit>
void ForEachLivePoint(Visit&& visit) {
    const PointTable* table = GetPointTable();
    for (int32_t i = 0; i < PointTable::kCount; ++i) {
        const PointEntry& entry = table->entries[i];
        if (entry.live != 0) visit(static_cast<uint16_t>(i), entry);
    }
}

// Negating the vector part inverts the rotation only for a unit quaternion.
Vec4 RotateByInverse(const Quat& q, const Vec4& v) {
    Transform inverse;
    inverse.rotation = {-q.x, -q.y, -q.z, q.w};
    return Transform::Rotate(&inverse, v);
}

}  // namespace

// Keeps the pointer, not a copy, so the template must outlive its registration. A repeated key and
// type takes another slot, but Find returns the earlier one.
bool PointQueryTemplates::Register(uint64_t key, const PointQueryTemplate* queryTemplate) {
    TemplateStore& store = Templates();
    std::lock_guard<std::mutex> hold(store.mutex);
    if (store.count >= kCapacity) return false;
    store.entries[store.count++] = {key, queryTemplate};
    return true;
}

const PointQueryTemplate* PointQueryTemplates::Find(uint64_t key, int32_t type, int32_t /*flag*/) {
    TemplateStore& store = Templates();
    std::lock_guard<std::mutex> hold(store.mutex);
    for (int32_t i = 0; i < store.count; ++i) {
        if (store.entries[i].key == key && store.entries[i].queryTemplate->typeId == type)
            return store.entries[i].queryTemplate;
    }
    return nullptr;
}

void PointQueryTemplates::Reset() {
    TemplateStore& store = Templates();
    std::lock_guard<std::mutex> hold(store.mutex);
    store.count = 0;
}

int32_t PointQuery::Init(uint32_t selector, uint32_t kinds, uint32_t optionBits, uint8_t a, uint8_t b) {
    selectorBits = selector;
    kindMask = kinds;
    options = optionBits;
    bytes[0] = a;
    bytes[1] = b;
    generating = nullptr;
    filterFlags = 0;
    return 0;
}

void PointQuery::Prepare(const PointQueryTemplate* queryTemplate) {
    InitFromTemplate(this, queryTemplate);
}

void PointQuery::GenerateCandidates(int32_t type, const PointFilterArguments* arguments, int32_t flag) {
    GenerateDefault(type, arguments, flag);
}

// Blocked points pass the base; an index without an entry is rejected.
bool PointQuery::RejectPoint(const PointFilterArguments* /*arguments*/, uint16_t index, uint32_t /*extra*/) {
    const PointEntry* entry = PointTable::Find(GetPointTable(), index);
    return entry == nullptr || (entry->descriptor & PointEntry::kExcluded) != 0;
}

Vec4* PointQuery::ClampPointToArea(Vec4* out, const Vec4& point) {
    *out = point;
    return out;
}

bool PointQuery::GetContextFrame(int32_t /*type*/, const AttachedState* /*snapshot*/,
                                 PointContextFrame* /*out*/, uint64_t /*value*/) {
    return false;
}

// Goes through the virtual Init, so a derived query's override receives the template's values.
int32_t PointQuery::InitFromTemplate(PointQuery* query, const PointQueryTemplate* t) {
    return query->Init(t->selectorBits, t->kindMask, t->options, t->bytes[0], t->bytes[1]);
}

void PointQuery::Offer(uint16_t index) {
    if (generating == nullptr) return;
    const PointEntry* entry = PointTable::Find(GetPointTable(), index);
    // Bit n admits kind n: with mask 5, kind 2 shifts down to 1 and passes, while kind 1 shifts to
    // 2, whose low bit is 0, and is dropped.
    if (entry == nullptr || (kindMask >> PointEntry::Kind(entry) & 1u) == 0) return;
    // Built from the member, so flags passed to a generator do not reach RejectPoint.
    const PointFilterArguments arguments{filterFlags};
    if (RejectPoint(&arguments, index, 0)) return;
    Vec4 clamped;
    // The candidate carries the clamped position, while the generators' shape tests look at the
    // table's own.
    ClampPointToArea(&clamped, entry->position);
    CandidateSet::Add(generating, index, clamped);
}

void PointQuery::GenerateDefault(int32_t type, const PointFilterArguments* /*arguments*/, int32_t /*flag*/) {
    defaultType = type;
    ForEachLivePoint([this](uint16_t index, const PointEntry&) { Offer(index); });
}

void PointQuery::GenerateRing(const Vec4& centre, float inner, float outer) {
    // Sorting the radii allows either order. Both edges count: 5 and 3 admit squared distances
    // from 9 to 25.
    const float lo = std::min(inner, outer);
    const float hi = std::max(inner, outer);
    ForEachLivePoint([&](uint16_t index, const PointEntry& entry) {
        const float squared = DistanceSquared3(entry.position, centre);
        if (squared >= lo * lo && squared <= hi * hi) Offer(index);
    });
}

void PointQuery::GenerateDisc(const Vec4& centre, float radius) {
    ForEachLivePoint([&](uint16_t index, const PointEntry& entry) {
        if (DistanceSquared3(entry.position, centre) <= radius * radius) Offer(index);
    });
}

void PointQuery::GenerateRing3(const Vec4& centre, float a, float b, float c) {
    GenerateRing(centre, a, b);
    GenerateRing(centre, b, c);
}

void PointQuery::GenerateAround(const Vec4& point, const Vec4& centre, float radius) {
    // Matches are gathered before any is offered, because their order depends on all of them.
    // Gathering stops at the set's capacity in index order, so an overflow drops the highest
    // indices, not the farthest points.
    uint16_t found[CandidateSet::kCapacity];
    int32_t count = 0;
    ForEachLivePoint([&](uint16_t index, const PointEntry& entry) {
        if (count < CandidateSet::kCapacity && DistanceSquared3(entry.position, point) <= radius * radius)
            found[count++] = index;
    });
    const PointTable* table = GetPointTable();
    // A stable sort keeps points equally far from the centre in index order.
    std::stable_sort(found, found + count, [&](uint16_t a, uint16_t b) {
        return DistanceSquared3(table->entries[a].position, centre) <
               DistanceSquared3(table->entries[b].position, centre);
    });
    for (int32_t i = 0; i < count; ++i) Offer(found[i]);
}

void PointQuery::GenerateBox(const OrientedBox& box) {
    ForEachLivePoint([&](uint16_t index, const PointEntry& entry) {
        // In the box's own frame the test is one comparison per axis, with the faces counted as
        // inside.
        const Vec4 local = RotateByInverse(box.frame.rotation, entry.position - box.frame.position);
        if (std::fabs(local.x) <= box.halfExtents.x && std::fabs(local.y) <= box.halfExtents.y &&
            std::fabs(local.z) <= box.halfExtents.z)
            Offer(index);
    });
}

void PointQuery::GenerateFromMask(const PointMask& mask) {
    for (int32_t w = 0; w < PointMask::kWords; ++w) {
        // Each step clears the lowest set bit, so indices rise: binary 1010 in word 1 offers
        // points 65 and 67.
        for (uint64_t bits = mask.words[w]; bits != 0; bits &= bits - 1)
            Offer(static_cast<uint16_t>(w * 64 + __builtin_ctzll(bits)));
    }
}

uint16_t PointQuery::Evaluate(PointQuery* query, const PointQueryTemplate* queryTemplate,
                              const AttachedState* snapshot, CandidateSet* set, float* best) {
    CandidateSet::Clear(set);
    set->type = queryTemplate->typeId;
    query->Prepare(queryTemplate);
    // Must follow Prepare, whose base version ends in Init and so nulls the pointer and zeroes the
    // flags. Set earlier, each Offer would return at once.
    query->generating = set;
    query->filterFlags = query->selectorBits;
    const PointFilterArguments arguments{query->filterFlags};
    query->GenerateCandidates(queryTemplate->typeId, &arguments, 0);
    query->generating = nullptr;

    // Each test scores afresh; a candidate's worth is the product over the tests.
    for (int32_t t = 0; t < queryTemplate->testCount; ++t) {
        const PointTestConfig& config = queryTemplate->tests[t];
        const PointTestFn test = FindPointTest(config.hash);
        // A test that is not registered leaves the totals as they were.
        if (test == nullptr) continue;
        // Without this, a candidate the next test leaves alone would be multiplied by the previous
        // test's score again.
        CandidateSet::SetAllScores(set, 1.0f);
        test(config.params, snapshot, set, config.value);
        // Scores of 0.5 and 0.8 scale a total by 0.4; after a 0, no later finite score can raise
        // it.
        for (int32_t i = 0; i < set->count; ++i) set->candidates[i].total *= set->candidates[i].score;
    }
    uint16_t chosen = kNoPoint;
    float chosenScore = 0.0f;
    for (int32_t i = 0; i < set->count; ++i) {
        // The first candidate is taken whatever its total, so a set of zeros still yields a point.
        // After that only a greater total replaces it, and ties go to the earlier candidate.
        if (chosen != kNoPoint && set->candidates[i].total <= chosenScore) continue;
        chosen = set->candidates[i].index;
        chosenScore = set->candidates[i].total;
    }
    // Also 0 for an empty set, so callers tell that case by kNoPoint.
    if (best != nullptr) *best = chosenScore;
    return chosen;
}
