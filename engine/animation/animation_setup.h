#pragma once

// What a class defines in an animation component as it sets the component up: node kinds with
// their records (and which were activated), parameters with their first value, index, kind and
// group, and the pose binding it bound and finished. Kept per component until released; the
// component's own parameters are made beside it by the caller.

#include <cstdint>

struct AnimationComponent;

struct AnimationSetupRecord {
    static constexpr int32_t kMaxNodes = 4;
    static constexpr int32_t kMaxParameters = 16;
    struct Node {
        uint64_t kind;
        int32_t words[4];
        uint8_t active;
    };
    struct Parameter {
        uint64_t name;
        int32_t firstValue;
        int32_t index;
        int32_t kind;
        int32_t group;
    };
    const AnimationComponent* component = nullptr;
    Node nodes[kMaxNodes] = {};
    int32_t nodeCount = 0;
    Parameter parameters[kMaxParameters] = {};
    int32_t parameterCount = 0;
    int32_t poseBinding = 0;
    uint8_t poseBindingFinished = 0;
};

namespace AnimationSetups {
constexpr int32_t kCapacity = 64;
// The component's record, made empty on first use; null for a null component or a full table.
AnimationSetupRecord* For(const AnimationComponent* component);
const AnimationSetupRecord* Find(const AnimationComponent* component);
void Release(const AnimationComponent* component);
// A node of the kind with its record; the existing one (its record replaced) when the kind is
// known; null when the record is full.
AnimationSetupRecord::Node* DefineNode(AnimationSetupRecord* record, uint64_t kind,
                                       const int32_t (&words)[4]);
// False for a kind the record does not define.
bool ActivateNode(AnimationSetupRecord* record, uint64_t kind);
// False when the record is full.
bool DefineParameter(AnimationSetupRecord* record, const AnimationSetupRecord::Parameter& parameter);
const AnimationSetupRecord::Parameter* FindParameter(const AnimationSetupRecord* record, uint64_t name);
void BindPose(AnimationSetupRecord* record, int32_t binding);
void FinishPoseBinding(AnimationSetupRecord* record);
int32_t Count();
void Reset();
}  // namespace AnimationSetups
