#pragma once

// What makes an entity a source of stimuli (an alarm post, a noise maker): the team it
// belongs to and the link its link record holds (the entity it is tied to; empty for none).
// The world files an entity's source under the entity; Entity::AsStimulusSource finds it.

#include <cstdint>

#include "engine/world/entity.h"

struct StimulusSource {
    static constexpr int32_t kFiledCapacity = 32;

    EntityHandle entity;  // the entity it is the source of
    uint8_t team = 0;
    EntityHandle link;

    // The live entity the link record holds, or null (also for null).
    static WorldEntity* GetLink(const StimulusSource* source);
};

namespace Entity {
// The entity's filed stimulus source, or null (also for null).
StimulusSource* AsStimulusSource(const WorldEntity* entity);
// Files the source under its entity; false when the filing is full or the entity empty.
bool FileStimulusSource(StimulusSource* source);
void ForgetStimulusSource(const StimulusSource* source);
}  // namespace Entity
