#pragma once

// Script natives: plain functions the script machine calls by the 64-bit name hash of their
// script name, each filed in the name registry by a static initialiser. A native gets its
// result slot, the passed count (low 32 bits), the passed 64-bit values and the call's context
// value, and returns the slot.

#include <cstddef>
#include <cstdint>

#include "engine/world/world.h"

using ScriptNativeFunction = uint64_t* (*)(uint64_t* out, uint64_t passed, const uint64_t* values,
                                           uint64_t context);

// The script-callable record of one native.
struct ScriptNative {
    ScriptNativeFunction function;

    static void Construct(ScriptNative* native, ScriptNativeFunction function);
    // Suspends the running native's script once the call returns, after ScriptContext::
    // BeginWait; the script goes on when its wait is released. `values` are the call's
    // argument values (the reader's pointer).
    static void SuspendCall(const uint64_t* values);
};

// A native's static registration: the record is built first, then filed under the hash.
// Defined at namespace scope, so its constructor runs among the static initialisers.
struct ScriptNativeRegistration {
    ScriptNativeRegistration(uint64_t hash, ScriptNativeFunction function);

    ScriptNative native;
    NameRegistryNode node;
};

// The native filed under `hash`, or null.
const ScriptNative* FindScriptNative(uint64_t hash);

// Calls the native filed under `hash`; false (and the slot untouched) when there is none.
bool CallScriptNative(uint64_t hash, uint64_t* out, uint64_t passed, const uint64_t* values,
                      uint64_t context);

// The start-up check: every filed hash is unique. Each duplicate is reported through the
// assertion chain and then the check fails. Returns the number of natives filed.
size_t CheckScriptNatives();
