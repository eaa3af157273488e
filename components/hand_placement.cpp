/*
 * Works out where a character's hands belong on the object it uses and hands those goals to its IK
 * rig. PlaceHandsOnUsedObject finds the object's offset, then has VisitGraphStates blend the hand
 * tracks of the playing states into one pair of targets. The targets are moved by the offset,
 * carried through the clip's root motion and set as goals before a single solve. The used object
 * id doubles as the on switch: once it is cleared, later calls return at the first test.
 */
#include "components/hand_placement.h"

#include <algorithm>

#include "character/core/interactive_entity.h"
#include "components/character_component8.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/core/name_hash.h"
#include "engine/world/entity_state.h"

namespace {

constexpr uint64_t kWeightTracks[2] = {HashName64("hand_l_weight"), HashName64("hand_r_weight")};
constexpr uint64_t kTargetTracks[2] = {HashName64("hand_l_target"), HashName64("hand_r_target")};
// The hand has to stay last in each row, because the goal is set on the last bone looked up.
constexpr uint64_t kHandBones[2][3] = {
    {HashName64("upperarm_l"), HashName64("forearm_l"), HashName64("hand_l")},
    {HashName64("upperarm_r"), HashName64("forearm_r"), HashName64("hand_r")},
};
constexpr float kTrackDefaultWeight = 1.0f;
constexpr float kMinimumWeight = 0.01f;
constexpr uint64_t kNoPlacementSetting = 0xff1aaad4bae413;
constexpr uint64_t kOffsetSetting = 0xc8a6542b6c992ddd;
constexpr uint64_t kRootTrack = 0x5fed8d7a1d8cf89;

bool IsUnset(const Vec4& v) {
    const Vec4& u = InteractiveUseData::kUnsetOffset;
    return v.x == u.x && v.y == u.y && v.z == u.z;
}

// The object's hand offset: its own, else its settings' (false: no placement on it).
bool HandOffset(const InteractiveEntity* object, Vec4* out) {
    // The object's own offset wins before the settings are read, so the setting that turns
    // placement off does not affect an object that has one.
    if (!IsUnset(object->use.handOffset)) {
        *out = object->use.handOffset;
        return true;
    }
    const InteractiveSettings* settings = InteractiveEntity::GetSettings(object);
    if (InteractiveSettings::IsTrue(settings, kNoPlacementSetting)) return false;
    const Vec4* offset = InteractiveSettings::FindVector(settings, kOffsetSetting);
    if (offset == nullptr) return false;
    *out = *offset;
    return true;
}

void CombineLayer(const HandTargetVisitor& visitor, HandTargetPair* accumulator,
                  const AnimGraphLayer& layer) {
    bool first = true;
    // The count is capped to the array size, and a count of 0 starts the index at -1, so the loop
    // body is skipped and both hands stay invalid.
    for (int32_t i = std::min(layer.count, AnimGraphLayer::kMaxStates) - 1; i >= 0; --i) {
        const AnimState* state = layer.states[i];
        if (state == nullptr) continue;
        HandTargetPair read;
        visitor.Prepare(&read);
        if (!visitor.ReadTargets(state, &read)) continue;
        const float weight = first ? 1.0f : std::min(state->blendWeights[0], state->blendWeights[1]);
        visitor.Combine(accumulator, *accumulator, read, weight);
        first = false;
    }
}

}  // namespace

void HandTargetPair::Blend(HandTargetPair* out, const HandTargetPair& a, const HandTargetPair& b, float t) {
    // Built in a local because callers pass the same pair as both out and a; writing straight to
    // out would change a while it is still being read.
    HandTargetPair result;
    for (int32_t hand = 0; hand < 2; ++hand) {
        result.valid[hand] = (a.valid[hand] | b.valid[hand]) != 0 ? 1 : 0;
        // The share t matters when both sides have the hand: weights 1.0 and 0.5 at t = 0.25 give
        // 0.875. With one side valid its values are taken whole, so a state without hand tracks
        // does not weaken a target already found.
        if (a.valid[hand] != 0 && b.valid[hand] != 0) {
            const Vec4& pa = a.targets[hand].position;
            const Vec4& pb = b.targets[hand].position;
            result.targets[hand].position = pa + (pb - pa) * t;
            result.targets[hand].rotation =
                Quat::Slerp(a.targets[hand].rotation, b.targets[hand].rotation, t);
            result.weights[hand] = (1.0f - t) * a.weights[hand] + t * b.weights[hand];
        } else if (a.valid[hand] != 0) {
            result.targets[hand] = a.targets[hand];
            result.weights[hand] = a.weights[hand];
        } else if (b.valid[hand] != 0) {
            result.targets[hand] = b.targets[hand];
            result.weights[hand] = b.weights[hand];
        }
    }
    *out = result;
}

bool HandTargetVisitor::ReadTargets(const AnimState* state, HandTargetPair* out) const {
    *out = HandTargetPair{};
    // Such a state is still accepted, with both hands invalid, so it counts as visited but adds no
    // target.
    if (state == nullptr || !CharacterComponent8::IsUseState(state->nameHash)) return true;
    float weights[2] = {kTrackDefaultWeight, kTrackDefaultWeight};
    Transform targets[2];
    const uint32_t weightBits = AnimState::ReadTrackFloats(state, kWeightTracks, 2, weights);
    const uint32_t targetBits = AnimState::ReadTrackTransforms(state, kTargetTracks, 2, targets);
    for (int32_t hand = 0; hand < 2; ++hand) {
        // A hand needs a target track to become valid; a weight track alone is ignored. A target
        // without a weight track gets full weight.
        if ((targetBits & (1u << hand)) == 0) continue;
        out->valid[hand] = 1;
        out->targets[hand] = targets[hand];
        out->weights[hand] = (weightBits & (1u << hand)) != 0 ? weights[hand] : 1.0f;
    }
    return true;
}

void VisitGraphStates(const HandTargetVisitor& visitor, HandTargetPair* out, const AnimGraph* graph,
                      const HandTargetPair& start) {
    *out = start;
    if (graph == nullptr) return;
    bool first = true;
    for (int32_t i = std::min(graph->layerCount, AnimGraph::kMaxLayers) - 1; i >= 0; --i) {
        const AnimGraphLayer* layer = graph->layers[i];
        if (layer == nullptr) continue;
        HandTargetPair accumulator;
        CombineLayer(visitor, &accumulator, *layer);
        // The first layer visited counts fully whatever its own weight, as there is nothing
        // beneath it to blend with except start.
        visitor.Combine(out, *out, accumulator, first ? 1.0f : layer->weight);
        first = false;
    }
}

void PlaceHandsOnUsedObject(CharacterComponent8* component) {
    if (component->usedObjectId == ObjectId::kNone || component->entity == nullptr) return;
    AnimationComponent* animation = Entity::GetAnimationComponent(component->entity);
    AnimGraph* graph = AnimationComponent::GetGraphB(animation);
    // The second graph is preferred when there is one, and the states visited below come from the
    // same graph as the current state.
    if (graph == nullptr) graph = AnimationComponent::GetGraph(animation);
    const AnimState* current = AnimGraph::GetCurrentState(graph);
    if (current == nullptr || animation->ikRig == nullptr) return;
    const InteractiveEntity* object = CharacterComponent8::GetObject(component);
    if (object == nullptr) return;
    Vec4 offset;
    if (!HandOffset(object, &offset)) {
        // An object that offers no placement is dropped, which stops the step from asking it again
        // on each call.
        component->usedObjectId = ObjectId::kNone;
        return;
    }
    HandTargetPair pair;
    VisitGraphStates(HandTargetVisitor{}, &pair, graph, HandTargetPair{});
    if (pair.valid[0] == 0 && pair.valid[1] == 0) {
        // No hand target is not yet the end of the use. The object is let go once the component is
        // at state index 0 with no switch waiting; until then the id is kept and the next call
        // tries again.
        if (CharacterComponent8::GetStateIndex(component) == 0 && !component->runner.HasPendingSwitch())
            component->usedObjectId = ObjectId::kNone;
        return;
    }
    const AnimClip* clip = AnimationComponent::GetResource(animation, current->clipKey);
    Transform root;
    // Samples the root track at the current state's time, starting from the stored object
    // transform. The result is the frame the hand targets are relative to, so without it no goal
    // is set.
    if (!AnimClip::SampleRootMotion(AnimationComponent::GetRigId(animation), clip, current->normalisedTime,
                                    component->objectTransform, kRootTrack, &root))
        return;
    IkRig* rig = animation->ikRig;
    if (!IkRig::IsReady(rig)) return;
    for (int32_t hand = 0; hand < 2; ++hand) {
        // Validity is tested first because an invalid hand keeps the FLT_MAX weight it was built
        // with, which would pass the minimum.
        if (pair.valid[hand] == 0 || pair.weights[hand] < kMinimumWeight) continue;
        // The offset shifts the position while it is still in the root's frame, so it turns with
        // the root; the hand's rotation is left as the track gave it.
        const Transform local{offset + pair.targets[hand].position, pair.targets[hand].rotation};
        Transform goal;
        Transform::Multiply(&goal, &local, &root);
        uint64_t bone = 0;
        for (uint64_t name : kHandBones[hand]) bone = IkRig::FindBone(rig, name);
        IkRig::SetGoal(rig, bone, goal.position, goal.rotation, pair.weights[hand]);
    }
    // Solved once after the loop, so both hands' goals are in place together.
    IkRig::Solve(rig, 1);
}
