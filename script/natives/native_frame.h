#pragma once

// What the natives share beyond their reader (engine/script/script_arg_reader.h): the calling
// script as a request takes it (thread id and program index) and the wait on a request, the
// diagnostic trace hook, and the ranking sort.

#include <cstdint>

#include "engine/script/script_arg_reader.h"
#include "engine/script/script_context.h"
#include "engine/world/entity.h"

// The calling script as a gameplay request takes it.
struct NativeScriptCaller {
    uint64_t threadId;
    uint16_t programIndex;  // 0 without a program record
    bool complete;          // thread id, thread and program are all there
};

// Reads the running script's thread id, thread and program at the calling level.
NativeScriptCaller GetNativeScriptCaller();

// Whether a native asked to wait may wait: only with a complete caller. Asked without one,
// the call is reported and the request is to be carried out without waiting.
bool MayNativeWait(ScriptArgReader* reader, const NativeScriptCaller& caller, bool askedToWait);

// Suspends the calling script after its request was made, until the request reports back.
void SuspendNativeCall(ScriptArgReader* reader, const ScriptWaitDescriptor* descriptor);

// The diagnostic hook natives call before their requests; it does nothing.
void NativeTrace(const WorldEntity* entity, const char* format, ...);

// A ranking entry: an entity and its score.
struct RankingRecord {
    EntityHandle handle;
    float key;
};

using RankingComparator = int32_t (*)(const RankingRecord* a, const RankingRecord* b);

// Negative when b's key is below a's, positive when above, 0 when equal: the largest first.
int32_t CompareRecordKeyDescending(const RankingRecord* a, const RankingRecord* b);

// Indices SortRecordsByKey's stack must hold for `count` records.
constexpr int32_t SortRecordsStackSize(int32_t count) {
    int32_t bits = 0;
    while (count > 0) {
        bits++;
        count >>= 1;
    }
    return 2 * (bits + 1);
}

// Sorts the records in place, in the comparator's order (median-of-three quicksort; short
// ranges by insertion). `stack` holds SortRecordsStackSize(count) indices.
void SortRecordsByKey(RankingRecord* records, int32_t count, RankingComparator compare, int32_t* stack);
