// The events a character's clips raise reach its class first, as module events; what the class
// does not take goes on to the entity's named-event handling.

#include "character/class/character.h"
#include "engine/animation/clip_events.h"

namespace {

bool OfferToCharacter(WorldEntity* entity, const NamedEventSource* source) {
    Character* character = Character::Cast(entity);
    return character != nullptr && character->HandleModuleEvent(source);
}

const bool kOwnerHandlerSet = [] {
    ClipEvents::SetOwnerHandler(&OfferToCharacter);
    return true;
}();

}  // namespace
