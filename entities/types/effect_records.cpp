/*
 * Turns property records read from data into effect tables, exposure volumes, impact rules and
 * impact sources that the running game can look up. Each Add function checks the whole record
 * before it files anything, and on refusal returns false with a reason in whyRefused, which it
 * otherwise leaves alone. Tables, rules and sources stay in maps owned here, and the registries
 * are given pointers into those maps. Reset therefore unregisters the pointers first and clears
 * the maps after.
 */
#include "entities/types/effect_records.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/effects/impact_sources.h"
#include "engine/spatial/volume_service.h"
#include "engine/world/world.h"
#include "engine/world/world_build.h"
#include "entities/effect_slot_list.h"
#include "entities/types/impact_effects.h"

namespace {

// The refusal texts spell out these limits in words, so a changed limit needs its text changed as
// well.
constexpr size_t kMaxTableEntries = 32;
constexpr double kMaxIntensity = 1000.0;
constexpr double kMaxCoordinate = 10000.0;

// The record holds a raw pointer into entries, so the vector must not grow or be replaced once the
// record is registered.
struct BoneEffectTable {
    EffectSlotRecord record;
    std::vector<BoneEffectEntry> entries;
};

// Map nodes stay in place, so the filed records live as long as their entries.
std::map<uint64_t, BoneEffectTable>& Tables() {
    // Allocated once and never deleted, so registered pointers are not cut off by static
    // destruction at exit.
    static auto* tables = new std::map<uint64_t, BoneEffectTable>;
    return *tables;
}

// Volumes added since the last Reset, which clears the volume service only when this is above 0.
int32_t g_volumesAdded = 0;

constexpr double kMaxWindowSeconds = 3600.0;
constexpr int64_t kMaxRuleLimit = 1000;
constexpr double kMaxSourceValue = 1000.0;
constexpr size_t kMaxNamedValues = 16;

std::map<uint64_t, ImpactRule>& Rules() {
    static auto* rules = new std::map<uint64_t, ImpactRule>;
    return *rules;
}

// The definition points at list, and list points at values in the same node. These pointers are
// set only once the struct sits in its map node, since moving it later would leave them leading to
// the old place.
struct FiledSource {
    ImpactSources::Table table;
    ImpactSourceDefinition definition;
    ImpactNamedValueList list;
    std::vector<ImpactNamedValue> values;
};

// By table and id; map nodes stay in place, so a filed definition lives as long as its node.
std::map<std::pair<int32_t, uint64_t>, FiledSource>& Sources() {
    static auto* sources = new std::map<std::pair<int32_t, uint64_t>, FiledSource>;
    return *sources;
}

// The member as a number within [low, high]; NaN when it is missing or no such number.
double ReadNumber(const PropertyTree* record, const char* name, double low, double high) {
    const double number = record->GetFloat(HashName64(name), std::numeric_limits<double>::quiet_NaN());
    // NaN fails both comparisons, so a missing member leaves by the same branch as one out of
    // range, and callers need a single isnan test.
    return number >= low && number <= high ? number : std::numeric_limits<double>::quiet_NaN();
}

bool ReadTable(const PropertyTree* record, ImpactSources::Table* out) {
    const char* text = record->GetText(HashName64("table"), nullptr);
    // Tells a missing member from one that yields no text: the first means the source table, the
    // second is refused.
    if (record->Find(HashName64("table")) == nullptr) text = "source";
    if (text == nullptr) return false;
    const struct {
        const char* name;
        ImpactSources::Table table;
    } tables[] = {{"source", ImpactSources::Table::Source},
                  {"item", ImpactSources::Table::Item},
                  {"other", ImpactSources::Table::Other}};
    for (const auto& t : tables) {
        // The match is exact, so "Item" with a capital is refused.
        if (std::strcmp(text, t.name) != 0) continue;
        *out = t.table;
        return true;
    }
    return false;
}

// `values`: up to 16 [key, key] pairs of key texts.
bool ReadNamedValues(const PropertyValue* list, std::vector<ImpactNamedValue>* out) {
    // An empty list passes and leaves `out` empty. A bad pair further on leaves the earlier ones
    // in `out`, but the caller then drops the whole source.
    if (list->kind != PropertyKind::kList || list->tree == nullptr || list->tree->Count() > kMaxNamedValues)
        return false;
    for (size_t i = 0; i < list->tree->Count(); ++i) {
        const PropertyValue* pair = list->tree->At(i);
        if (pair->kind != PropertyKind::kList || pair->tree == nullptr || pair->tree->Count() != 2)
            return false;
        const PropertyValue* key = pair->tree->At(0);
        const PropertyValue* value = pair->tree->At(1);
        if (key->kind != PropertyKind::kText || value->kind != PropertyKind::kText) return false;
        const ImpactNamedValue entry{WorldBuild::ParseKeyText(key->text.c_str()),
                                     WorldBuild::ParseKeyText(value->text.c_str())};
        // Only the key has to be nonzero; a value of 0 is accepted, and repeated keys are kept in
        // the order they come.
        if (entry.key == 0) return false;
        out->push_back(entry);
    }
    return true;
}

bool ReadEntry(const PropertyTree* fields, BoneEffectEntry* entry) {
    *entry = BoneEffectEntry{};
    entry->effectName = WorldBuild::ReadKeyText(fields, "effect");
    entry->boneName = WorldBuild::ReadKeyText(fields, "bone");
    // Read into a plain array first because the entry keeps its offset as a Vec4, while its angles
    // are already an array and are read in place.
    float offset[3] = {};
    if (entry->effectName == 0 || entry->boneName == 0 ||
        !WorldBuild::ReadNumbers(fields, "offset", 3, kMaxCoordinate, offset) ||
        !WorldBuild::ReadNumbers(fields, "angles", 3, kMaxCoordinate, entry->angles))
        return false;
    // The fourth component is 0 because this is an offset; the volume corners further down are
    // points and carry 1.
    entry->offset = Vec4{offset[0], offset[1], offset[2], 0.0f};
    return true;
}

}  // namespace

namespace EffectRecords {

bool AddBoneEffectTableFromData(uint64_t key, const PropertyTree* record, const char** whyRefused) {
    const PropertyValue* list = record->Find(HashName64("entries"));
    if (list == nullptr || list->kind != PropertyKind::kList || list->tree == nullptr ||
        list->tree->Count() == 0 || list->tree->Count() > kMaxTableEntries) {
        *whyRefused = "its entries are no list of 1 to 32 entries";
        return false;
    }
    // Filled locally, so one bad entry refuses the whole table and leaves the map and the registry
    // as they were.
    std::vector<BoneEffectEntry> entries(list->tree->Count());
    for (size_t i = 0; i < entries.size(); ++i) {
        const PropertyValue* item = list->tree->At(i);
        if (item->kind != PropertyKind::kTree || item->tree == nullptr ||
            !ReadEntry(item->tree, &entries[i])) {
            *whyRefused =
                "an entry is not an effect and a bone (keys) with an offset and angles of three numbers";
            return false;
        }
    }
    // Tested before the map is indexed, as writing to an existing node would replace entries that
    // a registered record still points to.
    if (Tables().count(key) != 0) {
        *whyRefused = "a table with this key was read before";
        return false;
    }
    BoneEffectTable& table = Tables()[key];
    table.entries = std::move(entries);
    // Built after the move, so the pointer and the count are those of the stored vector.
    table.record = EffectSlotRecord{static_cast<int32_t>(table.entries.size()), table.entries.data()};
    NameRegistry::Register(key, &table.record);
    return true;
}

bool AddExposureVolumeFromData(uint64_t /*key*/, const PropertyTree* record, const char** whyRefused) {
    // The starting values have each minimum above its maximum, so a box that was not filled in
    // cannot pass the comparisons below.
    float box[6] = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    const bool isBox = record->Find(HashName64("box")) != nullptr &&
                       WorldBuild::ReadNumbers(record, "box", 6, kMaxCoordinate, box) && box[3] > box[0] &&
                       box[4] > box[1] && box[5] > box[2];
    if (!isBox) {
        *whyRefused = "its box is not six numbers from -10000 to 10000, each maximum above its minimum";
        return false;
    }
    // NaN survives the narrowing to float, so the test below still catches a missing or
    // out-of-range intensity.
    const auto intensity = static_cast<float>(ReadNumber(record, "intensity", 0.0, kMaxIntensity));
    if (std::isnan(intensity)) {
        *whyRefused = "its intensity is no number from 0 to 1000";
        return false;
    }
    ExposureVolume volume{};
    volume.min = Vec4{box[0], box[1], box[2], 1.0f};
    volume.max = Vec4{box[3], box[4], box[5], 1.0f};
    volume.intensity = intensity;
    // The middle of the box: corners 0, 0, 0 and 4, 2, 6 give the point 2, 1, 3.
    volume.point = Vec4{0.5f * (box[0] + box[3]), 0.5f * (box[1] + box[4]), 0.5f * (box[2] + box[5]), 1.0f};
    if (!VolumeService::Add(VolumeService::Get(), volume)) {
        *whyRefused = "the volume service holds no more volumes";
        return false;
    }
    ++g_volumesAdded;
    return true;
}

bool AddImpactRuleFromData(uint64_t key, const PropertyTree* record, const char** whyRefused) {
    const double window = ReadNumber(record, "window", 0.0, kMaxWindowSeconds);
    const double limit = ReadNumber(record, "limit", 0.0, static_cast<double>(kMaxRuleLimit));
    const uint64_t defaultType = WorldBuild::ReadKeyText(record, "defaultType");
    // Written as !(window > 0.0) so that NaN is refused along with 0; window <= 0.0 would let NaN
    // through. The floor test refuses a limit such as 2.5, and a limit of 0 is allowed.
    if (!(window > 0.0) || std::isnan(limit) || limit != std::floor(limit) || defaultType == 0) {
        *whyRefused =
            "it is not a window of more than 0 to 3600 seconds, a limit of 0 to 1000 hits and a default type";
        return false;
    }
    if (Rules().count(key) != 0) {
        *whyRefused = "a rule with this key was read before";
        return false;
    }
    ImpactRule& rule = Rules()[key];
    rule = ImpactRule{static_cast<float>(window), static_cast<int32_t>(limit), defaultType};
    // Registers the address of the map's own rule, which stays put when further rules are added.
    NameRegistry::Register(key, &rule);
    return true;
}

bool AddImpactSourceFromData(uint64_t key, const PropertyTree* record, const char** whyRefused) {
    FiledSource source{};
    // Find separates a value left out, which counts as 0, from one that is present but unusable.
    // ReadNumber alone gives NaN for both.
    const double first = record->Find(HashName64("firstValue")) == nullptr
                             ? 0.0
                             : ReadNumber(record, "firstValue", -kMaxSourceValue, kMaxSourceValue);
    const double second = record->Find(HashName64("secondValue")) == nullptr
                              ? 0.0
                              : ReadNumber(record, "secondValue", -kMaxSourceValue, kMaxSourceValue);
    const PropertyValue* values = record->Find(HashName64("values"));
    if (!ReadTable(record, &source.table) || std::isnan(first) || std::isnan(second) ||
        (values != nullptr && !ReadNamedValues(values, &source.values))) {
        *whyRefused =
            "its table is not source, item or other, a value is no number within 1000 of 0, or its values "
            "are "
            "no list of up to 16 [key, key] pairs";
        return false;
    }
    // The table is part of the map key, so one key may be filed once in each of the three tables.
    const auto at = std::make_pair(static_cast<int32_t>(source.table), key);
    if (Sources().count(at) != 0) {
        *whyRefused = "a source with this key was read before in its table";
        return false;
    }
    FiledSource& filed = Sources()[at];
    filed = std::move(source);
    filed.list = ImpactNamedValueList{static_cast<int32_t>(filed.values.size()), filed.values.data()};
    // A record without values gets a null list, while an empty list in the data gets a real one
    // with a count of 0.
    filed.definition = ImpactSourceDefinition{
        record->GetBool(HashName64("noEffects"), false) ? uint8_t{1} : uint8_t{0},
        values != nullptr ? &filed.list : nullptr, static_cast<float>(first), static_cast<float>(second)};
    ImpactSources::Register(filed.table, key, &filed.definition);
    return true;
}

void Reset() {
    for (const auto& [key, rule] : Rules()) {
        // Another record may have been registered under the same key since, so the name is taken
        // out only while it still leads to this rule.
        if (NameRegistry::Get(key) == &rule) NameRegistry::Unregister(key);
    }
    Rules().clear();
    for (const auto& [at, source] : Sources()) {
        // Registering null is how a source is withdrawn, again only while the table still leads to
        // this definition.
        if (ImpactSources::Find(source.table, at.second) == &source.definition)
            ImpactSources::Register(source.table, at.second, nullptr);
    }
    Sources().clear();
    for (const auto& [key, table] : Tables()) {
        if (NameRegistry::Get(key) == &table.record) NameRegistry::Unregister(key);
    }
    Tables().clear();
    // Clear is called on the whole service and not for single volumes, so it is left out when
    // nothing was added from here.
    if (g_volumesAdded > 0) VolumeService::Clear(VolumeService::Get());
    g_volumesAdded = 0;
}

}  // namespace EffectRecords
