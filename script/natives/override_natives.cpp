// Natives that switch engine settings for the running game: each pushes fixed values from a
// fixed source onto its own override variables, after setting each up with its default.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/data/engine_overrides.h"
#include "engine/script/script_arg_reader.h"
#include "engine/script/script_native.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "options/frame_state.h"

namespace {

// Pairs script ids with small functions of one shared signature, listed in kOverrideNatives. Most
// of them describe a push in a BoolPush and hand it to Apply, which does the setup and then the
// push; float, int, key and entity pushes call OverrideVar directly. The functions keep no state
// of their own: what they change lives in the block behind Vars(), in the app state or in the
// frame state's first option set. Each ends in Answer with result 0, passing its reader if it
// opened one and nullptr otherwise.
constexpr GameTime kThirtySeconds = SecondsToWorldTime(30);
constexpr GameTime kZeroDuration = 0;
constexpr float kFullWeight = 1.0f;

// Three values because a bool could not express None, which makes Apply leave out InitBool and
// push onto the variable as it stands.
enum class Default : uint8_t { None, False, True };

// Filled by position, so field order matters: in PushK, Default::True followed by false means set
// up as true, then push false. Swapping source and priority could still compile where the
// constants fit.
struct BoolPush {
    OverrideVar* var;
    Default setUp;
    bool value;
    uint64_t source;
    int32_t priority;
    GameTime duration;
};

// Setup comes before the push, and a null variable skips both. PushBool gets the address of
// push.value, which lies in a temporary of the calling statement, so that pointer holds only until
// the statement ends.
void Apply(const BoolPush& push) {
    if (push.var == nullptr) return;
    if (push.setUp != Default::None) OverrideVar::InitBool(push.var, push.setUp == Default::True);
    OverrideVar::PushBool(push.source, push.var, &push.value, push.priority, kFullWeight, push.duration, 0);
}

// Dereferences without a test, so the overrides must exist before a native runs. Addresses taken
// through it are not null; Apply's null test matters for PushM.
EngineOverrides& Vars() {
    return *GetEngineOverrides();
}

// Touches only the first option set. Without a frame state the keys are dropped, yet PushH and
// PushJ still go on to push their variable. The count is written by hand and must match the array
// length.
void ApplyServiceOptionKeys(const uint64_t* keys, int32_t count) {
    if (FrameState* service = GetFrameState())
        OptionSet::ApplyKeys(&service->optionSets[0], 2, 0, keys, count, 2);
}

uint64_t* PushA(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    Apply({&Vars().a, Default::False, true, 0xacfc82293c04634a, 100, kThirtySeconds});
    return ScriptArgReader::Answer(nullptr, out, 0);
}

uint64_t* PushB(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    Apply({&Vars().b, Default::False, true, 0xacfc82293c04634a, 100, kThirtySeconds});
    return ScriptArgReader::Answer(nullptr, out, 0);
}

uint64_t* PushCDE(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    // PushFloat takes the value by address, so the constant is copied into a named local. This
    // push runs without any Init call, as does the one for d; only e is set up first.
    const float c = kOverrideCValue;
    OverrideVar::PushFloat(0xaeab0f2a381d4035, &Vars().c, &c, 100, kFullWeight, kThirtySeconds, 0);
    Apply({&Vars().d, Default::None, true, 0x18f08f99f3057cd4, 100, kThirtySeconds});
    Apply({&Vars().e, Default::True, false, 0x1ada5c9fce53ef3b, 100, kThirtySeconds});
    return ScriptArgReader::Answer(nullptr, out, 0);
}

uint64_t* PushF(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    Apply({&Vars().f, Default::None, true, 0xb011cee0800c4051, 100, kZeroDuration});
    return ScriptArgReader::Answer(nullptr, out, 0);
}

uint64_t* PushG(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    // The pushed value comes from the script; -1 is just the default. Priority is 160 here,
    // against 100 in most of the other pushes.
    const int32_t value = ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    OverrideVar::InitInt(&Vars().g, -1);
    OverrideVar::PushInt(0x757442ec4f08b168, &Vars().g, &value, 160, kFullWeight, kThirtySeconds, 0);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* PushH(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    static constexpr uint64_t kKeys[] = {0x2c7fac38cb57a938, 0xfc839e816f8ad986, 0xac768cdf99ffb184,
                                         0xb4b92df74b740fdf, 0xe38c2b0ea7e2fbad, 0x785ec194d55a2635,
                                         0xc66a8054aa805347};
    ApplyServiceOptionKeys(kKeys, 7);
    Apply({&Vars().h, Default::False, true, 0x27e32b8996328bda, 100, kZeroDuration});
    return ScriptArgReader::Answer(nullptr, out, 0);
}

uint64_t* PushI(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 0);
    Apply({&Vars().i, Default::False, true, 0x77c9c1e7b36960ac, 100, kZeroDuration});
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* PushJ(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    static constexpr uint64_t kKeys[] = {0x1d1736e0df552ce0, 0x88a434b8d563bd16};
    ApplyServiceOptionKeys(kKeys, 2);
    Apply({&Vars().j, Default::False, true, 0xb26e36d6dda76768, 100, kZeroDuration});
    return ScriptArgReader::Answer(nullptr, out, 0);
}

uint64_t* PushK(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    Apply({&Vars().k, Default::True, false, 0x9129f073adb0c194, 100, kZeroDuration});
    return ScriptArgReader::Answer(nullptr, out, 0);
}

uint64_t* PushL(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    Apply({&Vars().l, Default::False, true, 0xe5c9e0c4bdff18d7, 100, kZeroDuration});
    return ScriptArgReader::Answer(nullptr, out, 0);
}

uint64_t* PushM(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    // The variable sits in the app state, not behind Vars(). With no app state a null pointer goes
    // to Apply, which then does nothing.
    AppState* app = AppState::Get();
    Apply({app != nullptr ? &app->scriptOverrideM : nullptr, Default::False, true, 0x1e0fbb6fb094d2f6, 100,
           kZeroDuration});
    return ScriptArgReader::Answer(nullptr, out, 0);
}

uint64_t* PushO(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    Apply({&Vars().o, Default::True, false, 0xb1c119e006094e2b, 100, kThirtySeconds});
    return ScriptArgReader::Answer(nullptr, out, 0);
}

uint64_t* PushN(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    Apply({&Vars().n, Default::False, true, 0x1910ae773896a5be, 100, kZeroDuration});
    return ScriptArgReader::Answer(nullptr, out, 0);
}

uint64_t* PushQ(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    Apply({&Vars().q, Default::False, true, 0x5cc92c34312003dc, 100, kThirtySeconds});
    return ScriptArgReader::Answer(nullptr, out, 0);
}

uint64_t* PushP(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    Apply({&Vars().p, Default::None, true, 0x449245a604052787, 100, kThirtySeconds});
    return ScriptArgReader::Answer(nullptr, out, 0);
}

uint64_t* PushR(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    // Here the default and the pushed value are both true, and the priority is 150.
    Apply({&Vars().r, Default::True, true, 0x6b4f1741f9766517, 150, kThirtySeconds});
    return ScriptArgReader::Answer(nullptr, out, 0);
}

uint64_t* PushST(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    // Starts at 0 and is pushed even if it is still 0 after the read, unlike in PushV. The bool
    // and the key go out under different sources.
    uint64_t key = 0;
    ScriptArgReader::ReadInto(&reader, &key, ScriptArgAdvance);
    Apply({&Vars().s, Default::False, true, 0x1e5b0facd2630706, 100, kZeroDuration});
    OverrideVar::InitKey(&Vars().t, kOverrideTDefaultKey);
    OverrideVar::PushKey(0x4ba543f152f75a82, &Vars().t, &key, 100, kFullWeight, kZeroDuration, 0);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* PushU(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    const bool on = true;
    // The source is an entity rather than a fixed number, and this call takes neither weight nor
    // duration. No default is set up first.
    OverrideVar::PushBoolForEntity(GetDefaultSenderEntity(), &Vars().u, &on, 150);
    return ScriptArgReader::Answer(nullptr, out, 0);
}

uint64_t* PushV(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    uint64_t key = 0;
    ScriptArgReader::ReadInto(&reader, &key, ScriptArgAdvance);
    // A zero key skips setup as well as push, so the variable keeps whatever state it had.
    if (key != 0) {
        OverrideVar::InitKey(&Vars().v, kOverrideVDefaultKey);
        OverrideVar::PushKey(0x63cbe7a2daa8ae72, &Vars().v, &key, 100, kFullWeight, kZeroDuration, 0);
    }
    return ScriptArgReader::Answer(&reader, out, 0);
}

// A new native needs a row here. Some ids equal the source their function pushes with (PushG,
// PushK), others do not (PushH, PushP), so read the source from the function body.
const ScriptNativeRegistration kOverrideNatives[] = {
    {0x8f0ffb08cbd94ea8, &PushA}, {0x9f00d96cf0678882, &PushB},  {0x1babb76a12d9a47f, &PushCDE},
    {0x708baf8551f92df3, &PushF}, {0x757442ec4f08b168, &PushG},  {0xeb17d4371d195a54, &PushH},
    {0x77c9c1e7b36960ac, &PushI}, {0xb9007ddad38b615e, &PushJ},  {0x9129f073adb0c194, &PushK},
    {0xe5c9e0c4bdff18d7, &PushL}, {0x1e0fbb6fb094d2f6, &PushM},  {0xb1c119e006094e2b, &PushO},
    {0x1910ae773896a5be, &PushN}, {0x5cc92c34312003dc, &PushQ},  {0xfa5cd10ed7c38f90, &PushP},
    {0x6b4f1741f9766517, &PushR}, {0x1e5b0facd2630706, &PushST}, {0x59cd44a36b249b9a, &PushU},
    {0x3d4ef9dd1a92c851, &PushV},
};

}  // namespace
