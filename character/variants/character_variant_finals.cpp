/*
 * Holds what the final classes over CharacterVariantD add to it: class descriptors, a few
 * overrides, helpers for spawn parameters and carrier notices, and counters for the run's summary.
 * The descriptors come from one template, and a static array asks for them at start-up. The
 * FinalPointTable functions count table builds, spawns and updates, and remember which distinct
 * tables CountUpdate was given. The summary function reads those counters when it is called.
 */
#include "character/variants/character_variant_finals.h"

#include <atomic>
#include <string>

#include "character/class/character_component_table.h"
#include "character/class/query_components.h"
#include "character/core/character_definition.h"
#include "character/variants/character_variant_e.h"
#include "character/variants/character_variants.h"
#include "components/character_component15.h"
#include "engine/actors/carrier_objects.h"
#include "engine/core/name_hash.h"
#include "engine/core/run_summary.h"
#include "engine/data/named_ref.h"
#include "engine/world/entity_now.h"

namespace {

std::atomic<uint64_t> g_tablesBuilt{0};
std::atomic<uint64_t> g_spawned{0};
std::atomic<uint64_t> g_updates{0};
// The distinct tables handed since the last reset: one per final class at most.
constexpr int32_t kClassCount = 11;
// Tables are told apart by address alone; nothing here reads through these pointers.
std::atomic<const NamedPointRecord*> g_handed[kClassCount] = {};

// The cast keeps the low eight bits, so a value of 300 is stored as 44.
uint8_t ByteOf(const TypedValue& value) {
    return static_cast<uint8_t>(EventArg::GetInt32(value, 255));
}

template <typename Final>
ClassDescriptor* FinalDescriptor() {
    return FiledDescriptor<Final, CharacterVariantD>(
        {Final::kTypeHash, Final::kParentHash, &Final::Create, Final::kRegistrationWord});
}

}  // namespace

namespace FinalPointTable {

const uint64_t kDescriptor[kDescriptorEntries] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

void Build(NamedPointRecord* table) {
    CharacterVariantE::FillNamedPoints(table, true);
    g_tablesBuilt.fetch_add(1, std::memory_order_relaxed);
}

uint64_t BuiltCount() {
    return g_tablesBuilt.load(std::memory_order_relaxed);
}

void CountSpawn() {
    g_spawned.fetch_add(1, std::memory_order_relaxed);
}

// Counts the update and adds the table to a set without a lock. Slots fill from the front and are
// emptied only by ResetCounts, so reaching an empty one means the table is not stored yet. With A
// and B stored, C passes two slots and claims the third.
void CountUpdate(const NamedPointRecord* table) {
    g_updates.fetch_add(1, std::memory_order_relaxed);
    for (std::atomic<const NamedPointRecord*>& slot : g_handed) {
        const NamedPointRecord* seen = slot.load(std::memory_order_acquire);
        if (seen == table) return;
        if (seen != nullptr) continue;
        // If another thread fills the slot first, the failed exchange puts that thread's table
        // into seen. The same table ends the search and a different one moves it to the next slot.
        // The strong form matters: a weak exchange may fail on a slot that is still empty, which
        // would then be skipped.
        if (slot.compare_exchange_strong(seen, table, std::memory_order_acq_rel) || seen == table) return;
    }
}

int32_t TablesHanded() {
    int32_t count = 0;
    for (const std::atomic<const NamedPointRecord*>& slot : g_handed)
        if (slot.load(std::memory_order_acquire) != nullptr) ++count;
    return count;
}

// The count of built tables is left alone, because the summary gives it for the whole process.
void ResetCounts() {
    g_spawned.store(0, std::memory_order_relaxed);
    g_updates.store(0, std::memory_order_relaxed);
    for (std::atomic<const NamedPointRecord*>& slot : g_handed)
        slot.store(nullptr, std::memory_order_relaxed);
}

}  // namespace FinalPointTable

// Packs the parameters that are present from the front. With both given, they fill bytes 0 and 1;
// with only the second given, it goes into byte 0 and byte 1 keeps its value.
void ReadByteParameters(CharacterVariantD* character, const SpawnParameterSet* params) {
    const TypedValue* first = SpawnParameterSet::Find(params, CharacterVariantD::kFirstByteParameter);
    if (first != nullptr) character->byteParameters[0] = ByteOf(*first);
    if (const TypedValue* second = SpawnParameterSet::Find(params, CharacterVariantD::kSecondByteParameter))
        character->byteParameters[first != nullptr ? 1 : 0] = ByteOf(*second);
}

// Sends the notice to the shared carrier's policy in two steps: first 0 with p, then 1 with 0. A
// carrier without a policy gets nothing, and the result is null either way. The fallback names
// CharacterVariantD explicitly, which bypasses virtual dispatch, so an override can call this
// helper without being called back.
void* NotifyDistinguishedCarrier(CharacterVariantD* character, int32_t a, int32_t b, int32_t p) {
    auto* carrier = CharacterVariantB::Cast(CharacterVariantB::globalCarrierHandle.ResolveAndTouch());
    if (carrier == nullptr) return character->CharacterVariantD::NotifyOccupancyPolicy(a, b, p);
    if (CarrierPolicy* policy = carrier->occupancyPolicy) {
        CarrierPolicy::Notify(policy, character, 0, p);
        CarrierPolicy::Notify(policy, character, 1, 0);
    }
    return nullptr;
}

// The eleven Descriptor methods differ only in the class they pass. A further final class needs
// its own method, an entry in the static array below and a higher kClassCount, or its table may
// find no free slot in CountUpdate.
ClassDescriptor* CharacterVariantD1::Descriptor() {
    return FinalDescriptor<CharacterVariantD1>();
}
ClassDescriptor* CharacterVariantD2::Descriptor() {
    return FinalDescriptor<CharacterVariantD2>();
}
ClassDescriptor* CharacterVariantD3::Descriptor() {
    return FinalDescriptor<CharacterVariantD3>();
}
ClassDescriptor* CharacterVariantD4::Descriptor() {
    return FinalDescriptor<CharacterVariantD4>();
}
ClassDescriptor* CharacterVariantD5::Descriptor() {
    return FinalDescriptor<CharacterVariantD5>();
}
ClassDescriptor* CharacterVariantD6::Descriptor() {
    return FinalDescriptor<CharacterVariantD6>();
}
ClassDescriptor* CharacterVariantD7::Descriptor() {
    return FinalDescriptor<CharacterVariantD7>();
}
ClassDescriptor* CharacterVariantD8::Descriptor() {
    return FinalDescriptor<CharacterVariantD8>();
}
ClassDescriptor* CharacterVariantD9::Descriptor() {
    return FinalDescriptor<CharacterVariantD9>();
}
ClassDescriptor* CharacterVariantD10::Descriptor() {
    return FinalDescriptor<CharacterVariantD10>();
}
ClassDescriptor* CharacterVariantD11::Descriptor() {
    return FinalDescriptor<CharacterVariantD11>();
}

// Registered from static initialisers like every class, so the registry knows them at start-up.
static ClassDescriptor* const kFinalDescriptors[] = {
    CharacterVariantD1::Descriptor(),  CharacterVariantD2::Descriptor(), CharacterVariantD3::Descriptor(),
    CharacterVariantD4::Descriptor(),  CharacterVariantD5::Descriptor(), CharacterVariantD6::Descriptor(),
    CharacterVariantD7::Descriptor(),  CharacterVariantD8::Descriptor(), CharacterVariantD9::Descriptor(),
    CharacterVariantD10::Descriptor(), CharacterVariantD11::Descriptor()};

// The handle is static, so constructing one D1 affects NotifyDistinguishedCarrier for the other
// characters as well, until the handle is set again.
CharacterVariantD1::CharacterVariantD1() {
    // Every D1 forgets the distinguished carrier, so carrier notices fall back to D's own.
    CharacterVariantB::globalCarrierHandle.Clear();
}

// A stamp at or below kNeverThreshold counts as no boarding at all. The end of the span is
// excluded: with a stamp of 100 and a span of 5, the answer is true at 104 and false at 105.
bool CharacterVariantD2::IsBoardingRecent() const {
    if (boardingStamp <= kNeverThreshold) return false;
    return NowOf(this) < boardingStamp + kRecentBoarding;
}

// Changes the character and resets the result only once the named reference is set. With no
// definition, an id of 0 or a reference that stays unset, both keep what they had.
void BindDefinitionNamedRecord(Character* character, SpawnResult* out) {
    const CharacterDefinition* definition = Character::GetDefinitionRecord(character);
    const uint64_t named = definition != nullptr ? definition->namedRecordId : 0;
    if (named == 0) return;
    NamedRef reference{};
    NamedRef::Init(&reference, named, kDefinitionNamedGroup);
    if (!NamedRef::IsSet(&reference)) return;
    character->definitionRef = reference;
    character->definitionRefId = named;
    *out = SpawnResult{};
}

// The base resolves first, so a named record from the definition replaces its outcome, and the
// base's outcome stands when there is none.
void CharacterVariantD3::ResolveDefinitionRef(SpawnResult* out) {
    Character::ResolveDefinitionRef(out);
    BindDefinitionNamedRecord(this, out);
}

bool CharacterVariantD5::IsComponent15Engaged(int32_t a, int32_t b, int32_t c) const {
    const auto* component = GetSlotComponent<CharacterComponent15>(GetComponentTable());
    return component != nullptr && component->IsEngaged(a, b, c) &&
           component->GetEngageKind() == kEngagedKind;
}

// The name is hashed on the first call and kept. Initialising a static local is thread-safe, so
// first calls made at the same time are no problem.
uint32_t CharacterVariantD11::DrivingParameterHash() {
    static const uint32_t hash = HashName32(kDrivingParameterName);
    return hash;
}

void CharacterVariantD11::Update() {
    CharacterVariantD::Update();
    // Other kinds are sent 0 instead of being skipped, so the parameter falls back if kindId
    // leaves the driven set.
    const bool driven = kindId == kDrivenKinds[0] || kindId == kDrivenKinds[1] || kindId == kDrivenKinds[2];
    GetAnimationDriver()->SetDrivingParameter(DrivingParameterHash(), driven ? kFinalTuningSecond : 0.0f,
                                              kDrivingFlags);
}

// ---- the run's summary ----

namespace {

// "final classes over D: 1 spawned; 600 point-table updates of 1 class tables (1 built in the
// process)"
std::string DescribeFinalsOverD() {
    return std::to_string(g_spawned.load(std::memory_order_relaxed)) + " spawned; " +
           std::to_string(g_updates.load(std::memory_order_relaxed)) + " point-table updates of " +
           std::to_string(FinalPointTable::TablesHanded()) + " class tables (" +
           std::to_string(FinalPointTable::BuiltCount()) + " built in the process)";
}

const RunSummary::Registration kFinalsOverDSummary{"final classes over D", &DescribeFinalsOverD};

}  // namespace
