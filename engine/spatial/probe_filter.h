#pragma once

// Which entities an entity's spatial probes take into account: a callback asked about each
// candidate with an argument handle. Every entity starts with the default callback, which
// takes every candidate but the argument entity (the owner itself). The spatial layer keeps
// one filter per probing entity; a filter set back to the default is forgotten.

#include <cstdint>

#include "engine/world/entity.h"

// True when the candidate counts for the probe.
using ProbeFilterCallback = bool (*)(const EntityHandle& argument, const EntityHandle& candidate);

struct ProbeFilter {
    ProbeFilterCallback callback = nullptr;
    EntityHandle argument;

    // Every candidate except the argument's own entity.
    static bool DefaultCallback(const EntityHandle& argument, const EntityHandle& candidate);
    // The filter the entity's probes use now: the default with its own handle unless one was set.
    static ProbeFilter Get(const WorldEntity* entity);
    static void SetCallback(const WorldEntity* entity, ProbeFilterCallback callback,
                            const EntityHandle& argument);
    // Whether the entity's probes take the candidate into account.
    static bool Accepts(const WorldEntity* entity, const EntityHandle& candidate);
    // Every entity back to the default.
    static void Reset();
};
