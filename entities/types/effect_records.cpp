#include "entities/types/effect_records.h"

#include <map>
#include <vector>

#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/spatial/volume_service.h"
#include "engine/world/world.h"
#include "engine/world/world_build.h"
#include "entities/effect_slot_list.h"

namespace {

constexpr size_t kMaxTableEntries = 32;
constexpr double kMaxIntensity = 1000.0;
constexpr double kMaxCoordinate = 10000.0;

struct BoneEffectTable {
    EffectSlotRecord record;
    std::vector<BoneEffectEntry> entries;
};

// Map nodes stay in place, so the filed records live as long as their entries.
std::map<uint64_t, BoneEffectTable>& Tables() {
    static auto* tables = new std::map<uint64_t, BoneEffectTable>;
    return *tables;
}

int32_t g_volumesAdded = 0;

bool ReadEntry(const PropertyTree* fields, BoneEffectEntry* entry) {
    *entry = BoneEffectEntry{};
    entry->effectName = WorldBuild::ReadKeyText(fields, "effect");
    entry->boneName = WorldBuild::ReadKeyText(fields, "bone");
    float offset[3] = {};
    if (entry->effectName == 0 || entry->boneName == 0 ||
        !WorldBuild::ReadNumbers(fields, "offset", 3, kMaxCoordinate, offset) ||
        !WorldBuild::ReadNumbers(fields, "angles", 3, kMaxCoordinate, entry->angles))
        return false;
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
    if (Tables().count(key) != 0) {
        *whyRefused = "a table with this key was read before";
        return false;
    }
    BoneEffectTable& table = Tables()[key];
    table.entries = std::move(entries);
    table.record = EffectSlotRecord{static_cast<int32_t>(table.entries.size()), table.entries.data()};
    NameRegistry::Register(key, &table.record);
    return true;
}

bool AddExposureVolumeFromData(uint64_t /*key*/, const PropertyTree* record, const char** whyRefused) {
    float box[6] = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    const bool isBox = record->Find(HashName64("box")) != nullptr &&
                       WorldBuild::ReadNumbers(record, "box", 6, kMaxCoordinate, box) && box[3] > box[0] &&
                       box[4] > box[1] && box[5] > box[2];
    if (!isBox) {
        *whyRefused = "its box is not six numbers from -10000 to 10000, each maximum above its minimum";
        return false;
    }
    float intensity = -1.0f;
    const PropertyValue* value = record->Find(HashName64("intensity"));
    if (value != nullptr && (value->kind == PropertyKind::kInt || value->kind == PropertyKind::kFloat)) {
        const double number =
            value->kind == PropertyKind::kInt ? static_cast<double>(value->intValue) : value->floatValue;
        intensity = number >= 0.0 && number <= kMaxIntensity ? static_cast<float>(number) : -1.0f;
    }
    if (!(intensity >= 0.0f)) {
        *whyRefused = "its intensity is no number from 0 to 1000";
        return false;
    }
    ExposureVolume volume{};
    volume.min = Vec4{box[0], box[1], box[2], 1.0f};
    volume.max = Vec4{box[3], box[4], box[5], 1.0f};
    volume.intensity = intensity;
    volume.point = Vec4{0.5f * (box[0] + box[3]), 0.5f * (box[1] + box[4]), 0.5f * (box[2] + box[5]), 1.0f};
    if (!VolumeService::Add(VolumeService::Get(), volume)) {
        *whyRefused = "the volume service holds no more volumes";
        return false;
    }
    ++g_volumesAdded;
    return true;
}

void Reset() {
    for (const auto& [key, table] : Tables()) {
        if (NameRegistry::Get(key) == &table.record) NameRegistry::Unregister(key);
    }
    Tables().clear();
    if (g_volumesAdded > 0) VolumeService::Clear(VolumeService::Get());
    g_volumesAdded = 0;
}

}  // namespace EffectRecords
