/*
 * Keeps one process-wide record of what callers reported, reacted to and asked about, and gives
 * back the answers set on it beforehand. The calls of all three namespaces reach it through Held()
 * and take the same mutex, so they may come from different threads. Report, First, Second and
 * TestPoint leave traces that the counters and LastPoint read back, while the setters decide what
 * IsClear, TestPoint, GameMode and PresentationState answer. The record lives on between uses, and
 * the two Reset functions and ResetPointQuery each clear just their own part of it.
 */
#include "engine/world/world_answers.h"

#include <bitset>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace {

struct ReactionCounts {
    uint32_t first = 0;
    uint32_t second = 0;
};

struct State {
    std::mutex mutex;
    uint32_t reports = 0;
    std::unordered_map<const WorldEntity*, ReactionCounts> reactions;
    std::unordered_set<const WorldEntity*> blocked;
    std::bitset<256> closedTeams;
    Vec4 lastPoint{};
    int32_t gameMode = 0;
    int32_t presentationState = 0;
};

// Allocated once and never freed, so calls made while other statics are being destroyed at exit
// still find it.
State& Held() {
    static State* const state = new State;
    return *state;
}

constexpr EntityReactionRecord kDefaultReaction = {0, 1.0f};

}  // namespace

const EntityReactionRecord* EntityReactionRecord::Default() {
    return &kDefaultReaction;
}

namespace EntityReactions {

void Report(uint64_t, uint64_t) {
    const std::lock_guard hold(Held().mutex);
    ++Held().reports;
}

uint32_t ReportCount() {
    const std::lock_guard hold(Held().mutex);
    return Held().reports;
}

void First(WorldEntity* entity, int32_t, const EntityReactionRecord*, float) {
    const std::lock_guard hold(Held().mutex);
    ++Held().reactions[entity].first;
}

void Second(WorldEntity* entity, float, const EntityReactionRecord*, int32_t) {
    const std::lock_guard hold(Held().mutex);
    ++Held().reactions[entity].second;
}

// Looks up with find, not [], so that asking about an entity does not add an entry for it.
uint32_t FirstCount(const WorldEntity* entity) {
    const std::lock_guard hold(Held().mutex);
    const auto found = Held().reactions.find(entity);
    return found == Held().reactions.end() ? 0 : found->second.first;
}

uint32_t SecondCount(const WorldEntity* entity) {
    const std::lock_guard hold(Held().mutex);
    const auto found = Held().reactions.find(entity);
    return found == Held().reactions.end() ? 0 : found->second.second;
}

void Reset() {
    const std::lock_guard hold(Held().mutex);
    Held().reports = 0;
    Held().reactions.clear();
}

}  // namespace EntityReactions

namespace PlayerTests {

bool IsClear(const WorldEntity* entity, const WorldEntity*) {
    const std::lock_guard hold(Held().mutex);
    return Held().blocked.count(entity) == 0;
}

void SetBlocked(const WorldEntity* entity, bool blocked) {
    const std::lock_guard hold(Held().mutex);
    if (blocked) {
        Held().blocked.insert(entity);
    } else {
        Held().blocked.erase(entity);
    }
}

void Reset() {
    const std::lock_guard hold(Held().mutex);
    Held().blocked.clear();
}

}  // namespace PlayerTests

namespace WorldQuery {

// The point is kept whichever way the answer goes. A uint8_t team is at most 255, so it always
// fits the 256 bits.
bool TestPoint(const Vec4& point, uint8_t team) {
    const std::lock_guard hold(Held().mutex);
    Held().lastPoint = point;
    return !Held().closedTeams.test(team);
}

void SetPointClosed(uint8_t team, bool closed) {
    const std::lock_guard hold(Held().mutex);
    Held().closedTeams.set(team, closed);
}

Vec4 LastPoint() {
    const std::lock_guard hold(Held().mutex);
    return Held().lastPoint;
}

// Also puts the game mode and the presentation state back to 0.
void ResetPointQuery() {
    const std::lock_guard hold(Held().mutex);
    Held().closedTeams.reset();
    Held().lastPoint = {};
    Held().gameMode = 0;
    Held().presentationState = 0;
}

int32_t GameMode() {
    const std::lock_guard hold(Held().mutex);
    return Held().gameMode;
}

void SetGameMode(int32_t mode) {
    const std::lock_guard hold(Held().mutex);
    Held().gameMode = mode;
}

int32_t PresentationState() {
    const std::lock_guard hold(Held().mutex);
    return Held().presentationState;
}

void SetPresentationState(int32_t state) {
    const std::lock_guard hold(Held().mutex);
    Held().presentationState = state;
}

}  // namespace WorldQuery
