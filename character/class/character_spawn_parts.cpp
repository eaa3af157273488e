#include <cstdio>
#include <cstring>

#include "animation/contact_animation_host.h"
#include "character/class/character.h"
#include "character/class/scalar_source.h"
#include "engine/actors/presentation_values.h"
#include "engine/memory/memory.h"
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
    return entity;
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
