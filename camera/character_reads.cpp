/*
 * Forwards each camera question to one method of Character, so that camera code can ask through
 * free functions without including the class definition.
 */
#include "camera/character_reads.h"

#include "character/class/character.h"

bool IsCharacterCameraFiltered(const Character* character) {
    // The pointer is used without a null test, here and in the reads below, so callers must have a
    // character.
    return character->CameraFilterTest();
}

uint64_t AnimationStateNameOf(const Character* character) {
    return character->GetAnimationStateName();
}

bool AnimationSupportTransformOf(const Character* character, Transform* out) {
    return character->GetAnimationSupportTransform(out);
}

bool IsCharacterAskingCameraSnap(const Character* character) {
    return character->AsksCameraSnap();
}

bool CameraStateFlagOf(const Character* character) {
    return character->GetStateFlag();
}

void SupportMotionOf(const Character* character, Vec4* translation, Quat* rotation) {
    character->GetSupportMotion(translation, rotation);
}

Transform AimTransformOf(const Character* character) {
    return character->GetAimTransform();
}
