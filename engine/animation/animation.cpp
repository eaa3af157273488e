/*
 * Implements the keyed stores of an animation component and the blending of its parameters. Each
 * store is a fixed array with a count, searched from the front, with its live entries packed
 * together. Parameters, weights, sub-graphs and nodes are only ever appended here, so a pointer
 * handed out goes on naming the same entry, whereas removing a binding or an override value moves
 * the last entry into the gap. SetFloat gives a parameter its target, and Step then moves the
 * current value towards it.
 */
#include "engine/animation/animation.h"

#include <algorithm>
#include <new>

#include "engine/animation/anim_clip.h"
#include "engine/world/entity_state.h"

// Builds the binding in place, so memory must be large enough and aligned for one, and stays the
// caller's to free. It has no component until Bind gives it one.
AnimationBinding* AnimationBinding::Construct(void* memory) {
    if (memory == nullptr) return nullptr;
    return new (memory) AnimationBinding{nullptr};
}

void AnimationBinding::Bind(AnimationBinding* binding, BindingComponent* component) {
    if (binding == nullptr) return;
    binding->component = component;
}

// Copies the whole reference first and then renews its handle and resource, so out may be the same
// object as ref.
ResourceRef* AnimationComponent::RefreshResourceRef(const AnimationComponent* /*component*/, ResourceRef* out,
                                                    const ResourceRef& ref) {
    *out = ref;
    // The key has to be in place before Resolve, which is handed this handle to find the clip.
    out->handle.key = ref.requestedKey;
    out->resource = ResourceHandle::Resolve(&out->handle);
    return out;
}

bool AnimationComponent::AddBinding(AnimationComponent* component, uint64_t key, AnimationBinding* binding) {
    // A full component refuses before keys are compared.
    if (component == nullptr || component->count == kMaxBindings) return false;
    for (uint32_t i = 0; i < component->count; ++i) {
        if (component->bindings[i].key == key) return false;
    }
    component->bindings[component->count++] = {key, binding};
    return true;
}

// The component must not be null here, unlike in AddBinding and RemoveBinding.
AnimationBinding* AnimationComponent::FindBinding(const AnimationComponent* component, uint64_t key) {
    for (uint32_t i = 0; i < component->count; ++i) {
        if (component->bindings[i].key == key) return component->bindings[i].binding;
    }
    return nullptr;
}

AnimationBinding* AnimationComponent::RemoveBinding(AnimationComponent* component, uint64_t key) {
    if (component == nullptr) return nullptr;
    for (uint32_t i = 0; i < component->count; ++i) {
        if (component->bindings[i].key != key) continue;
        AnimationBinding* binding = component->bindings[i].binding;
        // The last entry fills the gap, so order is not kept: removing A from A, B, C leaves C, B.
        // When the last entry is the one removed, it is copied onto itself and dropped by the
        // count.
        component->bindings[i] = component->bindings[--component->count];
        return binding;
    }
    return nullptr;
}

bool AnimationComponent::SetOverrideValue(AnimationComponent* component, uint64_t key, uint64_t value) {
    if (component == nullptr) return false;
    for (uint32_t i = 0; i < component->overrideValueCount; ++i) {
        if (component->overrideValues[i].key != key) continue;
        component->overrideValues[i].value = value;
        return true;
    }
    // Tested only after the search, so a key already present can still change its value when the
    // array is full.
    if (component->overrideValueCount >= kMaxOverrideValues) return false;
    component->overrideValues[component->overrideValueCount++] = OverrideValue{key, value};
    return true;
}

bool AnimationComponent::GetOverrideValue(const AnimationComponent* component, uint64_t key, uint64_t* out) {
    // A null component ends the loop at its first test, so the answer is false and out keeps its
    // value.
    for (uint32_t i = 0; component != nullptr && i < component->overrideValueCount; ++i) {
        if (component->overrideValues[i].key != key) continue;
        *out = component->overrideValues[i].value;
        return true;
    }
    return false;
}

void AnimationComponent::ClearOverrideValue(AnimationComponent* component, uint64_t key) {
    for (uint32_t i = 0; component != nullptr && i < component->overrideValueCount; ++i) {
        if (component->overrideValues[i].key != key) continue;
        // Filled from the end as in RemoveBinding. SetOverrideValue keeps keys unique, so one
        // removal is enough.
        component->overrideValues[i] = component->overrideValues[--component->overrideValueCount];
        return;
    }
}

AnimParameter* AnimationComponent::FindParameter(AnimationComponent* component, uint64_t name) {
    if (component == nullptr) return nullptr;
    for (uint32_t i = 0; i < component->parameterCount; ++i) {
        if (component->parameters[i].name == name) return &component->parameters[i];
    }
    return nullptr;
}

AnimParameter* AnimationComponent::AddParameter(AnimationComponent* component, uint64_t name) {
    // A known name is answered even when the component is full, and its parameter comes back
    // unchanged. A null component finds nothing here and is refused by the next test.
    if (AnimParameter* found = FindParameter(component, name)) return found;
    if (component == nullptr || component->parameterCount == kMaxParameters) return nullptr;
    // The whole slot is rewritten below; the fields not listed there (kind, capacity, boundValue
    // and state) take their default of 0.
    AnimParameter* parameter = &component->parameters[component->parameterCount++];
    *parameter = AnimParameter{name, 0.0f, 0.0f, 0, 0, nullptr, 0.0f, {}};
    return parameter;
}

AnimParameter* AnimationComponent::AddClipParameter(AnimationComponent* component, uint64_t name) {
    AnimParameter* parameter = AddParameter(component, name);
    // The parameter's offset in its array picks the source, so the one in slot 3 plays from
    // sources[3]. An object already set is kept, while a parameter first made by AddParameter
    // gains its source here.
    if (parameter != nullptr && parameter->object == nullptr)
        parameter->object = &component->sources[parameter - component->parameters];
    return parameter;
}

AnimParameter* AnimationComponent::EnsureParameter(AnimationComponent* component, uint64_t name, int32_t kind,
                                                   int32_t capacity) {
    // An existing parameter is returned as it is: kind and capacity are not applied to it, even
    // when they differ.
    if (AnimParameter* found = FindParameter(component, name)) return found;
    AnimParameter* parameter = AddClipParameter(component, name);
    if (parameter == nullptr) return nullptr;
    parameter->kind = kind;
    parameter->capacity = capacity;
    return parameter;
}

// With a blend time above 0 only the target changes, and current stays where it is for Step to
// move. A call in the middle of a blend therefore continues from the value reached so far.
void AnimParameter::SetFloat(AnimParameter* parameter, float value, float blendTime, int32_t mode) {
    if (parameter == nullptr) return;
    parameter->value = value;
    parameter->blendTime = blendTime;
    parameter->mode = mode;
    ++parameter->setCount;
    // Without a blend time the value is reached at once, with no Step needed.
    if (blendTime <= 0.0f) parameter->current = value;
}

bool AnimParameter::StartTransition(AnimParameter* parameter, uint64_t name, const void* asset) {
    if (parameter == nullptr || asset == nullptr) return false;
    // Replaces a transition already running, and the new one starts at position 0.
    parameter->transition = AnimParamTransition{name, asset, 0.0f, 1};
    return true;
}

// The parameter must not be null. SetFloat's blendTime is read on each step, so the rate of change
// follows the latest call.
void AnimParameter::Step(AnimParameter* parameter, float step) {
    const float gap = parameter->value - parameter->current;
    if (gap == 0.0f) return;
    // Keeps the division below away from a blend time of 0. A step of 0 or less also ends the
    // blend at once instead of holding it.
    if (parameter->blendTime <= 0.0f || step <= 0.0f) {
        parameter->current = parameter->value;
        return;
    }
    // A full blend covers the whole 0-to-1 range in blendTime seconds.
    const float move = step / parameter->blendTime;
    // With blendTime 0.5 and step 0.125 the move is 0.25, so 0 to 1 takes four steps, while a gap
    // of 0.5 takes two. The min and max stop the value at its target when the last move would pass
    // it.
    parameter->current = gap > 0.0f ? std::min(parameter->value, parameter->current + move)
                                    : std::max(parameter->value, parameter->current - move);
}

AnimWeight* AnimationComponent::FindWeight(AnimationComponent* component, uint64_t name) {
    if (component == nullptr) return nullptr;
    for (uint32_t i = 0; i < component->weightCount; ++i) {
        if (component->weights[i].name == name) return &component->weights[i];
    }
    return nullptr;
}

AnimSubGraph* AnimationComponent::FindSubGraph(AnimationComponent* component, uint64_t name) {
    if (component == nullptr) return nullptr;
    for (uint32_t i = 0; i < component->subGraphCount; ++i) {
        if (component->subGraphs[i].name == name) return &component->subGraphs[i];
    }
    return nullptr;
}

AnimWeight* AnimationComponent::AddWeight(AnimationComponent* component, uint64_t name) {
    // As with parameters, a known name returns its weight with the state it has; only a new one
    // starts inactive at 0.
    if (AnimWeight* found = FindWeight(component, name)) return found;
    if (component == nullptr || component->weightCount == kMaxWeights) return nullptr;
    AnimWeight* weight = &component->weights[component->weightCount++];
    *weight = {name, 0, 0.0f};
    return weight;
}

AnimSubGraph* AnimationComponent::AddSubGraph(AnimationComponent* component, uint64_t name) {
    if (AnimSubGraph* found = FindSubGraph(component, name)) return found;
    if (component == nullptr || component->subGraphCount == kMaxSubGraphs) return nullptr;
    // The slot is reset to defaults before it is named, so nothing from an earlier use remains.
    AnimSubGraph* subGraph = &component->subGraphs[component->subGraphCount++];
    *subGraph = AnimSubGraph{};
    subGraph->name = name;
    return subGraph;
}

AnimGraphNode* AnimationComponent::FindNode(AnimationComponent* component, uint64_t name) {
    if (component == nullptr) return nullptr;
    for (uint32_t i = 0; i < component->nodeCount; ++i) {
        if (component->nodes[i].name == name) return &component->nodes[i];
    }
    return nullptr;
}

AnimGraphNode* AnimationComponent::AddNode(AnimationComponent* component, uint64_t name) {
    if (AnimGraphNode* found = FindNode(component, name)) return found;
    if (component == nullptr || component->nodeCount == kMaxNodes) return nullptr;
    // Reset first and named after, since the reset would wipe the name.
    AnimGraphNode* node = &component->nodes[component->nodeCount++];
    *node = AnimGraphNode{};
    node->name = name;
    return node;
}

// The component must not be null. forComponent is only compared by address and never read through.
bool AnimationComponent::SetComponentValue(AnimationComponent* component, const void* forComponent,
                                           const ValueState::Value& value) {
    for (uint32_t i = 0; i < component->componentValueCount; ++i) {
        if (component->componentValues[i].component != forComponent) continue;
        component->componentValues[i].value = value;
        return true;
    }
    // Reached only for a component without an entry, so existing values can still be replaced when
    // the array is full.
    if (component->componentValueCount == kMaxComponentValues) return false;
    component->componentValues[component->componentValueCount++] = {forComponent, value};
    return true;
}

// Works on a copy, so current is untouched and the caller has to store the result for it to take
// effect.
ValueState AnimationComponent::ComputeValueState(const AnimationComponent* component,
                                                 const void* forComponent, const ValueState& current) {
    ValueState next = current;
    // Counted before the null test, so a refresh without an animation component counts too, with
    // the value carried over.
    ++next.refreshes;
    if (component == nullptr) return next;
    // SetComponentValue keeps one entry per address, so at most one matches; with none, the
    // current value stays.
    for (uint32_t i = 0; i < component->componentValueCount; ++i) {
        if (component->componentValues[i].component == forComponent)
            next.value = component->componentValues[i].value;
    }
    return next;
}

void Entity::SetCarriedResource(const WorldEntity* entity, uint64_t resource, bool flag) {
    // The entity is tested first so that the lookup is never called with null.
    AnimationComponent* component = entity != nullptr ? Entity::GetAnimationComponent(entity) : nullptr;
    if (component == nullptr) return;
    // A single slot: a later call replaces the resource and flag set before.
    component->carriedResource = resource;
    component->carriedFlag = flag ? 1 : 0;
}

void Entity::PrepareAnimation(const WorldEntity* entity, uint64_t set, int32_t flag) {
    AnimationComponent* component = entity != nullptr ? Entity::GetAnimationComponent(entity) : nullptr;
    if (component == nullptr) return;
    component->preparedSet = set;
    component->preparedFlag = flag;
    // Rises on each call, so preparing the same set twice counts as two.
    ++component->prepareCount;
}
