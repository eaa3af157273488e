#pragma once

// What the world asks of the developer tools, which sit above it: the inspector step that
// the world update runs first, and the mark of an object the world controller moved. debug/
// registers both before main; a hook left empty is skipped.

using WorldDeveloperStep = void (*)();

struct WorldDeveloperHooks {
    WorldDeveloperStep inspectorStep;
    WorldDeveloperStep markMoved;
};

// Replaces every hook; returns true so a static initialiser can keep the call.
bool SetWorldDeveloperHooks(const WorldDeveloperHooks& hooks);
const WorldDeveloperHooks& GetWorldDeveloperHooks();
