/*
 * Keeps a list of marked entity handles, and one scene entity with its record name, under a single
 * mutex. Entities are turned into handles on the way in, so no entity pointer is stored. The scene
 * entity is resolved again at each read.
 */
#include "engine/world/special_mark.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

std::mutex g_marksLock;
std::vector<EntityHandle>& Marks() {
    static std::vector<EntityHandle> marks;
    return marks;
}

}  // namespace

bool Entity::IsMarkedSpecial(const WorldEntity* entity) {
    if (entity == nullptr) return false;
    const EntityHandle handle = entity->GetHandle();
    std::lock_guard<std::mutex> hold(g_marksLock);
    return std::find(Marks().begin(), Marks().end(), handle) != Marks().end();
}

void Entity::SetMarkedSpecial(const WorldEntity* entity, bool on) {
    if (entity == nullptr) return;
    const EntityHandle handle = entity->GetHandle();
    std::lock_guard<std::mutex> hold(g_marksLock);
    auto& marks = Marks();
    // Erasing first keeps a handle in the list at most once, so marking twice and unmarking once
    // leaves it unmarked.
    std::erase(marks, handle);
    if (on) marks.push_back(handle);
}

void Entity::ResetSpecialMarks() {
    std::lock_guard<std::mutex> hold(g_marksLock);
    Marks().clear();
}

namespace {
EntityHandle g_sceneEntity;
uint64_t g_sceneRecordName = 0;
}  // namespace

void Entity::SetSceneEntity(const WorldEntity* entity, uint64_t recordName) {
    std::lock_guard<std::mutex> hold(g_marksLock);
    g_sceneEntity = entity != nullptr ? entity->GetHandle() : EntityHandle{};
    g_sceneRecordName = entity != nullptr ? recordName : 0;
}

const WorldEntity* Entity::GetSceneEntity(uint64_t* recordName) {
    std::lock_guard<std::mutex> hold(g_marksLock);
    const WorldEntity* entity = g_sceneEntity.Resolve();
    // The stored name outlives its entity, so it is reported only while the handle resolves;
    // otherwise the caller gets 0.
    if (recordName != nullptr) *recordName = entity != nullptr ? g_sceneRecordName : 0;
    return entity;
}
