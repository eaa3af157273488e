#include "character/core/character_definition_records.h"

#include <map>

#include "character/core/character_definition.h"
#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/data/named_records.h"

namespace {

// Map nodes stay in place, so the filed records live as long as the data that filed them.
std::map<uint64_t, CharacterDefinition>& Store() {
    static auto* store = new std::map<uint64_t, CharacterDefinition>;
    return *store;
}

// The watch radii, in metres, by the names the data gives them: how near a watcher stands,
// tracks the character or spots a point, and the react, inner and outer watch radii.
struct Radius {
    const char* name;
    float CharacterDefinition::*field;
};
constexpr Radius kRadii[] = {
    {"nearPointRadius", &CharacterDefinition::nearPointRadius},
    {"trackingRadius", &CharacterDefinition::trackingRadius},
    {"spotRadius", &CharacterDefinition::spotRadius},
    {"reactNearRadius", &CharacterDefinition::reactNearRadius},
    {"watchInnerRadius", &CharacterDefinition::watchInnerRadius},
    {"watchOuterRadius", &CharacterDefinition::watchOuterRadius},
};

// False for a radius that is given but is no number of 0 or more; one left out stays 0.
bool ReadRadii(const PropertyTree* record, CharacterDefinition* out) {
    for (const Radius& radius : kRadii) {
        const PropertyValue* value = record->Find(HashName64(radius.name));
        if (value == nullptr) continue;
        double metres = -1.0;
        if (value->kind == PropertyKind::kFloat) metres = value->floatValue;
        if (value->kind == PropertyKind::kInt) metres = static_cast<double>(value->intValue);
        if (!(metres >= 0.0)) return false;
        out->*radius.field = static_cast<float>(metres);
    }
    return true;
}

}  // namespace

namespace CharacterDefinitionRecords {

bool AddFromData(uint64_t key, const PropertyTree* record, const char** whyRefused) {
    const int64_t word = record->GetInt(HashName64("secondFlagWord"), 0);
    if (word < 0 || word > UINT32_MAX) {
        *whyRefused = "its secondFlagWord is no 32-bit unsigned number";
        return false;
    }
    CharacterDefinition read{};
    if (!ReadRadii(record, &read)) {
        *whyRefused = "one of its watch radii is no number of 0 or more";
        return false;
    }
    CharacterDefinition& stored = Store()[key];
    stored = read;
    stored.key = key;
    stored.secondFlagWord = static_cast<uint32_t>(word);
    stored.placesMarkers = record->GetBool(HashName64("placesMarkers"), false) ? 1 : 0;
    NameRegistry::RegisterNamed(kNamedRecordNamespace, key, &stored);
    return true;
}

void Reset() {
    for (const auto& [key, record] : Store()) NameRegistry::UnregisterNamed(kNamedRecordNamespace, key);
    Store().clear();
}

}  // namespace CharacterDefinitionRecords
