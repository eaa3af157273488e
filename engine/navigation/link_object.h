#pragma once

// A link object: an object in the world that carries a mover from its entry location to its
// exit location (a ladder, a gap to jump). A character's current target or its path can name one.

#include "engine/navigation/nav_mesh.h"
#include "engine/world/entity_targets.h"

struct LinkObject : EngineObject {
    static constexpr uint8_t kLinkKind = 1;

    LinkObject() : EngineObject{kLinkKind, 0, Vec4{}, 0, nullptr, Vec4{}} { builtAsLink = 1; }

    // The object as a link object: of the link kind and built as one; null otherwise.
    static const LinkObject* Of(const EngineObject* object) {
        return IsLink(object) ? static_cast<const LinkObject*>(object) : nullptr;
    }
    static LinkObject* Of(EngineObject* object) {
        return IsLink(object) ? static_cast<LinkObject*>(object) : nullptr;
    }
    static bool IsLink(const EngineObject* object) {
        return object != nullptr && object->kind == kLinkKind && object->builtAsLink != 0;
    }

    static const LocationRef* GetEntryLocation(const LinkObject* link) { return &link->entry; }
    static const LocationRef* GetExitLocation(const LinkObject* link) { return &link->exit; }
    // The entity is the link's user: it has taken the link and is on its way to the exit.
    static bool IsUsingExit(const LinkObject* link, const WorldEntity* entity) {
        return entity != nullptr && link->user.Resolve() == entity;
    }

    LocationRef entry;
    LocationRef exit;
    // As a door's link: whether movers may take it, how often it was committed, the link of
    // the opposite direction, the one mover using the pair, and its flag byte.
    static constexpr uint8_t kUseReverse = 0x10;
    uint8_t enabled = 1;
    uint32_t enabledSets = 0;
    uint32_t commits = 0;
    LinkObject* reverse = nullptr;
    EntityHandle user;
    uint8_t linkFlags = 0;
};

namespace NavLink {
void SetEnabled(LinkObject* link, bool enabled);
void Commit(LinkObject* link);
LinkObject* GetReverse(const LinkObject* link);
// The live entity using the link pair, or null.
WorldEntity* GetUser(const LinkObject* link);
// The navigation service's link object filed under a 64-bit id, or null.
LinkObject* FindById(uint64_t id);
void File(uint64_t id, LinkObject* link);
void Unfile(uint64_t id);
// The id of the filed link object whose position lies nearest the segment, within
// kOnPathDistance of it; 0 when none does.
constexpr float kOnPathDistance = 0.5f;
uint64_t FindOnSegment(const Vec4& from, const Vec4& to);
}  // namespace NavLink
