/*
 * Files plain functions under 64-bit hashes in the name registry and calls them back by hash. A
 * registration object holds both the record and its registry node, so it must outlive the lookups
 * that lead to it.
 */
#include "engine/script/script_native.h"

#include "engine/core/assert.h"

void ScriptNative::Construct(ScriptNative* native, ScriptNativeFunction function) {
    native->function = function;
}

ScriptNativeRegistration::ScriptNativeRegistration(uint64_t hash, ScriptNativeFunction function)
    : native{}, node{} {
    ScriptNative::Construct(&native, function);
    NameRegistry::Add(&node, &native, hash);
}

const ScriptNative* FindScriptNative(uint64_t hash) {
    return static_cast<const ScriptNative*>(NameRegistry::FindAdded(hash));
}

bool CallScriptNative(uint64_t hash, uint64_t* out, uint64_t passed, const uint64_t* values,
                      uint64_t context) {
    const ScriptNative* native = FindScriptNative(hash);
    // A record filed with a null function counts as missing, so the caller's slot stays as it was.
    if (native == nullptr || native->function == nullptr) return false;
    native->function(out, passed, values, context);
    return true;
}

size_t CheckScriptNatives() {
    const int32_t duplicates = NameRegistry::ReportDuplicateHashes(NameRegistry::First());
    Check(duplicates == 0, "duplicates == 0", "a script native hash is registered twice");
    // The first lookup seals the registry: nothing is filed after the check.
    NameRegistry::FindAdded(0);
    return NameRegistry::NodeCount();
}
