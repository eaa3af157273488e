/*
 * Gathers the points of a box into a bit set, tells whether an entry is in use and visible, and
 * stores the last set handed over. These are separate calls that the caller strings together:
 * collect, test each index, then consume. The table and scan locks are only handed out here and no
 * function in this code takes them, so holding them around a scan is up to the caller.
 */
#include "engine/interaction/paired_point_scan.h"

#include <atomic>
#include <bit>
#include <mutex>

#include "engine/interaction/interaction.h"
#include "engine/render/camera.h"

void PointIndexSet::Clear(PointIndexSet* set) {
    for (uint64_t& word : set->words) word = 0;
}

bool PointIndexSet::Add(PointIndexSet* set, int32_t index) {
    if (index < 0 || index >= kCapacity) return false;
    // Index 130 lands in word 2 (130 / 64) at bit 2 (130 % 64). The one has to be 64 bits wide,
    // because shifting a 32-bit value by 32 or more is undefined.
    set->words[index / 64] |= uint64_t{1} << (index % 64);
    return true;
}

bool PointIndexSet::Contains(const PointIndexSet* set, int32_t index) {
    if (index < 0 || index >= kCapacity) return false;
    return (set->words[index / 64] & (uint64_t{1} << (index % 64))) != 0;
}

int32_t PointIndexSet::Count(const PointIndexSet* set) {
    int32_t count = 0;
    for (uint64_t word : set->words) count += std::popcount(word);
    return count;
}

namespace {

RwLock g_tableLock;
RwLock g_scanLock;
std::atomic<PairedPointScan::VisibilityTest> g_visibilityTest{nullptr};
std::mutex g_consumedLock;
PointIndexSet g_lastConsumed{};
uint32_t g_consumedCount = 0;

// A box holds at most this many answers per query; the table is small next to it.
constexpr int32_t kAnswerCapacity = 512;

bool CameraSeesEntry(int32_t index) {
    InteractionRecord record = InteractionRecord::FromPoint(static_cast<uint16_t>(index), 0.0f);
    Vec4 point{};
    // An entry that yields no point counts as not seen, and the camera is then not asked about the
    // unfilled point.
    return InteractionRecord::GetPoint(&record, &point) && Camera::IsPointInView(Camera::Get(0), point);
}

}  // namespace

namespace PairedPointScan {

RwLock* TableLock() {
    return &g_tableLock;
}

RwLock* ScanLock() {
    return &g_scanLock;
}

bool CollectPoints(const InteractionPointQuery& query, PointIndexSet* out) {
    PointIndexSet::Clear(out);
    // One buffer per thread keeps the 512 answers off the stack and lets threads collect at the
    // same time without sharing it.
    static thread_local InteractionPointAnswer answers[kAnswerCapacity];
    const int32_t count = InteractionPointTable::Query(query, answers, kAnswerCapacity);
    // A full buffer looks the same as a cut-off one, so even exactly 512 answers report false.
    bool allFit = count < kAnswerCapacity;
    for (int32_t i = 0; i < count; ++i)
        if (!PointIndexSet::Add(out, answers[i].pointId)) allFit = false;
    return allFit;
}

bool IsEntryInUse(int32_t index) {
    // Checked before the cast to 16 bits, which would turn 65536 into point 0.
    if (index < 0 || index >= InteractionPointAnswer::kEmpty) return false;
    InteractionRecord record = InteractionRecord::FromPoint(static_cast<uint16_t>(index), 0.0f);
    Vec4 point{};
    return InteractionRecord::GetPoint(&record, &point);
}

bool IsEntryVisible(int32_t index) {
    // Loaded once, so the null check and the call use the same pointer even if another thread
    // swaps the test in between.
    const VisibilityTest test = g_visibilityTest.load();
    return test != nullptr ? test(index) : CameraSeesEntry(index);
}

void SetVisibilityTest(VisibilityTest test) {
    g_visibilityTest.store(test);
}

void Consume(const PointIndexSet& visible) {
    const std::lock_guard hold(g_consumedLock);
    g_lastConsumed = visible;
    ++g_consumedCount;
}

const PointIndexSet& LastConsumed() {
    return g_lastConsumed;
}

uint32_t ConsumedCount() {
    const std::lock_guard hold(g_consumedLock);
    return g_consumedCount;
}

void Reset() {
    const std::lock_guard hold(g_consumedLock);
    PointIndexSet::Clear(&g_lastConsumed);
    g_consumedCount = 0;
    g_visibilityTest.store(nullptr);
}

}  // namespace PairedPointScan
