#pragma once

// Per-entity values the engine keeps beside the entity: its value channels (0 to 15, each a
// float with the mode it was last set with, and a vector), its tick mode and the name words and
// text a class gives it. All leave with the entity.

#include <cstdint>
#include <string>

#include "engine/world/entity.h"

namespace Entity {

constexpr int32_t kChannelCount = 16;

// Nothing for a channel outside 0 to 15 or a null entity.
void SetChannelValue(const WorldEntity* entity, int32_t channel, float value, int32_t mode);
// The channel's value; 0 when it was never set.
float GetChannelValue(const WorldEntity* entity, int32_t channel);
// The channel's vector; zero when it was never set.
void SetChannelVector(const WorldEntity* entity, int32_t channel, const Vec4& value);
Vec4 GetChannelVector(const WorldEntity* entity, int32_t channel);
// The entity's name: the first word becomes its name hash, the second is kept beside it. The
// leading argument is the engine's and is not read.
void SetName(WorldEntity* entity, int32_t zero, uint64_t name, uint64_t second);
uint64_t GetSecondName(const WorldEntity* entity);
// A name given as text: its hash becomes the name hash; the text and its key are kept.
void SetNameText(WorldEntity* entity, const char* text, uint64_t key);
// The text of the last SetNameText, empty when none; the key it was given with, 0 when none.
std::string GetNameText(const WorldEntity* entity);
uint64_t GetNameTextKey(const WorldEntity* entity);
// How often the engine ticks the entity (3: every frame); 0 until set.
void SetTickMode(const WorldEntity* entity, int32_t mode);
int32_t GetTickMode(const WorldEntity* entity);
// The entity left the world.
void ReleaseChannels(const WorldEntity* entity);
void ResetChannels();

}  // namespace Entity
