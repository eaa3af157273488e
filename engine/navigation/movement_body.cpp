#include "engine/navigation/movement_body.h"

#include <mutex>
#include <unordered_map>

namespace {

std::mutex g_listsLock;
std::unordered_map<uint64_t, uint64_t>& Lists() {
    static std::unordered_map<uint64_t, uint64_t> lists;
    return lists;
}

}  // namespace

void FileMovementList(uint64_t key, uint64_t value) {
    std::lock_guard<std::mutex> hold(g_listsLock);
    Lists()[key] = value;
}

void ForgetMovementLists() {
    std::lock_guard<std::mutex> hold(g_listsLock);
    Lists().clear();
}

uint64_t ResolveListKey(uint64_t key) {
    std::lock_guard<std::mutex> hold(g_listsLock);
    const auto found = Lists().find(key);
    return found != Lists().end() ? found->second : 0;
}

void MovementBody::ApplySpeed(MovementBody* body, float* parameter, float speedValue, float factor) {
    if (body == nullptr || parameter == nullptr) return;
    *parameter = speedValue * factor;
}
