/*
 * Stores an entity's parts in a fixed array and, apart from that, a process-wide table of piece
 * candidates per entity kind. Parts are appended through one helper and afterwards found by a
 * linear search on their name, which the hiding and pose functions build on; the parameter and
 * reset functions take an index directly. The candidate table sits behind one mutex, and its
 * readers receive pointers into it, so those pointers must be dropped before Reset.
 */
#include "engine/bodies/parts_component.h"

#include <map>
#include <mutex>

#include "engine/world/entity.h"

namespace {

// The component must not be null. Names are not checked for duplicates: a second part with the
// same name takes a slot, but IndexOf stops at the first, so it is reachable by index only.
PartsComponent::Part* AppendPart(PartsComponent* component, uint64_t name) {
    if (component->count >= PartsComponent::kCapacity) return nullptr;
    PartsComponent::Part* part = &component->parts[component->count++];
    *part = PartsComponent::Part{};
    part->name = name;
    return part;
}

struct KindLists {
    // The braces matter: PieceCandidateList gives its count no initial value, so without them
    // Append would read an indeterminate one.
    PieceCandidateList parts{};
    PieceCandidateList items{};
};

std::mutex g_kindsLock;
std::map<uint64_t, KindLists>& Kinds() {
    static std::map<uint64_t, KindLists> kinds;
    return kinds;
}

// The pointer outlives the lock. Map nodes stay put when other kinds are added, so it holds until
// Reset clears the map.
const KindLists* FindKind(uint64_t kind) {
    std::lock_guard<std::mutex> hold(g_kindsLock);
    const auto found = Kinds().find(kind);
    return found != Kinds().end() ? &found->second : nullptr;
}

bool Append(PieceCandidateList* list, const PieceCandidate& candidate) {
    if (list->count >= PieceCandidateList::kCapacity) return false;
    list->items[list->count++] = candidate;
    return true;
}

}  // namespace

bool PartsComponent::AddPart(PartsComponent* component, uint64_t name) {
    return AppendPart(component, name) != nullptr;
}

bool PartsComponent::AddModelPart(PartsComponent* component, uint64_t name, const Vec4& boundsMin,
                                  const Vec4& boundsMax) {
    Part* part = AppendPart(component, name);
    if (part == nullptr) return false;
    part->hasModel = 1;
    part->boundsMin = boundsMin;
    part->boundsMax = boundsMax;
    return true;
}

int32_t PartsComponent::IndexOf(const PartsComponent* component, uint64_t name) {
    if (component == nullptr) return -1;
    for (int32_t i = 0; i < component->count; ++i)
        if (component->parts[i].name == name) return i;
    return -1;
}

// An unknown name or a null component counts as not hidden, because IndexOf gives -1 for both.
bool PartsComponent::IsHidden(const PartsComponent* component, uint64_t name) {
    const int32_t index = IndexOf(component, name);
    return index >= 0 && component->parts[index].hidden != 0;
}

void PartsComponent::HidePart(PartsComponent* component, uint64_t name, int32_t, int32_t) {
    const int32_t index = IndexOf(component, name);
    if (index >= 0) component->parts[index].hidden = 1;
}

void PartsComponent::SetPartParameter(PartsComponent* component, int32_t index, int32_t parameter,
                                      float value) {
    if (component == nullptr || index < 0 || index >= component->count) return;
    if (parameter < 0 || parameter >= kParameterCount) return;
    component->parts[index].parameters[parameter] = value;
}

// The 0 for a bad index or parameter looks the same as a parameter that was never set or was
// reset.
float PartsComponent::GetPartParameter(const PartsComponent* component, int32_t index, int32_t parameter) {
    if (component == nullptr || index < 0 || index >= component->count) return 0.0f;
    if (parameter < 0 || parameter >= kParameterCount) return 0.0f;
    return component->parts[index].parameters[parameter];
}

Matrix4 PartsComponent::GetPartMatrix(const PartsComponent* component, uint64_t name, int32_t matrix) {
    const int32_t index = IndexOf(component, name);
    // Callers number pose matrices from 8, so matrix 9 reads slot 1, while 7 gives slot -1 and 12
    // gives slot 4, both refused.
    const int32_t slot = matrix - kFirstPoseMatrix;
    if (index < 0 || slot < 0 || slot >= kPoseMatrixCount) return Matrix4{};
    return component->parts[index].poses[slot];
}

void PartsComponent::ResetA(PartsComponent* component, int32_t index, int32_t) {
    if (component == nullptr || index >= component->count) return;
    // A negative index covers the whole array, any other just itself: with 3 parts, -1 runs over 0
    // to 2 and 2 runs over 2 alone.
    for (int32_t i = index < 0 ? 0 : index; i < (index < 0 ? component->count : index + 1); ++i)
        component->parts[i].hidden = 0;
}

void PartsComponent::ResetB(PartsComponent* component, int32_t index, int32_t) {
    if (component == nullptr || index >= component->count) return;
    for (int32_t i = index < 0 ? 0 : index; i < (index < 0 ? component->count : index + 1); ++i)
        for (float& parameter : component->parts[i].parameters) parameter = 0.0f;
}

PartsComponent* Entity::GetPartsComponent(const WorldEntity* entity) {
    return entity != nullptr ? entity->partsComponent : nullptr;
}

uint64_t PieceCandidate::FindValue(const PieceCandidate* candidate, uint64_t key) {
    // The second bound keeps the search inside the array even if valueCount was filled in above
    // kMaxValues.
    for (int32_t i = 0; i < candidate->valueCount && i < kMaxValues; ++i)
        if (candidate->values[i].key == key) return candidate->values[i].value;
    return 0;
}

const PieceCandidateList* PieceCandidates::GetParts(uint64_t kind) {
    const KindLists* lists = FindKind(kind);
    return lists != nullptr ? &lists->parts : nullptr;
}

const PieceCandidateList* PieceCandidates::GetItems(uint64_t kind) {
    const KindLists* lists = FindKind(kind);
    return lists != nullptr ? &lists->items : nullptr;
}

bool PieceCandidates::AddPart(uint64_t kind, const PieceCandidate& candidate) {
    std::lock_guard<std::mutex> hold(g_kindsLock);
    // Indexing creates the kind on first use with both lists empty, so GetItems then returns an
    // empty list for it instead of null.
    return Append(&Kinds()[kind].parts, candidate);
}

bool PieceCandidates::AddItem(uint64_t kind, const PieceCandidate& candidate) {
    std::lock_guard<std::mutex> hold(g_kindsLock);
    return Append(&Kinds()[kind].items, candidate);
}

void PieceCandidates::Reset() {
    std::lock_guard<std::mutex> hold(g_kindsLock);
    Kinds().clear();
}
