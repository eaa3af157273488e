#include "engine/data/value_channel.h"

#include <mutex>
#include <string_view>

#include "engine/core/name_hash.h"

namespace {

std::mutex g_lock;
ValueChannelPost g_posts[ValueChannel::kCapacity];
uint64_t g_postCount = 0;

}  // namespace

namespace ValueChannel {

void Prepare(ValueChannelRecord* record, const char* text) {
    record->text = text;
    record->textHash = text != nullptr ? HashName64(std::string_view(text)) : 0;
}

void Publish(uint64_t id, const ValueChannelRecord* record, int32_t value, int32_t category, float factor,
             GameTime duration, bool flag) {
    if (record == nullptr || record->text == nullptr) return;
    const std::lock_guard guard(g_lock);
    g_posts[g_postCount % kCapacity] = {
        id, record->textHash, value, category, factor, duration, static_cast<uint8_t>(flag ? 1 : 0)};
    ++g_postCount;
}

bool Latest(uint64_t id, ValueChannelPost* out) {
    const std::lock_guard guard(g_lock);
    const uint64_t kept = g_postCount < kCapacity ? g_postCount : kCapacity;
    for (uint64_t back = 1; back <= kept; ++back) {
        const ValueChannelPost& post = g_posts[(g_postCount - back) % kCapacity];
        if (post.id != id) continue;
        *out = post;
        return true;
    }
    return false;
}

uint64_t PublishCount() {
    const std::lock_guard guard(g_lock);
    return g_postCount;
}

void Reset() {
    const std::lock_guard guard(g_lock);
    g_postCount = 0;
}

}  // namespace ValueChannel
