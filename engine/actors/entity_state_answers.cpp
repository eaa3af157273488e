/*
 * Stores the answers in a map keyed by entity id behind a reader-writer lock, and counts started
 * steps in a separate atomic. Each query copies a whole record through Of under the shared lock,
 * and SetStateAnswers replaces it whole under the exclusive one. One query therefore never sees a
 * half-written record, but two in a row may see different ones.
 */
#include "engine/actors/entity_state_answers.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace {

struct Answers {
    std::shared_mutex lock;
    std::unordered_map<int64_t, EntityStateAnswers> byId;
};

std::atomic<uint64_t> g_stepsStarted{0};

Answers& All() {
    static Answers answers;
    return answers;
}

EntityStateAnswers Of(const WorldEntity* entity) {
    if (entity == nullptr) return {};
    Answers& answers = All();
    const std::shared_lock hold(answers.lock);
    // Uses find because operator[] could insert, which holders of a shared lock must not do.
    const auto found = answers.byId.find(entity->id);
    return found != answers.byId.end() ? found->second : EntityStateAnswers{};
}

}  // namespace

namespace Entity {

int32_t QueryStateCode(const WorldEntity* entity) {
    return Of(entity).stateCode;
}

bool QueryStateFlagB(const WorldEntity* entity) {
    return Of(entity).flagB != 0;
}

bool QueryStateFlagC(const WorldEntity* entity) {
    return Of(entity).flagC != 0;
}

bool QueryStateFlagD(const WorldEntity* entity) {
    return Of(entity).flagD != 0;
}

bool QueryBlockA(const WorldEntity* entity) {
    return Of(entity).blockA != 0;
}

bool QueryBlockB(const WorldEntity* entity) {
    return Of(entity).blockB != 0;
}

void SetStateAnswers(const WorldEntity* entity, const EntityStateAnswers& answers) {
    if (entity == nullptr) return;
    Answers& all = All();
    const std::unique_lock hold(all.lock);
    all.byId[entity->id] = answers;
}

void ResetStateAnswers() {
    Answers& all = All();
    const std::unique_lock hold(all.lock);
    all.byId.clear();
}

void OnStepStarted(const WorldEntity* entity) {
    // Relaxed order suffices: increments are not lost, and the count publishes no other data.
    if (entity != nullptr) g_stepsStarted.fetch_add(1, std::memory_order_relaxed);
}

uint64_t CountStepsStarted() {
    return g_stepsStarted.load(std::memory_order_relaxed);
}

void ResetStepsStarted() {
    g_stepsStarted.store(0, std::memory_order_relaxed);
}

}  // namespace Entity
