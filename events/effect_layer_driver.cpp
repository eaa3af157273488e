/*
 * Decides once per frame which source drives layer 0 and then treats layer 1 separately. Update
 * reads the inputs, picks at most one source, runs its function and lets StopSources compare the
 * choice with the flags of the previous frame. All of this rests on the single g_state, which
 * other code can reach through GetState. Helper entities are spawned on demand by Keep and given
 * back by Release, so a helper that left the world is replaced the next time its source runs.
 */
#include "events/effect_layer_driver.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/name_hash.h"
#include "engine/core/run_summary.h"
#include "engine/core/services.h"
#include "engine/render/effect_layers.h"
#include "engine/render/effect_service.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"

namespace EffectLayerDriver {

namespace {

constexpr int32_t kEffectServiceId = 11;

// The blend constants are the driver's own: only the order of decisions binds.
constexpr EffectLayerParams kDefault{0, {1.0f, 0.0f, 0.0f}};
// Used as the override's parameters for as long as the named settings have no data.
constexpr EffectLayerParams kBaseFallback{1, {1.0f, 0.5f, 0.5f}};
constexpr float kLevelExponent = 2.0f;
constexpr float kLevelScale = 1.0f;
constexpr float kLevelGate = 1.0f;
constexpr float kLevelScalarFactor = 0.5f;
constexpr float kFadeExponent = 1.0f;
constexpr float kFadeFrom = 0.0f;
constexpr float kFadeTo = 1.0f;
constexpr float kFadeLast = 0.0f;
constexpr float kIntensityExponents[2] = {1.0f, 2.0f};
// Two pairs of end points: the first two records are blended for index 0, the last two for index
// 1.
constexpr EffectLayerParams kIntensityRecords[4] = {
    {1, {1.0f, 0.0f, 0.0f}}, {1, {1.0f, 1.0f, 0.5f}}, {1, {1.0f, 0.0f, 0.0f}}, {1, {1.0f, 0.5f, 1.0f}}};
// The first row holds the values at level 0, the second those at level 1.
constexpr float kLevelRecords[2][3] = {{1.0f, 0.0f, 0.0f}, {1.0f, 0.8f, 0.2f}};
constexpr float kStateExponent = 1.0f;
constexpr float kStateFrom = 0.0f;
constexpr float kStateTo = 1.0f;
constexpr float kStateFixed = 0.5f;
constexpr float kStateLast = 0.0f;

// Within this file fadeLevel and intensityMessageValue are only read, apart from the zeroing in
// Reset; their values come in through GetState.
DriverState g_state{};

// The factor is not clamped, so a t outside 0 to 1 goes past the end points.
float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// The kind is taken from the first record and never blended, so both records of a pair should
// carry the same kind.
EffectLayerParams Blend(const EffectLayerParams& a, const EffectLayerParams& b, float t) {
    EffectLayerParams out{a.kind, {}};
    for (int32_t i = 0; i < 3; ++i) out.values[i] = Lerp(a.values[i], b.values[i], t);
    return out;
}

EffectLayerParams Base() {
    // The reference is built once and kept until Reset, but its data is asked for on every call,
    // so settings that turn up later replace the fallback without further work.
    if (g_state.settingsBuilt == 0) {
        g_state.settingsRef = NamedRef::InitFromId(kSettingsName);
        g_state.settingsBuilt = 1;
    }
    const void* settings = NamedRef::Data(&g_state.settingsRef);
    if (settings == nullptr) return kBaseFallback;
    EffectLayerParams base;
    // Copied as raw bytes, so the settings data must begin with the exact layout of
    // EffectLayerParams.
    std::memcpy(&base, settings, sizeof(base));
    return base;
}

void SetBothLayers(EffectService* service, int32_t layer, const EffectLayerParams& params) {
    EffectService::SetLayer(service, 0, layer, params);
    EffectService::SetLayer(service, 1, layer, params);
}

// A released helper leaves the world with its source.
void Release(HeldHelper* helper) {
    // The held flag makes a repeated release harmless: the second call destroys nothing and only
    // clears the handle again.
    if (helper->held != 0) Entity::Destroy(helper->handle.Resolve());
    helper->handle.Clear();
    helper->held = 0;
}

// Spawns a helper of the type when none is held or the held one left the world; true when it
// spawned one.
bool Keep(HeldHelper* helper, uint64_t type) {
    if (helper->held != 0 && helper->handle.Resolve() != nullptr) return false;
    // A helper that left the world still has its flag and old handle set. Clearing them first
    // means a failed spawn leaves nothing held, and the next frame tries again.
    Release(helper);
    SpawnParams params;
    SpawnParams::InitForType(&params, type, nullptr, 0);
    WorldEntity* entity = SpawnEntity(&params);
    // A failed spawn returns false just like a helper already held, so the callers' counters rise
    // only for real spawns.
    if (entity == nullptr) return false;
    helper->handle = entity->GetHandle();
    helper->held = 1;
    return true;
}

void RunOverride(EffectService* service, const EffectLayerParams& base) {
    SetBothLayers(service, 0, base);
    EffectService::SetOverride(service, 1, base);
    if (Keep(&g_state.overrideHelper, kOverrideHelperType)) ++g_state.helpersSpawned[0];
}

void RunFade(EffectService* service) {
    const float t = std::pow(g_state.fadeLevel, kFadeExponent);
    // With the present constants the middle value is simply the fade level: 0.25 gives {1, 0.25,
    // 0}. Only index 0 is set, and StopSources likewise puts back only that one.
    EffectService::SetLayer(service, 0, 0, {1, {1.0f, Lerp(kFadeFrom, kFadeTo, t), kFadeLast}});
}

// The two indices follow different curves. An intensity of 0.5 gives factor 0.5 and values {1,
// 0.5, 0.25} for index 0, and factor 0.25 and values {1, 0.125, 0.25} for index 1.
void RunIntensity(EffectService* service) {
    const float i = g_state.intensity;
    EffectService::SetLayer(
        service, 0, 0,
        Blend(kIntensityRecords[0], kIntensityRecords[1], std::pow(i, kIntensityExponents[0])));
    EffectService::SetLayer(
        service, 1, 0,
        Blend(kIntensityRecords[2], kIntensityRecords[3], std::pow(i, kIntensityExponents[1])));
    if (Keep(&g_state.intensityHelper, kIntensityHelperType)) ++g_state.helpersSpawned[1];
    // Without a live helper there is nobody to tell, so neither the message nor its counter goes
    // ahead; the layers above are set regardless.
    if (g_state.intensityHelper.handle.Resolve() == nullptr) return;
    TypedValue answer;
    SendNamedMessage(&answer, g_state.intensityHelper.handle, kIntensityMessage, EntityHandle{},
                     TypedValue::MakeFloat(i), TypedValue::MakeInt(g_state.intensityMessageValue),
                     TypedValue::MakeInt(0x10000));
    ++g_state.intensityMessages;
}

// The level arrives already clamped and squared. A service level of 0.5 comes in as 0.25 and gives
// the values {1, 0.2, 0.05} and a scalar of 0.875.
void RunLevel(EffectService* service, float level) {
    EffectLayerParams params{1, {}};
    for (int32_t v = 0; v < 3; ++v) params.values[v] = Lerp(kLevelRecords[0][v], kLevelRecords[1][v], level);
    SetBothLayers(service, 0, params);
    const float scalar = 1.0f - level * kLevelScalarFactor;
    EffectService::SetLayerScalar(service, 0, scalar);
    EffectService::SetLayerScalar(service, 1, scalar);
}

// The sources that were in charge last frame and are not now put their layers back.
void StopSources(EffectService* service, bool overridden, bool fade, bool intensity, bool level) {
    if (g_state.overrideActive != 0 && !overridden) {
        SetBothLayers(service, 0, kDefault);
        EffectService::SetOverride(service, 0, kDefault);
    }
    if (g_state.fadeSourceActive != 0 && !fade) EffectService::SetLayer(service, 0, 0, kDefault);
    if (g_state.intensitySourceActive != 0 && !intensity) {
        SetBothLayers(service, 0, kDefault);
        Release(&g_state.intensityHelper);
    }
    if (g_state.levelSourceActive != 0 && !level) {
        SetBothLayers(service, 0, kDefault);
        // RunLevel is the one source that changes the scalars, so they return to 1 only when the
        // level source stops.
        EffectService::SetLayerScalar(service, 0, 1.0f);
        EffectService::SetLayerScalar(service, 1, 1.0f);
    }
    // A one-time request: the flag is cleared with the reset, so whoever set it must set it again
    // for another.
    if (g_state.externalSourceActive != 0) {
        SetBothLayers(service, 0, kDefault);
        g_state.externalSourceActive = 0;
    }
    // Recorded after all the comparisons above, which need the flags as the previous frame left
    // them.
    g_state.overrideActive = overridden ? 1 : 0;
    g_state.fadeSourceActive = fade ? 1 : 0;
    g_state.intensitySourceActive = intensity ? 1 : 0;
    g_state.levelSourceActive = level ? 1 : 0;
}

void UpdateLayerOne(EffectService* service) {
    EffectState::SetEnabled(EffectState::AppDisableFlag() == 0);
    EffectStateAnswer answer{};
    EffectState::Query(&answer);
    if (answer.state == 0) {
        // The layer is put back once, on the first frame the state is 0; later idle frames skip
        // the calls.
        if (g_state.layer1Active != 0) {
            SetBothLayers(service, 1, kDefault);
            g_state.layer1Active = 0;
        }
        // While the service reports an override the flag stays set, so putting back this
        // function's own override waits for a later frame with state 0 and no override.
        if (!EffectService::IsOverridden(service) && g_state.lastOverrideSet != 0) {
            EffectService::SetOverride(service, 0, kDefault);
            g_state.lastOverrideSet = 0;
        }
        return;
    }
    // The middle value starts at the fixed 0.5, and only states 1 and 3 replace it with the
    // answer's value. State 1 with value 0.3 gives {1, 0.3, 0}; state 2 gives {1, 0.5, 0}.
    EffectLayerParams p1{1, {1.0f, kStateFixed, kStateLast}};
    if (answer.state == 1 || answer.state == 3)
        p1.values[1] = Lerp(kStateFrom, kStateTo, std::pow(answer.value, kStateExponent));
    SetBothLayers(service, 1, p1);
    g_state.layer1Active = 1;
    ++g_state.layerOneFrames;
    if (!EffectService::IsOverridden(service)) {
        EffectService::SetOverride(service, 1, p1);
        g_state.lastOverrideSet = 1;
    }
}

}  // namespace

DriverState* GetState() {
    return &g_state;
}

// The helpers are released first because wiping the state discards the only handles to them kept
// here. The settings reference is also forgotten and gets rebuilt on next use.
void Reset() {
    Release(&g_state.overrideHelper);
    Release(&g_state.intensityHelper);
    g_state = DriverState{};
}

void Update() {
    auto* service = ServiceLocator::GetAs<EffectService>(kEffectServiceId);
    // A frame without a ready service changes no state, so the previous source flags survive and a
    // source that stopped meanwhile is still put back later.
    if (service == nullptr || !EffectService::IsReady(service)) return;
    ++g_state.updates;
    g_state.lastScreenValue = Engine::GetScreenValue();
    g_state.intensity = GlobalParameter::GetFloat(kIntensityParameter);
    const EffectLayerParams base = Base();
    // The service's level is clamped before the power is taken, so the result stays within 0 to 1
    // for RunLevel's blend.
    const float level =
        std::pow(std::clamp(EffectService::GetLevel(service, kLevelName), 0.0f, 1.0f), kLevelExponent) *
        kLevelScale;

    // Asked once and kept, so the choice of source, the helper's release and StopSources all act
    // on the same answer.
    const bool overridden = EffectService::IsOverridden(service);
    // Each condition excludes the ones before it, so at most one is true. A fade level of 0.2 with
    // an intensity of 0.7 makes the fade win, giving source 1; with no match the source is -1 and
    // no frame is counted.
    const bool fade = !overridden && g_state.fadeLevel > 0.0f;
    const bool intensity = !overridden && !fade && g_state.intensity > 0.0f;
    const bool levelSource = !overridden && !fade && !intensity && level * kLevelGate > 0.0f;
    const int32_t source = overridden ? 0 : fade ? 1 : intensity ? 2 : levelSource ? 3 : -1;
    if (source >= 0) ++g_state.sourceFrames[source];
    if (overridden) {
        RunOverride(service, base);
    } else if (fade) {
        RunFade(service);
    } else if (intensity) {
        RunIntensity(service);
    } else if (levelSource) {
        RunLevel(service, level);
    }
    if (!overridden) Release(&g_state.overrideHelper);
    StopSources(service, overridden, fade, intensity, levelSource);

    EffectService::Commit(service, 0);
    UpdateLayerOne(service);
}

void Companion() {}

// The arguments must keep the order of the format's placeholders. The commit count comes from the
// effect layers and not from g_state, so Reset does not restart it. A line longer than the buffer
// is cut off by snprintf.
std::string Describe() {
    const DriverState& s = g_state;
    char line[384];
    std::snprintf(line, sizeof(line),
                  "%" PRIu64 " updates, %" PRIu64 " commits; layer 0 held by the override %" PRIu64
                  ", a fade %" PRIu64 ", the intensity %" PRIu64 " and the level %" PRIu64
                  " frames; layer 1 set in %" PRIu64 " frames; helpers spawned: %" PRIu64
                  " override, %" PRIu64 " intensity; %" PRIu64 " intensity messages",
                  s.updates, GetEffectLayers()->commits, s.sourceFrames[0], s.sourceFrames[1],
                  s.sourceFrames[2], s.sourceFrames[3], s.layerOneFrames, s.helpersSpawned[0],
                  s.helpersSpawned[1], s.intensityMessages);
    return line;
}

namespace {

// Hands over the address of Describe during static initialization; the text itself is built only
// when Describe is called.
const RunSummary::Registration kEffectLayersSummary{"effect layers", &Describe};

}  // namespace

}  // namespace EffectLayerDriver
