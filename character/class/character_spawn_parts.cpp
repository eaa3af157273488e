#include <cstdio>
#include <cstring>

#include "animation/contact_animation_host.h"
#include "character/class/character.h"
#include "character/class/layout_name_list.h"
#include "character/class/scalar_source.h"
#include "engine/actors/presentation_values.h"
#include "engine/data/settings_record.h"
#include "engine/memory/memory.h"
#include "engine/memory/zone_scope.h"
#include "engine/world/entity_spawner.h"
#include "engine/world/world.h"
#include "tasks/data_record_registry.h"

namespace {

constexpr uint64_t kAttachedTemplate = 0x7d60700ebd027dcc;
constexpr uint64_t kAttachPoint = 0x8b29524672c308d3;
constexpr int32_t kContactBlockEntries = 5;
// The kinds of character that take no fourth contact controller.
constexpr uint64_t kThreeContactKinds[] = {0xe0b75b19922bd249, 0xf07b7be1af8da426};

// What the attached helper is handed: its presentation's vector, and the channel its value
// is shown on.
constexpr Vec4 kHelperVector{1.0f, 1.0f, 1.0f, 1.0f};
constexpr int32_t kHelperValueChannel = 12;
// The attachment value every attached entity is spawned with.
constexpr Vec4 kAttachmentValue{0.0f, 0.0f, 0.0f, 1.0f};

constexpr uint64_t kDefaultLayoutNames[] = {0x9a7ce19baa54c278, 0x6c6662300abe1ef7, 0x6c6662300abe1ef7};

constexpr uint64_t kSettingsValueKey = 0x184aa5a4f2348b87;
// The settings record's mode: one for a character with the full spawn parts, one without.
constexpr uint64_t kFullPartsSettingsMode = 0x1e29afb8c73b92d0;
constexpr uint64_t kPlainSettingsMode = 0xd66744488158b9c1;
constexpr uint8_t kFullSpawnPartsFlag = 0x02;  // bit 1 of entityFlags

// An entity of the attach template for the character, named "<character>.<suffix>"; null
// without the template or when the spawn fails.
WorldEntity* SpawnFromAttachTemplate(Character* character, const char* suffix) {
    const EntityTemplate* entityTemplate = TemplateService::FindTemplate(kAttachedTemplate);
    if (entityTemplate == nullptr) return nullptr;
    char name[64];
    std::snprintf(name, sizeof(name), "%s.%s", "character", suffix);
    return EntitySpawner::Spawn(character->GetHandle(), entityTemplate, kAttachPoint, name, 1);
}

bool IsKindOf(const TypeRecord* record, uint64_t typeHash) {
    return IsOfClass(record, TypeRegistry::Find(typeHash));
}

template <typename T>
ContactController* Install(ContactAnimationHost* host, int32_t index, void** block, int32_t entry) {
    auto* controller = new T;
    controller->host = host;
    controller->blockEntry = &block[entry];
    block[entry] = controller;
    ContactAnimationHost::Install(host, index, controller);
    return controller;
}

}  // namespace

WorldEntity* Character::SpawnAttachedEntity(Character* character) {
    if (TemplateService::FindTemplate(kAttachedTemplate) == nullptr) return nullptr;
    WorldEntity* entity = SpawnFromAttachTemplate(character, "attached");
    character->attachedEntity = EntityHandle::FromEntity(entity);
    if (entity != nullptr) PresentationValues::SetVector(entity, kAttachmentValue);
    return entity;
}

LayoutNameList Character::GetDefaultLayoutNames() {
    constexpr int32_t kCount = 3;
    LayoutNameList list;
    list.names = static_cast<uint64_t*>(TempAlloc(kCount * sizeof(uint64_t)));
    if (list.names == nullptr) return list;
    list.capacity = kCount;
    for (const uint64_t name : kDefaultLayoutNames) list.names[list.count++] = name;
    return list;
}

TypedValue* Character::CreateSettingsRecord(Character* character, TypedValue* out,
                                            const SpawnParameterSet* params, int32_t /*value*/) {
    *out = TypedValue{};
    const TypedValue* setting =
        params != nullptr ? SpawnParameterSet::Find(params, kSettingsValueKey) : nullptr;
    if (setting == nullptr) return out;
    // A second set-up replaces the first record rather than leaking it.
    if (character->settingsRecord == nullptr)
        character->settingsRecord = static_cast<SettingsRecord*>(MemAlloc(sizeof(SettingsRecord)));
    SettingsRecord* record = character->settingsRecord;
    if (record == nullptr) return out;
    SettingsRecord::Construct(record);
    // The record's 16-bit field is set to 257: its value and valid bytes are both 1.
    record->value = 1;
    record->valid = 1;
    const bool fullParts = (character->flags & kFullSpawnPartsFlag) != 0;
    SettingsRecord::SetUp(record, out, fullParts ? kFullPartsSettingsMode : kPlainSettingsMode, *setting);
    SettingsRecord::Finish(record, 0, 0);
    return out;
}

void Character::UpdateAttachedHelper(Character* character) {
    // Only a missing helper is made: spawning one in every update would leave the last behind.
    if (!character->attachedHelper.IsLive() && TemplateService::FindTemplate(kAttachedTemplate) != nullptr) {
        WorldEntity* spawned = SpawnFromAttachTemplate(character, "helper");
        character->attachedHelper = EntityHandle::FromEntity(spawned);
        PresentationValues::SetVector(spawned, kHelperVector);
    }
    WorldEntity* helper = character->attachedHelper.Resolve();
    if (helper == nullptr) return;
    helper->touched.store(1);
    if (character->scalarSource == nullptr) return;
    PresentationValues::SetValue(helper, character->scalarSource->GetValue(), 0.0f, kHelperValueChannel,
                                 false);
}

WorldEntity* Character::GetAttachedEntity(Character* character) {
    // Spawning again while one lives would orphan it, so only a missing one is made.
    const bool wanted = (character->statusFlags[10] & 0x04) != 0;
    if (wanted && !character->attachedEntity.IsValid()) SpawnAttachedEntity(character);
    return character->attachedEntity.ResolveAndTouch();
}

const Character::WeaponDefinition* Character::LookupWeaponDefinition(const Character* character) {
    const DataRecordRegistry* registry = GetDataRecordRegistry();
    if (character == nullptr || registry == nullptr) return nullptr;
    const uint64_t key = character->GetWeaponKey();
    if (key == 0) return nullptr;
    return static_cast<const WeaponDefinition*>(KeyedRecordTable::Find(registry->secondTable, key));
}

WorldEntity* Character::FindAttachedEntity(const Character* character, uint64_t key) {
    if (character == nullptr || key == 0) return nullptr;
    for (const EntityHandle* handle : {&character->attachedEntity, &character->attachedHelper}) {
        WorldEntity* entity = handle->Resolve();
        if (entity != nullptr && entity->nameHash == key) return entity;
    }
    return nullptr;
}

void Character::SetUpContactAnimation(Character* character) {
    auto* host = static_cast<ContactAnimationHost*>(character->GetContactAnimationHost());
    if (host == nullptr || character->contactBlock != nullptr) return;
    auto** block = static_cast<void**>(MemAllocAligned(sizeof(void*) * kContactBlockEntries, 16));
    if (block == nullptr) return;
    std::memset(block, 0, sizeof(void*) * kContactBlockEntries);
    character->contactBlock = block;

    ContactController* first = Install<ContactControllerA>(host, 0, block, 0);
    Install<ContactControllerB>(host, 4, block, 1);
    Install<ContactControllerC>(host, 1, block, 2);
    const bool takesFourth = !IsKindOf(character->typeRecord, kThreeContactKinds[0]) &&
                             !IsKindOf(character->typeRecord, kThreeContactKinds[1]);
    if (takesFourth) Install<ContactControllerD>(host, 2, block, 3);
    first->Activate();
    block[takesFourth ? 4 : 3] = nullptr;
}
