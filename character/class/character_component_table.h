#pragma once

// The character's component table as the world's event walks reach it: two queries that
// each give one component of the table (or none).

#include <cstdint>

#include "entities/base/component_base.h"

// A component of the table that takes the world's refresh and component events.
class TableComponent : public ComponentBase {
public:
    virtual void Refresh() {}
    virtual void OnTableEvent(uint64_t /*a*/, uint64_t /*b*/, uint64_t /*c*/) {}
};

class CharacterComponentTable {
public:
    virtual ~CharacterComponentTable() = default;
    // The component that refreshes when the world says so, or null.
    virtual TableComponent* GetRefreshComponent() const { return nullptr; }
    // The component that takes the world's component events, or null.
    virtual TableComponent* GetEventComponent() const { return nullptr; }
};
