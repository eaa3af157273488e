#include "families/steering/steering_behaviours.h"

namespace {

void NoAvoidance(FamilyAEntity*, SteeringContext*, bool, SteeringOutput* out) {
    SteeringOutput::Init(out);
}
void NoSeparation(FamilyAEntity*, SteeringContext*, float, float, float, SteeringOutput* out) {
    SteeringOutput::Init(out);
}
void NoSeek(FamilyAEntity*, SteeringContext*, const Vec4&, float, float, SteeringOutput* out) {
    SteeringOutput::Init(out);
}
void NoAlign(FamilyAEntity*, SteeringContext*, float, float, SteeringOutput* out) {
    SteeringOutput::Init(out);
}
void NoCorridor(FamilyAEntity*, SteeringContext*, float, float, SteeringOutput* out) {
    SteeringOutput::Init(out);
}
void NoFollowSpeed(FamilyAEntity*, SteeringContext*, float, SteeringOutput* out) {
    SteeringOutput::Init(out);
}
bool NoArrival(FamilyAEntity*, SteeringContext*, const Vec4&) {
    return false;
}
WorldEntity* NothingSensed(FamilyAEntity*, SteeringContext*, int32_t, int32_t* kind) {
    *kind = 0;
    return nullptr;
}
void NoPathStep(FamilyAEntity*, SteeringContext*) {}
void NoReaction(FamilyAEntity*, const LocalPlayerRecord*) {}

constexpr FamilyASteeringBehaviours kNeutral = {&NoAvoidance, &NoSeparation,  &NoSeek,    &NoAlign,
                                                &NoCorridor,  &NoFollowSpeed, &NoArrival, &NothingSensed,
                                                &NoPathStep,  &NoReaction};

FamilyASteeringBehaviours g_behaviours = kNeutral;

}  // namespace

SteeringOutput* SteeringOutput::Init(SteeringOutput* output) {
    output->force = Vec4{};
    output->speedChange = Vec4{};
    output->turnRate = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
    output->strength = Vec4{};
    output->innerStrength = Vec4{};
    return output;
}

FamilyASteeringBehaviours* FamilyASteeringBehaviours::Get() {
    return &g_behaviours;
}

void FamilyASteeringBehaviours::Reset() {
    g_behaviours = kNeutral;
}
