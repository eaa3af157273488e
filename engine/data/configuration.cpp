/*
 * Walks the configuration list, files each item's entries in the name registry and runs the
 * callbacks bound to its tree id. Load files an item before it calls Apply, so a callback can
 * already look the entries up. Callbacks have to be registered before Load, because Register does
 * not replay earlier items. One mutex guards the bound records and the filed pairs, which Forget
 * later uses to take the entries back.
 */
#include "engine/data/configuration.h"

#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/world/world.h"
#include "engine/world/world_build.h"

namespace {

struct State {
    std::mutex mutex;
    std::vector<ConfigCallbackRecord*> records;
    std::vector<std::pair<uint64_t, uint64_t>> filed;  // (group, tree id)
};

State& GetState() {
    static State* state = new State;
    return *state;
}

uint64_t Key(const char* name) {
    return HashName64(name, std::strlen(name));
}

// A key may be given as an integer or as text. A missing member or one of another kind gives 0,
// which Load takes as no tree id.
uint64_t ReadKey(const PropertyTree* tree, const char* name) {
    const PropertyValue* value = tree->Find(Key(name));
    if (value == nullptr) return 0;
    if (value->kind == PropertyKind::kInt) return static_cast<uint64_t>(value->intValue);
    if (value->kind == PropertyKind::kText) return WorldBuild::ParseKeyText(value->text.c_str());
    return 0;
}

}  // namespace

namespace Configuration {

void Register(ConfigCallbackRecord* record) {
    State& state = GetState();
    const std::lock_guard hold(state.mutex);
    for (const ConfigCallbackRecord* known : state.records)
        if (known == record) return;
    state.records.push_back(record);
}

void Unregister(ConfigCallbackRecord* record) {
    State& state = GetState();
    const std::lock_guard hold(state.mutex);
    std::erase(state.records, record);
}

int32_t Apply(uint64_t treeId, const PropertyTree* tree, const PropertyTree* list) {
    // The callbacks to run are fixed here. A record that an earlier callback unregisters still
    // runs in this pass, so it has to stay alive until Apply returns.
    std::vector<ConfigCallbackRecord*> bound;
    {
        State& state = GetState();
        const std::lock_guard hold(state.mutex);
        for (ConfigCallbackRecord* record : state.records)
            if (record->treeId == treeId && record->kind == kConfigCallbackKind) bound.push_back(record);
    }
    // Called without the lock: a callback may register or apply in turn.
    for (const ConfigCallbackRecord* record : bound) record->callback(record, tree, treeId, list);
    return static_cast<int32_t>(bound.size());
}

int32_t Load(const PropertyTree& root) {
    const PropertyValue* items = root.Find(Key("configuration"));
    if (items == nullptr) return 0;
    if (items->kind != PropertyKind::kList) {
        LogToChannel(1, "configuration: \"configuration\" is not a list; nothing is applied");
        return 0;
    }
    int32_t applied = 0;
    for (size_t i = 0; i < items->tree->Count(); ++i) {
        const PropertyValue* item = items->tree->At(i);
        const PropertyTree* tree = item->kind == PropertyKind::kTree ? item->tree : nullptr;
        const uint64_t treeId = tree != nullptr ? ReadKey(tree, "tree") : 0;
        const PropertyValue* entries = tree != nullptr ? tree->Find(Key("entries")) : nullptr;
        // Missing entries are allowed and reach the callbacks as a null list; only entries of
        // another kind rule the item out.
        if (treeId == 0 || (entries != nullptr && entries->kind != PropertyKind::kList)) {
            LogToChannel(
                1, "configuration: item %zu is left out: it names no tree or its entries are no list", i);
            continue;
        }
        const PropertyTree* list = entries != nullptr ? entries->tree : nullptr;
        const uint64_t group = ReadKey(tree, "group");
        // The registry gets a pointer into the root's own tree, so the root must stay alive until
        // Forget has run.
        NameRegistry::RegisterInGroup(group, treeId, const_cast<PropertyTree*>(list));
        {
            State& state = GetState();
            const std::lock_guard hold(state.mutex);
            // The lock ends with this block because Apply takes the same mutex, which one thread
            // cannot lock twice.
            state.filed.emplace_back(group, treeId);
        }
        Apply(treeId, tree, list);
        // Items are counted even when no callback is bound to their tree.
        ++applied;
    }
    return applied;
}

void Forget() {
    std::vector<std::pair<uint64_t, uint64_t>> filed;
    {
        State& state = GetState();
        const std::lock_guard hold(state.mutex);
        // The swap empties the shared list, so a second Forget takes nothing back twice, and the
        // registry is called without the lock.
        filed.swap(state.filed);
    }
    for (const auto& [group, treeId] : filed) NameRegistry::RegisterInGroup(group, treeId, nullptr);
}

}  // namespace Configuration
