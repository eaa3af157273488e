/*
 * Turns publications on a prepared record into entries of one shared, bounded log, from which
 * Latest answers by id.
 */
#include "engine/data/value_channel.h"

#include <string_view>

#include "engine/core/name_hash.h"
#include "engine/data/post_log.h"

namespace {

constinit PostLog<ValueChannelPost, ValueChannel::kCapacity> g_posts;

}  // namespace

namespace ValueChannel {

void Prepare(ValueChannelRecord* record, const char* text) {
    // The pointer is kept, not the characters, so the text must stay alive and unchanged while the
    // record is in use.
    record->text = text;
    record->textHash = text != nullptr ? HashName64(std::string_view(text)) : 0;
}

void Publish(uint64_t id, const ValueChannelRecord* record, int32_t value, int32_t category, float factor,
             GameTime duration, bool flag) {
    // The null text is what marks an unusable record; its hash of 0 is not tested.
    if (record == nullptr || record->text == nullptr) return;
    g_posts.Append(
        {id, record->textHash, value, category, factor, duration, static_cast<uint8_t>(flag ? 1 : 0)});
}

bool Latest(uint64_t id, ValueChannelPost* out) {
    return g_posts.Latest(&ValueChannelPost::id, id, out);
}

uint64_t PublishCount() {
    return g_posts.Count();
}

void Reset() {
    g_posts.Reset();
}

}  // namespace ValueChannel
