#pragma once

#include <cstdint>

// What the cameras ask of the character they follow or frame, beyond its class's own operations.

class Character;
struct Quat;
struct Transform;
struct Vec4;

// The answer of the component the character keeps for the camera's collision filter.
bool IsCharacterCameraFiltered(const Character* character);
// The name of the character's current animation state; 0 for none.
uint64_t AnimationStateNameOf(const Character* character);
// out := the transform of what the character's animation stands on; false when there is none.
bool AnimationSupportTransformOf(const Character* character, Transform* out);
// Whether the character asks the camera to snap to it.
bool IsCharacterAskingCameraSnap(const Character* character);
// The character's state flag for a following camera.
bool CameraStateFlagOf(const Character* character);
// The motion of the ground under the character since the last frame.
void SupportMotionOf(const Character* character, Vec4* translation, Quat* rotation);
// Where and how the character aims.
Transform AimTransformOf(const Character* character);
