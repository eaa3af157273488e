/*
 * Changes the use, state and holder of item objects and keeps the table that leads from an entity
 * to its item object. One file-wide lock covers both the table and the fields these functions
 * touch, for all objects together. The table holds bare pointers, so an object has to be forgotten
 * before its memory goes away.
 */
#include "engine/interaction/item_object.h"

#include <mutex>

namespace {

std::mutex g_lock;
ItemObject* g_filed[ItemObject::kFiledCapacity] = {};

}  // namespace

bool ItemObject::StartUse(ItemObject* item, std::source_location site, const EntityHandle& user, float value,
                          uint64_t* out) {
    *out = 0;
    // The count was already zeroed, so a refused use reports 0, while an accepted one reports at
    // least 1 until the counter wraps.
    if (!user.IsSet()) return false;
    // Characters on different workers may use one object: its fields change under the lock.
    const std::lock_guard<std::mutex> hold(g_lock);
    item->user = user;
    item->useValue = value;
    item->lastUseSite = site;
    *out = ++item->uses;
    return true;
}

void ItemObject::SetState(ItemObject* item, std::source_location site, uint64_t name, uint64_t* out) {
    SetStateTimed(item, site, name, out, 0.0f);
}

void ItemObject::SetStateTimed(ItemObject* item, std::source_location site, uint64_t name, uint64_t* out,
                               float seconds) {
    const std::lock_guard<std::mutex> hold(g_lock);
    item->stateName = name;
    // Negative and NaN durations both fail the comparison and become 0, the value for a state
    // without an end.
    item->stateSeconds = seconds > 0.0f ? seconds : 0.0f;
    item->lastStateSite = site;
    *out = ++item->stateChanges;
}

void ItemObject::SetFlag(ItemObject* item, int32_t flag) {
    const std::lock_guard<std::mutex> hold(g_lock);
    // Flags are bit numbers: flag 3 sets the bit of value 8. Numbers outside 0 to 7 would not fit
    // the byte and are ignored.
    if (flag >= 0 && flag < 8) item->flags |= static_cast<uint8_t>(1u << flag);
}

void ItemObject::Release(ItemObject* item, int32_t, const EntityHandle& holder, const Vec4& position, bool,
                         bool) {
    const std::lock_guard<std::mutex> hold(g_lock);
    // Only the current holder is cleared. A release by another entity leaves the holder in place
    // but still stores the position, drops the user and counts.
    if (item->holder == holder) item->holder = EntityHandle{};
    item->storedPosition = position;
    item->user = EntityHandle{};
    ++item->releases;
}

EntityHandle ItemObject::GetHolderHandle(const ItemObject* item) {
    const std::lock_guard<std::mutex> hold(g_lock);
    return item->holder;
}

ItemObject* Entity::AsItemObject(const WorldEntity* entity) {
    if (entity == nullptr) return nullptr;
    const EntityHandle handle = entity->GetHandle();
    const std::lock_guard<std::mutex> hold(g_lock);
    for (ItemObject* item : g_filed)
        if (item != nullptr && item->entity == handle) return item;
    return nullptr;
}

bool Entity::FileItemObject(ItemObject* item) {
    if (item == nullptr || !item->entity.IsSet()) return false;
    const std::lock_guard<std::mutex> hold(g_lock);
    for (ItemObject*& slot : g_filed) {
        // Takes the first free slot without looking for duplicates; an object filed twice holds
        // two slots, and ForgetItemObject empties both.
        if (slot != nullptr) continue;
        slot = item;
        return true;
    }
    return false;
}

void Entity::ForgetItemObject(const ItemObject* item) {
    const std::lock_guard<std::mutex> hold(g_lock);
    for (ItemObject*& slot : g_filed)
        if (slot == item) slot = nullptr;
}

void Entity::ForgetItemObjects() {
    const std::lock_guard<std::mutex> hold(g_lock);
    for (ItemObject*& slot : g_filed) slot = nullptr;
}
