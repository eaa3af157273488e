/*
 * Writes the characters' state into one byte stream per call and reads such a stream back.
 * WriteStateStream picks characters and fixes each record's parts, length and offset under the
 * world lock, then batch jobs run WriteStateBatch to fill those ranges, and a tail with the
 * manager's tables follows before the flush. ReadStateStream indexes the pool's characters by
 * script id, applies the records to them and then reads the tail. Both sides use the manager's
 * frameStepScheduler as the stream and must agree on part order and field sizes.
 */
#include "world/world_state_stream.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <new>

#include "character/character_fwd.h"
#include "character/class/character_stream.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/memory/memory.h"
#include "engine/memory/profile_scope.h"
#include "engine/world/entity_state.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_stream.h"
#include "knowledge/knowledge_tables.h"
#include "navigation/navigation_stream.h"
#include "world/character_reads.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

namespace {

constexpr uint32_t kStreamBank = 3;
constexpr uint32_t kFullDetailBank = 4;
constexpr int32_t kFullDetailCount = 3;
constexpr int32_t kModesZeroAndOne = 3;
// In two's complement -12 is ~11: bits 0, 1 and 3 are clear and the others set. It shares no bit
// with kModesZeroAndOne (bits 0 and 1), and bit 3 is in neither mask.
constexpr int32_t kModesButZeroOneThree = -12;
constexpr uint32_t kFullDetailStep = 3;
constexpr uint8_t kBatchQueue = 1;
constexpr int32_t kStreamHeapId = 18;
constexpr uint32_t kFlushFlags = 0x4009;
constexpr int32_t kFlushChannel = 6;
constexpr size_t kStepContextSize = 8;

// Relaxed order is enough for these because they are plain tallies; no other data is published
// through them.
std::atomic<uint64_t> g_streams{0};
std::atomic<uint64_t> g_characters{0};
std::atomic<uint64_t> g_batches{0};
std::atomic<uint64_t> g_reads{0};
std::atomic<uint64_t> g_reports{0};

// What a record's parts take, decided once, so the reserved range and the written parts agree.
uint8_t PartsOf(const Character* character, bool detailed, uint32_t* length) {
    uint8_t parts = StreamPart::Core;
    size_t size = CharacterStream::kCoreRecordSize;
    // A character out of action gets its core record alone. The length leaves out the record
    // header, which the callers add to it.
    if (!EntityOf(character)->IsOutOfAction()) {
        parts |= StreamPart::NavigationStatus;
        size += NavigationStream::StatusSize(character);
        if (detailed) {
            if (NavigationStream::HasPath(character)) {
                parts |= StreamPart::Path;
                size += NavigationStream::PathSize(character);
            }
            if (NavigationStream::HasTimedStatus(character)) {
                parts |= StreamPart::TimedStatus;
                size += NavigationStream::kTimedStatusSize;
            }
            parts |= StreamPart::Knowledge;
            size += KnowledgeStream::Size(KnowledgeOf(character));
        }
    }
    *length = static_cast<uint32_t>(size);
    return parts;
}

bool TakesPartInStream(const Character* character) {
    if (!IsCharacterStreamed(character)) return false;
    const WorldEntity* entity = EntityOf(character);
    // A character in action takes part at once; one out of action does so only as long as it is
    // not stream ready.
    return !entity->IsOutOfAction() || !Entity::IsStreamReady(entity);
}

// The batch jobs reach the manager through their batch, so tests with a manager of their own
// (not service 16) stream too.
struct BatchArgument {
    WorldEntityManager* manager;
    StateBatch* batch;
};

void BatchArgumentEntry(uint64_t argument) {
    auto* job = reinterpret_cast<BatchArgument*>(argument);
    WorldEntityManager::WriteStateBatch(job->manager, job->batch);
}

// Each part behind a byte saying whether the writer had it.
void WriteTail(WorldEntityManager* m) {
    StateStream& stream = m->frameStepScheduler;
    // These nine bytes are written even without a step context, with zeros for the values, because
    // ReadTail takes them unconditionally. The two tables below shrink to their single presence
    // byte when missing.
    StreamWriter step = stream.Append(1 + kStepContextSize);
    step.PutValue(static_cast<uint8_t>(m->stepContext != nullptr ? 1 : 0));
    step.PutValue(m->stepContext != nullptr ? m->stepContext->mode : 0);
    step.PutValue(m->stepContext != nullptr ? m->stepContext->steps : 0u);

    StreamWriter pairs = stream.Append(1 + (m->pairTimeTable != nullptr ? PairTimeTable::kStreamSize : 0));
    pairs.PutValue(static_cast<uint8_t>(m->pairTimeTable != nullptr ? 1 : 0));
    if (m->pairTimeTable != nullptr) PairTimeTable::WriteStream(m->pairTimeTable, &pairs);

    StreamWriter actors =
        stream.Append(1 + (m->actorRecordTable != nullptr ? ActorRecordTable::kStreamSize : 0));
    actors.PutValue(static_cast<uint8_t>(m->actorRecordTable != nullptr ? 1 : 0));
    if (m->actorRecordTable != nullptr) ActorRecordTable::WriteStream(m->actorRecordTable, &actors);
}

}  // namespace

void WorldEntityManager::WriteStateStream(WorldEntityManager* m) {
    EntityHandle listed[kEntityPoolCapacity];
    int32_t a = 0;
    int32_t b = 0;
    StateBatchEntry entries[kEntityPoolCapacity];
    int32_t streamed = 0;
    size_t size = kStreamFrameHeaderSize;
    {
        const ScopedSharedLock hold(&m->worldLock);
        a = SelectFromBank(m, kStreamBank, listed, kEntityPoolCapacity, kModesZeroAndOne);
        // The second selection gets the room the first left and is written right behind it, so the
        // list holds a + b handles with the first selection in front.
        b = SelectFromBank(m, kStreamBank, listed + a, static_cast<int32_t>(kEntityPoolCapacity) - a,
                           kModesButZeroOneThree);
        AdvanceRotation(m, kStreamBank, b != 0 ? 1 : 0);
        // Detail goes to the whole first selection and the first handle of the second: with a = 4
        // and b = 10, indices 0 to 4 are detailed and 5 to 13 are not. The index counts
        // candidates, so one skipped below uses up its place.
        const int32_t detailedCount = a + std::min(b, 1);
        for (int32_t i = 0; i < a + b; ++i) {
            const Character* character = CastToCharacter(listed[i].Resolve());
            if (character == nullptr || !TakesPartInStream(character)) continue;
            StateBatchEntry& entry = entries[streamed++];
            entry.handle = listed[i];
            entry.scriptId = EntityOf(character)->scriptId;
            // Each record starts where the previous one ends, so the ranges do not overlap and the
            // batches can write without agreeing on positions.
            entry.offset = size;
            entry.detailed = i < detailedCount ? 1 : 0;
            entry.parts = PartsOf(character, entry.detailed != 0, &entry.length);
            size += kStreamRecordHeaderSize + entry.length;
        }
    }

    StateStream& stream = m->frameStepScheduler;
    // The full size must be set before the jobs ask for their ranges and before the tail is
    // appended behind the records.
    stream.SetSize(size);
    StreamWriter header = stream.Range(0, kStreamFrameHeaderSize);
    header.PutValue(static_cast<uint32_t>(streamed));

    // Rounds up so that a partly filled last batch still gets a job; no records means no batches.
    const int32_t batchCount = (streamed + StateBatch::kCapacity - 1) / StateBatch::kCapacity;
    EntityHandle fullDetail[StateBatch::kFullDetailCapacity];
    // With the switch at 0 nothing is selected here, and WriteStateBatch then treats each record
    // as full instead of consulting the set.
    const int32_t fullCount = batchCount > 0 && StateStreamDetailSwitch != 0
                                  ? SelectFromBank(m, kFullDetailBank, fullDetail, kFullDetailCount, -1)
                                  : 0;
    if (batchCount > 0) {
        auto* jobs = static_cast<JobDescriptor*>(
            MemAllocAligned(sizeof(JobDescriptor) * static_cast<size_t>(batchCount), alignof(JobDescriptor)));
        auto* batches = static_cast<StateBatch*>(
            MemAllocAligned(sizeof(StateBatch) * static_cast<size_t>(batchCount), alignof(StateBatch)));
        auto* arguments = static_cast<BatchArgument*>(
            MemAllocAligned(sizeof(BatchArgument) * static_cast<size_t>(batchCount), alignof(BatchArgument)));
        if (jobs != nullptr && batches != nullptr && arguments != nullptr) {
            for (int32_t j = 0; j < batchCount; ++j) {
                StateBatch* batch = new (&batches[j]) StateBatch{};
                batch->count = std::min(StateBatch::kCapacity, streamed - j * StateBatch::kCapacity);
                std::copy_n(entries + j * StateBatch::kCapacity, batch->count, batch->entries);
                std::copy_n(fullDetail, fullCount, batch->fullDetailSet);
                batch->fullDetailCount = fullCount;
                arguments[j] = {m, batch};
                batch->job = new (&jobs[j]) JobDescriptor{};
                PrepareJob(batch->job, &BatchArgumentEntry, reinterpret_cast<uint64_t>(&arguments[j]));
            }
            JobCounter* counter = nullptr;
            // On the kicking worker, which runs them as it waits, as the move-request batches.
            KickJob(jobs, batchCount, &counter, kBatchQueue, JobSystem::CurrentWorkerMask(), 1);
            // The jobs reach their arguments and batches through pointers, so this wait has to
            // finish before the arrays are freed.
            WaitAndReleaseCounter(&counter);
            g_batches.fetch_add(static_cast<uint64_t>(batchCount), std::memory_order_relaxed);
            g_characters.fetch_add(static_cast<uint64_t>(streamed), std::memory_order_relaxed);
        }
        MemFreeAligned(arguments, sizeof(BatchArgument) * static_cast<size_t>(batchCount),
                       alignof(BatchArgument));
        MemFreeAligned(batches, sizeof(StateBatch) * static_cast<size_t>(batchCount), alignof(StateBatch));
        MemFreeAligned(jobs, sizeof(JobDescriptor) * static_cast<size_t>(batchCount), alignof(JobDescriptor));
    }

    WriteTail(m);
    if (StateStreamLogSwitch != 0) {
        LogToChannel(kFlushChannel, "state stream: %zu bytes, %zu of them characters'", stream.Size(), size);
        LogToChannel(kFlushChannel, "state stream: %d character records", streamed);
    }
    HeapScope::Push(&kStreamHeapId);
    stream.Flush(kFlushFlags, kFlushChannel);
    HeapScope::Pop();
    g_streams.fetch_add(1, std::memory_order_relaxed);

    const ScopedSharedLock hold(&m->worldLock);
    // Moves the full-detail offset by 3, wrapped to the entities in use: offset 9 with 10 in use
    // becomes 2. An empty pool is skipped because a remainder by 0 is undefined, and the 64-bit
    // sum cannot wrap.
    const uint64_t count = m->entityPool.inUse;
    if (count != 0)
        m->rotationOffsets[kFullDetailBank] =
            static_cast<uint32_t>((uint64_t{m->rotationOffsets[kFullDetailBank]} + kFullDetailStep) % count);
}

void WorldEntityManager::WriteStateBatch(WorldEntityManager* m, StateBatch* batch) {
    static ProfileRecord profile{"state stream batch"};
    const uint64_t profileStart = ProfileScope::Begin(&profile);
    const EntityHandle* fullDetail = batch->fullDetailSet;
    const EntityHandle* fullEnd = fullDetail + batch->fullDetailCount;
    StateStream& stream = m->frameStepScheduler;
    for (int32_t i = 0; i < batch->count; ++i) {
        const StateBatchEntry& entry = batch->entries[i];
        StreamWriter out = stream.Range(entry.offset, kStreamRecordHeaderSize + entry.length);
        const Character* character = CastToCharacter(entry.handle.ResolveAndTouch());
        // A character gone since the sizing leaves a record no reader resolves.
        out.PutValue(character != nullptr ? entry.scriptId : uint64_t{0});
        // Parts and length go out even for a character that is gone, which lets the reader step
        // over the unused body.
        out.PutValue(entry.parts);
        out.PutValue(entry.length);
        if (character == nullptr) continue;
        const bool full =
            StateStreamDetailSwitch == 0 || std::find(fullDetail, fullEnd, entry.handle) != fullEnd;
        batch->fullDetail[i] = full ? 1 : 0;
        {
            // The frame spin lock covers the core record alone; the other parts are written after
            // it is released.
            const SpinHold hold(&m->frameSpinLock);
            CharacterStream::WriteCoreRecord(character, &out);
        }
        // The parts follow in the order status, path, timed status, knowledge, guided by the bits
        // fixed at sizing time; ReadParts must take them in the same order.
        if ((entry.parts & StreamPart::NavigationStatus) != 0) NavigationStream::WriteStatus(character, &out);
        if ((entry.parts & StreamPart::Path) != 0) NavigationStream::WritePath(character, &out);
        if ((entry.parts & StreamPart::TimedStatus) != 0) NavigationStream::WriteTimedStatus(character, &out);
        if ((entry.parts & StreamPart::Knowledge) != 0)
            KnowledgeStream::Write(KnowledgeOf(character), &out, full);
        if (StateStreamLogSwitch != 0)
            LogToChannel(kFlushChannel, "state stream: character %" PRIu64 " parts 0x%x, %u bytes",
                         entry.scriptId, entry.parts, entry.length);
    }
    ProfileScope::End(&profile, profileStart);
}

namespace {

struct StreamedCharacter {
    uint64_t scriptId;
    EntityHandle handle;
    Character* character;
};

struct ReadState {
    StreamedCharacter known[kEntityPoolCapacity];
    int32_t count = 0;
    bool reported = false;

    // Id 0 never matches, since the writer uses it for a character that was gone. The search is
    // linear and the first entry wins if two share an id.
    const StreamedCharacter* Find(uint64_t scriptId) const {
        if (scriptId == 0) return nullptr;
        for (int32_t i = 0; i < count; ++i)
            if (known[i].scriptId == scriptId) return &known[i];
        return nullptr;
    }
    // One report for a stream, at its first fault.
    void Report(const char* message) {
        if (reported) return;
        reported = true;
        g_reports.fetch_add(1, std::memory_order_relaxed);
        AssertReport("stream is whole", message);
    }
};

// Handed to the pair table's reader, with the ReadState as context, to turn a streamed id into a
// handle; an unknown id gives a default handle.
EntityHandle ResolveStreamedId(uint64_t scriptId, void* context) {
    const StreamedCharacter* found = static_cast<const ReadState*>(context)->Find(scriptId);
    return found != nullptr ? found->handle : EntityHandle{};
}

// Stops at the first part that fails, leaving the parts already read applied; a part whose bit is
// clear is not read at all.
bool ReadParts(Character* character, uint8_t parts, StreamReader* in) {
    if ((parts & StreamPart::Core) != 0 && !CharacterStream::ReadCoreRecord(character, in)) return false;
    if ((parts & StreamPart::NavigationStatus) != 0 && !NavigationStream::ReadStatus(character, in))
        return false;
    if ((parts & StreamPart::Path) != 0 && !NavigationStream::ReadPath(character, in)) return false;
    if ((parts & StreamPart::TimedStatus) != 0 && !NavigationStream::ReadTimedStatus(character, in))
        return false;
    if ((parts & StreamPart::Knowledge) != 0 && !KnowledgeStream::Read(KnowledgeOf(character), in))
        return false;
    return true;
}

// Reads the character records; false when the stream ended inside one.
bool ReadCharacters(StreamReader* in, ReadState* state) {
    uint32_t records = 0;
    if (!in->TakeValue(&records)) return false;
    for (uint32_t r = 0; r < records; ++r) {
        uint64_t scriptId = 0;
        uint8_t parts = 0;
        uint32_t length = 0;
        in->TakeValue(&scriptId);
        in->TakeValue(&parts);
        in->TakeValue(&length);
        // Splitting off the body moves the main reader past it, so an unknown id or a body that
        // fails to read costs that one record and the next starts in the right place.
        StreamReader body = in->Split(length);
        if (!in->ok) return false;
        const StreamedCharacter* found = state->Find(scriptId);
        if (found == nullptr) continue;
        if (!ReadParts(found->character, parts, &body))
            state->Report("a state stream record could not be read");
    }
    return true;
}

bool ReadTail(WorldEntityManager* m, StreamReader* in, ReadState* state) {
    uint8_t has = 0;
    int32_t mode = 0;
    uint32_t steps = 0;
    in->TakeValue(&has);
    in->TakeValue(&mode);
    if (!in->TakeValue(&steps)) return false;
    // The values have been taken by now whether or not they are wanted; a manager without a step
    // context just drops them.
    if (has != 0 && m->stepContext != nullptr) {
        m->stepContext->mode = mode;
        m->stepContext->steps = steps;
    }
    if (!in->TakeValue(&has)) return false;
    if (has != 0) {
        // The part is split off even when this manager has no pair table, otherwise the presence
        // byte of the actor table would be read from the wrong place.
        StreamReader part = in->Split(PairTimeTable::kStreamSize);
        if (!in->ok) return false;
        if (m->pairTimeTable != nullptr)
            PairTimeTable::ReadStream(m->pairTimeTable, &part, &ResolveStreamedId, state);
    }
    if (!in->TakeValue(&has)) return false;
    if (has != 0) {
        StreamReader part = in->Split(ActorRecordTable::kStreamSize);
        if (!in->ok) return false;
        if (m->actorRecordTable != nullptr) ActorRecordTable::ReadStream(m->actorRecordTable, &part);
    }
    return true;
}

}  // namespace

void WorldEntityManager::ReadStateStream(WorldEntityManager* m) {
    StateStream& stream = m->frameStepScheduler;
    StreamReader in;
    if (!stream.BeginRead(&in)) return;
    g_reads.fetch_add(1, std::memory_order_relaxed);
    ReadState state;
    bool whole = true;
    {
        const ScopedSharedLock hold(&m->worldLock);
        // The lock argument is null because this scope already holds the world lock.
        WalkEntityPool(&m->entityPool, nullptr, EntityFilter::All, [&](WorldEntity* entity) {
            if (Character* character = CastToCharacter(entity))
                state.known[state.count++] = {entity->scriptId, entity->GetHandle(), character};
            return state.count < static_cast<int32_t>(kEntityPoolCapacity);
        });
        whole = ReadCharacters(&in, &state);
    }
    // After a cut the position of the tail is unknown, so it is tried only when the character
    // records were whole.
    if (whole) whole = ReadTail(m, &in, &state);
    if (!whole) state.Report("the state stream was cut short; the characters after the cut keep their state");
    stream.EndRead();
}

StateStreamTotals GetStateStreamTotals() {
    return {g_streams.load(std::memory_order_relaxed), g_characters.load(std::memory_order_relaxed),
            g_batches.load(std::memory_order_relaxed), g_reads.load(std::memory_order_relaxed),
            g_reports.load(std::memory_order_relaxed)};
}

void ResetStateStreamTotals() {
    g_streams.store(0, std::memory_order_relaxed);
    g_characters.store(0, std::memory_order_relaxed);
    g_batches.store(0, std::memory_order_relaxed);
    g_reads.store(0, std::memory_order_relaxed);
    g_reports.store(0, std::memory_order_relaxed);
}
