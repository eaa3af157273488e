// What the movement component and a following camera ask of the character: whether it can
// head a way, the controller that carries its motion, the nodes that follow it, and the
// camera profile its active module asks for.

#include "behaviour/behaviour_module.h"
#include "character/class/character.h"
#include "engine/animation/root_motion.h"
#include "engine/navigation/locomotion.h"
#include "engine/navigation/motion_controller.h"

bool Character::CanHeadTo(float /*heading*/) const {
    return Locomotion::IsUnblocked(this);
}

MotionController* Character::GetMotionController(uint64_t id) const {
    return MotionController::Find(this, id);
}

TravelContext* Character::GetTravelContext() const {
    return RootMotion::GetTravelContext(this);
}

uint64_t Character::GetModuleCameraProfile() const {
    return activeModule != nullptr ? activeModule->GetCameraProfile() : 0;
}
