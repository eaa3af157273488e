/*
 * Keeps two running tallies and, on request, joins them with a fresh walk of the entity pool into
 * one line of text. The tallies cover everything since the last Reset, while the record and status
 * figures hold only for the moment of the walk. Relaxed atomics suffice because each tally is a
 * standalone sum that orders no other memory.
 */
#include "tasks/situation_summary.h"

#include <atomic>
#include <map>

#include "character/character_fwd.h"
#include "engine/core/run_summary.h"
#include "tasks/character_reads.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

namespace {

std::atomic<uint64_t> g_updates{0};
std::atomic<uint64_t> g_optionSteps{0};

const RunSummary::Registration kSituationSummary{"situations", &DescribeSituations};

}  // namespace

namespace SituationCounts {

void CountUpdates(int32_t records) {
    g_updates.fetch_add(static_cast<uint64_t>(records), std::memory_order_relaxed);
}

void CountOptionSteps(int32_t characters) {
    g_optionSteps.fetch_add(static_cast<uint64_t>(characters), std::memory_order_relaxed);
}

uint64_t Updates() {
    return g_updates.load(std::memory_order_relaxed);
}

uint64_t OptionSteps() {
    return g_optionSteps.load(std::memory_order_relaxed);
}

void Reset() {
    g_updates.store(0, std::memory_order_relaxed);
    g_optionSteps.store(0, std::memory_order_relaxed);
}

}  // namespace SituationCounts

std::string DescribeSituations() {
    // Only the update tally decides this: option steps alone produce no line.
    if (SituationCounts::Updates() == 0) return "";
    int32_t records = 0;
    // The ordered map is what yields the statuses in ascending order.
    std::map<int32_t, int32_t> statuses;
    if (WorldEntityManager* manager = GetWorldEntityManager()) {
        WalkEntityPool(&manager->entityPool, &manager->worldLock, EntityFilter::All,
                       [&](WorldEntity* entity) {
                           const Character* character = CastToCharacter(entity);
                           // Characters without a record are left out of both figures, so the
                           // status counts add up to `records`.
                           if (character == nullptr || SituationRecordOf(character) == nullptr) return true;
                           ++records;
                           ++statuses[OptionStatusOf(character)];
                           return true;
                       });
    }
    std::string text = std::to_string(records) + " records; " + std::to_string(SituationCounts::Updates()) +
                       " updates, " + std::to_string(SituationCounts::OptionSteps()) + " option steps";
    // Only the first status follows a semicolon: statuses 3 and 15 give "; status 3: 2, status 15:
    // 6". With no records the text ends after the option steps.
    const char* separator = "; ";
    for (const auto& [status, count] : statuses) {
        text += separator + std::string("status ") + std::to_string(status) + ": " + std::to_string(count);
        separator = ", ";
    }
    return text;
}
