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

}  // namespace

namespace CharacterDefinitionRecords {

bool AddFromData(uint64_t key, const PropertyTree* record, const char** whyRefused) {
    const int64_t word = record->GetInt(HashName64("secondFlagWord"), 0);
    if (word < 0 || word > UINT32_MAX) {
        *whyRefused = "its secondFlagWord is no 32-bit unsigned number";
        return false;
    }
    CharacterDefinition& stored = Store()[key];
    stored = CharacterDefinition{};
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
