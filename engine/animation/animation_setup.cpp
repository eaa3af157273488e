/*
 * Keeps setup records in a fixed array, one place per component, where a null component marks a
 * free place. For finds or claims a place, the define and bind calls fill the record it returned,
 * and Release empties the place for another component. The lock guards the finding, claiming and
 * clearing of places; the calls that take a record do not lock.
 */
#include "engine/animation/animation_setup.h"

#include <mutex>

namespace {

// Characters enter the world from the frame's workers, so the table takes its own lock; a
// record is only written by the character that owns the component.
std::mutex g_lock;
AnimationSetupRecord g_records[AnimationSetups::kCapacity];

// The caller must hold g_lock. Passing null finds the first free place, which is how For claims
// one.
AnimationSetupRecord* FindLocked(const AnimationComponent* component) {
    for (AnimationSetupRecord& record : g_records)
        if (record.component == component) return &record;
    return nullptr;
}

}  // namespace

AnimationSetupRecord* AnimationSetups::For(const AnimationComponent* component) {
    if (component == nullptr) return nullptr;
    std::lock_guard<std::mutex> hold(g_lock);
    if (AnimationSetupRecord* record = FindLocked(component)) return record;
    // The search and the claim stay under one hold of the lock, so two workers cannot take the
    // same free place. With all 64 places taken this gives null.
    AnimationSetupRecord* record = FindLocked(nullptr);
    if (record != nullptr) record->component = component;
    return record;
}

const AnimationSetupRecord* AnimationSetups::Find(const AnimationComponent* component) {
    if (component == nullptr) return nullptr;
    std::lock_guard<std::mutex> hold(g_lock);
    return FindLocked(component);
}

void AnimationSetups::Release(const AnimationComponent* component) {
    if (component == nullptr) return;
    std::lock_guard<std::mutex> hold(g_lock);
    // Clearing the whole record also nulls its component, which frees the place. A pointer kept
    // from For then refers to a place that may go to another component.
    if (AnimationSetupRecord* record = FindLocked(component)) *record = AnimationSetupRecord{};
}

// A kind has at most one node in a record, so defining it again works even when all four places
// are used.
AnimationSetupRecord::Node* AnimationSetups::DefineNode(AnimationSetupRecord* record, uint64_t kind,
                                                        const int32_t (&words)[4]) {
    AnimationSetupRecord::Node* node = nullptr;
    for (int32_t i = 0; i < record->nodeCount; ++i)
        if (record->nodes[i].kind == kind) node = &record->nodes[i];
    if (node == nullptr) {
        if (record->nodeCount == AnimationSetupRecord::kMaxNodes) return nullptr;
        node = &record->nodes[record->nodeCount++];
        *node = AnimationSetupRecord::Node{kind, {}, 0};
    }
    // Only the words are replaced, so a known node that was activated stays active.
    for (int32_t i = 0; i < 4; ++i) node->words[i] = words[i];
    return node;
}

bool AnimationSetups::ActivateNode(AnimationSetupRecord* record, uint64_t kind) {
    for (int32_t i = 0; i < record->nodeCount; ++i)
        if (record->nodes[i].kind == kind) {
            record->nodes[i].active = 1;
            return true;
        }
    return false;
}

// Names are not compared: a repeated name takes another of the 16 places, and FindParameter
// returns the earliest.
bool AnimationSetups::DefineParameter(AnimationSetupRecord* record,
                                      const AnimationSetupRecord::Parameter& parameter) {
    if (record->parameterCount == AnimationSetupRecord::kMaxParameters) return false;
    record->parameters[record->parameterCount++] = parameter;
    return true;
}

const AnimationSetupRecord::Parameter* AnimationSetups::FindParameter(const AnimationSetupRecord* record,
                                                                      uint64_t name) {
    for (int32_t i = 0; i < record->parameterCount; ++i)
        if (record->parameters[i].name == name) return &record->parameters[i];
    return nullptr;
}

void AnimationSetups::BindPose(AnimationSetupRecord* record, int32_t binding) {
    record->poseBinding = binding;
    // A new binding starts unfinished, even if the one before it was finished, so
    // FinishPoseBinding must come after BindPose.
    record->poseBindingFinished = 0;
}

void AnimationSetups::FinishPoseBinding(AnimationSetupRecord* record) {
    record->poseBindingFinished = 1;
}

int32_t AnimationSetups::Count() {
    std::lock_guard<std::mutex> hold(g_lock);
    int32_t count = 0;
    for (const AnimationSetupRecord& record : g_records)
        if (record.component != nullptr) ++count;
    return count;
}

void AnimationSetups::Reset() {
    std::lock_guard<std::mutex> hold(g_lock);
    for (AnimationSetupRecord& record : g_records) record = AnimationSetupRecord{};
}
