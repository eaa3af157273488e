/*
 * Matches a set's targets to a chain's entries by index, records what each entry took and passes
 * one position on to the limb slot. A chain is set up with its entries first, then a set is built
 * on it, filled and applied. Targets keep their values after Apply, so applying again sends them
 * again.
 */
#include "engine/animation/limb_targets.h"

#include <algorithm>
#include <new>

void LimbTargetChain::Construct(LimbTargetChain* chain) {
    new (chain) LimbTargetChain{};
}

void LimbTargetChain::Setup(LimbTargetChain* chain, LimbChainSlot* slot, uint64_t name, int32_t count,
                            const LimbTargetEntry* entries) {
    chain->slot = slot;
    chain->name = name;
    // Null entries give an empty chain whatever the count; otherwise the count is held to 0 to 4.
    chain->entryCount = entries != nullptr ? std::clamp(count, 0, kMaxEntries) : 0;
    for (int32_t i = 0; i < chain->entryCount; ++i) chain->entries[i] = entries[i];
}

void LimbTargetSet::ConstructTarget(LimbTarget* target) {
    *target = LimbTarget{};
    target->weight = 1.0f;
}

void LimbTargetSet::Construct(LimbTargetSet* set, LimbChainSlot* slot, LimbTargetChain* chain,
                              uint64_t owner) {
    set->slot = slot;
    set->chain = chain;
    set->owner = owner;
    for (LimbTarget& target : set->targets) ConstructTarget(&target);
    // The setters do not raise this count, and Apply reads only the targets below it.
    set->targetCount = 0;
    set->reserved = 0;
    set->scaleA = 1.0f;
    set->scaleB = 1.0f;
    set->limitA = -1.0f;
    set->blend = 0.5f;
    set->limitB = -1.0f;
    set->mode = 0x10000;
    set->solverContext = nullptr;
}

void LimbTargetSet::SetPosition(LimbTargetSet* set, int32_t index, const Vec4& position) {
    if (index < 0 || index >= kMaxTargets) return;
    set->targets[index].position = position;
    set->targets[index].hasPosition = 1;
}

void LimbTargetSet::SetRotation(LimbTargetSet* set, int32_t index, const Quat& rotation) {
    if (index < 0 || index >= kMaxTargets) return;
    set->targets[index].rotation = rotation;
    set->targets[index].hasRotation = 1;
}

void LimbTargetSet::Apply(LimbTargetSet* set) {
    LimbTargetChain* chain = set->chain;
    if (chain == nullptr) return;
    // The shortest of the limits wins: 3 entries and 2 targets handle indices 0 and 1.
    const int32_t count = std::min(chain->entryCount, std::min(set->targetCount, kMaxTargets));
    const LimbTarget* pull = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        const LimbTarget& target = set->targets[i];
        const LimbTargetEntry& entry = chain->entries[i];
        // The channel is compared as a whole value, not as bits, so an entry takes either a
        // position or a rotation. Entries that take nothing keep their earlier applied value.
        if (entry.channel == LimbTargetEntry::kPositionChannel && target.hasPosition != 0) {
            chain->appliedPositions[i] = target.position;
            if (pull == nullptr) pull = &target;
        }
        if (entry.channel == LimbTargetEntry::kRotationChannel && target.hasRotation != 0)
            chain->appliedRotations[i] = target.rotation;
    }
    ++chain->applyCount;
    // The set's own slot goes before the chain's. SetTarget drops the pull outside an update,
    // though the applied values and the count above are already recorded.
    LimbChainSlot* slot = set->slot != nullptr ? set->slot : chain->slot;
    if (slot != nullptr && pull != nullptr) LimbChainSlot::SetTarget(slot, pull->position, pull->weight);
}
