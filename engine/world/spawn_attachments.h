#pragma once

// What the engine asks the application for at an entity's spawn: the entity's modifier, whose
// spawn-time initialise it runs at once, and, when the spawn description names an attachment
// key, an attachment object. Both leave with the entity: the modifier's removal from its owner
// runs first.

#include <cstdint>
#include <string_view>

#include "engine/core/name_hash.h"
#include "engine/world/entity.h"
#include "engine/world/messages.h"

class AttachmentObject;
class ModifierBase;
struct SpawnParameterSet;

// The spawn description's key of the attachment the entity asks for.
constexpr uint64_t kSpawnAttachmentKey = HashName64(std::string_view("attachment"));

namespace SpawnAttachments {

// Asks service 0 for the entity's modifier and attachment; nothing without service 0.
void Attach(WorldEntity* entity, const SpawnParameterSet* params);
// The modifier's removal from its owner and both objects' end.
void Release(WorldEntity* entity);
// The message goes to the entity's modifier, when it has one, before the entity takes it.
void DeliverToModifier(WorldEntity* entity, NamedMessage* message);
AttachmentObject* GetAttachment(const WorldEntity* entity);
// Gives the entity an attachment object made elsewhere; null takes it away without ending it.
void SetAttachment(const WorldEntity* entity, AttachmentObject* object);

uint64_t ModifiersMade();
uint64_t AttachmentsMade();
void ResetCounts();

}  // namespace SpawnAttachments
