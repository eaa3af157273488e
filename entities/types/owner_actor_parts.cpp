// The owner actor's copy of another entity's model parts.

#include <algorithm>

#include "engine/bodies/entity_parts.h"
#include "engine/bodies/model_parts.h"
#include "engine/core/log.h"
#include "entities/types/owner_actor_entity.h"

namespace {

// Upper limit on the entries copied per part; the smaller entry count of the two parts can lower
// it further.
constexpr int32_t kCopiedChannels = 31;

}  // namespace

SpawnResult* OwnerActorEntity::CopyPartsFrom(SpawnResult* out, const PartCopyRequest* request,
                                             void* /*extra*/) {
    *out = SpawnResult{};
    ModelComponent* own = Entity::GetModelComponent(this);
    const WorldEntity* source = request != nullptr ? request->source.Resolve() : nullptr;
    if (source == nullptr) {
        // Nothing to copy from: the engine's own copy leaves the parts as they are.
        ModelComponent::Refresh(own);
        return out;
    }
    const ModelComponent* theirs = Entity::GetModelComponent(source);
    if (theirs == nullptr || own == nullptr) {
        LogToChannel(3, "owner actor %d: %s has no model to copy parts from", id, source->GetDebugName());
        return out;
    }
    // Both passes stop after n named parts. The count is taken before the first pass adds
    // anything, so parts made below do not raise it.
    const int32_t n = std::min(theirs->partCount, own->partCount);
    // Slots follow the order of the named source parts, not their indexes: for source parts A,
    // unnamed, B, slot 0 holds the index made for A and slot 1 the one for B.
    int32_t mapped[64];
    std::fill(mapped, mapped + 64, -1);
    int32_t made = 0;
    for (int32_t i = 0; i < theirs->partCount && made < n && made < 64; ++i) {
        const ModelPart& part = theirs->parts[i];
        if (part.name == nullptr) continue;  // a part without a resource has nothing to copy
        int32_t index = -1;
        if (ModelParts::AddMatching(own, ModelParts::Description{part.name}, &index) >= 1) {
            LogToChannel(3, "owner actor %d: could not make a part for %s of %s", id, part.name,
                         source->GetDebugName());
            *out = SpawnResult{kPartNotMade, nullptr};
            return out;
        }
        mapped[made++] = index;
    }
    ModelComponent::Refresh(own);
    // The count restarts, and this pass must skip exactly the parts the first one skipped, or
    // mapped would pair a source part with the wrong target.
    made = 0;
    for (int32_t i = 0; i < theirs->partCount && made < n && made < 64; ++i) {
        const ModelPart& from = theirs->parts[i];
        if (from.name == nullptr) continue;
        ModelPart& to = own->parts[mapped[made++]];
        // With 40 entries in the source part and 12 here, 12 are copied; with 40 and 50, the limit
        // of 31 applies.
        const int32_t channels = std::min({kCopiedChannels, from.entryCount, to.entryCount});
        for (int32_t k = 0; k < channels; ++k) ModelEntry::SetValue(&to.entries[k], from.entries[k].value);
    }
    return out;
}
