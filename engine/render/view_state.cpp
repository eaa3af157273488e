/*
 * Keeps the view source, the slots, two optional callbacks and the latest event post in one
 * function-local static, which is built on first use. Toggle and AcceptsEvent answer false until
 * their callback is filed.
 */
#include "engine/render/view_state.h"

namespace {

struct ViewStateData {
    EntityHandle source;
    ViewSlot slots[ViewState::kSlotCount] = {};
    ViewToggleCallback toggle = nullptr;
    bool (*accepts)(const WorldEntity*, uint64_t, uint64_t, uint64_t) = nullptr;
    int32_t posts = 0;
    ViewEventPost last = {};
};

ViewStateData& Data() {
    static ViewStateData data;
    return data;
}

}  // namespace

void RegisterFrameCallback(ViewToggleCallback callback) {
    Data().toggle = callback;
}

namespace ViewState {

EntityHandle* SourceHandle() {
    return &Data().source;
}

// The entity is allocated with new and not stored here, so the caller holds the only pointer. It
// copies the source's placement once and does not follow it later.
ViewEntity* CreateNearSource() {
    const WorldEntity* source = Data().source.Resolve();
    if (source == nullptr) return nullptr;
    auto* entity = new ViewEntity;
    entity->engineOwned = 1;
    entity->transform.position = source->transform.position;
    entity->transform.rotation = source->transform.rotation;
    return entity;
}

ViewSlot* Slot(int32_t index) {
    return index >= 0 && index < kSlotCount ? &Data().slots[index] : nullptr;
}

// Compares what each handle resolves to now; passing null therefore clears each slot whose handle
// resolves to nothing.
void ClearSlotsOf(const WorldEntity* entity) {
    for (ViewSlot& slot : Data().slots) {
        if (slot.entity.Resolve() == entity) slot = ViewSlot{};
    }
}

bool Toggle(bool on) {
    return Data().toggle != nullptr && Data().toggle(on);
}

bool AcceptsEvent(const WorldEntity* entity, uint64_t a, uint64_t b, uint64_t c) {
    return Data().accepts != nullptr && Data().accepts(entity, a, b, c);
}

void SetEventAcceptance(bool (*accepts)(const WorldEntity*, uint64_t, uint64_t, uint64_t)) {
    Data().accepts = accepts;
}

// Only the count and the latest post are kept; the one before is overwritten.
void PostEvent(uint64_t event, const EntityHandle& target, int32_t entries) {
    ++Data().posts;
    Data().last = ViewEventPost{event, target, entries};
}

int32_t PostCount() {
    return Data().posts;
}

// Points into the shared data, so the next post changes what the caller sees.
const ViewEventPost* LastPost() {
    return Data().posts > 0 ? &Data().last : nullptr;
}

// Also drops the source handle and both callbacks.
void ResetForTests() {
    Data() = ViewStateData{};
}

}  // namespace ViewState
