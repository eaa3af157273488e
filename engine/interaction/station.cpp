/*
 * Files stations under both their engine object and their entity, so either one leads back to the
 * station, and tracks who uses them. One mutex guards the two maps but not the stations' own
 * fields. The maps hold plain pointers, so a station must stay alive until it is forgotten.
 */
#include "engine/interaction/station.h"

#include <mutex>
#include <unordered_map>

namespace {

std::mutex g_lock;
std::unordered_map<const EngineObject*, Station*> g_byObject;
std::unordered_map<const WorldEntity*, Station*> g_byEntity;

}  // namespace

void Station::File(Station* station, WorldEntity* entity) {
    station->object.kind = kKind;
    station->entity = entity;
    // Kind and position are set before the object is registered below. Covers and GetAimPoint work
    // from this copied position, not from the entity's transform.
    if (entity != nullptr) station->object.position = entity->transform.position;
    ObjectId::Make(&station->object);
    const std::lock_guard hold(g_lock);
    g_byObject[&station->object] = station;
    if (entity != nullptr) g_byEntity[entity] = station;
}

void Station::Forget(Station* station) {
    {
        // The inner block frees the lock before ObjectId is called; File likewise registers before
        // locking, so the two are never nested from here.
        const std::lock_guard hold(g_lock);
        g_byObject.erase(&station->object);
        // The entity must be the one the station was filed with, since it is the key to erase.
        if (station->entity != nullptr) g_byEntity.erase(station->entity);
    }
    ObjectId::Forget(&station->object);
}

Station* Station::OfObject(const EngineObject* object) {
    const std::lock_guard hold(g_lock);
    const auto found = g_byObject.find(object);
    return found == g_byObject.end() ? nullptr : found->second;
}

Station* Station::OfEntity(const WorldEntity* entity) {
    if (entity == nullptr) return nullptr;
    const std::lock_guard hold(g_lock);
    const auto found = g_byEntity.find(entity);
    return found == g_byEntity.end() ? nullptr : found->second;
}

bool Station::Covers(const Station* station, const Vec4& point) {
    // The edge counts as covered: with a reach of 10, a point exactly 10 away is inside, whatever
    // its height.
    return HorizontalDistance(station->object.position, point) <= station->reach;
}

Vec4 Station::GetAimPoint(const Station* station, const Vec4& point) {
    return Vec4{point.x, station->object.position.y, point.z, 1.0f};
}

void Station::SetUser(Station* station, const WorldEntity* user, GameTime now) {
    // Tested before the handle is overwritten. Only going from a user to none stamps the time;
    // replacing one user with another does not.
    if (user == nullptr && station->user.IsSet()) station->lastUse = now;
    station->user = user != nullptr ? user->GetHandle() : EntityHandle{};
}

WorldEntity* Station::GetUser(const Station* station) {
    return station->user.Resolve();
}

int32_t FindObjectsNear(EngineObject** out, int32_t capacity, uint8_t kind, const Vec4& centre,
                        float radius) {
    EngineObject* near[256];
    // The kind is filtered after the query, so objects of other kinds also take up places among
    // these 256.
    const int32_t found = ObjectId::QueryNear(centre, radius, near, 256);
    int32_t count = 0;
    for (int32_t i = 0; i < found && count < capacity; ++i)
        if (near[i]->kind == kind) out[count++] = near[i];
    return count;
}
