/*
 * Builds start notices and keeps, for each entity, how many were posted and a copy of the latest.
 * A caller constructs a notice, fills it through the setters and posts it; posting and the two
 * queries then meet in one map under one mutex. Earlier notices survive only in the count, and
 * records stay until ForgetAnimStartNotices clears the whole map.
 */
#include "engine/animation/anim_start_notice.h"

#include <mutex>
#include <unordered_map>

#include "engine/animation/anim_request.h"

// Read at construction, so a change reaches only notices built after it.
uint32_t g_animStartNoticeDefaultWord = 0;

namespace {

struct PostedNotices {
    int32_t count = 0;
    AnimStartNotice last;
};

std::mutex g_noticeMutex;
// The entity's address serves purely as a key; nothing here reads through it.
std::unordered_map<const WorldEntity*, PostedNotices> g_notices;

}  // namespace

AnimStartNotice::AnimStartNotice()
    : kind(3),
      times{-1.0f, -1.0f, -1.0f},
      rate(1.0f),
      words{},
      defaultWord(g_animStartNoticeDefaultWord),
      zero(0),
      channelId(0),
      stateHash(0),
      entryKey(0),
      directKey(0) {}

void AnimStartNotice::Set(AnimStartNotice* notice, uint32_t channelId, uint64_t stateHash) {
    notice->channelId = channelId;
    notice->stateHash = stateHash;
}

// Leaves channelId and directKey as they were, both 0 on a fresh notice.
void AnimStartNotice::SetFromEntry(AnimStartNotice* notice, uint64_t entryKey, uint64_t stateHash) {
    notice->entryKey = entryKey;
    notice->stateHash = stateHash;
}

// With a null state the notice keeps the hash it already had.
void AnimStartNotice::SetFromStateRecord(AnimStartNotice* notice, const AnimState* state) {
    if (state != nullptr) notice->stateHash = state->nameHash;
}

// Reads two floats, so timing must point to at least two; times[2] keeps its value.
void AnimStartNotice::SetTiming(AnimStartNotice* notice, const float* timing) {
    notice->times[0] = timing[0];
    notice->times[1] = timing[1];
}

void Entity::PostAnimStartNotice(const WorldEntity* entity, const AnimStartNotice& notice) {
    if (entity == nullptr) return;
    std::lock_guard<std::mutex> lock(g_noticeMutex);
    // The first post for an entity creates its record with count 0, which the next line makes 1.
    PostedNotices& posted = g_notices[entity];
    ++posted.count;
    posted.last = notice;
}

int32_t Entity::CountAnimStartNotices(const WorldEntity* entity) {
    std::lock_guard<std::mutex> lock(g_noticeMutex);
    const auto found = g_notices.find(entity);
    return found != g_notices.end() ? found->second.count : 0;
}

bool Entity::GetLastAnimStartNotice(const WorldEntity* entity, AnimStartNotice* out) {
    std::lock_guard<std::mutex> lock(g_noticeMutex);
    const auto found = g_notices.find(entity);
    // For an entity with no record, out is left untouched.
    if (found == g_notices.end()) return false;
    *out = found->second.last;
    return true;
}

void Entity::ForgetAnimStartNotices() {
    std::lock_guard<std::mutex> lock(g_noticeMutex);
    g_notices.clear();
}
