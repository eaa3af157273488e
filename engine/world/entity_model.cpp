/*
 * Associates entities with models owned elsewhere, and remembers one class descriptor against
 * which entities are tested. The map is guarded by a mutex, but only for the look-up: a returned
 * model is used after the lock is gone, so it must outlive its readers.
 */
#include "engine/world/entity_model.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "engine/world/entity.h"

namespace {

// Looked up by the look controllers of every character's job.
struct Models {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, const EntityModel*> byEntity;
};

Models& TheModels() {
    static Models* const models = new Models;
    return *models;
}

// Relaxed order makes only the pointer itself atomic; the descriptor it points to must already be
// visible to the reading threads by other means.
std::atomic<const ClassDescriptor*> g_offsetClass{nullptr};

}  // namespace

namespace Entity {

const EntityModel* GetModel(const WorldEntity* entity) {
    if (entity == nullptr) return nullptr;
    Models& models = TheModels();
    std::lock_guard<std::mutex> hold(models.mutex);
    auto found = models.byEntity.find(entity);
    return found != models.byEntity.end() ? found->second : nullptr;
}

void SetModel(const WorldEntity* entity, const EntityModel* model) {
    Models& models = TheModels();
    std::lock_guard<std::mutex> hold(models.mutex);
    // Erasing instead of storing null keeps the map to entities that have a model.
    if (model == nullptr) {
        models.byEntity.erase(entity);
        return;
    }
    models.byEntity[entity] = model;
}

void SetOffsetClass(const ClassDescriptor* descriptor) {
    g_offsetClass.store(descriptor, std::memory_order_relaxed);
}

bool IsOfOffsetClass(const WorldEntity* entity) {
    const ClassDescriptor* descriptor = g_offsetClass.load(std::memory_order_relaxed);
    return entity != nullptr && descriptor != nullptr && IsOfClass(entity->typeRecord, descriptor);
}

Vec4 GetTransformOffset(const WorldEntity* entity) {
    const EntityModel* model = GetModel(entity);
    // The class is not tested here; a caller that cares asks IsOfOffsetClass itself.
    return model != nullptr ? model->transformOffset : Vec4{};
}

}  // namespace Entity
