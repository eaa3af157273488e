/*
 * Turns character type data into records and keeps them in one store, from which the registry's
 * type table is rebuilt. AddFromData reads the property tree into a local record, gives up at the
 * first failed check and passes a finished record to Add, which copies it and its module list into
 * the store. Nothing is stored before the checks have passed, so refused data leaves an earlier
 * record under the same key untouched. Add and Reset both end by rebuilding and filing the table,
 * so lookups through the registry follow the store.
 */
#include "behaviour/character_type_records.h"

#include <vector>

#include "engine/data/keyed_record_store.h"

#include "behaviour/behaviour_module_table.h"
#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/data/named_records.h"
#include "engine/navigation/movement_body.h"
#include "engine/world/world_build.h"
#include "tasks/data_record_registry.h"

namespace {

// The parts point at one another: record.modules at modules, and modules at the buffer of entries.
// A plain copy would still refer to the original's list, so whoever fills one must set both
// pointers again, as Add does.
struct StoredType {
    CharacterTypeRecord record;
    std::vector<TypeModuleEntry> entries;
    TypeModuleList modules{nullptr, 0};
};

using Store = KeyedRecordStore<StoredType>;

Store& TheStore() {
    static Store store;
    return store;
}

void RebuildTable(Store* store) {
    // The table takes the address of the inner record, not of the StoredType, because readers cast
    // the untyped pointer straight to the record type.
    store->RebuildTable([](StoredType& type) -> void* { return &type.record; });
    GameDataRecords::FileTable(&DataRecordRegistry::typeTable, store->Table());
}

// An absent member succeeds and leaves *out alone, so the value the caller put there beforehand is
// the default. Both bounds are inclusive, and a float is refused even when it is whole, such as
// 3.0.
bool ReadInt(const PropertyTree* data, const char* name, int64_t low, int64_t high, int64_t* out) {
    const PropertyValue* value = data->Find(HashName64(name));
    if (value == nullptr) return true;
    if (value->kind != PropertyKind::kInt || value->intValue < low || value->intValue > high) return false;
    *out = value->intValue;
    return true;
}

bool IsNumber(const PropertyValue* value) {
    return value->kind == PropertyKind::kInt || value->kind == PropertyKind::kFloat;
}

// Call only after IsNumber has passed: any kind other than kInt is read as a float here.
double NumberOf(const PropertyValue* value) {
    return value->kind == PropertyKind::kInt ? static_cast<double>(value->intValue) : value->floatValue;
}

// A range given as [low, high] of seconds, neither negative and low not above high; absent: 0.
bool ReadSeconds(const PropertyTree* data, const char* name, RangeValue* out) {
    const PropertyValue* value = data->Find(HashName64(name));
    if (value == nullptr) return true;
    if (value->kind != PropertyKind::kList || value->tree == nullptr || value->tree->Count() != 2)
        return false;
    const PropertyValue* low = value->tree->At(0);
    const PropertyValue* high = value->tree->At(1);
    // No separate test of high is needed, since a low of 0 or more that is not above high implies
    // it. [2, 5] and [3, 3] pass; [5, 2] and [-1, 3] are refused.
    if (!IsNumber(low) || !IsNumber(high) || NumberOf(low) < 0.0 || NumberOf(low) > NumberOf(high))
        return false;
    out->low = static_cast<float>(NumberOf(low));
    out->high = static_cast<float>(NumberOf(high));
    return true;
}

bool ReadRange(const PropertyTree* data, const char* name, float* out) {
    const PropertyValue* value = data->Find(HashName64(name));
    if (value == nullptr) return true;
    if (!IsNumber(value) || NumberOf(value) < 0.0) return false;
    *out = static_cast<float>(NumberOf(value));
    return true;
}

// The data's "carrier" object: {"engageRange", "carrierRange", "boardRange": metres, "enabled":
// 0 or 1, "aboardTime", "engageTime": [low, high] seconds}; absent members stay 0.
bool ReadCarrierSettings(const PropertyTree* data, CarrierSettings* out) {
    const PropertyValue* value = data->Find(HashName64("carrier"));
    if (value == nullptr) return true;
    if (value->kind != PropertyKind::kTree || value->tree == nullptr) return false;
    const PropertyTree* carrier = value->tree;
    // ReadInt writes 64 bits, so the 32-bit field goes through this local; it starts from the
    // field's value to keep that when "enabled" is absent.
    int64_t enabled = out->carrierEnabled;
    // Stops at the first failure, when *out may already hold some new values, so a caller must
    // discard the settings after false.
    if (!ReadRange(carrier, "engageRange", &out->engageRange) ||
        !ReadRange(carrier, "carrierRange", &out->carrierRange) ||
        !ReadRange(carrier, "boardRange", &out->boardRange) || !ReadInt(carrier, "enabled", 0, 1, &enabled) ||
        !ReadSeconds(carrier, "aboardTime", &out->aboardTime) ||
        !ReadSeconds(carrier, "engageTime", &out->engageTime))
        return false;
    out->carrierEnabled = static_cast<int32_t>(enabled);
    return true;
}

// The data's "movementBody" object: {"extents": [x, y, z]}, the size in metres of the body the
// engine moves each character of the type with, every side above 0. Absent: no body.
bool ReadMovementBody(const PropertyTree* data, bool* present, Vec4* extents) {
    const PropertyValue* value = data->Find(HashName64("movementBody"));
    *present = value != nullptr;
    if (value == nullptr) return true;
    if (value->kind != PropertyKind::kTree || value->tree == nullptr) return false;
    const PropertyValue* sides = value->tree->Find(HashName64("extents"));
    if (sides == nullptr || sides->kind != PropertyKind::kList || sides->tree == nullptr ||
        sides->tree->Count() != 3)
        return false;
    // Collected here first, so *extents is written only once all three sides have passed.
    float side[3];
    for (size_t i = 0; i < 3; ++i) {
        const PropertyValue* number = sides->tree->At(i);
        // Written as a negated "above 0" so that a NaN is refused along with zero and negative
        // sides.
        if (!IsNumber(number) || !(NumberOf(number) > 0.0)) return false;
        side[i] = static_cast<float>(NumberOf(number));
    }
    *extents = Vec4{side[0], side[1], side[2], 0.0f};
    return true;
}

}  // namespace

namespace CharacterTypeRecords {

bool Add(uint64_t key, const CharacterTypeRecord& record) {
    // Key 0 stands for no type, and LookupDataRecord3 answers null for it without searching.
    if (key == 0) return false;
    Store& store = TheStore();
    StoredType& stored = store.FindOrAdd(key);
    if (record.modules != nullptr)
        stored.entries.assign(record.modules->entries, record.modules->entries + record.modules->count);
    else
        stored.entries.clear();
    // Set only after entries is filled, because filling the vector can move its buffer.
    stored.modules = {stored.entries.data(), static_cast<uint32_t>(stored.entries.size())};
    stored.record = record;
    // Must follow the copy of the record, which brings along the caller's modules pointer. From
    // AddFromData that pointer leads to a local list that is gone after the call.
    stored.record.modules = &stored.modules;
    RebuildTable(&store);
    return true;
}

bool AddFromData(uint64_t key, const PropertyTree* data, const char** whyRefused) {
    CharacterTypeRecord record;
    std::vector<TypeModuleEntry> modules;
    // A type without "modules" is accepted and lists none.
    if (const PropertyValue* list = data->Find(HashName64("modules")); list != nullptr) {
        if (list->kind != PropertyKind::kList || list->tree == nullptr) {
            *whyRefused = "its \"modules\" is not a list";
            return false;
        }
        for (size_t i = 0; i < list->tree->Count(); ++i) {
            const PropertyValue* slot = list->tree->At(i);
            // With 63 slots, 62 is accepted and 63 refused. A repeated slot is not filtered out,
            // and the entries keep the order of the data.
            if (slot->kind != PropertyKind::kInt || slot->intValue < 0 ||
                slot->intValue >= BehaviourModuleTable::kSlotCount) {
                *whyRefused = "its \"modules\" holds a slot that is no whole number from 0 to 62";
                return false;
            }
            modules.push_back({static_cast<int32_t>(slot->intValue), {}, 0, 0});
        }
    }
    // These start from the record's own defaults, which therefore survive when the data leaves a
    // member out.
    int64_t typeCode = record.typeCode;
    int64_t level = record.level;
    int64_t stampFlag = record.stampFlag ? 1 : 0;
    if (!ReadInt(data, "typeCode", 0, 26, &typeCode) || !ReadInt(data, "level", 0, 1000, &level) ||
        !ReadInt(data, "stampFlag", 0, 1, &stampFlag)) {
        *whyRefused =
            "its \"typeCode\" (0 to 26), \"level\" (0 to 1000) or \"stampFlag\" (0 or 1) is out of range";
        return false;
    }
    record.typeCode = static_cast<int32_t>(typeCode);
    record.level = static_cast<int32_t>(level);
    record.stampFlag = stampFlag != 0;
    // The reads from here down to "stepAside" report no failure to this function, so none of them
    // makes it refuse the type.
    record.poseScale = static_cast<float>(data->GetFloat(HashName64("poseScale"), 1.0));
    record.definitionKey = WorldBuild::ReadKeyText(data, "definition");
    record.itemRecordKey = WorldBuild::ReadKeyText(data, "itemRecord");
    record.loadoutKey = WorldBuild::ReadKeyText(data, "loadout");
    record.cueRecordKey = WorldBuild::ReadKeyText(data, "cueRecord");
    record.cueSetKey = WorldBuild::ReadKeyText(data, "cueSet");
    record.cueValue = static_cast<uint64_t>(data->GetInt(HashName64("cueValue"), 0));
    record.eventClipKey = WorldBuild::ReadKeyText(data, "eventClip");
    record.skeletonKey = WorldBuild::ReadKeyText(data, "skeleton");
    record.limbControllers = data->GetBool(HashName64("limbControllers"), false);
    record.stepAside = data->GetBool(HashName64("stepAside"), false);
    if (!ReadCarrierSettings(data, &record.carrierSettings)) {
        *whyRefused =
            "its \"carrier\" is no object of ranges of 0 or more, \"enabled\" 0 or 1 and times [low, high]";
        return false;
    }
    bool sized = false;
    Vec4 extents{};
    if (!ReadMovementBody(data, &sized, &extents)) {
        *whyRefused = "its \"movementBody\" is no object {\"extents\": [x, y, z]} of sides above 0";
        return false;
    }
    // A view of the local vector, valid only during this call; that is enough because Add copies
    // the entries before it returns.
    const TypeModuleList list{modules.data(), static_cast<uint32_t>(modules.size())};
    record.modules = &list;
    if (!Add(key, record)) return false;
    // Filed only after Add has accepted the key, so a refused type leaves no body size behind.
    if (sized) MovementBodies::FileExtents(key, extents);
    return true;
}

int32_t Count() {
    return TheStore().Count();
}

void Reset() {
    Store& store = TheStore();
    store.Clear();
    MovementBodies::Reset();
    // Rebuilt after the clearing so that the filed table no longer lists the records just dropped.
    RebuildTable(&store);
}

}  // namespace CharacterTypeRecords
