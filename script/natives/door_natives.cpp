/*
 * Binds the swing door operations to script natives. A registered Run instance zeroes the result
 * slot and picks the CallDoorNative overload that fits its callable's signature; the overload
 * hands Adapt the argument count and a lambda that encodes the result. Adapt checks the count,
 * reads flags and entity, and makes the call. The two follow-source natives at the end bypass that
 * path and write to the door entity directly. The bound callables are globals shared by all calls.
 */
#include "script/natives/door_natives.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "engine/bodies/entity_parts.h"
#include "engine/core/name_hash.h"
#include "engine/script/script_arg_reader.h"
#include "engine/script/script_native.h"
#include "entities/types/door/door_components.h"
#include "entities/types/door/door_entity.h"

namespace {

constexpr const char* kCountError = "%s: %d arguments expected, %d given";

// Opens the reader and checks the count; false (the reader closed, nothing written) when short.
bool OpenWithCount(ScriptArgReader* reader, const char* name, int32_t expected, uint64_t passed,
                   const uint64_t* values, uint64_t context) {
    ScriptArgReader::Open(reader, passed, values, context, expected);
    if (reader->count >= expected) return true;
    // The report carries the native's readable name, since the script side files it only under a
    // hash. With 3 expected and 1 given it ends in "3 arguments expected, 1 given".
    ScriptArgReader::ReportError(reader, kCountError, name, expected, reader->count);
    // Closing here means the caller must return without Answer, which is why Adapt leaves out
    // unwritten on this path.
    ScriptArgReader::Close(reader);
    return false;
}

// Only the low 32 bits count: 2 is true, while 0x100000000 is false. The index is not checked, so
// the caller must know that the argument was passed.
bool FlagAt(const uint64_t* values, int32_t index) {
    return static_cast<uint32_t>(values[index]) != 0;
}

// Both readers consume one argument and differ in how they turn it into an entity. Any converter
// other than Object takes the entity reference route.
WorldEntity* ReadEntity(ScriptArgReader* reader, DoorEntityConverter converter) {
    return converter == DoorEntityConverter::Object
               ? ScriptArgReader::ReadTypedObject(reader, 1, ScriptArgAdvance)
               : ScriptArgReader::ReadEntityRef(reader, 1, ScriptArgAdvance);
}

// The shared path of every adapter: count, flags, entity, call, result.
template <typename Call>
bool Adapt(const char* name, int32_t expected, DoorEntityConverter converter, uint64_t passed,
           const uint64_t* values, uint64_t context, uint64_t* out, Call call) {
    ScriptArgReader reader{};
    if (!OpenWithCount(&reader, name, expected, passed, values, context)) return false;
    // Flags are taken by index and leave the cursor alone, so the entity at index 0 can still be
    // read after them. The guards on expected keep a one-argument native from reading past its
    // values; its flags are simply false.
    const bool first = expected > 1 && FlagAt(values, 1);
    const bool second = expected > 2 && FlagAt(values, 2);
    WorldEntity* entity = ReadEntity(&reader, converter);
    // Without an entity the door function is not called. Unlike the short count, this path does
    // write 0 to out, and the false return marks the call as refused.
    if (entity == nullptr) {
        ScriptArgReader::Answer(&reader, out, 0);
        return false;
    }
    // The call is an argument of Answer, so the door operation has finished before the result is
    // written.
    ScriptArgReader::Answer(&reader, out, call(entity, first, second));
    return true;
}

uint64_t FloatBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

}  // namespace

// The comma expression runs the void callable and then yields 0 as the script result. The lambda
// ignores the second flag, which Adapt leaves false for two arguments.
bool CallDoorNative(const BoundDoorNative<void(WorldEntity*, bool)>& native, uint64_t passed,
                    const uint64_t* values, uint64_t context, uint64_t* out) {
    return Adapt(native.name, 2, DoorEntityConverter::Object, passed, values, context, out,
                 [&](WorldEntity* e, bool a, bool) { return native.callable(e, a), uint64_t{0}; });
}

// The only overload that lets its caller choose the converter. Run passes no converter, so the
// default from the declaration applies there.
bool CallDoorNative(const BoundDoorNative<void(WorldEntity*)>& native, uint64_t passed,
                    const uint64_t* values, uint64_t context, uint64_t* out, DoorEntityConverter converter) {
    return Adapt(native.name, 1, converter, passed, values, context, out,
                 [&](WorldEntity* e, bool, bool) { return native.callable(e), uint64_t{0}; });
}

// The script's second and third arguments arrive as a and b, in that order.
bool CallDoorNative(const BoundDoorNative<void(WorldEntity*, bool, bool)>& native, uint64_t passed,
                    const uint64_t* values, uint64_t context, uint64_t* out) {
    return Adapt(native.name, 3, DoorEntityConverter::Object, passed, values, context, out,
                 [&](WorldEntity* e, bool a, bool b) { return native.callable(e, a, b), uint64_t{0}; });
}

// The bool is spelled out as 1 or 0, which leaves the remaining bits of the slot clear.
bool CallDoorNative(const BoundDoorNative<bool(WorldEntity*)>& native, uint64_t passed,
                    const uint64_t* values, uint64_t context, uint64_t* out) {
    return Adapt(native.name, 1, DoorEntityConverter::Object, passed, values, context, out,
                 [&](WorldEntity* e, bool, bool) { return uint64_t{native.callable(e) ? 1u : 0u}; });
}

// The result travels as raw float bits, so the script has to read the slot as a float and not as
// an integer.
bool CallDoorNative(const BoundDoorNative<float(WorldEntity*)>& native, uint64_t passed,
                    const uint64_t* values, uint64_t context, uint64_t* out) {
    return Adapt(native.name, 1, DoorEntityConverter::Object, passed, values, context, out,
                 [&](WorldEntity* e, bool, bool) { return FloatBits(native.callable(e)); });
}

bool CallDoorNative(const BoundDoorNative<bool(WorldEntity*, bool)>& native, uint64_t passed,
                    const uint64_t* values, uint64_t context, uint64_t* out) {
    return Adapt(native.name, 2, DoorEntityConverter::Object, passed, values, context, out,
                 [&](WorldEntity* e, bool a, bool) { return uint64_t{native.callable(e, a) ? 1u : 0u}; });
}

namespace {

// The natives' names hashed (HashName64 of "SwingDoor.<operation>"), as the scripts file them.
constexpr uint64_t kDoorCloseNative = 0x0c92dea664ca2caf;
constexpr uint64_t kDoorSetEnabledNative = 0x27be4c9babb063bc;
constexpr uint64_t kDoorSetHoldNative = 0x834f177c46a4519e;
constexpr uint64_t kDoorOpenNative = 0xb982124d291848cd;
constexpr uint64_t kDoorCloseNowNative = 0x6c866c47ee570f99;
constexpr uint64_t kDoorKeepOpenNative = 0x7192995d737db574;
constexpr uint64_t kDoorSetSideClosedNative = 0x1bc3a50dfb2ab3ac;
constexpr uint64_t kDoorIsEnabledNative = 0xbcce353239188c9a;
constexpr uint64_t kDoorIsHeldNative = 0x19c8da36da7bd5f2;
constexpr uint64_t kDoorIsFullyOpenNative = 0x327e1a93009c7bdf;
constexpr uint64_t kDoorGetSwingSpeedNative = 0x4b336262d624a976;
constexpr uint64_t kDoorIsSideClosedNative = 0x5d449172bc744a46;
// These checks tie each literal to its spelled name at compile time: changing one without the
// other stops the build instead of leaving a native that scripts cannot find.
static_assert(kDoorCloseNative == HashName64(std::string_view("SwingDoor.Close")));
static_assert(kDoorSetEnabledNative == HashName64(std::string_view("SwingDoor.SetEnabled")));
static_assert(kDoorSetHoldNative == HashName64(std::string_view("SwingDoor.SetHold")));
static_assert(kDoorOpenNative == HashName64(std::string_view("SwingDoor.Open")));
static_assert(kDoorCloseNowNative == HashName64(std::string_view("SwingDoor.CloseNow")));
static_assert(kDoorKeepOpenNative == HashName64(std::string_view("SwingDoor.KeepOpen")));
static_assert(kDoorSetSideClosedNative == HashName64(std::string_view("SwingDoor.SetSideClosed")));
static_assert(kDoorIsEnabledNative == HashName64(std::string_view("SwingDoor.IsEnabled")));
static_assert(kDoorIsHeldNative == HashName64(std::string_view("SwingDoor.IsHeld")));
static_assert(kDoorIsFullyOpenNative == HashName64(std::string_view("SwingDoor.IsFullyOpen")));
static_assert(kDoorGetSwingSpeedNative == HashName64(std::string_view("SwingDoor.GetSwingSpeed")));
static_assert(kDoorIsSideClosedNative == HashName64(std::string_view("SwingDoor.IsSideClosed")));

// One native per door operation: its bound callable and the function the script machine calls.
// The script machine's every native leaves a result: the slot starts at 0, and an adapter that
// refuses the call leaves it so.
template <auto& Native>
uint64_t* Run(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    *out = 0;
    // The overload is chosen at compile time from the type of Native. The returned bool can be
    // dropped because a refused call leaves 0 in the slot either way.
    CallDoorNative(Native, passed, values, context, out);
    return out;
}

// Run takes these objects as template arguments by reference, so they need static storage, and
// each one yields its own plain function pointer. The string serves the count report only; lookup
// goes by the hashes in the table below.
BoundDoorNative<void(WorldEntity*, bool)> g_close{&SwingDoor::Close, "SwingDoor.Close"};
BoundDoorNative<void(WorldEntity*, bool)> g_setEnabled{&SwingDoor::SetEnabled, "SwingDoor.SetEnabled"};
BoundDoorNative<void(WorldEntity*, bool)> g_setHold{&SwingDoor::SetHold, "SwingDoor.SetHold"};
BoundDoorNative<void(WorldEntity*, bool)> g_open{&SwingDoor::Open, "SwingDoor.Open"};
BoundDoorNative<void(WorldEntity*)> g_closeNow{&SwingDoor::CloseNow, "SwingDoor.CloseNow"};
BoundDoorNative<void(WorldEntity*)> g_keepOpen{&SwingDoor::KeepOpen, "SwingDoor.KeepOpen"};
BoundDoorNative<void(WorldEntity*, bool, bool)> g_setSideClosed{&SwingDoor::SetSideClosed,
                                                                "SwingDoor.SetSideClosed"};
BoundDoorNative<bool(WorldEntity*)> g_isEnabled{&SwingDoor::IsEnabled, "SwingDoor.IsEnabled"};
BoundDoorNative<bool(WorldEntity*)> g_isHeld{&SwingDoor::IsHeld, "SwingDoor.IsHeld"};
BoundDoorNative<bool(WorldEntity*)> g_isFullyOpen{&SwingDoor::IsFullyOpen, "SwingDoor.IsFullyOpen"};
BoundDoorNative<float(WorldEntity*)> g_swingSpeed{&SwingDoor::GetSwingSpeed, "SwingDoor.GetSwingSpeed"};
BoundDoorNative<bool(WorldEntity*, bool)> g_isSideClosed{&SwingDoor::IsSideClosed, "SwingDoor.IsSideClosed"};

// A new operation needs a hash constant with its check, a bound object and a row here, and also a
// CallDoorNative overload if its signature is new. Every Run instance has the same type, so a row
// that pairs a hash with the wrong object still compiles.
const ScriptNativeRegistration kNatives[] = {
    {kDoorCloseNative, &Run<g_close>},
    {kDoorSetEnabledNative, &Run<g_setEnabled>},
    {kDoorSetHoldNative, &Run<g_setHold>},
    {kDoorOpenNative, &Run<g_open>},
    {kDoorCloseNowNative, &Run<g_closeNow>},
    {kDoorKeepOpenNative, &Run<g_keepOpen>},
    {kDoorSetSideClosedNative, &Run<g_setSideClosed>},
    {kDoorIsEnabledNative, &Run<g_isEnabled>},
    {kDoorIsHeldNative, &Run<g_isHeld>},
    {kDoorIsFullyOpenNative, &Run<g_isFullyOpen>},
    {kDoorGetSwingSpeedNative, &Run<g_swingSpeed>},
    {kDoorIsSideClosedNative, &Run<g_isSideClosed>},
};

uint64_t* FollowSourceOn(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    WorldEntity* entity = ScriptArgReader::ReadEntity(&reader, 1, ScriptArgAdvance);
    const bool on = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    // An entity that is no swing door is left alone, and the script still gets 0.
    if (SwingDoorEntity* door = SwingDoorEntity::Cast(entity)) {
        Entity::SetFollowFlag(door, on);
        // The mode becomes 1 whatever the flag says: passing false clears the follow flag but
        // still selects mode 1. Only the other native sets the mode back to 0.
        door->followSourceMode = 1;
    }
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* FollowSourceOff(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    WorldEntity* entity = ScriptArgReader::ReadEntity(&reader, 1, ScriptArgAdvance);
    // Only the mode is reset. The follow flag keeps the value that the last FollowSourceOn call
    // gave it.
    if (SwingDoorEntity* door = SwingDoorEntity::Cast(entity)) door->followSourceMode = 0;
    return ScriptArgReader::Answer(&reader, out, 0);
}

const ScriptNativeRegistration kFollowOn{kFollowSourceOnNative, &FollowSourceOn};
const ScriptNativeRegistration kFollowOff{kFollowSourceOffNative, &FollowSourceOff};

}  // namespace
