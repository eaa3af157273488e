#include "camera/character_reads.h"

#include "character/class/character.h"

bool IsCharacterCameraFiltered(const Character* character) {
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

Quat SupportRotationOf(const Character* character) {
    return character->GetSupportRotation();
}

bool IsCharacterAttachedTo(const Character* character, int32_t kind) {
    return character->IsAttachedTo(kind);
}

float HeightValueOf(const Character* character) {
    return character->GetHeightValue();
}

float HeightComponentValueOf(const Character* character) {
    return character->GetHeightComponentValue();
}

uint64_t ModuleCameraProfileOf(const Character* character) {
    return character->GetModuleCameraProfile();
}

bool PassesCameraEngineTest(const Character* character) {
    return character->CameraEngineTest();
}

bool PassesCharacterActionTest(const Character* character) {
    return character->ActionTest();
}

bool IsCharacterLocomotionActive(const Character* character, int32_t which) {
    return character->LocomotionActive(which);
}
