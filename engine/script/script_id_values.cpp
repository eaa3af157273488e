/*
 * Maps script ids to 64-bit values in one process-wide table, where writers lock exclusively and
 * readers share. Since 0 stands for no binding, Bind never stores it and Find returns it for an
 * unknown id.
 */
#include "engine/script/script_id_values.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace {

struct Bindings {
    std::shared_mutex lock;
    std::unordered_map<uint64_t, uint64_t> values;
};

Bindings& All() {
    static Bindings bindings;
    return bindings;
}

}  // namespace

namespace ScriptIdValues {

void Bind(uint64_t scriptId, uint64_t value) {
    Bindings& bindings = All();
    const std::unique_lock hold(bindings.lock);
    // Erasing keeps the table from filling with empty entries; removing an id that was never bound
    // is harmless.
    if (value == 0) {
        bindings.values.erase(scriptId);
        return;
    }
    bindings.values[scriptId] = value;
}

uint64_t Find(uint64_t scriptId) {
    Bindings& bindings = All();
    // Every character asks each frame and scripts bind rarely: readers share the lock.
    const std::shared_lock hold(bindings.lock);
    const auto found = bindings.values.find(scriptId);
    return found != bindings.values.end() ? found->second : 0;
}

void Reset() {
    Bindings& bindings = All();
    const std::unique_lock hold(bindings.lock);
    bindings.values.clear();
}

}  // namespace ScriptIdValues
