/*
 * Turns the engine's raw event source into a flat NamedEvent and answers questions about event
 * types, joints and assets by comparing hashed names with fixed tables. Init reads the parameter
 * list once through small helpers that treat a null list as an empty one, so handlers can use
 * plain fields instead of searching the list. It copies the source's mirror flag but leaves the
 * names alone; swapping left and right is the separate step Mirror. The event keeps a pointer to
 * the list, not a copy, so the list has to outlive it. Apart from the global value and the session
 * flag, which are only read here, the functions share no changing state.
 */
#include "entities/events/named_event.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/bodies/entity_parts.h"
#include "engine/data/asset_lookup.h"
#include "engine/platform/session.h"
#include "engine/world/keyed_values.h"
#include "engine/world/world.h"

// Init copies this into each event, so a later change reaches only events initialized afterwards.
int32_t NamedEventGlobalValue = 0;

namespace {

constexpr uint64_t kJointParameter = 0x52e7fc8056bc65d7;
constexpr uint64_t kPointParameter = 0xb138739a1af3a044;
constexpr uint64_t kLevelParameter = 0x68fd26194ecb565a;
constexpr uint64_t kLevel2Parameter = 0x53a9f665a90cc1b1;
constexpr uint64_t kAuxParameter = 0xb03efa6f0c7de6a9;
constexpr uint64_t kAssetParameter = 0xc4bcadba8e631b86;
constexpr uint64_t kAsset2Parameter = 0x8b72e07b55c3ac0;
constexpr uint64_t kEntityParameter = 0xdcccc5391c47d4da;
constexpr uint64_t kRangeParameter = 0x9fb7d47569c6ccc6;
constexpr uint64_t kRangeAltParameter = 0x233055b30f1aa670;
constexpr uint64_t kFlagAParameter = 0xdec598a6c4eb90bc;
constexpr uint64_t kFlagBParameter = 0xbaeaf3c5f461609e;
constexpr uint64_t kFlagCParameter = 0xeec6d243fd33e028;
constexpr uint64_t kFlagDParameter = 0x143d8017c40fa085;
// The order in the key A, key B and third key arrays is a precedence: LastPresent lets a later key
// override an earlier one, so reordering changes the result.
constexpr uint64_t kKeyAParameters[] = {0xa79439ef7bfa9c2d, 0xf27f5377c593d8c4, 0xab230e6732994d2f};
constexpr uint64_t kKeyBParameters[] = {0xc8220561727ab482, 0xdf94b2ef77c5632d};
constexpr uint64_t kThirdKeyParameters[] = {0xbb0ecd6aede4a10c, 0xf808be0676a2fa13, 0x7847e6a1da5f184c};
// Unlike the arrays above, these are four independent parameters. Init reads them by index into
// extraKey1 to extraKey4, so each position is tied to one field.
constexpr uint64_t kExtraKeyParameters[] = {0x952ccaa5110776a1, 0x8b73007b55c3e26, 0x9ce4ded6e1907a16,
                                            0x9455e629b2a42c7d};
constexpr uint64_t kParamValueAParameter = 0xea11573f1af59eb5;
constexpr uint64_t kParamValueBParameter = 0x86d1d88bef946f94;
// The two keep constants are values the entity parameter may hold, not parameter keys. The drop
// type is compared with a list's name, and the quiet key is looked up among the entity's keyed
// values.
constexpr uint64_t kKeepEntity = 0x2d19e518d40792b7;
constexpr uint64_t kItemDropType = 0xe46e61567f7193fe;
constexpr uint64_t kKeepEntityInSession = 0x4580fab03b7eb9c0;
constexpr uint64_t kQuietKey = 0x1621f39b70ed454f;
constexpr uint64_t kPlayableTypes[] = {0x5641a91d85475b6f, 0xe46e61567f7193fe, 0x418f812b2f84b125};

// Each name may stand in one pair only. Swap stops at the first match, so a name in two pairs
// would no longer return to itself when mirrored twice.
constexpr uint64_t kJointMirrors[][2] = {
    {0x61212bb72e527fd3, 0x1932141f23d602f1}, {0x028d091515b579a3, 0x998f870a134e827d},
    {0x2950bb040960d515, 0x083017c71debf63b}, {0x0f8fe2f80927b397, 0xf164c82adc8fd1b1},
    {0x229c93152722f404, 0x7613f909fef96ca2}, {0x2d4583d39e2ede7e, 0x98b1c9c760c09e6c},
    {0x32e5af0ee7ca6d65, 0x78c11121f30a230b}, {0x3fb3d54ac76797af, 0xd8a2fb5d70cc6241},
    {0x40f32982f879fcdc, 0xfaeac5795aca949a}, {0x9235c0b22295b632, 0xb35089339429a0b0},
};
constexpr uint64_t kTypeMirrors[][2] = {
    {0xa7406b89ac36f031, 0x1b23b90114dd7838},
    {0x2d02b4e3c8eebec7, 0xfb2bba9603863b08},
    {0x36fc9bf87160c6a8, 0xdeca48c078e9759d},
    {0x786df04429ea0b46, 0xcd8aec9844746b4d},
};

// Both names of every pair in kTypeMirrors are listed here, so mirroring an event does not change
// whether it is a cue. A type added with a mirror needs both names.
constexpr uint64_t kCueTypes[] = {
    0x07cf0d54e310e1b1, 0x0f65d48cdf39b41b, 0x1415b308f53e0acc, 0x1b23b90114dd7838, 0x1e2487b71d2aec5b,
    0x2d02b4e3c8eebec7, 0x36fc9bf87160c6a8, 0x4136a5c6f61af720, 0x418f812b2f84b125, 0x4e5c7b07e8ce96ad,
    0x5641a91d85475b6f, 0x6f119275220dab97, 0x786df04429ea0b46, 0x7d266dbac0543f50, 0x9031c4845c02b651,
    0x99ea78eabd2f8e04, 0xa7406b89ac36f031, 0xb8ade6859e91549c, 0xc0b78caa658feb0c, 0xcd8aec9844746b4d,
    0xd71be8a6b7f82e3f, 0xdeca48c078e9759d, 0xef287a20dcc2100b, 0xfb2bba9603863b08,
};
// A subset of kCueTypes. It holds mirror pairs whole or not at all, so this answer also survives
// mirroring.
constexpr uint64_t kBodyCueTypes[] = {
    0x07cf0d54e310e1b1, 0x0f65d48cdf39b41b, 0x1415b308f53e0acc, 0x36fc9bf87160c6a8,
    0x418f812b2f84b125, 0x6f119275220dab97, 0x786df04429ea0b46, 0x7d266dbac0543f50,
    0x9031c4845c02b651, 0xcd8aec9844746b4d, 0xdeca48c078e9759d,
};
// Four complete pairs of kJointMirrors, so a foot joint is still one after mirroring.
constexpr uint64_t kFootJoints[] = {0x61212bb72e527fd3, 0x1932141f23d602f1, 0x229c93152722f404,
                                    0x7613f909fef96ca2, 0x3fb3d54ac76797af, 0xd8a2fb5d70cc6241,
                                    0x9235c0b22295b632, 0xb35089339429a0b0};
constexpr uint64_t kClassThreeJoints[] = {0x1932141f23d602f1, 0x229c93152722f404, 0x3fb3d54ac76797af,
                                          0x5935931546cd4d4a, 0x9235c0b22295b632};
constexpr uint64_t kHeldItemPartKeys[] = {0xa0b610205f2c6e01, 0xaa7b1278efe22bd7, 0xb927b5ad0e5decb0,
                                          0xcd2fdc9bc6b02255, 0xf68fb2d724dac52a, 0xe773830b9197b992};
// Asset keys whose events the developer suppression leaves out (engine data).
constexpr uint64_t kSuppressedAssetKeys[11] = {
    0x3b6d0b5ad2f0a1c1, 0x6a1e2f7c9d0b4e21, 0x81f4c2a7e3d9b605, 0x92c7e1d4a8b3f016,
    0xa3d8f2e5b9c4a127, 0xb4e9a3f6cad5b238, 0xc5fab4a7dbe6c349, 0xd60bc5b8ecf7d45a,
    0xe71cd6c9fd08e56b, 0xf82de7da0e19f67c, 0x093ef8eb1f2a078d,
};

template <size_t N>
bool Contains(const uint64_t (&keys)[N], uint64_t key) {
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

template <size_t N>
uint64_t Swap(const uint64_t (&pairs)[N][2], uint64_t key) {
    // Returning at the first match matters: going on with the swapped key could turn it back. A
    // key in no pair comes back unchanged, which includes 0 for a missing name.
    for (const auto& pair : pairs) {
        if (pair[0] == key) return pair[1];
        if (pair[1] == key) return pair[0];
    }
    return key;
}

const NamedEventParams::Parameter* Find(const EventParams* list, uint64_t key) {
    return list != nullptr ? EventParams::Find(list, key) : nullptr;
}

uint64_t KeyOf(const EventParams* list, uint64_t key) {
    const NamedEventParams::Parameter* parameter = Find(list, key);
    // A missing parameter and one that holds 0 look the same to the caller.
    return parameter != nullptr ? parameter->value : 0;
}

float FloatOf(const EventParams* list, uint64_t key, float fallback) {
    return list != nullptr ? EventParams::GetFloat(list, key, fallback) : fallback;
}

uint8_t FlagOf(const EventParams* list, uint64_t key) {
    const NamedEventParams::Parameter* parameter = Find(list, key);
    return parameter != nullptr && EventParams::AsFlag(parameter) ? 1 : 0;
}

// The value of the last of the keys the list holds, in the order given (later keys win).
template <size_t N>
uint64_t LastPresent(const EventParams* list, const uint64_t (&keys)[N]) {
    uint64_t value = 0;
    // Presence decides, not the value: if the first key holds 5 and the last one holds 0, the
    // result is 0.
    for (uint64_t key : keys)
        if (const NamedEventParams::Parameter* parameter = Find(list, key)) value = parameter->value;
    return value;
}

// Turns decibels into a linear factor: 0 gives 1, -20 gives 10^(-20/20) = 0.1, -96 and below give
// silence, and 20 is capped at 12, about 3.98.
float ConvertLevel(float level) {
    // The default is already a factor and has to be caught first; the formula would make it
    // 10^(1/20), about 1.12.
    if (level == NamedEvent::kLevelDefault) return level;
    if (level <= NamedEvent::kLevelFloor) return 0.0f;
    return std::pow(NamedEvent::kLevelBase,
                    std::min(level, NamedEvent::kLevelCap) / NamedEvent::kLevelDivisor);
}

// Picks the entity the event concerns: the given one unless the list names another. The session
// variant of the keep value counts only while a session runs; otherwise it is looked up as a name
// like any other value.
EntityHandle RedirectedEntity(const EventParams* list, WorldEntity* entity) {
    const EntityHandle own = entity != nullptr ? entity->GetHandle() : EntityHandle{};
    const NamedEventParams::Parameter* parameter = Find(list, kEntityParameter);
    if (parameter == nullptr || parameter->value == kKeepEntity) return own;
    if (parameter->value == kKeepEntityInSession && NetworkSessionFlag != 0) return own;
    WorldEntity* named = World::FindEntityByName(parameter->value);
    // A name that finds nothing gives an empty handle and does not fall back to the given entity.
    return named != nullptr ? named->GetHandle() : EntityHandle{};
}

}  // namespace

// The source must not be null, while its list, the entity and the owner may be. Exposure,
// replication id and the quiet check use the entity passed in, even when a parameter redirects
// event->entity to another one.
void NamedEvent::Init(void* /*context*/, NamedEvent* event, const NamedEventSource* source,
                      WorldEntity* entity, WorldEntity* owner, uint8_t callerFlag, uint8_t callerFlag2) {
    const EventParams* list = source->params;
    *event = NamedEvent{};
    event->flagA = FlagOf(list, kFlagAParameter);
    const float range = FloatOf(list, kRangeParameter, kRangeDefault);
    const uint64_t listType = list != nullptr ? list->name : 0;
    // The whole chain of conditions is the test of the ?: operator. A range of 0 is enough to be
    // playable; without a range, flagA or one of the listed types, item drops among them, has to
    // allow it.
    event->playable = range >= 0.0f || event->flagA != 0 || Contains(kPlayableTypes, listType) ? 1 : 0;

    event->sourceName = source->sourceName;
    event->type = listType;
    event->entity = entity != nullptr ? entity->GetHandle() : EntityHandle{};
    event->scale = 1.0f;
    // A missing range arrives as -1 and is stored as 3.0e38, so a distance compared with it lies
    // within range. It must follow the playable test, which needs the -1. Any other negative range
    // is stored as given.
    event->range = range == kRangeDefault ? kRangeUnset : range;
    event->exposure = entity != nullptr ? entity->GetExposureFactor() : 0.0f;
    event->callerFlag = callerFlag;
    event->callerFlag2 = callerFlag2;
    event->globalValue = NamedEventGlobalValue;
    event->mirror = source->mirror;
    event->params = list;
    event->throttleKey = source->throttleKey;
    const PropertyComponent* properties = entity != nullptr ? Entity::GetPropertyComponent(entity) : nullptr;
    // Points into the entity's property component, so it is valid only as long as that component
    // exists; null when there is no entity or component.
    event->replicationId = properties != nullptr ? &properties->replicationId : nullptr;
    event->owner = owner != nullptr ? owner : entity;

    event->pointName = KeyOf(list, kPointParameter);
    event->jointName = KeyOf(list, kJointParameter);
    event->entity = RedirectedEntity(list, entity);

    event->assetKey = KeyOf(list, kAssetParameter);
    event->assetKey2 = KeyOf(list, kAsset2Parameter);
    event->level = FloatOf(list, kLevelParameter, kLevelDefault);
    event->level2 = FloatOf(list, kLevel2Parameter, kLevelDefault);
    event->auxValue = FloatOf(list, kAuxParameter, 0.0f);
    event->flagB = FlagOf(list, kFlagBParameter);
    event->rangeAlt = FloatOf(list, kRangeAltParameter, kRangeParameterDefault);
    event->flagC = FlagOf(list, kFlagCParameter);
    event->keyA = LastPresent(list, kKeyAParameters);
    event->keyB = LastPresent(list, kKeyBParameters);
    event->thirdKey = LastPresent(list, kThirdKeyParameters);
    event->extraKey1 = KeyOf(list, kExtraKeyParameters[0]);
    event->flagD = FlagOf(list, kFlagDParameter);
    event->extraKey2 = KeyOf(list, kExtraKeyParameters[1]);
    event->extraKey3 = KeyOf(list, kExtraKeyParameters[2]);
    event->extraKey4 = KeyOf(list, kExtraKeyParameters[3]);
    event->paramValueA = FloatOf(list, kParamValueAParameter, kParamValueADefault);
    event->paramValueB = FloatOf(list, kParamValueBParameter, kParamValueBDefault);
    event->animKey = source->animKey;
    event->animSubKey = source->animSubKey;

    // An entity marked quiet loses both caller flags and its exposure. The keyed values are
    // consulted only when callerFlag or the exposure is set.
    if (entity != nullptr && (event->callerFlag != 0 || event->exposure > 0.0f) &&
        EntityKeyedValues::IsTrue(entity->GetKeyedValues(), kQuietKey)) {
        event->callerFlag = 0;
        event->callerFlag2 = 0;
        event->exposure = 0.0f;
    }
    // Converts in place and must run exactly once: a second pass would read the factor 0.1 as
    // decibels and give about 1.01. Only level is converted; level2 keeps the parameter's value.
    event->level = ConvertLevel(event->level);
}

// Only the first entry is filled; the second entry and the flags stay zero.
void NamedEvent::InitLimbRecord(LimbRecord* record, const LimbSurface& entry) {
    *record = LimbRecord{};
    record->entries[0] = entry;
}

// Does not look at event->mirror, so the caller decides when to call it; a second call restores
// the original names. The list is untouched, so afterwards event->type can differ from
// params->name.
void NamedEvent::Mirror(NamedEvent* event) {
    event->jointName = MirrorJointName(event->jointName);
    event->type = MirrorEventType(event->type);
}

uint64_t MirrorJointName(uint64_t name) {
    return Swap(kJointMirrors, name);
}

uint64_t MirrorEventType(uint64_t type) {
    return Swap(kTypeMirrors, type);
}

// The joints of classes 0 and 1 are each other's mirror, so the answer depends on whether the name
// was mirrored before the call.
int32_t GetJointClass(uint64_t name) {
    if (name == 0x998f870a134e827d) return 0;
    if (name == 0x028d091515b579a3) return 1;
    return Contains(kClassThreeJoints, name) ? 3 : 2;
}

bool IsCueEventType(uint64_t type) {
    return Contains(kCueTypes, type);
}

bool IsCueOrForwardedEventType(uint64_t type) {
    return IsCueEventType(type) || type == 0x3e8bcdbea1c633f9 || type == 0xe46e61567f7193fe;
}

bool IsBodyCueEventType(uint64_t type) {
    return Contains(kBodyCueTypes, type);
}

bool IsEffectEventType(uint64_t type, const EventParams* list) {
    // The list's name wins even when `type` is itself an effect type; `type` counts only without a
    // list.
    const uint64_t name = list != nullptr ? list->name : type;
    return name == 0x53507c26f8f4b8b9 || name == 0xc0d9313c7f55b23e;
}

bool IsFootJointName(uint64_t name) {
    return Contains(kFootJoints, name);
}

bool IsBroadcastVoiceType(uint64_t type) {
    return type == 0x36b7cf45b65a6305;
}

bool IsSuppressedAssetKey(uint64_t key) {
    return Contains(kSuppressedAssetKeys, key);
}

bool IsHeldItemPartKey(uint64_t partKey) {
    return Contains(kHeldItemPartKeys, partKey);
}

// The list's name is tested first, so other events never cost an asset lookup. A drop list without
// the asset parameter, or with an asset the lookup does not find, is not a drop event.
bool IsItemDropEvent(const EventParams* list) {
    if (list == nullptr || list->name != kItemDropType) return false;
    const EventParams::Parameter* asset = EventParams::Find(list, kAssetParameter);
    uint64_t kind = 0;
    if (asset == nullptr || !AssetLookup::Find(asset->value, &kind)) return false;
    return kind == 0x10dd97d9c2200990 || kind == 0xa7174979576ebf52;
}
