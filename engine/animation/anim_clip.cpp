/*
 * Files animation clips by 64-bit key in one process-wide library and works out what a single clip
 * does at a given time. Clips come in through File, which stores the caller's pointer, or through
 * AddFromData, which checks the data and stores a copy. The samplers find a track by name, let
 * AnimTrack::Sample scale its displacement and turn, and write the result out as a transform. The
 * library's mutex guards the map and the stored copies; a clip's own fields are read without it.
 */
#include "engine/animation/anim_clip.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>

#include "engine/animation/animation.h"
#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"

namespace {

struct ClipLibrary {
    std::mutex lock;
    std::map<uint64_t, const AnimClip*> clips;
    // A deque keeps its elements' addresses when it grows at the end, and the map points at those
    // elements; a vector could move them and leave the map dangling.
    std::deque<AnimClip> fromData;  // the data's clips, kept while the program runs
};

ClipLibrary& Library() {
    static ClipLibrary library;
    return library;
}

const AnimClip* Find(uint64_t key) {
    ClipLibrary& library = Library();
    std::lock_guard<std::mutex> hold(library.lock);
    const auto found = library.clips.find(key);
    return found != library.clips.end() ? found->second : nullptr;
}

}  // namespace

bool AnimClip::ComputeStartTransform(uint32_t rigId, const AnimClip* clip, float /*playRate*/,
                                     const Transform* /*end*/, uint64_t /*variantKey*/, Transform* out,
                                     bool /*flag*/) {
    if (clip->hasStart == 0 || (clip->rigId != 0 && clip->rigId != rigId)) return false;
    Transform::Assign(out, &clip->startOffset);
    return true;
}

// The weight scales the time, so t 0.5 at weight 0.5 gives a quarter of both the displacement and
// the turn.
Vec4* AnimTrack::Sample(const AnimTrack* track, float t, float weight, Vec4* out, Quat* rotation) {
    *out = track->displacement * (t * weight);
    if (rotation != nullptr) {
        // The share t of the track's turn, by slerp from the identity.
        const Quat& q = track->rotation;
        const float w = std::clamp(q.w, -1.0f, 1.0f);
        // w is the cosine of half the turn: 0.7071 means 90 degrees, and t 0.5 at weight 1 leaves
        // an angle of 0.785, or 45 degrees.
        const float angle = 2.0f * std::acos(w) * t * weight;
        const float s = std::sqrt(std::max(0.0f, 1.0f - w * w));
        // With almost no vector part there is no axis to turn about, and dividing by s would blow
        // up.
        if (s < 1.0e-6f) {
            *rotation = Quat{};
        } else {
            // Shrinks the vector part to the smaller turn: for 45 of 90 degrees k is 0.3827 /
            // 0.7071 = 0.5412.
            const float k = std::sin(angle * 0.5f) / s;
            *rotation = Quat{q.x * k, q.y * k, q.z * k, std::cos(angle * 0.5f)};
        }
    }
    return out;
}

const AnimTrack* AnimClip::FindTrack(const AnimClip* clip, uint64_t name) {
    if (clip == nullptr) return nullptr;
    // The second bound keeps a trackCount above kMaxTracks from reading past the array.
    for (int32_t i = 0; i < clip->trackCount && i < kMaxTracks; ++i)
        if (clip->tracks[i].name == name) return &clip->tracks[i];
    return nullptr;
}

// The found flag is written before the null test, so it must point somewhere even without a clip.
float AnimClip::FindEventTime(const AnimClip* clip, uint64_t event, float defaultTime, bool* found) {
    *found = false;
    if (clip == nullptr) return defaultTime;
    for (int32_t i = 0; i < clip->eventCount && i < kMaxEvents; ++i) {
        if (clip->events[i].name != event) continue;
        *found = true;
        return clip->events[i].time;
    }
    return defaultTime;
}

bool AnimClip::SampleRootMotion(uint32_t /*rigId*/, const AnimClip* clip, float t, const Transform& start,
                                uint64_t track, Transform* out) {
    const AnimTrack* found = FindTrack(clip, track);
    if (found == nullptr) return false;
    Vec4 moved;
    Quat turn;
    // Times outside [0, 1] hold at the track's ends rather than extrapolate.
    AnimTrack::Sample(found, std::clamp(t, 0.0f, 1.0f), 1.0f, &moved, &turn);
    Transform local{moved, turn};
    local.position.w = 1.0f;
    Transform::Multiply(out, &local, &start);
    return true;
}

bool AnimClip::ComputeTrackStart(uint32_t rigId, const AnimClip* clip, uint64_t track,
                                 const Transform& reference, Transform* out) {
    if (clip == nullptr || (clip->rigId != 0 && clip->rigId != rigId)) return false;
    const AnimTrack* found = FindTrack(clip, track);
    if (found == nullptr) return false;
    Transform local{found->startPosition, found->startRotation};
    local.position.w = 1.0f;
    Transform::Multiply(out, &local, &reference);
    return true;
}

Transform AnimClip::SampleRootMotionEnd(const AnimClip* clip, float t, const Transform& start) {
    // SampleRootMotion leaves its output alone when it fails, so this copy is what makes start the
    // fallback.
    Transform end = start;
    SampleRootMotion(0, clip, t, start, 0x5fed8d7a1d8cf89, &end);
    return end;
}

bool AnimClip::ComputeAlignment(uint32_t /*rigId*/, const AnimClip* clip, const Transform& /*from*/,
                                Transform* out) {
    if (clip == nullptr || clip->hasAlignment == 0) return false;
    *out = clip->alignment;
    return true;
}

bool AnimClip::FitToPoint(uint32_t rigId, const AnimClip* clip, const Transform& from, Transform* out) {
    return ComputeAlignment(rigId, clip, from, out);
}

float AnimClip::GetBlendTime(const AnimClip* clip, float startTime, float blend) {
    if (clip == nullptr) return blend;
    if (clip->blendBound >= 0.0f) return clip->blendBound;
    // A 2 second clip entered at 0.25 has 1.5 seconds left; a start past 1 gives 0, not a negative
    // blend.
    return clip->duration * std::max(0.0f, 1.0f - startTime);
}

const AnimClip* AnimationComponent::GetResource(const AnimationComponent* component, uint64_t key) {
    return component != nullptr ? Find(key) : nullptr;
}

const AnimClip* ResourceHandle::Resolve(const ClipHandle* handle) {
    return handle != nullptr ? Find(handle->key) : nullptr;
}

ClipHandle* AnimationComponent::FindClip(const AnimationComponent* component, ClipHandle* out, uint64_t key) {
    if (component == nullptr || Find(key) == nullptr) return nullptr;
    out->key = key;
    return out;
}

bool AnimationComponent::QueryClipTrack(AnimationComponent* component, uint64_t clip, uint64_t track,
                                        float* out) {
    if (component == nullptr) return false;
    // Counts queries that find nothing too.
    ++component->trackQueries;
    const AnimClip* found = Find(clip);
    const AnimTrack* named = found != nullptr ? AnimClip::FindTrack(found, track) : nullptr;
    if (named == nullptr) return false;
    *out = named->value;
    return true;
}

namespace AnimClips {

const AnimClip* Find(uint64_t key) {
    // The leading :: reaches the file-local lookup; a bare Find would be this function calling
    // itself without end.
    return ::Find(key);
}

void File(const AnimClip* clip) {
    ClipLibrary& library = Library();
    std::lock_guard<std::mutex> hold(library.lock);
    library.clips[clip->key] = clip;
}

bool AddFromData(uint64_t key, const PropertyTree* data, const char** whyRefused) {
    AnimClip clip;
    clip.key = key;
    clip.duration = static_cast<float>(data->GetFloat(HashName64("duration"), 0.0));
    // Written as a negated comparison so that NaN is refused too.
    if (!(clip.duration > 0.0f) || !std::isfinite(clip.duration)) {
        *whyRefused = "its duration is not a number of seconds above 0";
        return false;
    }
    if (const PropertyValue* window = data->Find(HashName64("alignWindow"))) {
        const PropertyTree* ends = window->kind == PropertyKind::kList ? window->tree : nullptr;
        // Whole numbers count as well, so [0, 1] is accepted; any other kind becomes -1 and fails
        // the range test below.
        const auto number = [](const PropertyValue* value) {
            return value->kind == PropertyKind::kInt     ? static_cast<double>(value->intValue)
                   : value->kind == PropertyKind::kFloat ? value->floatValue
                                                         : -1.0;
        };
        const double from = ends != nullptr && ends->Count() == 2 ? number(ends->At(0)) : -1.0;
        const double to = ends != nullptr && ends->Count() == 2 ? number(ends->At(1)) : -1.0;
        if (!(from >= 0.0 && from <= to && to <= 1.0)) {
            *whyRefused = "its alignment window is not two times from 0 to 1 in order";
            return false;
        }
        clip.alignWindow[0] = static_cast<float>(from);
        clip.alignWindow[1] = static_cast<float>(to);
    }
    ClipLibrary& library = Library();
    std::lock_guard<std::mutex> hold(library.lock);
    // Filed here directly, since File would lock the same mutex again. A key added twice gets a
    // second copy, and pointers to the first stay valid.
    const AnimClip* kept = &library.fromData.emplace_back(clip);
    library.clips[key] = kept;
    return true;
}

// A clip from data leaves the map but stays in fromData, so pointers already handed out still
// hold.
void Remove(uint64_t key) {
    ClipLibrary& library = Library();
    std::lock_guard<std::mutex> hold(library.lock);
    library.clips.erase(key);
}

void Reset() {
    ClipLibrary& library = Library();
    std::lock_guard<std::mutex> hold(library.lock);
    library.clips.clear();
}

}  // namespace AnimClips

bool AnimClip::SampleJoint(uint32_t rigId, const AnimClip* clip, uint64_t joint, float time, Transform* out,
                           bool loop, int32_t /*optionA*/, int32_t /*optionB*/) {
    if (clip == nullptr || (clip->rigId != 0 && clip->rigId != rigId)) return false;
    const AnimTrack* track = FindTrack(clip, joint);
    if (track == nullptr) return false;
    // Looping, 1.25 becomes 0.25 and -0.25 becomes 0.75; exactly 1 wraps to the clip's start,
    // while clamped it is the end.
    const float t = loop ? time - std::floor(time) : std::clamp(time, 0.0f, 1.0f);
    Vec4 displacement;
    Quat turn;
    AnimTrack::Sample(track, t, 1.0f, &displacement, &turn);
    out->position = Vec4{displacement.x, displacement.y, displacement.z, 1.0f};
    out->rotation = turn;
    return true;
}

bool AnimationResource::FindTag(const AnimClip* clip, uint64_t tag) {
    for (int32_t i = 0; i < clip->tagCount && i < AnimClip::kMaxTags; ++i)
        if (clip->tags[i] == tag) return true;
    return false;
}
