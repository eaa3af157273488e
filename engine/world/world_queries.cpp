#include "engine/world/world_queries.h"

#include "engine/platform/session.h"

PlayerObject* PlayerRegistry::GetRecord(PlayerRegistry* registry, int32_t index) {
    if (index == -1) index = registry->localIndex;
    if (index < 0 || index >= registry->count) return nullptr;
    return registry->players[index];
}

WorldEntity* PlayerRegistry::GetControlledEntity(const PlayerObject* record) {
    return record == nullptr ? nullptr : record->controlled.Resolve();
}

bool PlayerRegistry::Add(PlayerRegistry* registry, PlayerObject* player, bool local) {
    if (registry->count == kCapacity) return false;
    if (local) registry->localIndex = registry->count;
    registry->players[registry->count++] = player;
    return true;
}

void PlayerRegistry::Clear(PlayerRegistry* registry) {
    registry->count = 0;
    registry->localIndex = -1;
}

PlayerRegistry* GetPlayerRegistry() {
    static PlayerRegistry registry{{}, 0, -1};
    return &registry;
}

namespace {
int32_t releasedHandles = 0;
Vec4 referencePosition{};

WorldControllerEngine DefaultControllerEngine() {
    WorldControllerEngine engine{};
    engine.pickingRange = 100.0f;
    engine.cameraDirection = {0.0f, 0.0f, 1.0f, 0.0f};
    return engine;
}
}  // namespace

uint8_t WorldMessageSuppression = 0;

void Handle16::Release(const EntityHandle* /*handle*/) {
    ++releasedHandles;
}

int32_t Handle16::ReleasedCount() {
    return releasedHandles;
}

Vec4 GetReferencePosition() {
    return referencePosition;
}

void SetReferencePosition(const Vec4& position) {
    referencePosition = position;
}

WorldControllerEngine* GetWorldControllerEngine() {
    static WorldControllerEngine engine = DefaultControllerEngine();
    return &engine;
}

void ResetWorldQueries() {
    PlayerRegistry::Clear(GetPlayerRegistry());
    Session::SetRecord(nullptr);
    Session::SetAuthority(true);
    referencePosition = {};
    WorldMessageSuppression = 0;
    releasedHandles = 0;
    *GetWorldControllerEngine() = DefaultControllerEngine();
}
