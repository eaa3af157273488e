#pragma once

// Service 23: the engine's entity templates and feature masks; start-up sets it up with
// its record and start requests ask it one yes/no question. Entities spawned from its
// templates are handed back to it when their owner lets them go.

#include <cstdint>

#include "engine/world/entity.h"

constexpr int32_t kTemplateServiceId = 23;

struct EntityTemplate {
    uint64_t id;
    uint64_t typeHash;  // the class the spawner makes
};

struct TemplateServiceSetUpRecord {
    int32_t first;
    int32_t second;
};
struct TemplateService {
    TemplateServiceSetUpRecord record;
    int32_t constructedInScope;
    bool initialised;
    bool answer;  // the yes/no question the start requests ask of it
    static void Init(TemplateService* service, const TemplateServiceSetUpRecord& record);
    // A copy of the entity handle the service keeps as its current view source (the engine's
    // global view-source handle); empty without a service.
    static EntityHandle ViewSource(const TemplateService* service);

    // The template stays the caller's; it must outlive its registration.
    static void RegisterTemplate(const EntityTemplate* entityTemplate);
    static const EntityTemplate* FindTemplate(uint64_t id);
    // The entity leaves the world at the engine's next removal flush.
    static void ReleaseEntity(WorldEntity* entity);
    static int32_t ReleasedCount();
    static void ResetTemplates();
};
