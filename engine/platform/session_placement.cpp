#include "engine/platform/session_placement.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<int32_t> g_placed{0};
std::atomic<int32_t> g_registered{0};
std::atomic<int32_t> g_removed{0};
std::atomic<int32_t> g_ended{0};
std::atomic<const WorldEntity*> g_lastEnded{nullptr};
std::atomic<const void*> g_lastEndedPlayer{nullptr};

struct Store {
    std::mutex mutex;
    uint64_t ids[StoredPlacements::kCapacity] = {};
    StoredPlacement placements[StoredPlacements::kCapacity];
    int32_t count = 0;
};

Store& TheStore() {
    static Store store;
    return store;
}

}  // namespace

namespace SessionPlacement {

void PlaceCharacter(const void* /*placement*/, const void* /*tuning*/, const WorldEntity* /*character*/) {
    g_placed.fetch_add(1, std::memory_order_relaxed);
}

void RegisterCharacter(const WorldEntity* /*character*/, uint64_t /*definitionKey*/) {
    g_registered.fetch_add(1, std::memory_order_relaxed);
}

void RemoveCharacter(uint64_t /*scriptId*/) {
    g_removed.fetch_add(1, std::memory_order_relaxed);
}

void EndCharacter(const void* firstPlayerRecord, const WorldEntity* character) {
    g_lastEnded.store(character, std::memory_order_relaxed);
    g_lastEndedPlayer.store(firstPlayerRecord, std::memory_order_relaxed);
    g_ended.fetch_add(1, std::memory_order_relaxed);
}

int32_t EndedCount() {
    return g_ended.load(std::memory_order_relaxed);
}

const WorldEntity* LastEnded() {
    return g_lastEnded.load(std::memory_order_relaxed);
}

const void* LastEndedPlayerRecord() {
    return g_lastEndedPlayer.load(std::memory_order_relaxed);
}

int32_t PlacedCount() {
    return g_placed.load(std::memory_order_relaxed);
}

int32_t RegisteredCount() {
    return g_registered.load(std::memory_order_relaxed);
}

int32_t RemovedCount() {
    return g_removed.load(std::memory_order_relaxed);
}

void Reset() {
    g_placed.store(0);
    g_registered.store(0);
    g_removed.store(0);
    g_ended.store(0);
    g_lastEnded.store(nullptr);
    g_lastEndedPlayer.store(nullptr);
}

}  // namespace SessionPlacement

namespace StoredPlacements {

bool Store(uint64_t scriptId, const StoredPlacement& placement) {
    ::Store& store = TheStore();
    std::lock_guard<std::mutex> hold(store.mutex);
    for (int32_t i = 0; i < store.count; ++i) {
        if (store.ids[i] != scriptId) continue;
        store.placements[i] = placement;
        return true;
    }
    if (store.count >= kCapacity) return false;
    store.ids[store.count] = scriptId;
    store.placements[store.count++] = placement;
    return true;
}

bool Find(uint64_t scriptId, StoredPlacement* out) {
    ::Store& store = TheStore();
    std::lock_guard<std::mutex> hold(store.mutex);
    for (int32_t i = 0; i < store.count; ++i) {
        if (store.ids[i] != scriptId) continue;
        *out = store.placements[i];
        return true;
    }
    return false;
}

bool Remove(uint64_t scriptId) {
    ::Store& store = TheStore();
    std::lock_guard<std::mutex> hold(store.mutex);
    for (int32_t i = 0; i < store.count; ++i) {
        if (store.ids[i] != scriptId) continue;
        --store.count;
        store.ids[i] = store.ids[store.count];
        store.placements[i] = store.placements[store.count];
        return true;
    }
    return false;
}

void Reset() {
    ::Store& store = TheStore();
    std::lock_guard<std::mutex> hold(store.mutex);
    store.count = 0;
}

}  // namespace StoredPlacements

namespace {

constexpr int32_t kPlayers = 4;

struct Players {
    std::mutex mutex;
    bool noticed[kPlayers] = {};
    bool inSight[kPlayers] = {};
    int32_t notices = 0;
    int32_t last = -1;
    int32_t playerIndex = 0;
};

Players& ThePlayers() {
    static Players players;
    return players;
}

bool InRange(int32_t playerIndex) {
    return playerIndex >= 0 && playerIndex < kPlayers;
}

}  // namespace

namespace PlacementPlayers {

int32_t PlayerIndex(const WorldEntity* player) {
    if (player == nullptr) return 0;
    Players& players = ThePlayers();
    std::lock_guard<std::mutex> hold(players.mutex);
    return players.playerIndex;
}

void SetPlayerIndex(int32_t playerIndex) {
    Players& players = ThePlayers();
    std::lock_guard<std::mutex> hold(players.mutex);
    players.playerIndex = playerIndex;
}

bool HasNoticed(int32_t playerIndex) {
    Players& players = ThePlayers();
    std::lock_guard<std::mutex> hold(players.mutex);
    return InRange(playerIndex) && players.noticed[playerIndex];
}

bool HasInSight(int32_t playerIndex) {
    Players& players = ThePlayers();
    std::lock_guard<std::mutex> hold(players.mutex);
    return InRange(playerIndex) && players.inSight[playerIndex];
}

void Set(int32_t playerIndex, bool noticed, bool inSight) {
    if (!InRange(playerIndex)) return;
    Players& players = ThePlayers();
    std::lock_guard<std::mutex> hold(players.mutex);
    players.noticed[playerIndex] = noticed;
    players.inSight[playerIndex] = inSight;
}

void Notice(int32_t playerIndex) {
    Players& players = ThePlayers();
    std::lock_guard<std::mutex> hold(players.mutex);
    ++players.notices;
    players.last = playerIndex;
}

int32_t NoticeCount() {
    Players& players = ThePlayers();
    std::lock_guard<std::mutex> hold(players.mutex);
    return players.notices;
}

int32_t LastNoticed() {
    Players& players = ThePlayers();
    std::lock_guard<std::mutex> hold(players.mutex);
    return players.last;
}

void Reset() {
    Players& players = ThePlayers();
    std::lock_guard<std::mutex> hold(players.mutex);
    for (int32_t i = 0; i < kPlayers; ++i) players.noticed[i] = players.inSight[i] = false;
    players.notices = 0;
    players.last = -1;
    players.playerIndex = 0;
}

}  // namespace PlacementPlayers
