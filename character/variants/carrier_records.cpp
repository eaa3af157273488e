/*
 * Turns data records into the tables carriers use and registers a pointer to each under its key.
 * AddFromData chooses a reader by the record's kind, and the reader checks the fields and fills a
 * local Stored. Only a record that passes is moved into the shared deque, so a refused one leaves
 * no trace. Publish then links the table to its arrays at their final address. One mutex guards
 * the deque for adding, counting and resetting.
 */
#include "character/variants/carrier_records.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "character/variants/character_variants.h"
#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/world/world.h"
#include "engine/world/world_build.h"

namespace {

// What the registry points at: kept whole for the run, so pointers into it stay valid.
struct Stored {
    // Kept so that Reset can unregister the record.
    uint64_t key = 0;
    // Owns the array that gaitTable points into, as keys does for keyList. Neither may change once
    // published, since growth could move the array.
    std::vector<CharacterVariantB::GaitEntry> entries;
    std::vector<uint64_t> keys;
    CharacterVariantB::GaitTable gaitTable{};
    CharacterVariantB::Settings settings{};
    CharacterVariantB::SpeedTable speedTable{};
    struct {
        int32_t count;
        const uint64_t* keys;
    } keyList{};
    uint8_t hitProfile = 0;
};

std::mutex g_lock;
// A deque, because adding at its end leaves existing elements where they are. A vector could move
// them and break the registered pointers.
std::deque<Stored> g_records;

uint64_t Key(const char* text) {
    return HashName64(text);
}

// Takes integers and floats alike. On failure count is not written, though out may be partly
// filled. An empty list succeeds with count 0, so callers check their own minimum.
bool ReadNumbers(const PropertyValue* list, float* out, size_t capacity, size_t* count) {
    if (list == nullptr || list->kind != PropertyKind::kList || list->tree->Count() > capacity) return false;
    for (size_t i = 0; i < list->tree->Count(); ++i) {
        const PropertyValue* item = list->tree->At(i);
        if (item->kind == PropertyKind::kInt)
            out[i] = static_cast<float>(item->intValue);
        else if (item->kind == PropertyKind::kFloat)
            out[i] = static_cast<float>(item->floatValue);
        else
            return false;
    }
    *count = list->tree->Count();
    return true;
}

bool ReadGaitTable(const PropertyTree* record, Stored* out, const char** why) {
    const PropertyValue* list = record->Find(Key("entries"));
    if (list == nullptr || list->kind != PropertyKind::kList || list->tree->Count() == 0 ||
        list->tree->Count() > 64) {
        *why = "its \"entries\" is not a list of 1 to 64 gaits";
        return false;
    }
    for (size_t i = 0; i < list->tree->Count(); ++i) {
        const PropertyValue* item = list->tree->At(i);
        // An item that is not a tree also yields 0, so the check below guards the use of
        // item->tree as well as the key.
        const uint64_t clip = item->kind == PropertyKind::kTree
                                  ? WorldBuild::ParseKeyText(item->tree->GetText(Key("clip"), ""))
                                  : 0;
        if (clip == 0) {
            *why = "a gait has no \"clip\" key";
            return false;
        }
        CharacterVariantB::GaitEntry entry{};
        entry.clip = clip;
        const PropertyTree* gait = item->tree;
        entry.needsCurrentClip = gait->GetBool(Key("needsCurrentClip"), false) ? 1 : 0;
        entry.allowedOnRise = gait->GetBool(Key("allowedOnRise"), true) ? 1 : 0;
        entry.repeatable = gait->GetBool(Key("repeatable"), true) ? 1 : 0;
        entry.ridingFlag = gait->GetBool(Key("riding"), false) ? 1 : 0;
        entry.navBlocked = gait->GetBool(Key("navBlocked"), false) ? 1 : 0;
        out->entries.push_back(entry);
    }
    return true;
}

bool ReadSettings(const PropertyTree* record, Stored* out, const char** why) {
    size_t count = 0;
    // With fewer than eight values the rest keep the zeros they were initialised with.
    if (!ReadNumbers(record->Find(Key("values")), out->settings.values, 8, &count) || count < 4) {
        *why = "its \"values\" is not a list of 4 to 8 numbers";
        return false;
    }
    // The target is optional and stays at the origin when absent.
    float target[3] = {};
    if (const PropertyValue* t = record->Find(Key("target")); t != nullptr) {
        if (!ReadNumbers(t, target, 3, &count) || count != 3) {
            *why = "its \"target\" is not [x, y, z]";
            return false;
        }
    }
    out->settings.target = Vec4{target[0], target[1], target[2], 0.0f};
    return true;
}

bool ReadSpeedTable(const PropertyTree* record, Stored* out, const char** why) {
    // The default of -1 makes a missing speed fail the same range check as a negative one. Both 0
    // and 100 are accepted.
    const double normal = record->GetFloat(Key("normal"), -1.0);
    const double alternate = record->GetFloat(Key("alternate"), -1.0);
    if (normal < 0.0 || alternate < 0.0 || normal > 100.0 || alternate > 100.0) {
        *why = "its \"normal\" and \"alternate\" are not two speeds from 0 to 100";
        return false;
    }
    out->speedTable = {static_cast<float>(normal), static_cast<float>(alternate)};
    return true;
}

bool ReadAllowedKeys(const PropertyTree* record, Stored* out, const char** why) {
    const PropertyValue* list = record->Find(Key("keys"));
    if (list == nullptr || list->kind != PropertyKind::kList) {
        *why = "its \"keys\" is not a list of keys";
        return false;
    }
    for (size_t i = 0; i < list->tree->Count(); ++i) {
        const PropertyValue* item = list->tree->At(i);
        const uint64_t key =
            item->kind == PropertyKind::kText ? WorldBuild::ParseKeyText(item->text.c_str()) : 0;
        // One bad item refuses the whole record, but an empty list is accepted and published with
        // count 0.
        if (key == 0) {
            *why = "its \"keys\" holds something that is no key";
            return false;
        }
        out->keys.push_back(key);
    }
    return true;
}

// Must be given the element in its final place, because the returned pointer and the tables lead
// into it. A kind not matched here is taken as hitProfile, which relies on AddFromData having
// refused unknown kinds.
void* Publish(Stored* stored, const std::string& kind) {
    if (kind == "gaitTable") {
        stored->gaitTable = {static_cast<int32_t>(stored->entries.size()), stored->entries.data()};
        return &stored->gaitTable;
    }
    if (kind == "settings") return &stored->settings;
    if (kind == "speedTable") return &stored->speedTable;
    if (kind == "allowedKeys") {
        stored->keyList = {static_cast<int32_t>(stored->keys.size()), stored->keys.data()};
        return &stored->keyList;
    }
    stored->hitProfile = 1;
    return &stored->hitProfile;
}

}  // namespace

namespace CarrierRecords {

bool AddFromData(uint64_t key, const PropertyTree* record, const char** whyRefused) {
    // This refusal leaves whyRefused unwritten.
    if (record == nullptr) return false;
    const std::string kind = record->GetText(Key("kind"), "");
    Stored stored;
    stored.key = key;
    bool ok = false;
    if (kind == "gaitTable")
        ok = ReadGaitTable(record, &stored, whyRefused);
    else if (kind == "settings")
        ok = ReadSettings(record, &stored, whyRefused);
    else if (kind == "speedTable")
        ok = ReadSpeedTable(record, &stored, whyRefused);
    else if (kind == "allowedKeys")
        ok = ReadAllowedKeys(record, &stored, whyRefused);
    else if (kind == "hitProfile")
        ok = true;
    else
        *whyRefused = "its \"kind\" is none of gaitTable, settings, speedTable, allowedKeys and hitProfile";
    if (!ok) return false;
    // Parsing needs no lock. It is held through registration so that Reset cannot run between
    // storing a record and registering it.
    std::lock_guard<std::mutex> guard(g_lock);
    g_records.push_back(std::move(stored));
    NameRegistry::Register(key, Publish(&g_records.back(), kind));
    return true;
}

int32_t Count() {
    std::lock_guard<std::mutex> guard(g_lock);
    return static_cast<int32_t>(g_records.size());
}

void Reset() {
    std::lock_guard<std::mutex> guard(g_lock);
    // Names are unregistered before the records are freed, so the registry is not left pointing at
    // freed memory. Pointers fetched from it earlier become invalid here.
    for (const Stored& stored : g_records) NameRegistry::Unregister(stored.key);
    g_records.clear();
}

}  // namespace CarrierRecords
