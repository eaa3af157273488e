/*
 * Starts clip requests on an animation component and records what was played, so that later calls
 * can find the clip, align it or detach it. SetOverrideClip picks a clip for the next Play, which
 * passes the request on to AnimRequest and fills in the request's fields only once that succeeds.
 * SetEndTransform and Align belong after Play, because Play clears their marks. The turn and key
 * setters just write values to the component.
 */
#include "engine/animation/motion_request.h"

#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"

namespace {

constexpr uint64_t kRootTrack = 0x509903bb65ac341e;

}  // namespace

void MotionRequest::Init(MotionRequest* request) {
    *request = MotionRequest{};
    // The base set-up and the identity transforms come after the wholesale assignment, which would
    // otherwise wipe them.
    AnimRequest::Init(request);
    Transform::InitIdentity(&request->at);
    Transform::InitIdentity(&request->end);
    Transform::InitIdentity(&request->alignTarget);
}

bool MotionRequest::Play(MotionRequest* request, AnimationComponent* component, uint64_t name,
                         const AnimPlayParams& params, uint8_t flags) {
    if (component == nullptr) return false;
    // With name A and a selected override B, the request keeps A as its name and B as its clip;
    // with no override both are A.
    const uint64_t clipKey = component->overrideClip != 0 ? component->overrideClip : name;
    ClipHandle handle{clipKey};
    const AnimClip* clip = ResourceHandle::Resolve(&handle);
    const float duration = clip != nullptr ? AnimClip::GetDuration(clip) : 0.0f;
    if (!AnimRequest::Play(request, component, name, params.mode, params.blendIn, params.blendOut, flags,
                           duration, true))
        return false;
    // The override is used up only here, after a successful start, so a refused play leaves it for
    // the next attempt.
    component->overrideClip = 0;
    component->overrideClipFlag = 0;
    request->name = name;
    request->clip = clipKey;
    request->variation = params.variation;
    // Without a target the request keeps the transform from its earlier play or from Init.
    if (params.hasTarget != 0) request->at = params.target;
    request->hasEnd = 0;
    request->aligned = 0;
    request->layerName = 0;
    request->plays += 1;
    request->component = component;
    return true;
}

bool MotionRequest::PlayFrom(MotionRequest* request, AnimationComponent* component, uint64_t name,
                             uint8_t flag, const Transform& start, float blend) {
    AnimPlayParams params;
    params.target = start;
    params.hasTarget = 1;
    params.blendIn = blend;
    params.blendOut = blend;
    return Play(request, component, name, params, flag);
}

void MotionRequest::SetEndTransform(MotionRequest* request, const Transform& end) {
    request->end = end;
    request->hasEnd = 1;
}

const AnimClip* MotionRequest::CurrentClip(const MotionRequest* request) {
    // The clip key can outlast the playing, so the status decides first.
    if (!IsActive(request)) return nullptr;
    ClipHandle handle{request->clip};
    return ResourceHandle::Resolve(&handle);
}

bool MotionRequest::HasAlignmentTrack(const AnimClip* clip) {
    return clip != nullptr && AnimClip::FindTrack(clip, kRootTrack) != nullptr;
}

void MotionRequest::Align(MotionRequest* request, const float window[2], const Transform& target,
                          float weight) {
    request->alignTarget = target;
    request->alignWindow[0] = window[0];
    request->alignWindow[1] = window[1];
    request->alignWeight = weight;
    request->aligned = 1;
}

void MotionRequest::Reset(MotionRequest* request, AnimationComponent* component) {
    AnimRequest::Stop(request, component);
    // The name and the component pointer are kept, so Release can still find the graph after a
    // reset.
    request->clip = 0;
    request->hasEnd = 0;
    request->aligned = 0;
}

void MotionRequest::Release(MotionRequest* request) {
    AnimationComponent* component = request->component;
    // The graph may already point at another request's state, which must stay in place, so the
    // pointer is cleared only if it is this one's. Left alone, it would dangle once this request's
    // memory is gone.
    if (component != nullptr && component->graph.activeState == &request->state)
        component->graph.activeState = nullptr;
}

void SetOverrideClip(AnimationComponent* component, uint64_t clip, uint8_t flag) {
    if (component == nullptr) return;
    component->overrideClip = clip;
    component->overrideClipFlag = flag;
}

void StartTurn(AnimationComponent* component, uint64_t /*animationSetId*/, float angle) {
    if (component != nullptr) component->motion.turnAngle = angle;
}

void StopTurn(AnimationComponent* component, uint64_t /*animationSetId*/, float angle) {
    // Writes the same field as StartTurn, so the later call of the two decides the angle.
    if (component != nullptr) component->motion.turnAngle = angle;
}

void SetAnimationPlaybackKeys(AnimationComponent* component, uint64_t a, uint64_t b, uint64_t c) {
    if (component == nullptr) return;
    component->playback.keys[0] = a;
    component->playback.keys[1] = b;
    component->playback.keys[2] = c;
}
