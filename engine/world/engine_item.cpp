/*
 * Answers an item's id and counts each question, null items included; relaxed order suffices
 * because the counter guards nothing else.
 */
#include "engine/world/engine_item.h"

#include <atomic>

#include "engine/world/entity.h"

namespace {

std::atomic<uint64_t> g_idQuestions{0};

}  // namespace

int32_t Item::GetId(const WorldEntity* item) {
    g_idQuestions.fetch_add(1, std::memory_order_relaxed);
    return item != nullptr ? item->id : 0;
}

uint64_t Item::IdQuestions() {
    return g_idQuestions.load(std::memory_order_relaxed);
}
