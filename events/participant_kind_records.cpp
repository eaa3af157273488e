#include "events/participant_kind_records.h"

#include <array>

#include "engine/world/world.h"
#include "engine/world/world_build.h"
#include "events/definition_records.h"
#include "events/definition_scopes.h"
#include "events/event_service.h"
#include "events/keyed_registries.h"

namespace {

// Participants keep pointers to their kind record, so the table never moves: it has fixed room.
constexpr size_t kKindCapacity = 64;

struct StoredKinds {
    std::array<FamilyB::KindRecord, kKindCapacity> records{};
    size_t count = 0;
    KindTableVector table{};
    uint64_t contentSet = 0;  // the group the table was last filed in
};

StoredKinds& Kinds() {
    static auto* kinds = new StoredKinds;
    return *kinds;
}

// The event service's kind index and choice cycle follow the table, once the service built them.
void RebuildServiceIndexes() {
    if (EventService::IsSetUp()) RebuildIndexesLocked(0);
}

}  // namespace

namespace ParticipantKindRecords {

bool AddFromData(uint64_t key, const PropertyTree* record, const char** whyRefused) {
    StoredKinds& kinds = Kinds();
    const uint64_t group = WorldBuild::ReadKeyText(record, "group");
    if (group == 0) {
        *whyRefused = "it names no group";
        return false;
    }
    if (kinds.count >= kKindCapacity) {
        *whyRefused = "the kind table holds as many kinds as it can";
        return false;
    }
    FamilyB::KindRecord& added = kinds.records[kinds.count++];
    added = {};
    added.memberKey = key;
    added.groupKey = group;
    kinds.table = {static_cast<int32_t>(kinds.count), kinds.records.data()};
    ContentSet::CurrentKey(&kinds.contentSet);
    NameRegistry::RegisterInGroup(kinds.contentSet, KindTable::kTableName, &kinds.table);
    RebuildServiceIndexes();
    return true;
}

void Reset() {
    StoredKinds& kinds = Kinds();
    NameRegistry::RegisterInGroup(kinds.contentSet, KindTable::kTableName, nullptr);
    kinds = StoredKinds{};
    RebuildServiceIndexes();
}

}  // namespace ParticipantKindRecords
