/*
 * Holds the registered templates in a list searched by id, and counts the entities handed back
 * while asking the engine to remove them. A mutex guards the list; the release count is a separate
 * atomic, so a release never waits for a template search.
 */
#include "engine/world/template_service.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "engine/render/view_state.h"
#include "engine/world/world.h"

namespace {

std::mutex g_templateMutex;
std::vector<const EntityTemplate*> g_templates;
std::atomic<int32_t> g_released{0};

}  // namespace

void TemplateService::Init(TemplateService* service, const TemplateServiceSetUpRecord& record) {
    service->record = record;
    service->initialised = true;
}

EntityHandle TemplateService::ViewSource(const TemplateService* service) {
    return service != nullptr ? *ViewState::SourceHandle() : EntityHandle{};
}

void TemplateService::RegisterTemplate(const EntityTemplate* entityTemplate) {
    std::lock_guard hold(g_templateMutex);
    g_templates.push_back(entityTemplate);
}

const EntityTemplate* TemplateService::FindTemplate(uint64_t id) {
    std::lock_guard hold(g_templateMutex);
    // Registration does not check for duplicates: of two templates with the same id, the one
    // registered first is found.
    for (const EntityTemplate* entry : g_templates)
        if (entry->id == id) return entry;
    return nullptr;
}

void TemplateService::ReleaseEntity(WorldEntity* entity) {
    if (entity == nullptr) return;
    // Counts requests rather than distinct entities, so handing one back twice adds two.
    g_released.fetch_add(1, std::memory_order_relaxed);
    Entity::RequestRemoval(entity);
}

int32_t TemplateService::ReleasedCount() {
    return g_released.load(std::memory_order_relaxed);
}

void TemplateService::ResetTemplates() {
    std::lock_guard hold(g_templateMutex);
    g_templates.clear();
    g_released.store(0, std::memory_order_relaxed);
}
