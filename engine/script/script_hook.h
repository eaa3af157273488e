#pragma once

// A script hook: a function a script registers under a name in the name registry, invoked
// by the game with an entity's script id and one flag. A hook may carry a key of its own; a
// caller that looked it up under a name uses it only when that key is 0 or the name.

#include <cstdint>

struct ScriptHook {
    uint64_t key;
    void (*invoke)(ScriptHook* hook, uint64_t scriptId, bool flag);
    void* context;

    // The hook registered under `name`, or null.
    static ScriptHook* Find(uint64_t name);
    // Whether a hook found under `name` may be used: its key is 0, the name is 0, or they match.
    static bool MayUse(const ScriptHook* hook, uint64_t name) {
        return hook->key == 0 || name == 0 || hook->key == name;
    }
    static void Invoke(ScriptHook* hook, uint64_t scriptId, bool flag) {
        if (hook->invoke != nullptr) hook->invoke(hook, scriptId, flag);
    }
};
