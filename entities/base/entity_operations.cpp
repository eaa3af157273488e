/*
 * Holds helpers that work apart from one another: a checked downcast of an entity's attached
 * state, two stub bodies, the set-up and copy of two plain records, and a diagnostic report. The
 * report is filed with ReportList by a namespace-scope constant during static initialisation, and
 * counts afresh on each run by walking the world pool.
 */
#include "entities/base/entity_operations.h"

#include <cstring>

#include "engine/actors/actor_entity.h"
#include "engine/core/report_list.h"
#include "engine/world/entity_queries.h"
#include "engine/world/entity_state.h"
#include "entities/base/world_walk_hook.h"

ActorState* Entity::GetActorState(const WorldEntity* entity) {
    if (entity == nullptr) return nullptr;
    AttachedState* state = entity->attachedState;
    // The null test has to come first, and the class is compared only for a state that reports
    // itself valid. The static cast below relies on all three checks.
    if (state == nullptr || !state->IsValid() || !IsOfClass(state->typeRecord, ActorState::Descriptor()))
        return nullptr;
    return static_cast<ActorState*>(state);
}

ActorState* Entity::GetActorState(const EntityHandle& handle) {
    return GetActorState(handle.Resolve());
}

void DefaultOperations::Nothing() {}

bool DefaultOperations::False() {
    return false;
}

KeyedEntryRecord* KeyedEntryRecord::Init(KeyedEntryRecord* record, const Header* source,
                                         const void* /*ignored*/, const Options* options) {
    record->header = *source;
    record->word = 0;
    for (Entry& entry : record->entries) entry = {0, 0, 1.0f};
    std::memset(record->words, 0, sizeof record->words);
    std::memset(record->blocks, 0, sizeof record->blocks);
    std::memset(record->keys, 0, sizeof record->keys);
    std::memset(record->values, 0, sizeof record->values);
    // The pairs are already zero here, so null options still leave a fully initialised record.
    if (options == nullptr) return record;
    int32_t packed = 0;
    for (const Options::Option& option : options->entries) {
        if (option.present != 1) continue;
        // If only options 1 and 4 are present, their pairs land in slots 0 and 1, and slots 2 to 7
        // keep their zeros. There are as many options as slots, so packed cannot run past the end.
        record->keys[packed] = option.key;
        record->values[packed++] = option.value;
    }
    return record;
}

SegmentList* SegmentList::CopyFrom(SegmentList* destination, const SegmentList* source) {
    *destination = *source;  // the record's own assignment copies member by member
    return destination;
}

void ReportSimulatedBodies(void* /*ignored*/, FixedString* text) {
    int32_t simulated = 0;
    WalkWorldPool(
        [](WorldEntity* entity, void* context) {
            // The lambda captures nothing; the running count reaches it through the context
            // pointer.
            if (Entity::GetAnimationComponent(entity) != nullptr &&
                ActorEntity::IsBodySimulated(Entity::AsActor(entity)))
                ++*static_cast<int32_t*>(context);
            return true;
        },
        &simulated);
    text->AppendFormat("simulated bodies: %d\n", simulated);
    text->AppendFormat("simulated body budget: %d\n", SimulatedBodyBudget);
    // With 3 simulated bodies the three lines read 3, 16 and 19.
    text->AppendFormat("simulated bodies and budget: %d\n", simulated + SimulatedBodyBudget);
}

namespace {
[[maybe_unused]] const bool g_reportFiled =
    ReportList::Register(kSimulatedBodyReportKey, &ReportSimulatedBodies);
}  // namespace
