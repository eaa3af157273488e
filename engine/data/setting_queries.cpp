#include "engine/data/setting_queries.h"

#include <mutex>

namespace {

struct Answer {
    uint64_t key;
    bool answer;
};

std::mutex g_lock;
Answer g_answers[EngineSettings::kQueryCapacity];
int32_t g_count = 0;

}  // namespace

bool EngineSettings::Query(uint64_t key) {
    std::lock_guard<std::mutex> hold(g_lock);
    for (int32_t i = 0; i < g_count; ++i)
        if (g_answers[i].key == key) return g_answers[i].answer;
    return false;
}

bool EngineSettings::SetQueryAnswer(uint64_t key, bool answer) {
    std::lock_guard<std::mutex> hold(g_lock);
    for (int32_t i = 0; i < g_count; ++i) {
        if (g_answers[i].key != key) continue;
        g_answers[i].answer = answer;
        return true;
    }
    if (g_count == kQueryCapacity) return false;
    g_answers[g_count++] = Answer{key, answer};
    return true;
}

void EngineSettings::ResetQueryAnswers() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_count = 0;
}
