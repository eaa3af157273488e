/*
 * Keeps yes/no answers in a locked table of fixed capacity, matched by key through a predicate.
 */
#include "engine/data/setting_queries.h"

#include "engine/sync/locked_table.h"

namespace {

struct Answer {
    uint64_t key;
    bool answer;
};

LockedTable<Answer, EngineSettings::kQueryCapacity> g_answers;

auto Of(uint64_t key) {
    return [key](const Answer& entry) { return entry.key == key; };
}

}  // namespace

bool EngineSettings::Query(uint64_t key) {
    // This starting value is the answer for a key without an entry, as only a matching entry
    // overwrites it.
    bool answer = false;
    g_answers.With(Of(key), [&](const Answer& entry) { answer = entry.answer; });
    return answer;
}

bool EngineSettings::SetQueryAnswer(uint64_t key, bool answer) {
    return g_answers.Put(Of(key), Answer{key, answer});
}

void EngineSettings::ResetQueryAnswers() {
    g_answers.Clear();
}
