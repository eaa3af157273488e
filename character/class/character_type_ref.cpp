/*
 * Binds a character's type reference to a shared type record and fills in the values derived from
 * that record. FromName and FromKey clear the override, run Bind and then set the key; Rebind
 * looks the stored key up again and runs the same Bind, which keeps an override in force. The
 * records come from the registry's three tables through the LookupDataRecord functions, which
 * answer a miss with null. The reference holds plain pointers to those records, so they must stay
 * alive while it is bound.
 */
#include "character/class/character_type_ref.h"

#include <new>

#include "engine/core/name_hash.h"
#include "engine/core/static_init.h"
#include "tasks/data_record_registry.h"

const uint64_t kTypeRecordSharedConstant = 0;

namespace {

constexpr int32_t kTypeCodeCount = 27;

constexpr const char* kTypeCodeTexts[kTypeCodeCount] = {
    "type 0",  "type 1",  "type 2",  "type 3",  "type 4",  "type 5",  "type 6",  "type 7",  "type 8",
    "type 9",  "type 10", "type 11", "type 12", "type 13", "type 14", "type 15", "type 16", "type 17",
    "type 18", "type 19", "type 20", "type 21", "type 22", "type 23", "type 24", "type 25", "type 26",
};
constexpr const char* kOtherTypeCodeText = "type unknown";

const void* FindInTable(const DataRecordTable* table, uint64_t key) {
    return key != 0 ? KeyedRecordTable::Find(table, key) : nullptr;
}

// Clears the override before Bind reads it; a leftover key could otherwise replace the new
// record's default profile.
void EmptyForBinding(CharacterTypeRef* ref) {
    NamedRef::InitEmpty(&ref->namedRef);
    ref->overrideKey = 0;
}

}  // namespace

const void* LookupDataRecord(uint64_t key) {
    const DataRecordRegistry* registry = GetDataRecordRegistry();
    return registry != nullptr ? FindInTable(registry->recordTable, key) : nullptr;
}

const void* LookupDataRecord2(uint64_t key) {
    const DataRecordRegistry* registry = GetDataRecordRegistry();
    return registry != nullptr ? FindInTable(registry->secondTable, key) : nullptr;
}

const void* LookupDataRecord3(uint64_t key) {
    const DataRecordRegistry* registry = GetDataRecordRegistry();
    return registry != nullptr ? FindInTable(registry->typeTable, key) : nullptr;
}

// The guard lets the record be constructed once in static storage; placement new registers no
// destructor, so the returned pointer stays valid through exit.
const CharacterTypeRecord* GetDefaultCharacterTypeRecord() {
    alignas(CharacterTypeRecord) static unsigned char storage[sizeof(CharacterTypeRecord)];
    static uint8_t guard = 0;
    if (StaticInitGuardBegin(&guard)) {
        new (storage) CharacterTypeRecord();
        StaticInitGuardEnd(&guard);
    }
    return std::launder(reinterpret_cast<const CharacterTypeRecord*>(storage));
}

void CharacterTypeRef::Assign(CharacterTypeRef* ref, const CharacterTypeRef& from) {
    ref->nameText = from.nameText;
    ref->key = from.key;
    ref->typeRecord = from.typeRecord;
    ref->secondaryDefinition = from.secondaryDefinition;
    ref->profile = from.profile;
    NamedRef::Assign(&ref->namedRef, from.namedRef);
    ref->copy1 = from.copy1;
    ref->copy2 = from.copy2;
    ref->copy3 = from.copy3;
    ref->copy4 = from.copy4;
    ref->copy5 = from.copy5;
    ref->overrideKey = from.overrideKey;
    ref->drivenModule = from.drivenModule;
}

// A null record changes nothing, so an earlier binding stays whole. The key, nameText and
// drivenModule are not touched in either case.
void CharacterTypeRef::Bind(CharacterTypeRef* ref, const CharacterTypeRecord* record) {
    if (record == nullptr) return;
    ref->typeRecord = record;
    ref->profile = record->defaultProfile;
    ref->secondaryDefinition = LookupDataRecord2(record->secondaryKey);
    NamedRef named;
    NamedRef::Init(&named, record->referenceName, kNamedRefGroup);
    NamedRef::Assign(&ref->namedRef, named);
    ref->copy1 = record->recordName;
    ref->copy3 = record->variantValue;
    ref->copy2 = record->accessorKey;
    ref->copy4 = record->spawnCopyKey;
    ref->copy5 = record->appliedKey;
    // The default profile is already in place, so an override key that finds no record leaves that
    // default standing.
    if (ref->overrideKey == 0) return;
    if (const void* profile = LookupDataRecord3(ref->overrideKey); profile != nullptr)
        ref->profile = static_cast<const CharacterProfileRecord*>(profile);
}

void CharacterTypeRef::FromName(CharacterTypeRef* ref, const char* name, const CharacterTypeRecord* record) {
    EmptyForBinding(ref);
    Bind(ref, record);
    ref->key = name != nullptr ? HashName64(name) : 0;
    ref->nameText = name;
}

void CharacterTypeRef::FromKey(CharacterTypeRef* ref, uint64_t key, const CharacterTypeRecord* record) {
    EmptyForBinding(ref);
    Bind(ref, record);
    ref->key = key;
    ref->nameText = nullptr;
}

void CharacterTypeRef::MakeDefault(CharacterTypeRef* ref) {
    FromKey(ref, kDefaultKey, GetDefaultCharacterTypeRecord());
}

void CharacterTypeRef::Rebind(CharacterTypeRef* ref) {
    const auto* record = static_cast<const CharacterTypeRecord*>(LookupDataRecord3(ref->key));
    Bind(ref, record != nullptr ? record : ref->typeRecord);
}

// The key is stored even when it finds no record: the current profile then stays, and the next
// Bind to a record tries the key again. Key 0 returns to the bound record's default.
void CharacterTypeRef::SetOverride(CharacterTypeRef* ref, uint64_t key) {
    ref->overrideKey = key;
    if (key == 0) {
        if (ref->typeRecord != nullptr) ref->profile = ref->typeRecord->defaultProfile;
        return;
    }
    if (const void* profile = LookupDataRecord3(key); profile != nullptr)
        ref->profile = static_cast<const CharacterProfileRecord*>(profile);
}

const char* CharacterTypeRef::GetStaticDescriptor(const CharacterTypeRef* ref) {
    // An unbound reference reads as code 0 and gives "type 0"; code 26 gives "type 26", while -1
    // and 27 both give the shared text.
    const int32_t code = ref->typeRecord != nullptr ? ref->typeRecord->typeCode : 0;
    return code >= 0 && code < kTypeCodeCount ? kTypeCodeTexts[code] : kOtherTypeCodeText;
}
