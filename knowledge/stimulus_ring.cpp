/*
 * Carries stimuli from posters to readers through a fixed ring, with a separate table giving each
 * type's default descriptor. A post looks up its descriptor, then enters the ring under the mutex.
 * Snapshot hands readers a linear copy and marks what was live at the first one; RetireConsumed
 * later drops that marked range and opens the next round. A version number, renewed when the live
 * records change, tells whether an earlier copy still serves.
 */
#include "knowledge/stimulus_ring.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "character/character_fwd.h"
#include "engine/memory/frame_memory.h"
#include "engine/memory/zone_scope.h"
#include "engine/world/world.h"
#include "knowledge/character_reads.h"

namespace {

std::atomic<int32_t> g_posted{0};
// Versions are drawn from one sequence, so no two rings' versions meet.
std::atomic<uint64_t> g_versions{0};
StimulusRing g_ring;

struct TypeTable {
    std::mutex mutex;
    std::unordered_map<uint64_t, const StimulusDescriptor*> byType;
};

TypeTable& Types() {
    static TypeTable* table = new TypeTable;
    return *table;
}

// The frame memory's tag for the shared copies (the stage heap's, as the other frame records').
constexpr int32_t kSharedCopyTag = 18;

// Unrolls the ring into a plain array, oldest first. With ReadIndex 1022, capacity 1024 and count
// 4 it reads 1022, 1023, 0 and 1.
StimulusRecord* CopyLive(const StimulusRing* ring, StimulusRecord* records, int32_t count) {
    for (int32_t i = 0; i < count; ++i) records[i] = ring->records[(ring->ReadIndex + i) % ring->Capacity];
    return records;
}

// The copy of the `count` live records that the snapshots of this frame share: the one taken
// for an earlier snapshot of the same records, else a new one. Without frame memory the caller's
// zone scope gets a copy of its own. The caller holds the ring's mutex.
const StimulusRecord* SharedCopyOf(StimulusRing* ring, int32_t count) {
    StimulusRing::SharedCopy& shared = ring->Shared;
    const uint64_t generation = FrameMemory::Generation();
    // One version holds the same records, so its copy serves while the frame memory stands.
    if (shared.records != nullptr && shared.version == ring->Version && shared.frameGeneration == generation)
        return shared.records;
    const size_t bytes = sizeof(StimulusRecord) * static_cast<size_t>(count);
    if (void* block = FrameAlloc(bytes, kSharedCopyTag, alignof(StimulusRecord))) {
        shared = {CopyLive(ring, static_cast<StimulusRecord*>(block), count), ring->Version, generation};
        return shared.records;
    }
    // This copy is not stored in Shared, since it lasts only as long as the caller's zone scope
    // and a later snapshot could be handed a dead pointer.
    auto* own = static_cast<StimulusRecord*>(TempAlloc(bytes));
    return own != nullptr ? CopyLive(ring, own, count) : nullptr;
}

}  // namespace

namespace StimulusTypes {

void Register(const StimulusDescriptor* descriptor) {
    const std::lock_guard hold(Types().mutex);
    // A later registration of the same type replaces the earlier one. The table keeps the bare
    // pointer, so the descriptor must live until it is unregistered.
    Types().byType[descriptor->type] = descriptor;
}

void Unregister(uint64_t type) {
    const std::lock_guard hold(Types().mutex);
    Types().byType.erase(type);
}

const StimulusDescriptor* Find(uint64_t type) {
    const std::lock_guard hold(Types().mutex);
    const auto found = Types().byType.find(type);
    return found != Types().byType.end() ? found->second : nullptr;
}

void Reset() {
    const std::lock_guard hold(Types().mutex);
    Types().byType.clear();
}

}  // namespace StimulusTypes

// Projects the observer onto the segment and clamps to its ends. For a segment from x 0 to x 10,
// an observer at x 4 gives t = 40 / 100 and the point x 4; one at x 15 gives 1.5, clamped to the
// end.
Vec4* StimulusRecord::ClosestPoint(const StimulusRecord* record, Vec4* out, const Vec4& observer) {
    *out = record->point;
    if (record->isSegment == 0) return out;
    const Vec4 along = record->segmentEnd - record->point;
    const float squared = Dot3(along, along);
    // A segment of no length would divide by zero; its start point is the answer. The negated test
    // catches NaN as well.
    if (!(squared > 0.0f)) return out;
    const float t = std::clamp(Dot3(observer - record->point, along) / squared, 0.0f, 1.0f);
    *out = record->point + along * t;
    return out;
}

const StimulusDescriptor* StimulusRecord::ResolveSource(const StimulusRecord* record,
                                                        const Character* character) {
    if (character != nullptr && StimulusProfileOverrideOf(character) != 0) {
        const auto* table =
            static_cast<const StimulusProfileTable*>(NameRegistry::Get(StimulusProfileOverrideOf(character)));
        for (int32_t i = 0; table != nullptr && i < table->count; ++i)
            if (table->descriptors[i].type == record->type) return &table->descriptors[i];
    }
    return record->descriptor;
}

StimulusRing* GetStimulusRing() {
    return &g_ring;
}

void StimulusRing::PostAtPosition(void* context) {
    if (context == nullptr) return;
    const auto* request = static_cast<const StimulusPostRequest*>(context);
    PostAtPosition(request->type, request->position, request->source, request->value, request->extra);
}

bool StimulusRing::PostAtPosition(uint64_t type, const Vec4& position, const EntityHandle& source,
                                  float value, const float* extra) {
    StimulusRecord record{};
    record.type = type;
    record.source = source;
    record.instigator = source;
    record.intensity = value;
    record.hasExtraFactor = extra != nullptr ? 1 : 0;
    record.extraFactor = extra != nullptr ? *extra : 1.0f;
    record.point = position;
    // Looked up once, at posting: registering another descriptor later does not change records
    // already in the ring. The lookup's lock is released before the ring's mutex is taken.
    record.descriptor = StimulusTypes::Find(type);
    return Post(GetStimulusRing(), record);
}

bool StimulusRing::Post(StimulusRing* ring, const StimulusRecord& record) {
    ring->Mutex.Lock();
    // Both tests guard the write: a full ring refuses rather than overwriting its oldest record,
    // and a capacity of 0 never reaches the modulo.
    const bool room = ring->Count < ring->Capacity && ring->Capacity <= kCapacity;
    if (room) {
        ring->records[ring->WriteIndex] = record;
        ring->WriteIndex = (ring->WriteIndex + 1) % ring->Capacity;
        ++ring->Count;
        ring->Version = ++g_versions;
        ++g_posted;
    }
    ring->Mutex.Unlock();
    return room;
}

uint8_t StimulusRing::Query(uint64_t, const float*, void*) {
    return 0;
}

int32_t StimulusRing::PostedCount() {
    return g_posted.load();
}

void StimulusRing::ResetPostedCount() {
    g_posted.store(0);
}

void StimulusRing::Snapshot(StimulusRing* ring, StimulusSnapshot* out) {
    out->count = 0;
    out->records = nullptr;
    ring->Mutex.Lock();
    out->version = ring->Version;
    // The clamp keeps the copy within the records array whatever Count and Capacity hold.
    const int32_t count = std::clamp(ring->Count, 0, std::min(ring->Capacity, kCapacity));
    if (count > 0) {
        out->records = SharedCopyOf(ring, count);
        out->count = out->records != nullptr ? count : 0;
    }
    // The first snapshot of the frame marks what the late pass drops; later posts wait a frame.
    if (ring->MarkCount < 0) {
        // An empty first snapshot marks a count of 0, which still counts as marked, so posts that
        // follow it are kept. If the first snapshot sees 5 records and 2 more arrive, the
        // retirement drops 5 and keeps 2.
        ring->MarkIndex = ring->ReadIndex;
        ring->MarkCount = count;
    }
    ring->Mutex.Unlock();
}

void StimulusRing::RetireConsumed(StimulusRing* ring) {
    ring->Mutex.Lock();
    // With no snapshot since the last retirement MarkCount is -1, and the clamp turns that into
    // dropping nothing.
    const int32_t dropped = std::clamp(ring->MarkCount, 0, std::max(ring->Count, 0));
    ring->Count -= dropped;
    // If nothing was dropped the live records are the same, so the version stays and an existing
    // copy can go on serving.
    if (dropped > 0) ring->Version = ++g_versions;
    if (ring->Capacity > 0) ring->ReadIndex = (ring->ReadIndex + dropped) % ring->Capacity;
    ring->MarkIndex = -1;
    ring->MarkCount = -1;
    ring->Mutex.Unlock();
}

void StimulusRing::Clear(StimulusRing* ring) {
    ring->Mutex.Lock();
    // The records themselves are left in place; with a count of 0 none is read. Resetting the
    // marks too keeps a later retirement from dropping records posted after the clear.
    ring->ReadIndex = ring->WriteIndex = ring->Count = 0;
    ring->Version = ++g_versions;
    ring->MarkIndex = ring->MarkCount = -1;
    ring->Mutex.Unlock();
}
