#pragma once

// The view as the engine keeps it for developers: the entity the view follows (the global
// view-source handle, which service 23 keeps as its current view source), a view entity the
// engine can place near that source, service 22's five view slots that such an entity is
// registered in, service 22's event posts, and the callback a view toggle runs.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/data/named_value_object.h"
#include "engine/world/entity.h"

// One of service 22's view slots: who is registered, since when, and how.
struct ViewSlot {
    GameTime time;
    float values[3];
    int32_t count;
    EntityHandle entity;
    uint8_t flag;
    int32_t codes[2];
};

// An entity the engine made near the view source: its named values, and whether it was
// activated.
class ViewEntity : public WorldEntity {
public:
    NamedValueObject values;
    uint8_t active = 0;
};

// An event service 22 posted: its key, the entity it is for and the entries its buffer holds.
struct ViewEventPost {
    uint64_t event;
    EntityHandle target;
    int32_t entries;
};

using ViewToggleCallback = bool (*)(bool on);

// Files the callback a view toggle runs (one at a time; a later one replaces it).
void RegisterFrameCallback(ViewToggleCallback callback);

namespace ViewState {

constexpr int32_t kSlotCount = 5;

// The global view-source handle; empty until something sets it.
EntityHandle* SourceHandle();
// A view entity made at the position and rotation of the live view source; null without one.
ViewEntity* CreateNearSource();
ViewSlot* Slot(int32_t index);
// Clears every slot that holds the entity.
void ClearSlotsOf(const WorldEntity* entity);
// Runs the filed toggle callback; false without one.
bool Toggle(bool on);

// Whether service 22 takes an event for the entity and the three words: only when a test has
// said it does (the engine's own rules have nothing to go on here).
bool AcceptsEvent(const WorldEntity* entity, uint64_t a, uint64_t b, uint64_t c);
void SetEventAcceptance(bool (*accepts)(const WorldEntity* entity, uint64_t a, uint64_t b, uint64_t c));
// Posts an event of `entries` buffer entries for the entity; the posts are kept in order.
void PostEvent(uint64_t event, const EntityHandle& target, int32_t entries);
int32_t PostCount();
const ViewEventPost* LastPost();

void ResetForTests();

}  // namespace ViewState
