#pragma once

// A link object: an object in the world that carries a mover from its entry location to its
// exit location (a ladder, a gap to jump). A character's current target or its path can name one.

#include "engine/navigation/nav_mesh.h"
#include "engine/world/entity_targets.h"

struct LinkObject : EngineObject {
    static constexpr uint8_t kLinkKind = 1;

    LinkObject() : EngineObject{kLinkKind, 0, Vec4{}, 0, nullptr, Vec4{}} {}

    static const LocationRef* GetEntryLocation(const LinkObject* link) { return &link->entry; }
    static const LocationRef* GetExitLocation(const LinkObject* link) { return &link->exit; }

    LocationRef entry;
    LocationRef exit;
};
