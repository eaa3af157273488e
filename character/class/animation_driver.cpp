/*
 * Both functions wrap their arguments in an AnimationDriverRequest for the character's driver, and
 * without a driver the request is dropped silently.
 */
#include "character/class/animation_driver.h"

#include "character/class/character.h"
#include "engine/animation/animation_request.h"

void SendAnimationDriverRequest(Character* character, uint64_t key) {
    AnimationDriver* driver = character->GetAnimationDriver();
    if (driver == nullptr) return;
    const AnimationDriverRequest request{key, {}, -1};
    driver->SubmitRequest(request);
}

void Character::PushAnimationRequest(Character* character, const AnimationRequest& request,
                                     std::source_location /*loc*/) {
    AnimationDriver* driver = character->GetAnimationDriver();
    if (driver == nullptr) return;
    // The clip serves as the key, and the player id travels in the first field.
    driver->SubmitRequest(AnimationDriverRequest{request.clip, {request.playerId, 0, 0}, -1});
}
