// The carrier's gaits and locomotion settings: the gait tables it picks clips from, the
// settings record that may be replaced for a frame or overridden, and the queries built on them.

#include <algorithm>
#include <cmath>

#include "character/variants/character_variants.h"
#include "engine/animation/anim_clip.h"
#include "engine/core/random.h"
#include "engine/memory/zone_scope.h"
#include "engine/spatial/spatial.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "options/game_clock.h"

namespace {

// The clearance a gait needs above the ground where the carrier stands, and what blocks it.
constexpr float kClearanceRadius = 0.5f;
constexpr float kClearanceLift = 0.05f;
constexpr uint32_t kClearanceFilter = 0x2;
constexpr int32_t kLocomotionMode = 2;
constexpr uint32_t kLocomotionFlags = 0x100;

constexpr const char* kLevelNames[] = {"level standing", "level 0", "level 1", "level 2",
                                       "level 3",        "level 4", "level 5"};
constexpr const char* kLevelFallback = "level unknown";
constexpr const char* kModeNames[] = {"mode default", "mode one", "mode two"};
constexpr const char* kModeFallback = "mode default";
constexpr uint64_t kLowLevelSound = 0x9e9b04c54923ae13;
constexpr uint64_t kMiddleLevelSound = 0xa576e5aa7fb95c20;
constexpr uint64_t kHighLevelSound = 0x14f99267294fcd6a;

int64_t Frame() {
    return static_cast<int64_t>(GetFrameCounter());
}

// Within one frame of a stamp: the frame of the stamp and the next.
bool WithinOneFrame(int64_t stamp) {
    return Frame() <= stamp + 1;
}

const CharacterVariantB::GaitTable* TableOf(const NamedRef* ref) {
    return static_cast<const CharacterVariantB::GaitTable*>(NamedRef::Get(ref));
}

bool TableHasClip(const CharacterVariantB::GaitTable* table, uint64_t clip) {
    if (table == nullptr) return false;
    for (int32_t i = 0; i < table->count; ++i)
        if (table->entries[i].clip == clip) return true;
    return false;
}

float CurrentSpeed(const CharacterVariantB* carrier) {
    return carrier->currentSpeed;
}

// The engine's clearance for a gait where the carrier stands: nothing of the walls within the
// radius above its feet.
bool HasClearance(const CharacterVariantB* carrier) {
    const Vec4 centre =
        carrier->transform.position + Vec4{0.0f, kClearanceRadius + kClearanceLift, 0.0f, 0.0f};
    return !SpatialScene::OverlapsSphere(centre, kClearanceRadius, kClearanceFilter, carrier);
}

void GraphStep(CharacterVariantB* carrier, uint64_t clip) {
    carrier->requestedGaitClip = clip;
}

void ApplyGait(CharacterVariantB* carrier, bool force) {
    const CharacterVariantB::GaitEntry* entry = CharacterVariantB::GetCurrentGaitEntry(carrier);
    if (entry == nullptr) return;
    const uint64_t clip = entry->clip;
    carrier->requestedGaitClip = clip;
    carrier->gaitClipStart = GetGameClock().now;
    CharacterVariantB::GetCounts().gaitPicks.fetch_add(1, std::memory_order_relaxed);
    const float speed = CharacterVariantB::GetTargetSpeed(carrier);
    CarrierLocomotion* locomotion = carrier->locomotion;
    if (locomotion == nullptr) {
        GraphStep(carrier, clip);
        carrier->carrierFlags &= ~CharacterVariantB::kGaitThroughGraph;
        return;
    }
    bool direct = true;
    if (clip == CharacterVariantB::kDefaultGait) {
        direct = false;
        if (locomotion->active != 0)
            CarrierLocomotion::SetSpeedPair(locomotion, speed, speed, kLocomotionMode);
    }
    if (!force || (carrier->carrierFlags & CharacterVariantB::kGaitThroughGraph) != 0) {
        if (direct)
            CarrierLocomotion::Play(locomotion, clip, kLocomotionMode, kLocomotionFlags, speed);
        else
            GraphStep(carrier, clip);
        carrier->carrierFlags &= ~CharacterVariantB::kGaitThroughGraph;
        return;
    }
    GraphStep(carrier, clip);
    carrier->carrierFlags |= CharacterVariantB::kGaitThroughGraph;
}

}  // namespace

uint64_t* CharacterVariantB::GetGaitTableKey(uint64_t* out, uint8_t selector) {
    *out = selector == 0 ? kGaitTableA : selector == 1 ? kGaitTableB : 0;
    return out;
}

uint8_t CharacterVariantB::GetCurrentGaitSelector(const CharacterVariantB* carrier) {
    return WithinOneFrame(carrier->gaitTableSelectFrame) ? carrier->gaitTableSelectRecent
                                                         : carrier->gaitTableSelect;
}

CharacterVariantB::RecentSelector* CharacterVariantB::GetRecentGaitSelector(const CharacterVariantB* carrier,
                                                                            RecentSelector* out) {
    *out = WithinOneFrame(carrier->gaitTableSelectFrame) ? RecentSelector{carrier->gaitTableSelectRecent, 1}
                                                         : RecentSelector{0, 0};
    return out;
}

bool CharacterVariantB::IsGaitTableCurrent(const CharacterVariantB* carrier) {
    uint64_t key = 0;
    GetGaitTableKey(&key, GetCurrentGaitSelector(carrier));
    return key == carrier->gaitTableRef.id;
}

const CharacterVariantB::GaitTable* CharacterVariantB::GetGaitTable(const CharacterVariantB* carrier) {
    return TableOf(&carrier->gaitTableRef);
}

const CharacterVariantB::GaitEntry* CharacterVariantB::GetCurrentGaitEntry(const CharacterVariantB* carrier) {
    const GaitTable* table = GetGaitTable(carrier);
    if (table == nullptr || carrier->gaitIndex < 0 || carrier->gaitIndex >= table->count) return nullptr;
    return &table->entries[carrier->gaitIndex];
}

bool CharacterVariantB::IsRiderTagged(const CharacterVariantB* carrier) {
    const WorldEntity* rider = GetOccupantOfTypeX(carrier, 2);
    return rider != nullptr && HasTag(rider, kForceGaitTag);
}

bool CharacterVariantB::IsGaitForced(const CharacterVariantB* carrier) {
    return IsRiderTagged(carrier) || WithinOneFrame(carrier->gaitForceFrame);
}

bool CharacterVariantB::IsAlternateLocomotion(const CharacterVariantB* carrier) {
    return carrier->locomotion != nullptr && carrier->locomotion->alternate != 0;
}

void CharacterVariantB::SelectDefaultGait(CharacterVariantB* carrier) {
    if (carrier->gaitTableRef.id != kGaitTableA)
        NamedRef::Init(&carrier->gaitTableRef, kGaitTableA, kSettingsGroup);
    const GaitTable* table = GetGaitTable(carrier);
    if (table == nullptr) return;
    for (int32_t i = 0; i < table->count; ++i) {
        if (table->entries[i].clip != kDefaultGait) continue;
        carrier->gaitIndex = i;
        return;
    }
}

bool CharacterVariantB::IsGaitEntryAllowed(CharacterVariantB* carrier, int32_t index, bool tableChanged) {
    const GaitTable* table = GetGaitTable(carrier);
    if (table == nullptr || index < 0 || index >= table->count) return false;
    const GaitEntry& entry = table->entries[index];
    if (entry.repeatable == 0 && !tableChanged && index == carrier->gaitIndex) return false;
    if (entry.needsCurrentClip != 0) {
        if (tableChanged || !IsAlternateLocomotion(carrier)) return false;
        if (!TableHasClip(table, carrier->requestedGaitClip)) return false;
    }
    if (entry.navBlocked != 0 && carrier->gaitNavHelper != nullptr &&
        GaitTestObject::TestFirst(carrier->gaitNavHelper))
        return false;
    if (entry.allowedOnRise == 0 && carrier->lastSteerValue > 0.0f) return false;
    return HasClearance(carrier);
}

void CharacterVariantB::SelectGait(CharacterVariantB* carrier, bool force) {
    uint64_t key = 0;
    GetGaitTableKey(&key, GetCurrentGaitSelector(carrier));
    if (key == 0) return;
    if (!IsGaitForced(carrier)) {
        const bool tableChanged = key != carrier->gaitTableRef.id || force;
        if (key != carrier->gaitTableRef.id) NamedRef::Init(&carrier->gaitTableRef, key, kSettingsGroup);
        const GaitTable* table = GetGaitTable(carrier);
        const int32_t count = table != nullptr ? std::max(table->count, 0) : 0;
        // The allowed indices take a temporary block as long as the table, whatever its length;
        // without the block the default gait stands.
        ZoneRecord zone{"carrier gaits", 0, 0};
        ZoneScope scope;
        ZoneScope::Begin(&scope, 0, &zone);
        auto* allowed = static_cast<int32_t*>(count > 0 ? TempAlloc(sizeof(int32_t) * count) : nullptr);
        int32_t n = 0;
        for (int32_t i = 0; allowed != nullptr && i < count; ++i)
            if (IsGaitEntryAllowed(carrier, i, tableChanged)) allowed[n++] = i;
        if (n == 0)
            SelectDefaultGait(carrier);
        else
            carrier->gaitIndex = allowed[RandomUInt() % static_cast<uint32_t>(n)];
        ZoneScope::End(&scope);
    } else {
        SelectDefaultGait(carrier);
    }
    ApplyGait(carrier, force);
}

bool CharacterVariantB::NeedsGaitReselect(CharacterVariantB* carrier) {
    if (!IsAlternateLocomotion(carrier) || Character::IsInBlockingState(carrier)) return false;
    if ((carrier->carrierFlags & kGaitThroughGraph) != 0) return true;
    uint64_t key = 0;
    const uint8_t selector = GetCurrentGaitSelector(carrier);
    GetGaitTableKey(&key, selector);
    if (key != carrier->gaitTableRef.id && selector == 1) return true;
    const GaitEntry* entry = GetCurrentGaitEntry(carrier);
    if (entry != nullptr && carrier->gaitNavHelper != nullptr &&
        GaitTestObject::TestSecond(carrier->gaitNavHelper, entry->navBlocked != 0))
        return true;
    if (carrier->requestedGaitClip == 0) return true;
    if (IsGaitForced(carrier) && carrier->requestedGaitClip != kDefaultGait) return true;
    return HasGaitClipEnded(carrier);
}

bool CharacterVariantB::HasGaitClipEnded(const CharacterVariantB* carrier) {
    // A clip the library does not file has no end to reach.
    const AnimClip* clip = AnimClips::Find(carrier->requestedGaitClip);
    if (clip == nullptr) return false;
    const double played = TimeToSeconds(GetGameClock().now - carrier->gaitClipStart) * kGaitTimeScale;
    return played >= clip->duration;
}

float CharacterVariantB::GetTargetSpeed(const CharacterVariantB* carrier) {
    const auto* table = static_cast<const SpeedTable*>(NamedRef::Get(&carrier->speedTableRef));
    if (table == nullptr) return 0.0f;
    return IsAlternateLocomotion(carrier) ? table->alternate : table->normal;
}

const CharacterVariantB::Settings* CharacterVariantB::GetSettings(const CharacterVariantB* carrier) {
    if (NamedRef::IsSet(&carrier->overrideSettingsRef))
        return static_cast<const Settings*>(NamedRef::Get(&carrier->overrideSettingsRef));
    const NamedRef* ref =
        Frame() > carrier->oneFrameSettingsFrame + 1 ? &carrier->settingsRef : &carrier->oneFrameSettingsRef;
    return static_cast<const Settings*>(NamedRef::Get(ref));
}

NamedRef* CharacterVariantB::GetSettingsWord(const CharacterVariantB* carrier, NamedRef* out) {
    *out = Frame() > carrier->oneFrameSettingsFrame + 1 ? carrier->settingsRef : carrier->oneFrameSettingsRef;
    return out;
}

bool CharacterVariantB::IsOneFrameSettingsActive(const CharacterVariantB* carrier) {
    return WithinOneFrame(carrier->oneFrameSettingsFrame);
}

float CharacterVariantB::GetSettingsLimitA(const CharacterVariantB* carrier) {
    const Settings* settings = GetSettings(carrier);
    return settings != nullptr ? settings->values[3] : 0.0f;
}

float CharacterVariantB::GetSettingsLimitB(const CharacterVariantB* carrier) {
    const Settings* settings = GetSettings(carrier);
    return settings != nullptr ? settings->values[2] : 0.0f;
}

const void* CharacterVariantB::GetSettingsLink(const CharacterVariantB* carrier) {
    const Settings* settings = GetSettings(carrier);
    return settings != nullptr ? settings->link : nullptr;
}

const CharacterVariantB::Settings::SubRecord* CharacterVariantB::GetSettingsSubRecord(
    const CharacterVariantB* carrier) {
    const Settings* settings = GetSettings(carrier);
    return settings != nullptr ? settings->subRecord : nullptr;
}

namespace {

// speed / limit within [0, 1]; a limit of 0 or a NaN quotient gives 0.
float ClampedRatio(float speed, float limit) {
    const float ratio = speed / limit;
    if (!(ratio > 0.0f)) return 0.0f;
    return std::min(ratio, 1.0f);
}

}  // namespace

float CharacterVariantB::GetSpeedRatio(const CharacterVariantB* carrier, float limit, bool unclamped) {
    if (unclamped) return CurrentSpeed(carrier) / limit;
    return ClampedRatio(CurrentSpeed(carrier), limit);
}

float CharacterVariantB::GetSettingsSpeedRatio(const CharacterVariantB* carrier, bool useLimitA) {
    return ClampedRatio(CurrentSpeed(carrier),
                        useLimitA ? GetSettingsLimitA(carrier) : GetSettingsLimitB(carrier));
}

bool CharacterVariantB::IsFast(const CharacterVariantB* carrier) {
    return CurrentSpeed(carrier) > kFastSpeed;
}

bool CharacterVariantB::IsSlow(const CharacterVariantB* carrier) {
    return CurrentSpeed(carrier) < kSlowSpeed;
}

bool CharacterVariantB::IsSlowOrAlternate(const CharacterVariantB* carrier) {
    return IsAlternateLocomotion(carrier) || CurrentSpeed(carrier) < kWalkSpeed;
}

const char* CharacterVariantB::GetLevelName(const CharacterVariantB* carrier) {
    const int32_t level = carrier->gaitLevel;
    return level >= -1 && level <= 5 ? kLevelNames[level + 1] : kLevelFallback;
}

CharacterVariantB::SoundKey* CharacterVariantB::GetLevelSoundKey(const CharacterVariantB* carrier,
                                                                 SoundKey* out) {
    const int32_t level = carrier->gaitLevel;
    out->key = level == 2 || level == 3   ? kMiddleLevelSound
               : level == 4 || level == 5 ? kHighLevelSound
                                          : kLowLevelSound;
    out->volume = 1.0f;
    out->flags = 256;
    return out;
}

const char* CharacterVariantB::GetModeName(const CharacterVariantB* carrier) {
    // The table holds three names; a mode outside them reads the default name rather than past it.
    const int32_t mode = carrier->carrierMode;
    return mode >= 0 && mode <= 2 ? kModeNames[mode] : kModeFallback;
}

bool CharacterVariantB::IsModeOneOrBusy(const CharacterVariantB* carrier) {
    return carrier->carrierMode == 1 || Character::IsInBlockingState(carrier);
}

bool CharacterVariantB::HasAllowedKey(const CharacterVariantB* carrier, uint64_t key) {
    struct KeyList {
        int32_t count;
        const uint64_t* keys;
    };
    const auto* list = static_cast<const KeyList*>(NamedRef::Get(&carrier->allowedKeysRef));
    if (list == nullptr) return false;
    return std::find(list->keys, list->keys + std::max(list->count, 0), key) !=
           list->keys + std::max(list->count, 0);
}
