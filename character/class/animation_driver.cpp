#include "character/class/animation_driver.h"

#include "character/class/character.h"

void SendAnimationDriverRequest(Character* character, uint64_t key) {
    AnimationDriver* driver = character->GetAnimationDriver();
    if (driver == nullptr) return;
    const AnimationDriverRequest request{key, {}, -1};
    driver->SubmitRequest(request);
}
