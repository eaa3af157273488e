/*
 * Marks the component's animation layer with two tags and repeats them on the graph's record when
 * that layer is the primary one.
 */
#include "families/entity/family_a_component.h"

#include "engine/animation/animation_layers.h"

void FamilyAComponent::StampPoseTags(FamilyAComponent* component) {
    AnimationLayerSet* set = component->layerSet;
    if (set != nullptr) set->record.tagged = 0;
    if (component->active == 0 || set == nullptr) return;
    AnimationLayer* layer = AnimationLayerSet::At(set, component->layerIndex);
    if (layer == nullptr || (component->tags[0] == 0 && component->tags[1] == 0)) return;
    // A layer tagged already keeps its tags, so the first component to stamp it wins.
    if (layer->pose.tagged == 0) {
        PoseTagRecord stamped = layer->pose;
        stamped.tagged = 1;
        stamped.tags[0] = component->tags[0];
        stamped.tags[1] = component->tags[1];
        layer->pose = stamped;
    }
    // The graph's record, untagged above, speaks for the primary layer alone.
    if (component->layerIndex != set->primary) return;
    set->record.tagged = 1;
    set->record.tags[0] = component->tags[0];
    set->record.tags[1] = component->tags[1];
}
