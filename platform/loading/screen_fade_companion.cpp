/*
 * Makes, removes, queries and messages the engine entity that accompanies the screen fade overlay.
 * A static initialiser hands the overlay a table of these functions, and the overlay then calls
 * them with the handle it keeps; nothing about the entity is stored here.
 */
#include "platform/loading/screen_fade_companion.h"

#include "engine/core/services.h"
#include "engine/render/companion_entity.h"
#include "engine/world/messages.h"
#include "engine/world/template_service.h"

namespace {

// Null for an entity of another type as well as for a handle that resolves to null, so callers
// test the result.
CompanionEntity* CompanionOf(const EntityHandle& entity) {
    return dynamic_cast<CompanionEntity*>(entity.Resolve());
}

// Writes the handle only once the entity exists; on failure the caller's handle is left as it was.
bool CreateCompanion(EntityHandle* out) {
    const EntityHandle source =
        TemplateService::ViewSource(ServiceLocator::GetAs<TemplateService>(kTemplateServiceId));
    CompanionEntity* companion = CompanionEntity::Create(source.ResolveAndTouch(), kScreenFadeCompanionName,
                                                         kScreenFadeCompanionPartName);
    if (companion == nullptr) return false;
    CompanionEntity::Configure(companion, kScreenFadeCompanionConfiguration);
    NamedValueObject::Set(&companion->values, kScreenFadeCompanionValue, 1, 0);
    *out = companion->GetHandle();
    // The part is optional: without it the companion still counts as made.
    if (CompanionEntity::Part* part = CompanionEntity::FindPart(companion, kScreenFadeCompanionPartName))
        NamedValueObject::Set(&part->values, kScreenFadeCompanionPartValue, 1, 0);
    return true;
}

void RemoveCompanion(const EntityHandle& entity) {
    TemplateService::ReleaseEntity(entity.Resolve());
}

uint64_t CompanionState(const EntityHandle& entity) {
    const CompanionEntity* companion = CompanionOf(entity);
    return companion != nullptr ? companion->state : 0;
}

void SendState(const EntityHandle& entity, uint64_t message, float argument) {
    TypedValue answer;
    SendNamedMessage(&answer, entity, message, EntityHandle{}, TypedValue::MakeFloat(argument));
}

void NoteMarkAge(const EntityHandle& entity, bool markOld) {
    if (CompanionEntity* companion = CompanionOf(entity)) companion->NoteMarkAge(markOld);
}

// Has to stand before the flag below, whose initialiser passes on its address.
const ScreenFadeCompanion kProgramCompanion = {CreateCompanion, RemoveCompanion, CompanionState, SendState,
                                               NoteMarkAge};

[[maybe_unused]] const bool g_companionFiled = (SetScreenFadeCompanion(&kProgramCompanion), true);

}  // namespace

const ScreenFadeCompanion* GetProgramScreenFadeCompanion() {
    return &kProgramCompanion;
}
