// The character's acceptance of a request: its own request test decides, for the entity that
// asks.

#include "character/class/character_request.h"
#include "character/class/character.h"

bool Character::AcceptsRequest(const CharacterRequest& request) const {
    return CanAcceptRequest(request.requester);
}
