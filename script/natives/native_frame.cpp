/*
 * Identifies the script behind a native call, decides whether that call may wait and suspends it,
 * and separately sorts ranking records in place. The caller record gathered first is what the wait
 * decision rests on, so a request that cannot be waited for is known before suspension. The sort
 * partitions long ranges around a pivot, keeps pending ranges on a stack supplied by its caller,
 * and leaves short ranges to insertion.
 */
#include "script/natives/native_frame.h"

#include <utility>

#include "engine/core/assert.h"
#include "engine/script/script_native.h"

namespace {

constexpr int32_t kCallingLevel = -1;
constexpr const char* kCannotWait = "the calling script cannot wait (no thread id, thread or program)";
// Ranges of at most this many records are finished by insertion.
constexpr int32_t kInsertionSpan = 7;

void InsertionSort(RankingRecord* records, int32_t lower, int32_t upper, RankingComparator compare) {
    for (int32_t i = lower + 1; i <= upper; ++i) {
        const RankingRecord moving = records[i];
        int32_t j = i - 1;
        // The strict comparison stops at an equal record, so equal records keep their order within
        // this range.
        while (j >= lower && compare(&records[j], &moving) > 0) {
            records[j + 1] = records[j];
            --j;
        }
        records[j + 1] = moving;
    }
}

void OrderPair(RankingRecord* records, int32_t a, int32_t b, RankingComparator compare) {
    if (compare(&records[a], &records[b]) > 0) std::swap(records[a], records[b]);
}

}  // namespace

NativeScriptCaller GetNativeScriptCaller() {
    const ScriptContext* context = ScriptContext::Get(&g_scriptContextHolder);
    const uint64_t threadId = ScriptContext::GetThreadId(context, kCallingLevel);
    const ScriptThread* thread = ScriptContext::GetThread(context, kCallingLevel);
    const ScriptProgram* program = ScriptContext::GetProgram(context, kCallingLevel);
    return {threadId, ScriptContext::GetProgramIndex(program),
            threadId != 0 && thread != nullptr && program != nullptr};
}

bool MayNativeWait(ScriptArgReader* reader, const NativeScriptCaller& caller, bool askedToWait) {
    if (!askedToWait) return false;
    if (caller.complete) return true;
    ScriptArgReader::ReportError(reader, kCannotWait);
    return false;
}

void SuspendNativeCall(ScriptArgReader* reader, const ScriptWaitDescriptor* descriptor) {
    ScriptContext::BeginWait(descriptor);
    ScriptNative::SuspendCall(reader->values);
}

void NativeTrace(const WorldEntity*, const char*, ...) {}

int32_t CompareRecordKeyDescending(const RankingRecord* a, const RankingRecord* b) {
    // For keys 5 and 2 in a and b this gives -1, which places 5 first.
    if (b->key < a->key) return -1;
    if (b->key > a->key) return 1;
    return 0;
}

void SortRecordsByKey(RankingRecord* records, int32_t count, RankingComparator compare, int32_t* stack) {
    if (count < 2) return;
    const int32_t stackSize = SortRecordsStackSize(count);
    int32_t lower = 0;
    int32_t upper = count - 1;
    int32_t top = 0;
    for (;;) {
        if (upper - lower < kInsertionSpan) {
            InsertionSort(records, lower, upper, compare);
            if (top == 0) return;
            // Bounds come off in the reverse of the order they were pushed, upper before lower.
            upper = stack[--top];
            lower = stack[--top];
            continue;
        }
        const int32_t middle = (lower + upper) / 2;
        // The three exchanges after this swap leave the median at lower + 1, with no later-sorting
        // record at lower and no earlier-sorting one at upper. Those ends stop the scans below,
        // which have no bounds checks of their own.
        std::swap(records[middle], records[lower + 1]);
        OrderPair(records, lower, upper, compare);
        OrderPair(records, lower + 1, upper, compare);
        OrderPair(records, lower, lower + 1, compare);
        const RankingRecord pivot = records[lower + 1];
        int32_t i = lower + 1;
        int32_t j = upper;
        for (;;) {
            do ++i;
            while (compare(&records[i], &pivot) < 0);
            do --j;
            while (compare(&records[j], &pivot) > 0);
            if (j < i) break;
            std::swap(records[i], records[j]);
        }
        // Here j is the last place belonging to the left part, so exchanging it with the pivot
        // puts the pivot in its final position.
        records[lower + 1] = records[j];
        records[j] = pivot;
        Check(top + 2 <= stackSize, "top + 2 <= stackSize", "the ranking sort's stack is full");
        // The larger part waits on the stack; the smaller one is sorted next.
        if (upper - i + 1 >= j - lower) {
            // With lower 0, upper 99, j 30 and i 31, the right part has 69 records and the left
            // 30, so 31 and 99 are pushed and 0 to 29 is sorted next. Continuing with the smaller
            // part keeps the stack depth logarithmic: 100 records need room for 16 indices.
            stack[top++] = i;
            stack[top++] = upper;
            upper = j - 1;
        } else {
            stack[top++] = lower;
            stack[top++] = j - 1;
            lower = i;
        }
    }
}
