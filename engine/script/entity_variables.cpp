/*
 * Stores script variables in one fixed array whose first g_count slots are in use and searched
 * linearly. The public functions hold one mutex from the search to the end of the write or copy,
 * so no other thread can change an entry in between.
 */
#include "engine/script/entity_variables.h"

#include <mutex>

namespace {

struct Variable {
    uint64_t scriptId;
    uint64_t name;
    TypedValue value;
};

std::mutex g_lock;
Variable g_variables[EntityVariables::kCapacity];
int32_t g_count = 0;

// The caller must hold g_lock, and the pointer is good only while it does, since Clear moves
// entries.
Variable* FindLocked(uint64_t scriptId, uint64_t name) {
    for (int32_t i = 0; i < g_count; ++i)
        if (g_variables[i].scriptId == scriptId && g_variables[i].name == name) return &g_variables[i];
    return nullptr;
}

}  // namespace

namespace EntityVariables {

bool Set(uint64_t scriptId, uint64_t name, const TypedValue& value) {
    if (scriptId == 0) return false;
    std::lock_guard<std::mutex> hold(g_lock);
    if (Variable* found = FindLocked(scriptId, name)) {
        found->value = value;
        return true;
    }
    // Checked after the search, so a full table still accepts new values for existing variables.
    if (g_count >= kCapacity) return false;
    g_variables[g_count++] = Variable{scriptId, name, value};
    return true;
}

bool Find(uint64_t scriptId, uint64_t name, TypedValue* out) {
    std::lock_guard<std::mutex> hold(g_lock);
    const Variable* found = FindLocked(scriptId, name);
    if (found == nullptr) return false;
    *out = found->value;
    return true;
}

void Clear(uint64_t scriptId) {
    std::lock_guard<std::mutex> hold(g_lock);
    // Compacts in place, keeping the order: with owners A, B, A, clearing A moves B to slot 0 and
    // blanks slots 1 and 2.
    int32_t kept = 0;
    for (int32_t i = 0; i < g_count; ++i)
        if (g_variables[i].scriptId != scriptId) g_variables[kept++] = g_variables[i];
    for (int32_t i = kept; i < g_count; ++i) g_variables[i] = Variable{};
    g_count = kept;
}

void Reset() {
    std::lock_guard<std::mutex> hold(g_lock);
    for (int32_t i = 0; i < g_count; ++i) g_variables[i] = Variable{};
    g_count = 0;
}

}  // namespace EntityVariables
