#pragma once

// What a native reads its arguments through, and the script machine's record of one call.
// A native opens a reader with its declared count (0 to 10), reads in argument order, writes
// its result slot and then closes the reader, on every path. A missing or bad argument gives
// the kind's empty value and, where a read reports, a script error; nothing ends the native.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct ScriptArray;
struct EngineObject;
class PlacedObject;
class WorldObject;
class NavPath;

// Read settings, passed by value: advance moves the cursor past the argument, peek leaves it;
// report makes an object read report a value that names nothing, quiet does not.
constexpr int32_t ScriptArgAdvance = 1;
constexpr int32_t ScriptArgPeek = 0;
constexpr int32_t ScriptArgReport = 1;
constexpr int32_t ScriptArgQuiet = 0;
// The same settings under the names object reads take them by: a required object must name
// a live object (else it is reported), an optional one yields null quietly.
constexpr int32_t ScriptArgRequired = ScriptArgReport;
constexpr int32_t ScriptArgOptional = ScriptArgQuiet;

constexpr int32_t kMaxDeclaredScriptArgs = 10;

// The result slot's encodings; a native that answers nothing writes 0, and keys, hashes and
// unsigned values go in whole.
namespace ScriptResult {
constexpr uint64_t Bool(bool value) {
    return value ? 1 : 0;
}
// The value in the low 32 bits, the high 32 bits 0.
constexpr uint64_t Int(int32_t value) {
    return static_cast<uint32_t>(value);
}
// The float's bits in the low 32 bits, the high 32 bits 0.
constexpr uint64_t Float(float value) {
    return std::bit_cast<uint32_t>(value);
}
inline uint64_t Pointer(const void* object) {
    return reinterpret_cast<uintptr_t>(object);
}
}  // namespace ScriptResult

// One value a report was formatted with.
struct ScriptReportValue {
    enum class Kind : uint8_t { Integer, Real, Text };
    Kind kind;
    int64_t integer;
    double real;
    std::string text;

    // The value of one format argument: text (a null text as empty), a real or an integer.
    template <typename T>
    static ScriptReportValue Of(T value) {
        if constexpr (std::is_convertible_v<T, const char*>) {
            return {Kind::Text, 0, 0.0, value != nullptr ? value : ""};
        } else if constexpr (std::is_floating_point_v<T>) {
            return {Kind::Real, 0, static_cast<double>(value), {}};
        } else {
            return {Kind::Integer, static_cast<int64_t>(value), 0.0, {}};
        }
    }
};

struct ScriptReport {
    bool missing;  // reported as an argument that was not passed
    std::string message;
    std::vector<ScriptReportValue> values;
};

// A value object a native handed to the script side in this call.
struct ScriptAdoptedValue {
    void* object;
    size_t size;
};

// The script machine's record of one native call, handed to the native as its context value.
struct ScriptCallContext {
    uint64_t* result = nullptr;  // the call's result slot
    void* self = nullptr;        // the object the native is called on, or null
    bool messagesBlocked = false;
    std::vector<ScriptReport> reports;
    std::vector<ScriptAdoptedValue> adopted;
    int32_t opens = 0;
    int32_t closes = 0;
    int32_t optionEnds = 0;
    int32_t declaredCount = -1;  // as the last Open passed it
    uint64_t resultAtClose = 0;  // the slot as the first Close found it

    static uint64_t ToValue(ScriptCallContext* context) { return reinterpret_cast<uintptr_t>(context); }
    // Null for 0: a call without a script machine behind it.
    static ScriptCallContext* FromValue(uint64_t value) {
        return reinterpret_cast<ScriptCallContext*>(static_cast<uintptr_t>(value));
    }
};

// Names a component record resolves to small indices (a pose's joints, a table's rows).
struct ScriptIndexRecord {
    const uint64_t* names;
    int32_t count;
};

struct ScriptArgReader {
    const uint64_t* values;
    int32_t count;
    int32_t cursor;
    ScriptCallContext* call;  // null without a script machine: reports become log lines
    int32_t declared;

    static void Open(ScriptArgReader* reader, uint64_t passed, const uint64_t* values, uint64_t context,
                     int32_t declaredCount);
    static void Close(ScriptArgReader* reader);
    // How every native returns: writes `value` (in its ScriptResult encoding) to the slot, then
    // closes the reader, and answers the slot. A native that reads nothing and opened no reader
    // passes null.
    static uint64_t* Answer(ScriptArgReader* reader, uint64_t* out, uint64_t value);

    // The argument at the cursor: false when it is missing (the cursor stays). Otherwise the
    // value and its 1-based position, and the cursor moves on when `advance` is non-zero.
    static bool Take(ScriptArgReader* reader, int32_t advance, uint64_t* value, int32_t* position);

    static bool ReadBool(ScriptArgReader* reader, int32_t advance);
    static int32_t ReadInt(ScriptArgReader* reader, int32_t advance);
    static int32_t ReadEnum(ScriptArgReader* reader, int32_t advance);
    // Indices, enumerations and 16-bit ids: the low 32 bits unsigned.
    static uint32_t ReadUInt(ScriptArgReader* reader, int32_t advance);
    // A name hash: the whole 64-bit value.
    static uint64_t ReadHash(ScriptArgReader* reader, int32_t advance);
    static int64_t ReadInt64(ScriptArgReader* reader, int32_t advance);
    static uint8_t ReadByte(ScriptArgReader* reader, int32_t advance);
    // The low 32 bits of the argument as the float's bits.
    static float ReadFloat(ScriptArgReader* reader, int32_t advance);
    // Keys and ids: the whole 64-bit value (0 when missing).
    static uint64_t* ReadInto(ScriptArgReader* reader, uint64_t* out, int32_t advance);
    static uint64_t* ReadParamKey(ScriptArgReader* reader, uint64_t* out, int32_t advance);
    static uint64_t* ReadId(ScriptArgReader* reader, uint64_t* out, int32_t advance);
    // Vectors and points are boxed value objects; a value that names no box reads as the
    // zero vector, reported unless it is 0.
    static Vec4* ReadVector(ScriptArgReader* reader, Vec4* out, int32_t advance);
    static float* ReadVector3(ScriptArgReader* reader, float out[3], int32_t advance);
    static Vec4* ReadPoint(ScriptArgReader* reader, Vec4* out, int32_t advance);
    // The second vector kind: boxed like the first.
    static Vec4* ReadVectorAlt(ScriptArgReader* reader, Vec4* out, int32_t advance);
    // The argument's 16-byte value object copied to out (zero when it names none).
    static void* ReadValue16(ScriptArgReader* reader, void* out, int32_t advance);
    // The handle of the entity the argument names (empty for none).
    static EntityHandle* ReadHandle(ScriptArgReader* reader, EntityHandle* out, int32_t report,
                                    int32_t advance);
    static EntityHandle* ReadEntityHandle(ScriptArgReader* reader, EntityHandle* out, int32_t required,
                                          int32_t advance);
    // The value object the argument refers to (a box of any size), or null; never reports.
    static void* ReadObjectValue(ScriptArgReader* reader, int32_t advance);
    static ScriptArray* ReadArray(ScriptArgReader* reader, int32_t advance);
    static void* GetSelf(const ScriptArgReader* reader);
    // Entity reads: the entity the value names (script id, then name hash), or null.
    static WorldEntity* ReadEntity(ScriptArgReader* reader, int32_t report, int32_t advance);
    // The second entity-argument kind: the same lookups.
    static WorldEntity* ReadEntityRef(ScriptArgReader* reader, int32_t required, int32_t advance);
    // An entity with a type record (any class).
    static WorldEntity* ReadTypedObject(ScriptArgReader* reader, int32_t required, int32_t advance);
    // Objects filed under their ids by their owners; a required one that the value does not
    // name is reported with the argument's position.
    static PlacedObject* ReadPlacement(ScriptArgReader* reader, int32_t required, int32_t advance);
    static WorldObject* ReadWorldObject(ScriptArgReader* reader, int32_t required, int32_t advance);
    // The object record (kind 1 or 2) the argument's 4-byte object id resolves to, or null;
    // an id of no record, or of another kind, is reported when asked.
    static EngineObject* ReadRecord(ScriptArgReader* reader, int32_t report, int32_t advance);
    // The navigation graph's path node filed under the argument's key (searched with `flags`),
    // or null; a required one that names none is reported.
    static NavPath* ReadNavNode(ScriptArgReader* reader, int32_t flags, int32_t advance, int32_t report);
    // The definition record filed in the name registry under the argument's key, or null (0
    // names none).
    static void* ReadDefinition(ScriptArgReader* reader, int32_t advance);
    // The key a value stands for: the first eight bytes of the value object it refers to, else
    // the value itself.
    static uint64_t* ConvertKey(ScriptArgReader* reader, uint64_t* out, uint64_t value);
    // The value the script holds the call's own object by (0 without one).
    static uint64_t GetSelfValue(const ScriptArgReader* reader);
    // The index (0 or more) of the object's named point, its world transform in out; negative
    // when the object has no point of that name (out untouched).
    static int32_t FindNamedPoint(ScriptArgReader* reader, Transform* out, const WorldEntity* object,
                                  uint64_t point);
    // A reference source (a live entity, else a placed object) as its address; 0 when the
    // value names none.
    static uint64_t* ReadSourceRef(ScriptArgReader* reader, uint64_t* out, int32_t advance);
    // True when `name` is one of the record's first 255 names; out := its index (out is left
    // as the caller preset it, 255, otherwise).
    static bool LookupIndex(ScriptArgReader* reader, uint8_t* out, const ScriptIndexRecord* record,
                            uint64_t name);
    static WorldEntity* ReadCastEntity(ScriptArgReader* reader, int32_t report, int32_t advance);
    static WorldEntity* ReadKindEntity(ScriptArgReader* reader, int32_t report, int32_t advance);
    static WorldEntity* ReadLinkEntity(ScriptArgReader* reader, int32_t report, int32_t advance);
    // An entity of the class (or of a class derived from it); another class is reported too.
    static WorldEntity* ReadOfClass(ScriptArgReader* reader, const ClassDescriptor* descriptor,
                                    int32_t advance, int32_t report);
    static WorldEntity* ReadTypedObject(ScriptArgReader* reader, uint64_t typeHash, int32_t advance,
                                        int32_t report);

    // Hands a box from ScriptValues::AllocateBox to the script side; false when it was not
    // taken (no script machine), and the native then frees it and answers null.
    static bool AdoptResult(ScriptArgReader* reader, void* box, size_t size = 16);
    static void EndOptions(ScriptArgReader* reader);
    // Whether the running call may send messages.
    static bool MaySendMessage(const ScriptArgReader* reader);

    template <typename... Args>
    static void ReportError(ScriptArgReader* reader, const char* format, Args... args) {
        Report(reader, false, format, args...);
    }
    template <typename... Args>
    static void ReportMissing(ScriptArgReader* reader, const char* format, Args... args) {
        Report(reader, true, format, args...);
    }

    // A script error: the fixed message with one text argument, filed like any report.
    static void RaiseError(ScriptArgReader* reader, const char* message, const char* text);
    // The calling script's context value (0 without a script machine).
    static uint64_t GetContext(const ScriptArgReader* reader) {
        return ScriptCallContext::ToValue(reader->call);
    }
    // Makes a script array the call's result: false unless the script side holds the array.
    static bool SetResult(ScriptArgReader* reader, const ScriptArray* array);

    // Files a report already formatted.
    static void AddReport(ScriptArgReader* reader, ScriptReport report);

private:
    template <typename... Args>
    static void Report(ScriptArgReader* reader, bool missing, const char* format, Args... args) {
        ScriptReport report{missing, Format(format, args...), {ScriptReportValue::Of(args)...}};
        AddReport(reader, std::move(report));
    }
    static std::string Format(const char* format) { return format; }
    template <typename... Args>
    static std::string Format(const char* format, Args... args) {
        char text[256];
        std::snprintf(text, sizeof(text), format, args...);
        return text;
    }
};
