// What service 0 answers when the engine, or game code through service 0, asks.

#include <cinttypes>
#include <cstring>

#include "engine/actors/held_item.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/core/startable_service.h"
#include "engine/data/definition_index.h"
#include "engine/data/keyed_state_set.h"
#include "engine/platform/network_game.h"
#include "engine/platform/session.h"
#include "engine/players/player_entities.h"
#include "engine/render/view_system.h"
#include "engine/world/attachment_object.h"
#include "engine/world/engine_answers.h"
#include "engine/world/state_registry.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "entities/appstate/app_state_links.h"
#include "entities/appstate/named_services.h"
#include "entities/types/modifier_components.h"
#include "options/frame_state.h"
#include "options/level_settings.h"
#include "options/local_player_team.h"
#include "options/player_slots.h"
#include "options/point_budget.h"
#include "options/slot_record_set.h"
#include "options/tier_record4.h"

// Starts as all zeros. While its typeBitY is 0, CreateEntityModifier skips the type bit test.
AppStaticRecord g_appStaticRecord = {};

namespace {

constexpr int32_t kService2Id = 2;

// The mode names' prefixes and the flag each gives a mode with a name hash.
struct ModePrefix {
    const char* text;
    uint32_t flag;
};
// The first two prefixes share flag 4, so a test for 4 cannot tell them apart.
constexpr ModePrefix kModePrefixes[] = {{"arena", 4}, {"replay", 4}, {"tutorial", 16}};

// Mode hashes with a flag of their own.
struct ModeHashFlag {
    uint64_t hash;
    uint32_t flag;
};
// These bits differ from those of the prefixes, so flags from both tables can be joined in one
// word and still be told apart.
constexpr ModeHashFlag kModeHashFlags[] = {
    {0x2d7b3df1e4e75761, 2}, {0x088e7d07b539bbe9, 8}, {0x3027ec72e554bda5, 64}};

constexpr uint64_t kPrefixCFeature = 0x1ce658ebd45d3a35;
constexpr uint64_t kPrefixABFeatures[] = {0x65366faf6a291813, 0x7e6283be0952e02b};

constexpr uint64_t kHashSetA[] = {0xa7b6c396a6eed5a7, 0x3bd9601b4f9e4ba4, 0xed5b79e731b7598e,
                                  0x82e7d4dea93e6789, 0xb6da32ab3939ed27};
constexpr uint64_t kPlayerKinds[] = {0x3701f119c2f4d8d0, 0xc9fe66aeeb131417};
constexpr uint64_t kStateKeysA[] = {0x7af2ca2586765b12, 0x8fb75e1d7f842ad6, 0x3085f49521d0e9d3};
constexpr uint64_t kStateKeysB[] = {0xde4fedeade64c3c6, 0xaf3ee455ffac0b39, 0xbd19ae1771d1def3};
constexpr uint64_t kStateKeysC[] = {0x3f95038ca53f63c3, 0x4998b8fccab665c3};

// Settings that are always on.
constexpr uint64_t kSettingsOn[] = {0x0d8527de6a0b3aa3, 0x80e80f7122372d6d, 0x58a07cb582d005ab,
                                    0x4ae08a1d28f9b564};

struct PointCategory {
    uint64_t hash;
    int32_t category;
};
// The category is stored, not taken from the position in the table: there is no entry for 8, so
// the ninth entry, at index 8, gives category 9.
constexpr PointCategory kPointCategories[] = {
    {0xf84c74cb48a3c35a, 0}, {0x23e067cd21cc93db, 1}, {0x0ddd92466b02a6ca, 2},
    {0xec8950d568bc9ded, 3}, {0xfab59a47933defdd, 4}, {0x3e60909c26ee300a, 5},
    {0x22aecd09b35765a1, 6}, {0xcee072e2c1d23a79, 7}, {0xd16c0daedf67c6d7, 9}};

constexpr uint64_t kHashPairSentinel = 0xf89be2db55a1a694;

// A region counts when both records of its pair pass the pair's state test.
struct RegionPair {
    uint64_t first;
    uint64_t second;
    uint64_t region;
};
// The order matters, as ActiveRegionPair returns the first pair that passes and ignores later
// ones.
constexpr RegionPair kRegionPairs[] = {{0xc35735ff1a1c9725, 0x042752931057a1c8, 0xfa06c868006465a4},
                                       {0x003fd42a0d1cfee0, 0x622563fb09d9354f, 0x7f3946f51376d972},
                                       {0x9555fa7320e194cf, 0x39cf89a593691933, 0x80f622cc21b08aed}};
constexpr uint64_t kDefaultRegion = 0x0d7de839d75e553c;

constexpr uint64_t kPlayerEvent = 0xdb73255bb3dd223d;
constexpr uint64_t kGlobalFlagKey = 0x70981a8a2f8f190b;
constexpr uint64_t kKindFlagTypeName = 0xbc0da08d568533e0;
constexpr uint64_t kSelfConstants[] = {0x2f524c46acc1222d, 0x8b02a7b574c60ad9};

// The types whose entities get an amount scale; the type whose entities get the linked
// registration.
constexpr uint64_t kAmountScaleTypes[] = {0x7aba5786dc9b78ca, 0x132aa715806bae97, 0xed417f0ec4a41b7e,
                                          0x0c27f82e3a4e58de};
constexpr uint64_t kLinkedRegistrationType = 0xedfbc65f2e40d9d1;

// Sizes of the objects service 0 makes for the engine.
constexpr size_t kAuxObjectBytes = 192;

// T is deduced from the array and from the value, so both must have the same type; a plain int
// against a uint64_t table does not compile.
template <typename T, size_t N>
bool Contains(const T (&values)[N], T value) {
    for (const T& v : values)
        if (v == value) return true;
    return false;
}

// True as soon as one key is set. Without a state set it answers false, as if no key were set.
bool AnyKeySet(const uint64_t* keys, size_t count) {
    const KeyedStateSet* set = KeyedStateSet::Get();
    if (set == nullptr) return false;
    for (size_t i = 0; i < count; ++i)
        if (set->IsSet(keys[i])) return true;
    return false;
}

// Folds any nonzero index to 1, so 1 and 200 pick the same slot and the per-mode arrays are read
// only at 0 or 1.
int32_t ModeIndex(uint8_t index) {
    return index == 0 ? 0 : 1;
}

// Builds the flags afresh from the slot's hash and name on each call. A hash of 0 means no flags,
// even if a name is present. Hash and prefix flags add up: hash 0x3027ec72e554bda5 with a name
// starting with "arena" gives 64 | 4 = 68.
uint32_t ModeFlags(const AppStateBase& state, int32_t index) {
    const uint64_t hash = state.modeHash[index];
    if (hash == 0) return 0;
    uint32_t flags = 0;
    for (const ModeHashFlag& entry : kModeHashFlags)
        if (entry.hash == hash) flags |= entry.flag;
    const char* name = state.modeName[index];
    // Only the prefix's own length is compared, so "arena_2" matches while "my_arena" does not.
    // The comparison is case-sensitive.
    for (const ModePrefix& prefix : kModePrefixes)
        if (std::strncmp(name, prefix.text, std::strlen(prefix.text)) == 0) flags |= prefix.flag;
    return flags;
}

// Follows `entity` without a null test, so callers rule out null first.
bool IsOfType(const WorldEntity* entity, uint64_t typeHash) {
    return IsOfClass(entity->typeRecord, TypeRegistry::Find(typeHash));
}

// The two records of a region pair pass when the first passes either state test and the
// second passes the first test or fails the second.
bool TestEntityPairStates(const StateRecord* a, const StateRecord* b) {
    if (a == nullptr || b == nullptr) return false;
    // With states written as (first, second): a = (0, 1) passes. For b, (0, 0) and (1, 1) pass,
    // but (0, 1) fails.
    return (a->firstState != 0 || a->secondState != 0) && (b->firstState != 0 || b->secondState == 0);
}

// Looks the records up again on each call, so the answer follows their current states. Null means
// no pair passes; otherwise the result points into the static table.
const RegionPair* ActiveRegionPair() {
    for (const RegionPair& pair : kRegionPairs) {
        if (TestEntityPairStates(StateRegistry::Find(pair.first), StateRegistry::Find(pair.second)))
            return &pair;
    }
    return nullptr;
}

// Gives a controller only for an entity of the player class whose controller exists and is marked
// valid. Each other case ends in null, which the two word getters turn into -1.
const PlayerController* ControllerOf(const EntityHandle& handle) {
    const WorldEntity* entity = handle.Resolve();
    if (!PlayerEntities::HasPlayerClass(entity)) return nullptr;
    const PlayerController* controller = PlayerEntities::GetController(entity);
    return controller != nullptr && controller->valid != 0 ? controller : nullptr;
}

// The entity's modifier of the linked class: a registration of its own kind, nothing more.
class LinkedOwnerRegistration : public OwnerRegistrationComponent {};

// The engine's auxiliary object in the block this unit makes it in.
class AppAuxiliaryObject : public AuxiliaryObject {
public:
    // Being noexcept matters: when it returns null, the new expression skips the constructor and
    // yields null. Without it the compiler could assume the result is never null.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block, size_t size);

    // Pads the engine's type up to the full block size; the assertion below stops the build if the
    // sum is not 192.
    uint8_t tail[kAuxObjectBytes - sizeof(AuxiliaryObject)] = {};
};
static_assert(sizeof(AppAuxiliaryObject) == kAuxObjectBytes);

// The block is cleared before the constructor runs on it, and a failed allocation is passed on as
// null.
void* AppAuxiliaryObject::operator new(size_t size) noexcept {
    void* block = MemAlloc(size);
    if (block != nullptr) std::memset(block, 0, size);
    return block;
}

// MemFree is given the size as well, so it has to match what was allocated.
void AppAuxiliaryObject::operator delete(void* block, size_t size) {
    MemFree(block, size);
}

}  // namespace

AppStaticRecord* GetAppStaticRecord() {
    return &g_appStaticRecord;
}

// ---- modes and features ----

bool AppState::TestModeFlags(uint32_t mask, uint8_t index) const {
    return (ModeFlags(*this, ModeIndex(index)) & mask) != 0;
}

// Two groups of feature hashes stand for flags and are answered from the mode's hash and name: one
// tests bit 16, the other bit 4. Any other hash is compared with the hash of the mode itself.
bool AppState::TestFeatureByHash(uint64_t hash, uint8_t index) const {
    if (hash == kPrefixCFeature) return TestModeFlags(16, index);
    if (Contains(kPrefixABFeatures, hash)) return TestModeFlags(4, index);
    return hash == modeHash[ModeIndex(index)];
}

bool AppState::IsModePrefixAB() {
    return TestModeFlags(4, 0);
}

bool AppState::IsModeHashC() {
    return TestModeFlags(64, 0);
}

// The mask is every bit except 4 and 64, the bits IsModePrefixAB and IsModeHashC test. A mode with
// flags 4 gives false, 16 gives true, and 4 | 2 = 6 gives true through the 2.
bool AppState::IsModeOther() {
    return TestModeFlags(0xffffffbb, 0);
}

// Each case has its own sense: some settings are on when their word is nonzero, others when it is
// 0. A hash with no case is on only if kSettingsOn lists it, so an unknown one is off.
bool AppState::TestSettingByHash(uint64_t hash) {
    switch (hash) {
        case 0xecf01a1e2f1494a5: {
            // Read through service 0, as every reader of the engine word does.
            const AppState* service = Get();
            return service != nullptr && service->engineWordC != 0;
        }
        case 0x46728afff856b7ce:
            // Only exactly 1 counts as on; 2 does not.
            return featureWordB == 1;
        case 0xdf5d7269658b223c:
            return platformWordsB[1] == 0;
        case 0x4292b9a57d3151c0:
            return platformWordsB[0] == 0;
        case 0x6cb49ba417394cbe:
            return engineWordD == 0;
        case 0x0b454f7453718a2e:
            return featureWordC == 0;
        default:
            return Contains(kSettingsOn, hash);
    }
}

bool AppState::IsHashInSetA(uint64_t hash) {
    return Contains(kHashSetA, hash);
}

// The kind is the record's second word, so the record must hold at least two. The engine's world
// object is read before the record is tested and has to exist by then.
bool AppState::IsPlayerKindRecord(const uint64_t* record) {
    if (EngineWorldObject::Get()->blocking != 0 || record == nullptr) return false;
    return Contains(kPlayerKinds, record[1]);
}

bool AppState::IsAnyKeySetA() {
    return AnyKeySet(kStateKeysA, std::size(kStateKeysA));
}

// The sets nest: this one covers the three keys of set A and three more.
bool AppState::IsAnyKeySetB() {
    return IsAnyKeySetA() || AnyKeySet(kStateKeysB, std::size(kStateKeysB));
}

// Widest of the three: its own two keys plus the six that IsAnyKeySetB covers. Being true here
// says nothing about the narrower sets.
bool AppState::IsAnyKeySetC() {
    return AnyKeySet(kStateKeysC, std::size(kStateKeysC)) || IsAnyKeySetB();
}

// The switch must be on and the override off. With no network game that is enough; with one, its
// second flag or the engine's settings byte must also be set.
bool AppState::IsGameplayActive() {
    if (gameplaySwitch == 0 || debugOverride != 0) return false;
    const NetworkGame* game = Session::GetNetworkGame();
    return game == nullptr || game->secondFlag != 0 || EngineSettingsByte != 0;
}

// The exact opposite of the first condition in IsGameplayActive. If this is true, gameplay is not
// active; if it is false, a network game can still hold gameplay back.
bool AppState::IsDebugOverrideOn() {
    return gameplaySwitch == 0 || debugOverride != 0;
}

bool AppState::IsOptionOff() {
    return nativeWordsC[6] == 0;
}

bool AppState::IsTuningDisabled() {
    return tuningEnabled == 0;
}

bool AppState::IsFeatureAOn() {
    return GetTierRecord4()->enableByte != 0 && featureWordA != 0;
}

// In network mode 2 the service's own word decides and the three arguments are ignored; in other
// modes the base class answers.
bool AppState::IsFeatureBOn(uint64_t a, uint64_t b, uint64_t c) {
    if (NetworkedModeWord == 2) return featureWordD != 0;
    return AppStateBase::IsFeatureBOn(a, b, c);
}

// Flag 16 of the first mode slot rules assist mode out whatever the options say. After that the
// record's byte, the option word and the option gate must all agree.
bool AppState::IsAssistModeOn() {
    return !TestModeFlags(16, 0) && GetTierRecord4()->assistByte != 0 && optionWords[4] != 0 &&
           IsOptionGateOpen();
}

bool AppState::HasScoreFlag() {
    return scoreFlagWord != 0;
}

bool AppState::HasOnlineRequest() {
    return onlineRequest != 0;
}

bool AppState::HasPlatformWord() {
    return platformWordsB[3] != 0;
}

bool AppState::IsEngineWordASet() {
    return engineWordA != 0;
}

bool AppState::IsEngineWordBSet() {
    return engineWordB != 0;
}

bool AppState::IsLevelGateSet() {
    return levelGateWord != 0;
}

// `quick` stops after the gate word. The full test also fails while the local view has an entity,
// while the frame clock reads 0, or while service 2 is busy. A missing view system, clock or
// service does not hold the gate back.
bool AppState::IsLevelGateActive(bool quick) {
    if (levelGateWord == 0) return false;
    if (quick) return true;
    const ViewSystem* views = ViewSystem::Get();
    if (views != nullptr && views->hasLocalView != 0 &&
        ViewComponent::GetEntity(&views->localView) != nullptr)
        return false;
    const FrameState* clock = GetFrameState();
    if (clock != nullptr && clock->time == 0) return false;
    const auto* service2 = ServiceLocator::GetAs<EngineStartableService>(kService2Id);
    return service2 == nullptr || service2->busy == 0;
}

bool AppState::AreSelectionsEqual() {
    return selectionCurrent == selectionBase;
}

// One value compared with two others, so true means that all three are equal, the engine's word
// included.
bool AppState::AreSelectionsAligned() {
    return selectionB == selectionReference && selectionB == EngineSelectionWord;
}

// The offline reasons come first, so the identifier is not queried when one of them holds. After
// that the identifier must match and at least one of the two option bytes must be set.
bool AppState::IsOnlineAvailable() {
    if (levelSetting == 5 || OnlineChecks::IsOfflineForced() || offlineWord != 0) return false;
    // Starts at 0 so that the comparison below has a defined value even if the query writes
    // nothing.
    uint32_t identifier = 0;
    OnlineChecks::QueryIdentifier(&identifier);
    return identifier == OnlineChecks::identifierWord &&
           (OnlineChecks::optionByte != 0 || OnlineChecks::defaultOptionByte != 0);
}

// Tests the position of the engine's focus entity, which need not be the player character. An
// unknown area or a focus handle that no longer resolves gives false.
bool AppState::IsInsideNamedArea(uint64_t a, uint64_t b) {
    const StateRecord* record = StateRegistry::FindAt(a, b);
    if (record == nullptr) return false;
    const WorldEntity* focus = FocusEntityHandle.Resolve();
    return focus != nullptr && StateRecord::Contains(record, focus->transform.position);
}

// Translates the hash to a category number and leaves the decision to the point budget, passing
// `b` along. A hash that is not in the table is not selectable.
bool AppState::TestPointCategoryByHash(uint64_t hash, uint64_t b) {
    for (const PointCategory& entry : kPointCategories) {
        if (entry.hash == hash) return PointBudget::IsCategorySelectable(entry.category, b);
    }
    return false;
}

// ---- levels, counters and clocks ----

int32_t AppState::GetResolvedLevelSetting() {
    return ResolveLevelSetting(levelSetting);
}

// Maps the preset level to a tier by a ladder that depends on the profile kind. The tests run from
// high to low and each relies on the ones above it, so their order must stay. Level 7 gives 15 for
// kind 0, 13 for kind 1, 16 for kind 2 and 15 for kind 4. A kind without a case gives 0.
int32_t AppState::GetLevelTier() {
    const int32_t level = presetLevel;
    switch (GetRuntimeProfile()->kind) {
        case 0:
        case 5:
            if (level > 8) return 18;
            // Only kinds 0 and 5 single out level 8; kind 4 gives it 15, the same as level 7.
            if (level == 8) return 17;
            if (level > 6) return 15;
            return level >= 5 ? 12 : 0;
        case 1:
            if (level > 8) return 18;
            // Levels above 8 have already returned, so this covers 5 to 8.
            if (level >= 5) return 13;
            if (level == 4) return 10;
            if (level == 3) return 6;
            return level == 2 ? 3 : 0;
        case 2:
            if (level > 8) return 18;
            if (level >= 7) return 16;
            if (level >= 5) return 12;
            if (level >= 3) return 7;
            return level == 2 ? 3 : 0;
        case 4:
            // The one ladder whose top is 19 instead of 18.
            if (level > 8) return 19;
            if (level > 6) return 15;
            return level >= 5 ? 12 : 0;
        default:
            return 0;
    }
}

// From here to GetScaledClockValueB each method hands `this` to the free function of the same
// name. The leading :: is needed: without it the name would find the member, which does not take
// these arguments.
int32_t AppState::GetInfoWord() {
    return ::GetInfoWord(this);
}

int32_t AppState::GetDebugChoice() {
    return ::GetDebugChoice(this);
}

int32_t AppState::GetEventCounter() {
    return ::GetEventCounter(this);
}

uint8_t AppState::GetOptionByteLast() {
    return ::GetOptionByteLast(this);
}

void AppState::AddEventCounter(int32_t delta) {
    ::AddEventCounter(this, delta);
}

void AppState::AddElapsedA(float seconds) {
    ::AddElapsedA(this, seconds);
}

void AppState::AddScaledElapsedB(float seconds) {
    ::AddScaledElapsedB(this, seconds);
}

void AppState::ResetElapsedA() {
    ::ResetElapsedA(this);
}

void AppState::ResetElapsedB() {
    ::ResetElapsedB(this);
}

int64_t AppState::GetScaledClockValue() {
    return ::GetScaledClockValue(this);
}

int64_t AppState::GetScaledClockValueB() {
    return ::GetScaledClockValueB(this);
}

// ---- names, definitions and objects ----

uint64_t AppState::ResolveHashPair(uint64_t* primary, uint64_t* secondary, bool clearSentinel) {
    const AppStateHashPair* pair = &hashPairs[0];
    // The second pair is used only when the first is empty in both halves; one nonzero half is
    // enough to keep the first.
    if (pair->primary == 0 && pair->secondary == 0) pair = &hashPairs[1];
    *primary = pair->primary;
    *secondary = pair->secondary;
    // Saved before the step below can replace the secondary output with the sentinel.
    const uint64_t own = pair->secondary;
    // A pair with only its secondary set names that key, marked by the sentinel.
    if (*primary == 0 && *secondary != 0) {
        *primary = *secondary;
        *secondary = kHashPairSentinel;
    }
    // For a pair (0, K) the outputs become K and the sentinel. Without clearing, the return value
    // is K; with clearing, the secondary output and the return value are both 0, and K is found
    // only in `primary`.
    if (!clearSentinel) return own;
    if (*primary == kHashPairSentinel) *primary = 0;
    if (*secondary == kHashPairSentinel) *secondary = 0;
    return *secondary;
}

// Two hashes are answered by the engine and receive all four arguments. Any other goes to the
// service's own table, where only the hash counts.
void* AppState::GetNamedService(uint64_t a, uint64_t hash, uint64_t c, uint64_t d) {
    if (hash == kEngineLookupService) return EngineAnswers::LookupNamedObject(a, hash, c, d);
    if (hash == kEngineBaseService) return AppStateBase::GetNamedService(a, hash, c, d);
    return FindNamedService(hash);
}

// Binary search over the definition index, which needs its keys in ascending order. On a miss
// `check` is not written, so the words the caller left there are the ones tested at the end; a
// zero in either makes the miss a quiet one.
uint64_t* AppState::FindDefinition(uint64_t* out, uint64_t key, uint64_t* check) {
    *out = 0;
    // Until the definitions are ready the registry is not asked, and each key counts as not found.
    const auto* index = DefinitionsReady != 0
                            ? static_cast<const DefinitionIndex*>(NameRegistry::Get(kDefinitionIndexName))
                            : nullptr;
    int32_t low = 0;
    // With no index, or a count of 0, `high` is -1 and the loop never runs, so the null index is
    // not followed.
    int32_t high = index != nullptr ? index->count - 1 : -1;
    while (low <= high) {
        // Written this way so that the sum of two large positions cannot overflow. With five keys
        // the first probe is 2; if the key is greater, low = 3, high = 4 and the next probe is 3.
        const int32_t middle = low + (high - low) / 2;
        if (index->keys[middle] < key) {
            low = middle + 1;
        } else if (index->keys[middle] > key) {
            high = middle - 1;
        } else {
            *out = index->values[middle].first;
            // Fills the two words that IsRecordValid tests: the entry's second value, then the
            // key.
            if (check != nullptr) {
                check[0] = index->values[middle].second;
                check[1] = key;
            }
            break;
        }
    }
    // A content entry whose record disagrees with its value is reported and found as none,
    // so one bad entry does not end the run.
    if (check != nullptr && IsRecordValid(check) != (*out != 0)) {
        LogToChannel(1, "definition lookup inconsistent for key 0x%016" PRIx64 "; answered as not found",
                     key);
        *out = 0;
    }
    return out;
}

// Both outputs are cleared first, since the lookup writes nothing when no finder is registered.
// Its bool is dropped, so callers recognise a miss by the zero and the null.
uint64_t* AppState::FindRegisteredByKey(uint64_t* out, uint64_t key, void** outData) {
    *out = 0;
    *outData = nullptr;
    FindRegisteredObject(key, out, outData);
    return out;
}

// The first match wins: an entity of an amount scale type gets that component even if it also has
// the type bit. An entity that matches nothing still gets an owner registration, so only a null
// entity is refused here. The method keeps no pointer to what it makes.
ModifierBase* AppState::CreateEntityModifier(WorldEntity* entity) {
    if (entity == nullptr) return nullptr;
    for (uint64_t type : kAmountScaleTypes) {
        if (IsOfType(entity, type)) return new AmountScaleComponent;
    }
    const uint32_t bitY = GetAppStaticRecord()->typeBitY;
    // Bit 0 means that no bit has been assigned, and an entity without a type record has no bits
    // to test.
    if (bitY != 0 && entity->typeRecord != nullptr && entity->typeRecord->HasBit(bitY))
        return new PlainModifierComponent;
    if (IsOfType(entity, kLinkedRegistrationType)) return new LinkedOwnerRegistration;
    return new OwnerRegistrationComponent;
}

// Uses the class's own operator new, so a failed allocation gives null.
void* AppState::CreateAuxObject() {
    return new AppAuxiliaryObject;
}

void* AppState::CreateSlotRecordSet() {
    void* block = MemAlloc(SlotRecordSet16::kBlockBytes);
    if (block == nullptr) return nullptr;
    // Must come before Construct, which builds the set in this same block; clearing afterwards
    // would wipe it.
    std::memset(block, 0, SlotRecordSet16::kBlockBytes);
    return SlotRecordSet16::Construct(block);
}

// Acceptance is decided before anything is allocated, so a refusal leaves nothing to free. The
// object is set up with the entity's handle, not its address.
AttachmentObject* AppState::CreateAttachment(WorldEntity* entity, uint64_t b) {
    if (!AttachmentObject::Accepts(entity, b)) return nullptr;
    auto* object = new AttachmentObject;
    if (object != nullptr) object->SetUp(entity->GetHandle(), b);
    return object;
}

void* AppState::FindOrCreateEngineObject(uint64_t a) {
    return EngineAnswers::FindOrCreateObject(a);
}

uint64_t* AppState::GetActiveRegionHash(uint64_t* out) {
    // Writes 0 when no pair passes, which matches IsAnyRegionActive being false.
    const RegionPair* pair = ActiveRegionPair();
    *out = pair != nullptr ? pair->region : 0;
    return out;
}

bool AppState::IsAnyRegionActive() {
    return ActiveRegionPair() != nullptr;
}

// More than a getter: besides writing the default region's hash it has the registry select that
// region, and returns the result of the selection.
int32_t AppState::GetDefaultRegion(uint64_t* out) {
    *out = kDefaultRegion;
    return StateRegistry::Select(kDefaultRegion);
}

bool AppState::IsCurrentAreaOther() {
    if (!TestModeFlags(0x40000000, 0)) return true;
    const StateRecord* current = StateRegistry::Current();
    if (current == nullptr) return true;
    const AppState* service = Get();
    const uint64_t playerArea = service != nullptr ? const_cast<AppState*>(service)->GetPlayerAreaName() : 0;
    return current->area != StateRegistry::Resolve(playerArea);
}

// ---- players and entities ----

uint64_t AppState::QueryPlayerState(uint8_t arg) {
    // Without a player character the engine's default object is asked instead, with a fixed 1, and
    // `arg` is ignored.
    const WorldEntity* player = GetPlayerCharacter();
    return player != nullptr ? EngineAnswers::QueryCharacter(player, arg)
                             : EngineAnswers::QueryDefaultObject(1);
}

// Without a player character the event is dropped, not kept for later.
void AppState::SendPlayerEvent() {
    if (GetPlayerCharacter() != nullptr) EngineAnswers::PostEvent(kPlayerEvent, 0);
}

// Goes from player to held item to its descriptor, and each step tolerates a missing one before
// it. Any gap ends in 0.
uint64_t AppState::GetHeldItemValue() {
    const WorldEntity* player = GetPlayerCharacter();
    const auto* item = player != nullptr ? static_cast<const HeldItem*>(player->GetHeldItem()) : nullptr;
    const HeldItemDefinition* data = item != nullptr ? HeldItem::GetDescriptor(item) : nullptr;
    return data != nullptr ? EngineAnswers::GetItemDataValue(data) : 0;
}

// The class test comes first, so other entities are turned away without looking up the player.
// After that the player's control object must currently hold this very entity; one of the same
// class is not enough.
bool AppState::IsPlayerControlledObject(const WorldEntity* entity) {
    if (entity == nullptr || !IsOfClass(entity->typeRecord, ControlledObjectClass)) return false;
    const WorldEntity* player = GetPlayerCharacter();
    const ControlObject* control = player != nullptr ? PlayerEntities::GetControl(player) : nullptr;
    return control != nullptr && control->GetCurrentEntity() == entity;
}

// The session decides when there is no network game, or when the global flag and the game's own
// flag are both 0. Otherwise the handle has to be in the network player table.
bool AppState::IsNetworkPlayerHandle(uint64_t /*a*/, const EntityHandle& handle) {
    const NetworkGame* game = Session::GetNetworkGame();
    if (game == nullptr || (GlobalFlagByte == 0 && game->acceptsPlayerQueries == 0))
        return Session::IsEnginePlayerHandle(handle);
    NetworkPlayerTable* table = Session::GetNetworkPlayerTable();
    // Walks the full capacity because a null entry is only skipped and does not end the search.
    for (int32_t i = 0; i < NetworkPlayerTable::kCapacity; ++i) {
        const NetworkPlayerEntry* entry = Session::GetPlayerEntry(table, i);
        if (entry != nullptr && entry->handle == handle) return true;
    }
    return false;
}

EntityHandle* AppState::GetPlayerEntityHandle(EntityHandle* out, int32_t index, uint8_t b) {
    *out = EntityHandle::FromEntity(PlayerEntities::Get(index, b));
    return out;
}

// An entity outside the player class gives -1 without reaching the index lookup.
int32_t AppState::GetPlayerIndexOfEntity(const WorldEntity* entity, uint8_t b) {
    if (!PlayerEntities::HasPlayerClass(entity)) return -1;
    return PlayerEntities::IndexOf(entity, b);
}

int32_t AppState::GetPlayerIndexFor(int32_t index, uint8_t b) {
    return PlayerEntities::IndexFor(index, b);
}

int32_t AppState::GetPlayerEngineValue(int32_t index, uint8_t b) {
    return PlayerEntities::EngineValue(index, b);
}

uint8_t* AppState::GetPlayerTeamOf(uint8_t* out, int32_t index) {
    return GetPlayerTeam(out, index);
}

uint8_t* AppState::GetLocalPlayerTeamOut(uint8_t* out) {
    return GetLocalPlayerTeam(out);
}

// -1 stands for no valid controller, whether the handle is dead, the entity is not a player or the
// controller is marked invalid.
int32_t AppState::GetControllerWordA(const EntityHandle& handle) {
    const PlayerController* controller = ControllerOf(handle);
    return controller != nullptr ? controller->words[0] : -1;
}

int32_t AppState::GetControllerWordB(const EntityHandle& handle) {
    const PlayerController* controller = ControllerOf(handle);
    return controller != nullptr ? controller->words[1] : -1;
}

bool AppState::IsHandleLive(const EntityHandle& handle) {
    return handle.IsLive();
}

bool AppState::IsHandleLiveB(const EntityHandle& handle) {
    return handle.IsLive();
}

// Both words must be nonzero: {7, 0} and {0, 7} are invalid. FindDefinition relies on this to
// compare its check record with the value found.
bool AppState::IsRecordValid(const uint64_t* record) {
    return record != nullptr && record[0] != 0 && record[1] != 0;
}

// Either side may confirm it: the container listing the entity's handle, or the entity naming the
// container as its own. The null test must stay first, as the handle is taken from the entity.
bool AppState::IsEntityWithin(uint64_t containerKey, const WorldEntity* entity) {
    if (entity == nullptr) return false;
    return EngineAnswers::ContainerHolds(containerKey, entity->GetHandle()) ||
           EngineAnswers::OwnContainerOf(entity) == containerKey;
}

// Family A has the first say: flag 1 gives true, while 0 or 2 gives false and ends there. A
// negative flag means the entity is not of the family or no link is registered; then the type is
// tested, and last the base class answers.
bool AppState::GetEntityKindFlag(uint64_t a, const WorldEntity* entity) {
    const int32_t kindFlag = GetFamilyAKindFlag(entity);
    if (kindFlag >= 0) return kindFlag == 1;
    if (entity != nullptr && IsOfType(entity, kKindFlagTypeName)) return true;
    return AppStateBase::GetEntityKindFlag(a, entity);
}

// ---- engine state ----

bool AppState::IsNetworkModeTwo() {
    return NetworkedModeWord == 2;
}

bool AppState::IsProfileKindZero() {
    return GetRuntimeProfile()->kind == 0;
}

bool AppState::IsProfileKindZeroB() {
    return GetRuntimeProfile()->kind == 0;
}

// A set override answers true without reading the profile.
bool AppState::IsProfileKindZeroOrForced() {
    return ProfileOverride != 0 || GetRuntimeProfile()->kind == 0;
}

bool AppState::IsModeObjectOrFlag() {
    return IsModeObjectPresent() || GlobalModeByte != 0;
}

// The world object is read only once the focus handle is known to be live, and has to exist at
// that point.
bool AppState::IsGlobalEntityActive() {
    return FocusEntityHandle.IsLive() && EngineWorldObject::Get()->active != 0;
}

bool AppState::IsGlobalHandleLive() {
    return SecondGlobalHandle.IsLive();
}

uint8_t AppState::GetGlobalFlagByte() {
    return GlobalFlagByte;
}

// The engine is asked about the key only when the byte is 0.
bool AppState::IsGlobalFlagOrEngineKey() {
    return GlobalFlagByte != 0 || EngineAnswers::TestKey(kGlobalFlagKey);
}

uint8_t AppState::GetGlobalStateByte() {
    return ReadGlobalStateByte();
}

int32_t AppState::GetGlobalWordB() {
    return GlobalWordB;
}

// Null when there is no network game. The type is lost in the void pointer, so a caller has to
// cast back to NetworkGame.
void* AppState::GetNetworkGameObject() {
    return Session::GetNetworkGame();
}

// Callers get the address of the one shared record, so a write through it is seen by all who read
// it, CreateEntityModifier included.
void* AppState::GetStaticRecordBase() {
    return GetAppStaticRecord();
}

// Points inside this service object, so it is valid only as long as the service is and must not be
// freed by itself.
void* AppState::GetEmbeddedObject() {
    return &embeddedObject;
}

// Without a network game the output is set to 0, so the caller never reads a stale value;
// otherwise the game's routine receives `out`.
uint64_t* AppState::ForwardNetworkEvent(uint64_t* out, uint64_t a, uint64_t b) {
    NetworkGame* game = Session::GetNetworkGame();
    if (game == nullptr) {
        *out = 0;
        return out;
    }
    return NetworkGame::ForwardEvent(game, out, a, b);
}

void AppState::ForwardToEventQueueA(uint64_t key) {
    EngineAnswers::QueueRoutineA(key);
}

void AppState::ForwardToEventQueueB(uint64_t key) {
    EngineAnswers::QueueRoutineB(key);
}

void AppState::OnWorldStep() {
    EngineWorldObject::Step(EngineWorldObject::Get(), 0);
}

// The five engine forwards from here on pass their arguments on unchanged and keep nothing in the
// service.
uint64_t AppState::ForwardToEngineA(uint64_t value) {
    return EngineAnswers::RoutineA(value);
}

bool AppState::ForwardToEngineB(uint64_t a, uint64_t b) {
    return EngineAnswers::RoutineB(a, b);
}

void AppState::ForwardToEngineC(const void* record) {
    EngineAnswers::RoutineC(record);
}

int32_t AppState::ForwardToEngineD(int32_t value) {
    return EngineAnswers::RoutineD(value);
}

uint64_t* AppState::ForwardToEngineE(uint64_t* out) {
    return EngineAnswers::RoutineE(out);
}

// Differs from TestSelfConstantB only in the table entry it writes; both overwrite `out`, which
// must not be null, and return it.
uint64_t* AppState::TestSelfConstant(uint64_t* out) {
    *out = kSelfConstants[0];
    return out;
}

uint64_t* AppState::TestSelfConstantB(uint64_t* out) {
    *out = kSelfConstants[1];
    return out;
}
