#include "components/character_component6.h"

#include <cstring>
#include <new>

#include "character/character_fwd.h"
#include "components/component_frame_work.h"
#include "engine/animation/anim_source.h"
#include "engine/animation/animation.h"
#include "engine/animation/target_params.h"
#include "engine/core/random.h"
#include "engine/memory/memory.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"

float IdleVariationTuning::gIdleVariationDelay = 8.0f;
float IdleVariationTuning::gIdleVariationBlendIn = 0.4f;
float IdleVariationTuning::gIdleVariationBlendOut = 0.4f;
uint8_t IdleVariationTuning::gIdleVariationBlendInFlag = 0;
uint8_t IdleVariationTuning::gIdleVariationBlendOutFlag = 0;

using namespace IdleVariationTuning;

CharacterComponent6* CharacterComponent6::Create(Character* character) {
    void* block = MemAlloc(sizeof(CharacterComponent6));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterComponent6));
    auto* component = new (block) CharacterComponent6();
    component->entity = EntityOf(character);
    return component;
}

bool CharacterComponent6::PlayIdleAction(CharacterComponent6* c, uint64_t clip) {
    if (c->entity == nullptr) return false;
    TargetParams params;
    TargetParams::Init(&params);
    TargetParams::SetTarget(&params, &c->entity->transform);
    Entity::PrepareAnimation(c->entity, clip, 0);
    AnimActionPlayer::Play(&c->player, Entity::GetAnimationComponent(c->entity), kIdleAction, &params, 1);
    return true;
}

void CharacterComponent6::UpdateVariation(CharacterComponent6* c) {
    AnimationComponent* animation = Entity::GetAnimationComponent(c->entity);
    const AnimState* node = AnimGraph::GetActiveState(AnimationComponent::GetGraph(animation));
    const uint64_t id = node != nullptr ? node->nameHash : 0;
    AnimParameter* parameter = AnimationComponent::FindParameter(animation, kVariationParameter);
    if (parameter == nullptr) return;
    const AnimSource* source = GetAnimSource(parameter);
    c->variantState = source != nullptr ? source->clip : 0;
    const bool sourcePlays = c->variantState != 0;
    const GameTime now = NowOf(c->entity);
    if (id == kIdleState) {
        if (now - c->idleStamp <
            static_cast<GameTime>(gIdleVariationDelay * static_cast<float>(kIdleDelayScale)))
            return;
        if (sourcePlays) return;
        // The pick draws once: the variation, or none for the last share of the draw.
        const int32_t picked = static_cast<int32_t>(RandomFloat01() * (kVariations + 1));
        if (picked > 0 && picked <= kVariations) {
            c->pickedVariant = picked;
            AnimParameter::SetFloat(parameter, kParamFullValue, gIdleVariationBlendIn,
                                    gIdleVariationBlendInFlag);
        } else {
            c->pickedVariant = 0;
            AnimParameter::SetFloat(parameter, 0.0f, gIdleVariationBlendOut, gIdleVariationBlendOutFlag);
        }
        return;
    }
    // Any frame out of idle starts the wait again.
    c->idleStamp = now;
    if (c->pickedVariant != 0 || parameter->value >= kParamFullValue) {
        AnimParameter::SetFloat(parameter, 0.0f, gIdleVariationBlendOut, gIdleVariationBlendOutFlag);
        c->pickedVariant = 0;
    }
}

void CharacterComponent6::FrameWork() {
    ComponentFrameWork::Note(6);
    AnimActionPlayer::Update(&player);
    UpdateVariation(this);
}
