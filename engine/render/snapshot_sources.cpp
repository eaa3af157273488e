/*
 * Holds the process-wide snapshot sources and output capability, plus a small table that maps
 * entities to their attached object lists. The first two are handed out as pointers to mutable
 * globals without a lock, so callers must order their own access. The table is reached only
 * through the find, set and reset functions, which share one mutex. It stores bare pointers and
 * never frees a list, so whoever attaches one keeps it alive until it is taken away.
 */
#include "engine/render/snapshot_sources.h"

#include <mutex>

namespace {

RenderSettingsBlock DefaultSettings() {
    RenderSettingsBlock settings{};
    settings.viewFloats[0] = 1.0f;
    settings.viewFloats[1] = 0.1f;
    settings.viewFloats[2] = 1000.0f;
    settings.colour[0] = settings.colour[1] = settings.colour[2] = 1.0f;
    settings.intensity = 1.0f;
    settings.direction = {0.3f, -1.0f, 0.2f, 0.0f};
    settings.detailCount = 1;
    settings.detailThreeAllowed = 1;
    settings.halfExtents = {0.5f, 1.0f, 0.5f, 0.0f};
    settings.focusDistance = 24.0f;
    settings.focusExtent = 32.0f;
    settings.focusResolutionExponent = 2;
    settings.secondFocusExtent = 64.0f;
    return settings;
}

SnapshotSources MakeStart() {
    // Value-initialised, so fields not set below start at zero or null: empty lists, no handles,
    // switches off.
    SnapshotSources sources{};
    // Every table entry gets the same defaults, so each settings index from 0 to 3 starts out with
    // usable values.
    for (RenderSettingsBlock& entry : sources.settingsTable) entry = DefaultSettings();
    sources.interpolationOption = 1;
    sources.outputFormat = 240;
    sources.outputModeQuery = 2;
    sources.viewTimeFactor = 1.0f;
    // Both cameras start with the same directions and field of view, so a comparison finds no
    // difference between them in these.
    sources.renderCamera.directions[0] = sources.viewCamera.directions[0] = {0.0f, 0.0f, 1.0f, 0.0f};
    sources.renderCamera.directions[1] = sources.viewCamera.directions[1] = {0.0f, 1.0f, 0.0f, 0.0f};
    sources.renderCamera.fieldOfView = sources.viewCamera.fieldOfView = 75.0f;
    sources.continuityThresholds[0] = 0.99f;
    sources.continuityThresholds[1] = 0.99f;
    sources.continuityThresholds[2] = 1.0f;
    sources.positionW = 1.0f;
    sources.environmentScale = 1.0f;
    sources.defaultLightDirection = {0.0f, 1.0f, 0.0f, 0.0f};
    sources.lightMinimum = 1.0e-6f;
    sources.activeViews = 1;
    sources.pathThresholds[0] = 0.5f;
    sources.pathThresholds[1] = 0.5f;
    sources.timeLimit = 1.0e9f;
    sources.outputRecords[0] = {1920, 1080, 0, 1.0f};
    sources.outputRecords[1] = {1920, 1080, 0, 1.0f};
    sources.requestedMode = -1;
    sources.scaleSpan = 1.0f;
    sources.scaleMaximum = 1.0f;
    sources.directionConstant = 1.0f;
    return sources;
}

SnapshotSources g_sources = MakeStart();
OutputCapability g_capability = {};

constexpr int32_t kListTableCapacity = 32;
struct ListEntry {
    const WorldEntity* entity;
    AttachedObjectList* list;
};
std::mutex g_listLock;
ListEntry g_lists[kListTableCapacity] = {};

}  // namespace

SnapshotSources* GetSnapshotSources() {
    return &g_sources;
}

OutputCapability* GetOutputCapability() {
    return &g_capability;
}

AttachedObjectList* FindAttachedObjectList(const WorldEntity* entity) {
    const std::lock_guard<std::mutex> hold(g_listLock);
    for (const ListEntry& entry : g_lists) {
        // Unused entries hold a null entity, so without the second test a null query would match
        // one of them.
        if (entry.entity == entity && entity != nullptr) return entry.list;
    }
    return nullptr;
}

bool SetAttachedObjectList(const WorldEntity* entity, AttachedObjectList* list) {
    const std::lock_guard<std::mutex> hold(g_listLock);
    // Remembers the first unused entry but keeps searching, since the entity may sit further on;
    // stopping early could list it twice.
    ListEntry* free = nullptr;
    for (ListEntry& entry : g_lists) {
        if (entry.entity == entity) {
            entry.list = list;
            // Clearing the entity is what makes the entry reusable; removal leaves a gap that a
            // later call fills.
            if (list == nullptr) entry.entity = nullptr;
            return true;
        }
        if (entry.entity == nullptr && free == nullptr) free = &entry;
    }
    // Taking away a list that was never attached succeeds and changes nothing.
    if (list == nullptr) return true;
    // Reached only for a new entity; replacing the list of a known one works even with all 32
    // entries taken.
    if (free == nullptr) return false;
    *free = {entity, list};
    return true;
}

void ResetSnapshotSourcesForTests() {
    g_sources = MakeStart();
    g_capability = {};
    // The lock covers just the table; the two resets above run without it, so nothing else may be
    // using the sources then.
    const std::lock_guard<std::mutex> hold(g_listLock);
    for (ListEntry& entry : g_lists) entry = {};
}
