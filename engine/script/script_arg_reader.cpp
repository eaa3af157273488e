/*
 * Turns the raw 64-bit values of one script call into typed arguments for a native, and records
 * the call's result and its errors. Open points the reader at the value array; after that Take is
 * the one place that checks the cursor against the count and moves it, so the reads share a single
 * position. Plain values come through TakeOrZero, entities through ReadEntityOf, and boxed values
 * are copied out after FindBox has confirmed them. Values that name objects are resolved by
 * lookup, and a failed one goes through ReportError to AddReport, which files it with the call or
 * logs it when the reader has no call. The result slot has to be written before Close, which takes
 * a copy of it.
 */
#include "engine/script/script_arg_reader.h"

#include <cstring>

#include "engine/bodies/entity_parts.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/interaction/world_object.h"
#include "engine/navigation/nav_graph.h"
#include "engine/script/script_lookups.h"
#include "engine/script/script_values.h"
#include "engine/world/entity_targets.h"
#include "engine/world/placed_object.h"
#include "engine/world/world.h"

namespace {

constexpr int32_t kScriptLogChannel = 24;
// The %d in both texts takes the 1-based position that Take computes, so the first argument is
// reported as 1.
const char* const kNamesNothing = "argument %d names nothing of its kind";
const char* const kOtherClass = "argument %d names an entity of another class";

// Bits are copied rather than converted: 0x3F800000 gives 1.0, not 1065353216.0. memcpy does this
// without breaking the aliasing rules.
float FloatOfBits(uint64_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    float result;
    std::memcpy(&result, &bits, sizeof(result));
    return result;
}

// Take leaves its outputs alone when the argument is missing, so the preset 0 is what comes back.
// Callers therefore can't tell a missing argument from a passed 0.
uint64_t TakeOrZero(ScriptArgReader* reader, int32_t advance) {
    uint64_t value = 0;
    int32_t position = 0;
    ScriptArgReader::Take(reader, advance, &value, &position);
    return value;
}

// A box the script side holds of at least `size` bytes, or null.
const void* FindBox(uint64_t value, size_t size) {
    const void* object = reinterpret_cast<const void*>(static_cast<uintptr_t>(value));
    size_t boxSize = 0;
    // The value comes from a script and may be any number, so it has to be found among the held
    // boxes before a caller copies from it. The size is a minimum: a 32-byte box satisfies a
    // request for 16, an 8-byte one does not.
    if (!ScriptValues::Contains(object, ScriptValueKind::Box, &boxSize) || boxSize < size) return nullptr;
    return object;
}

// A missing argument returns null without a report, even when report is set; the error covers just
// a passed value that finds no entity.
WorldEntity* ReadEntityOf(ScriptArgReader* reader, int32_t report, int32_t advance) {
    uint64_t value = 0;
    int32_t position = 0;
    if (!ScriptArgReader::Take(reader, advance, &value, &position)) return nullptr;
    WorldEntity* entity = FindEntityByScriptValue(value);
    if (entity == nullptr && report != 0) ScriptArgReader::ReportError(reader, kNamesNothing, position);
    return entity;
}

// The object the finder gives for the argument, reported with its position when required
// and the value names nothing.
template <typename T>
T* ReadFiled(ScriptArgReader* reader, int32_t required, int32_t advance, T* (*find)(uint64_t)) {
    uint64_t value = 0;
    int32_t position = 0;
    if (!ScriptArgReader::Take(reader, advance, &value, &position)) return nullptr;
    T* object = find(value);
    if (object == nullptr && required != 0) ScriptArgReader::ReportError(reader, kNamesNothing, position);
    return object;
}

}  // namespace

void ScriptArgReader::Open(ScriptArgReader* reader, uint64_t passed, const uint64_t* values, uint64_t context,
                           int32_t declaredCount) {
    Check(declaredCount >= 0 && declaredCount <= kMaxDeclaredScriptArgs, "declaredCount in 0..10",
          "a native declares its argument count from 0 to 10");
    reader->values = values;
    // A null array forces the count to 0, which keeps Take from reading through it. Reads are
    // bounded by this passed count; the declared count is recorded but does not limit them.
    reader->count = values != nullptr ? static_cast<int32_t>(static_cast<uint32_t>(passed)) : 0;
    // A passed value with bit 31 set, such as 0x80000000, turns negative in the cast and is
    // treated as no arguments.
    if (reader->count < 0) reader->count = 0;
    reader->cursor = 0;
    reader->declared = declaredCount;
    reader->call = ScriptCallContext::FromValue(context);
    // The reader's own fields are all set by now, so without a call context the reads still work
    // and just the bookkeeping is skipped.
    if (reader->call == nullptr) return;
    reader->call->opens++;
    reader->call->declaredCount = declaredCount;
}

void ScriptArgReader::Close(ScriptArgReader* reader) {
    ScriptCallContext* call = reader->call;
    if (call == nullptr) return;
    // The first Close alone captures the slot; later ones just raise the counter, so a slot
    // changed in between does not alter resultAtClose.
    if (call->closes == 0 && call->result != nullptr) call->resultAtClose = *call->result;
    call->closes++;
}

uint64_t* ScriptArgReader::Answer(ScriptArgReader* reader, uint64_t* out, uint64_t value) {
    *out = value;
    // The slot is written first because Close may copy it into resultAtClose; closing earlier
    // would record the value from before the answer.
    if (reader != nullptr) Close(reader);
    return out;
}

// Both texts go in as arguments, not as the format, so a percent sign in them stays literal. The
// joined text is cut at 255 characters by the buffer in Format.
void ScriptArgReader::RaiseError(ScriptArgReader* reader, const char* message, const char* text) {
    ReportError(reader, "%s (%s)", message, text);
}

// True means that the array is held, not that a slot was written: without a call or a result slot
// nothing is stored. A later Answer on the same slot replaces the handle put here.
bool ScriptArgReader::SetResult(ScriptArgReader* reader, const ScriptArray* array) {
    if (!ScriptValues::Contains(array, ScriptValueKind::Array)) return false;
    if (reader->call != nullptr && reader->call->result != nullptr)
        *reader->call->result = ScriptArray::Handle(array);
    return true;
}

bool ScriptArgReader::Take(ScriptArgReader* reader, int32_t advance, uint64_t* value, int32_t* position) {
    if (reader->cursor >= reader->count) return false;
    *value = reader->values[reader->cursor];
    *position = reader->cursor + 1;
    // The position was computed before this step, so a peek and an advancing read of the same
    // argument report the same number.
    if (advance != 0) reader->cursor++;
    return true;
}

// All 64 bits are tested, so 0x100000000 reads as true although ReadInt would give 0 for it.
bool ScriptArgReader::ReadBool(ScriptArgReader* reader, int32_t advance) {
    return TakeOrZero(reader, advance) != 0;
}

// Keeps the low 32 bits and reads them as signed: 0xFFFFFFFF gives -1.
int32_t ScriptArgReader::ReadInt(ScriptArgReader* reader, int32_t advance) {
    return static_cast<int32_t>(static_cast<uint32_t>(TakeOrZero(reader, advance)));
}

// No range check is made, so the caller has to test the number before using it as an enumerator or
// an index.
int32_t ScriptArgReader::ReadEnum(ScriptArgReader* reader, int32_t advance) {
    return ReadInt(reader, advance);
}

uint32_t ScriptArgReader::ReadUInt(ScriptArgReader* reader, int32_t advance) {
    return static_cast<uint32_t>(TakeOrZero(reader, advance));
}

uint64_t ScriptArgReader::ReadHash(ScriptArgReader* reader, int32_t advance) {
    return TakeOrZero(reader, advance);
}

int64_t ScriptArgReader::ReadInt64(ScriptArgReader* reader, int32_t advance) {
    return static_cast<int64_t>(TakeOrZero(reader, advance));
}

// Larger values wrap instead of being clamped: 0x1FF gives 255 and 0x100 gives 0.
uint8_t ScriptArgReader::ReadByte(ScriptArgReader* reader, int32_t advance) {
    return static_cast<uint8_t>(TakeOrZero(reader, advance));
}

float ScriptArgReader::ReadFloat(ScriptArgReader* reader, int32_t advance) {
    return FloatOfBits(TakeOrZero(reader, advance));
}

uint64_t* ScriptArgReader::ReadInto(ScriptArgReader* reader, uint64_t* out, int32_t advance) {
    *out = TakeOrZero(reader, advance);
    return out;
}

uint64_t* ScriptArgReader::ReadParamKey(ScriptArgReader* reader, uint64_t* out, int32_t advance) {
    return ReadInto(reader, out, advance);
}

uint64_t* ScriptArgReader::ReadId(ScriptArgReader* reader, uint64_t* out, int32_t advance) {
    return ReadInto(reader, out, advance);
}

Vec4* ScriptArgReader::ReadVector(ScriptArgReader* reader, Vec4* out, int32_t advance) {
    *out = Vec4{};
    uint64_t value = 0;
    int32_t position = 0;
    // A passed 0 counts as no vector and is not reported, but Take has already run, so the cursor
    // still moves past it when advancing.
    if (!Take(reader, advance, &value, &position) || value == 0) return out;
    const void* box = FindBox(value, sizeof(Vec4));
    if (box == nullptr) {
        ReportError(reader, kNamesNothing, position);
        return out;
    }
    std::memcpy(out, box, sizeof(Vec4));
    return out;
}

// Goes through a full Vec4, so the box must be as large as one even though the fourth component is
// dropped.
float* ScriptArgReader::ReadVector3(ScriptArgReader* reader, float out[3], int32_t advance) {
    Vec4 vector;
    ReadVector(reader, &vector, advance);
    out[0] = vector.x;
    out[1] = vector.y;
    out[2] = vector.z;
    return out;
}

Vec4* ScriptArgReader::ReadPoint(ScriptArgReader* reader, Vec4* out, int32_t advance) {
    return ReadVector(reader, out, advance);
}

Vec4* ScriptArgReader::ReadVectorAlt(ScriptArgReader* reader, Vec4* out, int32_t advance) {
    return ReadVector(reader, out, advance);
}

// Follows the same steps as ReadVector without fixing the type: out must have room for 16 bytes,
// which are cleared first so that each early return leaves zeros.
void* ScriptArgReader::ReadValue16(ScriptArgReader* reader, void* out, int32_t advance) {
    std::memset(out, 0, 16);
    uint64_t value = 0;
    int32_t position = 0;
    if (!Take(reader, advance, &value, &position) || value == 0) return out;
    const void* box = FindBox(value, 16);
    if (box == nullptr) {
        ReportError(reader, kNamesNothing, position);
        return out;
    }
    std::memcpy(out, box, 16);
    return out;
}

EntityHandle* ScriptArgReader::ReadEntityHandle(ScriptArgReader* reader, EntityHandle* out, int32_t required,
                                                int32_t advance) {
    return ReadHandle(reader, out, required, advance);
}

EntityHandle* ScriptArgReader::ReadHandle(ScriptArgReader* reader, EntityHandle* out, int32_t report,
                                          int32_t advance) {
    // A missing argument and an unknown name both arrive here as a null entity, so out is filled
    // in by FromEntity in those cases too.
    return EntityHandle::FromEntity(out, ReadEntityOf(reader, report, advance));
}

void* ScriptArgReader::ReadObjectValue(ScriptArgReader* reader, int32_t advance) {
    // The minimum size of 1 accepts a box of any non-zero size, so the caller has to know how much
    // it may read from the result.
    return const_cast<void*>(FindBox(TakeOrZero(reader, advance), 1));
}

ScriptArray* ScriptArgReader::ReadArray(ScriptArgReader* reader, int32_t advance) {
    void* object = reinterpret_cast<void*>(static_cast<uintptr_t>(TakeOrZero(reader, advance)));
    // The cast to ScriptArray happens only once the address is known to be held as an array; a box
    // at that address does not qualify. Failure gives null without a report.
    return ScriptValues::Contains(object, ScriptValueKind::Array) ? static_cast<ScriptArray*>(object)
                                                                  : nullptr;
}

void* ScriptArgReader::GetSelf(const ScriptArgReader* reader) {
    return reader->call != nullptr ? reader->call->self : nullptr;
}

WorldEntity* ScriptArgReader::ReadEntity(ScriptArgReader* reader, int32_t report, int32_t advance) {
    return ReadEntityOf(reader, report, advance);
}

WorldEntity* ScriptArgReader::ReadEntityRef(ScriptArgReader* reader, int32_t required, int32_t advance) {
    return ReadEntityOf(reader, required, advance);
}

WorldEntity* ScriptArgReader::ReadTypedObject(ScriptArgReader* reader, int32_t required, int32_t advance) {
    // Taken before the read, because an advancing read moves the cursor and the report would then
    // name the next argument.
    const int32_t position = reader->cursor + 1;
    WorldEntity* entity = ReadEntityOf(reader, required, advance);
    // A null entity has already been reported where that was asked for, so returning here avoids a
    // second error for the same argument.
    if (entity == nullptr || entity->typeRecord != nullptr) return entity;
    if (required != 0) ReportError(reader, kOtherClass, position);
    return nullptr;
}

PlacedObject* ScriptArgReader::ReadPlacement(ScriptArgReader* reader, int32_t required, int32_t advance) {
    return ReadFiled<PlacedObject>(reader, required, advance, &PlacedObject::Find);
}

WorldObject* ScriptArgReader::ReadWorldObject(ScriptArgReader* reader, int32_t required, int32_t advance) {
    return ReadFiled<WorldObject>(reader, required, advance, &WorldObject::Find);
}

EngineObject* ScriptArgReader::ReadRecord(ScriptArgReader* reader, int32_t report, int32_t advance) {
    uint64_t value = 0;
    int32_t position = 0;
    if (!Take(reader, advance, &value, &position)) return nullptr;
    // Object ids are 32 bits wide, so the high half of the argument is ignored.
    EngineObject* object = ObjectId::Resolve(static_cast<uint32_t>(value));
    if (object != nullptr &&
        (object->kind == EngineObject::kWorldKind || object->kind == EngineObject::kPairKind))
        return object;
    if (report != 0) ReportError(reader, kNamesNothing, position);
    return nullptr;
}

// Here advance comes before report, the reverse of ReadRecord and ReadEntity. Both are int32_t, so
// swapped arguments compile without complaint.
NavPath* ScriptArgReader::ReadNavNode(ScriptArgReader* reader, int32_t flags, int32_t advance,
                                      int32_t report) {
    uint64_t value = 0;
    int32_t position = 0;
    if (!Take(reader, advance, &value, &position)) return nullptr;
    NavPath* node = NavGraph::FindNode(NavGraph::Global(), value, flags);
    if (node == nullptr && report != 0) ReportError(reader, kNamesNothing, position);
    return node;
}

void* ScriptArgReader::ReadDefinition(ScriptArgReader* reader, int32_t advance) {
    const uint64_t key = TakeOrZero(reader, advance);
    return key != 0 ? NameRegistry::Get(key) : nullptr;
}

// Works on a value the caller already has and leaves the cursor alone. A box smaller than eight
// bytes is treated like no box, so the value itself becomes the key.
uint64_t* ScriptArgReader::ConvertKey(ScriptArgReader* /*reader*/, uint64_t* out, uint64_t value) {
    const void* box = FindBox(value, sizeof(uint64_t));
    if (box == nullptr) {
        *out = value;
        return out;
    }
    std::memcpy(out, box, sizeof(uint64_t));
    return out;
}

uint64_t ScriptArgReader::GetSelfValue(const ScriptArgReader* reader) {
    return ScriptResult::Pointer(GetSelf(reader));
}

int32_t ScriptArgReader::FindNamedPoint(ScriptArgReader* /*reader*/, Transform* out,
                                        const WorldEntity* object, uint64_t point) {
    const PoseComponent* pose = Entity::GetPoseComponent(object);
    if (pose == nullptr || pose->skeleton == nullptr) return -1;
    const int32_t bone = Skeleton::FindBone(pose->skeleton, point);
    // A bone that is found but yields no transform also answers -1, so an index of 0 or more means
    // that out was filled.
    if (bone < 0 || !Skeleton::GetBoneTransform(pose->skeleton, bone, out)) return -1;
    return bone;
}

uint64_t* ScriptArgReader::ReadSourceRef(ScriptArgReader* reader, uint64_t* out, int32_t advance) {
    const uint64_t value = TakeOrZero(reader, advance);
    *out = 0;
    if (value == 0) return out;
    // Entities are tried first, so a value that names both kinds gives the entity. The address
    // does not tell which kind it is, and a value that finds neither gives 0 without a report.
    if (WorldEntity* entity = FindEntityByScriptValue(value)) {
        *out = reinterpret_cast<uintptr_t>(entity);
    } else if (PlacedObject* object = PlacedObject::Find(value)) {
        *out = reinterpret_cast<uintptr_t>(object);
    }
    return out;
}

bool ScriptArgReader::LookupIndex(ScriptArgReader*, uint8_t* out, const ScriptIndexRecord* record,
                                  uint64_t name) {
    if (record == nullptr || record->names == nullptr) return false;
    // The cap keeps indices within 0 to 254, so 255 stays free to mean not found: of 300 names,
    // the last 45 are not searched. A negative count skips the loop, and of duplicate names the
    // first wins.
    const int32_t count = record->count < 255 ? record->count : 255;
    for (int32_t index = 0; index < count; ++index) {
        if (record->names[index] != name) continue;
        *out = static_cast<uint8_t>(index);
        return true;
    }
    return false;
}

// Nothing is cast or checked for class here; a caller that needs a certain class should use
// ReadOfClass.
WorldEntity* ScriptArgReader::ReadCastEntity(ScriptArgReader* reader, int32_t report, int32_t advance) {
    return ReadEntityOf(reader, report, advance);
}

WorldEntity* ScriptArgReader::ReadKindEntity(ScriptArgReader* reader, int32_t report, int32_t advance) {
    return ReadEntityOf(reader, report, advance);
}

WorldEntity* ScriptArgReader::ReadLinkEntity(ScriptArgReader* reader, int32_t report, int32_t advance) {
    return ReadEntityOf(reader, report, advance);
}

WorldEntity* ScriptArgReader::ReadOfClass(ScriptArgReader* reader, const ClassDescriptor* descriptor,
                                          int32_t advance, int32_t report) {
    // Saved before the cursor can move, as the class error below needs this argument's own
    // position.
    const int32_t position = reader->cursor + 1;
    WorldEntity* entity = ReadEntityOf(reader, report, advance);
    if (entity == nullptr || IsOfClass(entity->typeRecord, descriptor)) return entity;
    if (report != 0) ReportError(reader, kOtherClass, position);
    return nullptr;
}

// Chosen over the other overload by its fourth parameter, and takes advance before report where
// that one takes required before advance.
WorldEntity* ScriptArgReader::ReadTypedObject(ScriptArgReader* reader, uint64_t typeHash, int32_t advance,
                                              int32_t report) {
    return ReadOfClass(reader, TypeRegistry::Find(typeHash), advance, report);
}

bool ScriptArgReader::AdoptResult(ScriptArgReader* reader, void* box, size_t size) {
    if (reader->call == nullptr || box == nullptr) return false;
    if (!ScriptValues::Adopt(box, ScriptValueKind::Box, size)) return false;
    // Recorded only after Adopt has accepted the box, so a false return leaves no entry behind and
    // the box still belongs to the native. The result slot is not touched; the native still has to
    // answer with the pointer.
    reader->call->adopted.push_back({box, size});
    return true;
}

// Just counts the call; the cursor stays where it is.
void ScriptArgReader::EndOptions(ScriptArgReader* reader) {
    if (reader->call != nullptr) reader->call->optionEnds++;
}

// Without a call context there is nothing to block messages, so the answer is true.
bool ScriptArgReader::MaySendMessage(const ScriptArgReader* reader) {
    return reader->call == nullptr || !reader->call->messagesBlocked;
}

void ScriptArgReader::AddReport(ScriptArgReader* reader, ScriptReport report) {
    if (reader->call != nullptr) {
        reader->call->reports.push_back(std::move(report));
        return;
    }
    // The log line carries the message alone; the missing flag and the separate values are kept
    // only in a call's reports. Passing the text through %s keeps percent signs in it from being
    // read as format codes.
    LogToChannel(kScriptLogChannel, "script error: %s", report.message.c_str());
}
