#include "engine/animation/anim_request.h"

#include "engine/animation/animation.h"
#include "engine/core/time.h"

namespace {

void ReleaseGraph(AnimRequest* channel, AnimationComponent* component) {
    if (component != nullptr && component->graph.activeState == &channel->state)
        component->graph.activeState = nullptr;
}

}  // namespace

void AnimRequest::Init(AnimRequest* channel) {
    *channel = {};
    channel->state.normalisedTime = -1.0f;
}

bool AnimRequest::Play(AnimRequest* channel, AnimationComponent* component, uint64_t key, uint8_t mode,
                       float blendIn, float blendOut, uint8_t flags, float duration, bool fullBody) {
    if (component == nullptr) return false;
    if (fullBody && AnimGraph::IsBlocked(&component->graph)) return false;
    ReleaseGraph(channel, component);
    channel->status = kPlaying;
    channel->key = key;
    channel->mode = mode;
    channel->blendIn = blendIn;
    channel->blendOut = blendOut;
    channel->flags = flags;
    channel->duration = duration > 0.0f ? duration : 0.0f;
    channel->takesGraph = fullBody ? 1 : 0;
    channel->targetName = 0;
    channel->state = {key, 0.0f, 0, 0.0f};
    if (fullBody) component->graph.activeState = &channel->state;
    return true;
}

void AnimRequest::Update(AnimRequest* channel, AnimationComponent* component) {
    if (component == nullptr || channel->status != kPlaying || channel->duration <= 0.0f) return;
    channel->state.normalisedTime += GetFrameDeltaTime() / channel->duration;
    if (channel->state.normalisedTime < 1.0f) return;
    channel->state.normalisedTime = 1.0f;
    channel->status = kEnded;
    ReleaseGraph(channel, component);
}

void AnimRequest::Stop(AnimRequest* channel, AnimationComponent* component) {
    channel->status = kIdle;
    channel->state.normalisedTime = -1.0f;
    ReleaseGraph(channel, component);
}

float AnimRequest::GetProgress(const AnimRequest* channel, const AnimationComponent* component) {
    if (component == nullptr || channel->status != kPlaying) return -1.0f;
    return channel->state.normalisedTime;
}

float AnimRequest::GetDuration(const AnimRequest* channel, const AnimationComponent* component) {
    if (component == nullptr || channel->status != kPlaying) return -1.0f;
    return channel->duration;
}

AnimState* AnimRequest::GetActiveState(AnimRequest* channel, const AnimationComponent* component) {
    if (component == nullptr || channel->status != kPlaying) return nullptr;
    return &channel->state;
}

uint64_t* AnimRequest::GetRequestKey(const AnimRequest* channel, uint64_t* out,
                                     const AnimationComponent* component) {
    *out = component != nullptr && channel->status != kIdle ? channel->key : 0;
    return out;
}

bool AnimRequest::IsRunning(const AnimRequest* channel, const AnimationComponent* component) {
    return component != nullptr && channel->status == kPlaying;
}

void AnimRequest::SetTargetTransform(AnimRequest* channel, AnimationComponent* component, uint64_t name,
                                     const Transform* transform, float blend) {
    (void)blend;
    if (component == nullptr || channel->status != kPlaying) return;
    channel->targetName = transform != nullptr ? name : 0;
}

void AnimRequestB::Init(AnimRequestB* channel) {
    AnimRequest::Init(channel);
    channel->parameter = 0;
}

void AnimRequestB::InitWithParameter(AnimRequestB* channel, uint64_t parameter) {
    Init(channel);
    channel->parameter = parameter;
}
