#pragma once

// Entity lists: a per-frame list of world entities offered to scripts as a count and items
// by index, rebuilt lazily at most once a frame by the world entity manager with the list's
// own accept test. The team-mask and team-relation kinds filter by the entity's team.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/messages.h"

class EntityList {
public:
    static constexpr uint32_t kCapacity = 128;
    static constexpr uint32_t kScriptIdTag = 7;

    virtual ~EntityList() = default;
    // Whether the rebuild takes entities that may not act.
    virtual bool IncludesBlocked() const { return true; }
    virtual bool Accepts(const WorldEntity* /*entity*/) const { return true; }

    // Rebuilds when the frame counter moved since the last rebuild; the number of handles.
    static uint32_t GetCount(EntityList* list);
    // out := {script id of handles[index] when index < count and it resolves, else 0; tag 7}.
    static TypedValue* GetItem(const EntityList* list, TypedValue* out, uint32_t index);
    static uint8_t GetOption(const EntityList* list) { return list->option; }

    uint32_t count = 0;
    EntityHandle handles[kCapacity];
    uint64_t frameStamp = UINT64_MAX;  // no rebuild yet
    uint8_t kindFlags = 0;             // bits 0 to 3: class tests of the rebuild
    uint8_t option = 0;
};

// Takes the entities whose team bit is set in the mask (the team byte taken modulo 32).
class TeamMaskEntityList : public EntityList {
public:
    bool Accepts(const WorldEntity* entity) const override;

    uint32_t filterValue = 0;
};

// Takes the entities whose relation to team 2 is the filter's: 1 allied, 3 hostile, 2 other.
class RelationEntityList : public EntityList {
public:
    static constexpr uint32_t kAllied = 1;
    static constexpr uint32_t kOther = 2;
    static constexpr uint32_t kHostile = 3;

    bool Accepts(const WorldEntity* entity) const override;

    uint32_t filterValue = 0;
};
