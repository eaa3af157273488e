#pragma once

// Configuration trees of the start-up data: each item of its "configuration" list names a
// tree id, a name-registry group and a list of entries. At load the entries are filed in the
// name registry under (group, tree id) and every callback bound to that tree runs with them.

#include <cstdint>

class PropertyTree;
struct ConfigCallbackRecord;

// (its record, the configuration item, the tree id, the entry list or null).
using ConfigCallback = void (*)(const ConfigCallbackRecord* record, const PropertyTree* tree, uint64_t treeId,
                                const PropertyTree* list);

// The engine's kind of a configuration callback record.
constexpr int32_t kConfigCallbackKind = 38;

struct ConfigCallbackRecord {
    uint64_t treeId;
    int32_t kind;  // kConfigCallbackKind
    ConfigCallback callback;
    ConfigCallbackRecord* next;  // the engine's chain
};

namespace Configuration {

// Binds the record's callback to its tree; registering a record twice keeps one binding.
void Register(ConfigCallbackRecord* record);
void Unregister(ConfigCallbackRecord* record);
// Runs every callback bound to the tree id, in registration order; how many ran.
int32_t Apply(uint64_t treeId, const PropertyTree* tree, const PropertyTree* list);
// Files and applies each item of the root's "configuration" list; an item without a tree id
// or whose entries are no list is left out with a log line. Returns the items applied.
int32_t Load(const PropertyTree& root);
// Takes back every entry Load filed (the start-up data is about to go).
void Forget();

}  // namespace Configuration
