/*
 * Keeps the session state the game reads: plain globals behind getters and setters, a table of
 * borrowed player pointers, and the last module report. The setters store what they are given, and
 * nothing here derives one value from another. Only the module report is guarded by a mutex.
 */
#include "engine/platform/session.h"

#include <mutex>

uint8_t NetworkSessionFlag = 0;
uint8_t SessionStartOverrideFlag = 0;
int32_t NetworkHoldCount = 0;
uint8_t SessionPausedFlag = 0;

namespace {
SessionPlayerTable g_players = {};
void* g_record = nullptr;
bool g_authority = true;
int32_t g_phase = 0;
int32_t g_sessionMode = 0;
int32_t g_replicated = 0;
LocalPlayerRecord* g_localPlayer = nullptr;
// The record a character the session did not place starts from; null until the session sets one.
const SessionPlayer* g_defaultPlayer = nullptr;
}  // namespace

LocalPlayerRecord* GetLocalPlayerRecord() {
    return g_localPlayer;
}

bool IsLocalPlayerPresent() {
    return g_localPlayer != nullptr;
}

void SetLocalPlayerRecord(LocalPlayerRecord* record) {
    g_localPlayer = record;
}

// Players go in order of arrival, with no test for duplicates. At a count of 15 the player takes
// the last place; at 16 it is refused. Refusing null lets FindPlayerByEntityId read each entry
// without a test.
bool SessionPlayerTable::Add(SessionPlayerTable* table, SessionPlayer* player) {
    if (player == nullptr || table->count >= kCapacity) return false;
    table->players[table->count++] = player;
    return true;
}

// Drops the pointers and the count; the players themselves are not deleted.
void SessionPlayerTable::Clear(SessionPlayerTable* table) {
    *table = SessionPlayerTable{};
}

uint16_t SessionPlayer::GetStatistic(const SessionPlayer* player, int32_t statisticIndex,
                                     int32_t /*playerIndex*/, int32_t /*extra*/) {
    if (player == nullptr || statisticIndex < 0 || statisticIndex >= kStatisticCount) return 0;
    return player->statistics[statisticIndex];
}

SessionPlayerTable* GetSessionPlayerTable() {
    return &g_players;
}

namespace Session {

SessionPlayer* FindPlayerByEntityId(const SessionPlayerTable* table, const WorldEntity* entity) {
    if (table == nullptr || entity == nullptr) return nullptr;
    for (int32_t i = 0; i < table->count; ++i) {
        SessionPlayer* player = table->players[i];
        // The id comparison comes first as a quick filter, but an equal id is not enough: the
        // player's handle must also resolve to this very entity.
        if (player->entity.id == entity->id && player->entity.Resolve() == entity) return player;
    }
    return nullptr;
}

void* GetRecord() {
    return g_record;
}

const SessionPlayer* GetDefaultPlayer() {
    return g_defaultPlayer;
}

void SetDefaultPlayer(const SessionPlayer* player) {
    g_defaultPlayer = player;
}

void SetRecord(void* record) {
    g_record = record;
}

bool IsAuthority() {
    return g_authority;
}

void SetAuthority(bool authority) {
    g_authority = authority;
}

int32_t GetPhase() {
    return g_phase;
}

void SetPhase(int32_t phase) {
    g_phase = phase;
}

namespace {
std::mutex g_reportMutex;
ModuleIndexReport g_lastReport;
}  // namespace

// All three fields change under one lock, so GetLastModuleIndexReport never pairs one report's
// character with another's index. Repeated reports of the same index still raise the count.
void ReportModuleIndex(const WorldEntity* character, int32_t index) {
    const std::lock_guard<std::mutex> hold(g_reportMutex);
    g_lastReport.character = EntityHandle::FromEntity(character);
    g_lastReport.index = index;
    ++g_lastReport.count;
}

ModuleIndexReport GetLastModuleIndexReport() {
    const std::lock_guard<std::mutex> hold(g_reportMutex);
    return g_lastReport;
}

void ResetModuleIndexReports() {
    const std::lock_guard<std::mutex> hold(g_reportMutex);
    g_lastReport = ModuleIndexReport{};
}

// Only counts the hand-over: the player number is ignored, and a null entity is not counted.
void ReplicateEntity(const WorldEntity* entity, int32_t player) {
    (void)player;
    if (entity != nullptr) ++g_replicated;
}

int32_t GetReplicatedCount() {
    return g_replicated;
}

void ResetReplicated() {
    g_replicated = 0;
}

}  // namespace Session

int32_t GetSessionMode() {
    return g_sessionMode;
}

void SetSessionMode(int32_t mode) {
    g_sessionMode = mode;
}
