#pragma once

// What every native of this unit shares: a reader that opens with the declared count and
// closes after the result on every path, the result encodings, the calling script as a
// request takes it (thread id and program index) and the wait on a request, the diagnostic
// trace hook, and the ranking sort.

#include <cstdint>
#include <cstring>

#include "engine/script/script_arg_reader.h"
#include "engine/script/script_context.h"
#include "engine/world/entity.h"

// The reader of one native call. Declare it first in the native and return through the
// Answer helpers: the result is written by the return statement and the reader closes after.
class NativeArgs {
public:
    NativeArgs(uint64_t passed, const uint64_t* values, uint64_t context, int32_t declared) : reader_{} {
        ScriptArgReader::Open(&reader_, passed, values, context, declared);
    }
    ~NativeArgs() { ScriptArgReader::Close(&reader_); }
    NativeArgs(const NativeArgs&) = delete;
    NativeArgs& operator=(const NativeArgs&) = delete;

    ScriptArgReader* get() { return &reader_; }
    ScriptArgReader* operator->() { return &reader_; }

    bool Bool() { return ScriptArgReader::ReadBool(&reader_, ScriptArgAdvance); }
    int32_t Int() { return ScriptArgReader::ReadInt(&reader_, ScriptArgAdvance); }
    uint32_t UInt() { return ScriptArgReader::ReadUInt(&reader_, ScriptArgAdvance); }
    float Float() { return ScriptArgReader::ReadFloat(&reader_, ScriptArgAdvance); }
    uint64_t Hash() { return ScriptArgReader::ReadHash(&reader_, ScriptArgAdvance); }
    uint64_t Raw(int32_t advance = ScriptArgAdvance) {
        uint64_t value = 0;
        return *ScriptArgReader::ReadInto(&reader_, &value, advance);
    }
    int32_t Enum() { return ScriptArgReader::ReadEnum(&reader_, ScriptArgAdvance); }
    void* ObjectValue() { return ScriptArgReader::ReadObjectValue(&reader_, ScriptArgAdvance); }
    // An entity by name or id; one that names nothing is reported.
    WorldEntity* Entity() { return ScriptArgReader::ReadEntity(&reader_, ScriptArgReport, ScriptArgAdvance); }
    Vec4 Vector() {
        Vec4 v;
        return *ScriptArgReader::ReadVector(&reader_, &v, ScriptArgAdvance);
    }

private:
    ScriptArgReader reader_;
};

namespace NativeAnswer {

inline uint64_t* Nothing(uint64_t* out) {
    *out = 0;
    return out;
}
inline uint64_t* Bool(uint64_t* out, bool value) {
    *out = value ? 1 : 0;
    return out;
}
inline uint64_t* UInt(uint64_t* out, uint32_t value) {
    *out = value;
    return out;
}
inline uint64_t* Int(uint64_t* out, int32_t value) {
    return UInt(out, static_cast<uint32_t>(value));
}
inline uint64_t* Float(uint64_t* out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return UInt(out, bits);
}
inline uint64_t* Whole(uint64_t* out, uint64_t value) {
    *out = value;
    return out;
}
inline uint64_t* Pointer(uint64_t* out, const void* object) {
    return Whole(out, reinterpret_cast<uintptr_t>(object));
}

}  // namespace NativeAnswer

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
