/*
 * Builds an item layout for each entity the registered passes apply to, and owns it until the
 * entity is forgotten. BuildFor runs the declare pass, which fills the item array, then the create
 * pass, which marks items instantiated by name. Finished layouts go into a mutex-guarded registry,
 * where Of finds them.
 */
#include "engine/animation/entity_layout.h"

#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace {

// The mutex guards the map, the passes and the count together.
struct Built {
    std::mutex mutex;
    // Owned here, so layouts of entities still alive at exit go with the registry.
    std::map<const WorldEntity*, std::unique_ptr<EntityLayout>> layouts;
    EntityLayout::Passes passes{};
    int32_t builtCount = 0;
};

Built& State() {
    static Built built;
    return built;
}

// Shared by the Add methods: names stay unique and items keep declaration order. Items are
// addressed inside the layout's fixed array, so a returned pointer stays good as long as the
// layout lives.
LayoutItem* Declare(EntityLayout* layout, uint64_t name, LayoutItem::Form form, int32_t kind, int32_t code) {
    if (layout->count >= EntityLayout::kMaxItems || EntityLayout::Find(layout, name) != nullptr)
        return nullptr;
    LayoutItem* item = &layout->items[layout->count++];
    *item = LayoutItem{};
    item->name = name;
    item->form = form;
    item->kind = kind;
    item->code = code;
    // The weight parameter carries the item's own name.
    item->weight.name = name;
    return item;
}

}  // namespace

void LayoutItem::SetEnabled(LayoutItem* item, bool enabled) {
    // Accepting null lets a caller pass on the result of a failed Find or Instantiate unchecked.
    if (item != nullptr) item->enabled = enabled ? 1 : 0;
}

bool EntityLayout::AddItem(EntityLayout* layout, uint64_t name, int32_t kind, int32_t code,
                           int32_t trailing) {
    LayoutItem* item = Declare(layout, name, LayoutItem::Form::kItem, kind, code);
    if (item != nullptr) item->trailing = trailing;
    return item != nullptr;
}

bool EntityLayout::AddPlainItem(EntityLayout* layout, uint64_t name, int32_t kind, int32_t code) {
    return Declare(layout, name, LayoutItem::Form::kPlain, kind, code) != nullptr;
}

bool EntityLayout::AddRecordItem(EntityLayout* layout, uint64_t name, const LayoutRecord& record) {
    LayoutItem* item = Declare(layout, name, LayoutItem::Form::kRecord, record.kind, record.code);
    // The record is copied whole, but its keyPair still points at the caller's two keys, which
    // must outlive their use.
    if (item != nullptr) item->record = record;
    return item != nullptr;
}

bool EntityLayout::AddFlagsItem(EntityLayout* layout, uint64_t name, int32_t kind, uint32_t flags) {
    // The flags share the signed code field; casting back to uint32_t recovers the same bits.
    return Declare(layout, name, LayoutItem::Form::kFlags, kind, static_cast<int32_t>(flags)) != nullptr;
}

bool EntityLayout::AddFinalItem(EntityLayout* layout, uint64_t name, int32_t kind, int32_t code) {
    return Declare(layout, name, LayoutItem::Form::kFinal, kind, code) != nullptr;
}

LayoutItem* EntityLayout::Find(EntityLayout* layout, uint64_t name) {
    for (int32_t i = 0; i < layout->count; ++i)
        if (layout->items[i].name == name) return &layout->items[i];
    return nullptr;
}

LayoutItem* EntityLayout::Instantiate(EntityLayout* layout, uint64_t name) {
    LayoutItem* item = Find(layout, name);
    if (item != nullptr) item->instantiated = 1;
    return item;
}

LayoutItem* EntityLayout::InstantiateRecordItem(EntityLayout* layout, uint64_t name) {
    LayoutItem* item = Find(layout, name);
    // Items declared in another form are refused and stay unmarked, unlike in Instantiate, which
    // accepts every form.
    if (item == nullptr || item->form != LayoutItem::Form::kRecord) return nullptr;
    item->instantiated = 1;
    return item;
}

LayoutItem* EntityLayout::InstantiateWithObject(EntityLayout* layout, uint64_t name, void* object) {
    LayoutItem* item = Instantiate(layout, name);
    if (item != nullptr) item->object = object;
    return item;
}

void EntityLayout::SetPasses(const Passes& passes) {
    Built& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.passes = passes;
}

EntityLayout* EntityLayout::BuildFor(WorldEntity* entity) {
    Built& state = State();
    Passes passes;
    {
        // The passes are copied out so the lock is free while they run; a pass can then call Of or
        // another registry method without deadlocking.
        std::lock_guard<std::mutex> lock(state.mutex);
        passes = state.passes;
    }
    if (entity == nullptr || passes.applies == nullptr || !passes.applies(entity)) return nullptr;
    auto* layout = new (std::nothrow) EntityLayout;
    if (layout == nullptr) return nullptr;
    // Declaring must come first, since instantiation only finds names already declared.
    if (passes.declare != nullptr) passes.declare(entity, layout);
    if (passes.create != nullptr) passes.create(entity, layout);
    std::lock_guard<std::mutex> lock(state.mutex);
    // The layout becomes visible to Of only here, after both passes. Building again for the same
    // entity frees its earlier layout, so pointers to that one end here.
    state.layouts[entity].reset(layout);
    ++state.builtCount;
    return layout;
}

EntityLayout* EntityLayout::Of(const WorldEntity* entity) {
    Built& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    auto found = state.layouts.find(entity);
    return found != state.layouts.end() ? found->second.get() : nullptr;
}

// Frees the layout and with it all its items; objects attached to items are left alone. An entity
// without a layout is ignored.
void EntityLayout::Forget(const WorldEntity* entity) {
    Built& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    auto found = state.layouts.find(entity);
    if (found == state.layouts.end()) return;
    state.layouts.erase(found);
}

// Counts every layout filed so far and does not drop on Forget, so it can exceed HeldCount: two
// built and one forgotten gives 2 and 1.
int32_t EntityLayout::BuiltCount() {
    Built& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.builtCount;
}

int32_t EntityLayout::HeldCount() {
    Built& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return static_cast<int32_t>(state.layouts.size());
}
