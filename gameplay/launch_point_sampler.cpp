// The launch point of a throw, sampled from the named point of the throw's clip at its release
// moment.

#include <atomic>
#include <cmath>

#include "engine/animation/anim_clip.h"
#include "engine/world/entity_now.h"
#include "gameplay/named_point_sampler.h"

namespace {

// Below this horizontal distance to the target the throw keeps the character's own facing.
constexpr float kFacingEpsilon = 1.0e-3f;
// Where the throw leaves the hand when the clip has no named point: ahead of the chest, a
// little higher when it aims at a target.
constexpr Vec4 kPointOffset{0.0f, 1.5f, 0.3f, 0.0f};
constexpr Vec4 kTargetOffset{0.0f, 1.6f, 0.4f, 0.0f};

std::atomic<uint64_t> g_sampled{0};

}  // namespace

bool NamedPointSampler::SampleLaunchPoint(const WorldEntity* character, const AnimClip* resource,
                                          const Vec4& origin, const Vec4& target, Vec4* outLaunch,
                                          Transform* outStart, float* outRelease, GameTime* stamp,
                                          bool towardTarget, const void* /*unused*/, uint8_t /*debug*/) {
    if (resource == nullptr) return false;
    bool found = false;
    float release = AnimClip::FindEventTime(resource, kReleaseTimeName, -1.0f, &found);
    if (!found || release < 0.0f) release = kDefaultRelease;
    Transform start = character->transform;
    start.position = origin;
    Vec4 toward = target - origin;
    toward.y = 0.0f;
    toward.w = 0.0f;
    if (std::sqrt(toward.x * toward.x + toward.z * toward.z) >= kFacingEpsilon)
        start.rotation = Quat::FromForward(toward);
    Vec4 offset = towardTarget ? kTargetOffset : kPointOffset;
    if (const AnimTrack* point = AnimClip::FindTrack(resource, kLaunchPointName))
        AnimTrack::Sample(point, release, 1.0f, &offset);
    offset.w = 0.0f;
    Vec4 launch = start.position + Transform::Rotate(&start, offset);
    launch.w = 1.0f;
    *outLaunch = launch;
    if (outStart != nullptr) *outStart = start;
    if (outRelease != nullptr) *outRelease = release;
    if (stamp != nullptr) *stamp = NowOf(character);
    g_sampled.fetch_add(1, std::memory_order_relaxed);
    return true;
}

uint64_t NamedPointSampler::LaunchPointsSampled() {
    return g_sampled.load(std::memory_order_relaxed);
}
