#pragma once

// The engine records that frame phases 5 and 7 read and hand back: the relation lists of a
// character's relation component, the tracked-entity table, the relation table of services 4
// and 6 with the target it is synchronised into, the named pair and group lists, the named
// signal, the registry values and the late position steps. Headless, each keeps what a
// caller could observe, so a test can fill it and read it back.

#include <cstddef>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/sync/sync.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

class WorldEntity;

// ---- relation lists of a character's relation component ----

struct RelationItem {
    uint8_t level;  // lower is closer
};
struct RelationEntry {
    static constexpr int32_t kMaxItems = 8;
    uint64_t entityKey;  // the related entity's 64-bit id
    int32_t itemCount;
    RelationItem items[kMaxItems];
};
namespace RelationLists {
constexpr int32_t kMaxEntries = 256;
// Copies at most `capacity` entries of the character's relation list into out; the count.
int32_t Get(const WorldEntity* character, RelationEntry* out, int32_t capacity);
// The list a character's relation component holds (tests fill it); null clears it.
void Set(const WorldEntity* character, const RelationEntry* entries, int32_t count);
void ResetForTests();
}  // namespace RelationLists

// ---- the engine's tracked-entity table ----

// A tracked entity's sync record is the one the engine holds for it (Entity::GetSyncRecord).
struct TrackedEntityRecord {
    EntityHandle handle;
    GameTime time = 0;  // until when the entity counts as freshly targeted
};
constexpr int32_t kTrackedEntityCount = 64;
TrackedEntityRecord* GetTrackedEntityTable();
// Writers of a record's time hold it exclusively, readers shared.
RwLock* GetTrackedEntityTableLock();
// Empties all 64 records.
void ResetTrackedEntityTableForTests();

// ---- named signals ----

struct EngineSignalParams {
    uint16_t value;
    uint8_t first;
    uint8_t second;
    float amount;
};
namespace EngineSignals {
void Send(uint64_t key, float constant, const EngineSignalParams& params);
// Signals sent under the key since the reset, and the last parameters sent with any key.
int32_t Count(uint64_t key);
EngineSignalParams LastParams();
void ResetForTests();
}  // namespace EngineSignals

// ---- the relation table of services 4 and 6 ----

struct EngineRelationTable {
    static constexpr size_t kBytes = 2048;
    uint8_t bytes[kBytes];
};
static_assert(sizeof(EngineRelationTable) == 2048);
// The table service 6 (serviceId 6) or service 4 (any other id) keeps.
EngineRelationTable* GetServiceRelationTable(int32_t serviceId);

// The engine target the relation state is synchronised into; it keeps what it was handed.
struct RelationSyncTarget {
    static constexpr int32_t kMaxCalls = 64;

    int32_t tableUploads;
    EngineRelationTable table;
    int32_t setCount;
    uint32_t setIds[kMaxCalls];
    int32_t clearCount;
    uint32_t clearIds[kMaxCalls];
    int32_t recordCount;
    const void* records[kMaxCalls];

    static void UploadTable(RelationSyncTarget* target, const EngineRelationTable* table);
    static void Set(RelationSyncTarget* target, uint32_t id, int32_t a, int32_t b, int32_t c, int32_t d);
    static void Clear(RelationSyncTarget* target, uint32_t id);
    static void AddRecord(RelationSyncTarget* target, const void* record);
};

// ---- named pair and group lists, and the names they refer to ----

struct RelationPairEntry {
    uint32_t id;
    uint64_t nameA;
    uint64_t nameB;
    uint8_t flag;
};
struct RelationPairList {
    int32_t count;
    const RelationPairEntry* entries;
};
struct RelationGroupMember {
    uint64_t name;
    const void* record;  // the member's engine record; null when it has none
};
struct RelationGroup {
    uint64_t nameA;
    uint64_t nameB;
    int32_t memberCount;
    const RelationGroupMember* members;
};
struct RelationGroupList {
    int32_t count;
    const RelationGroup* groups;
};
namespace NamedLists {
// The list registered under the two keys, or null.
const void* Find(uint64_t keyA, uint64_t keyB);
void Register(uint64_t keyA, uint64_t keyB, const void* list);
void ResetForTests();
}  // namespace NamedLists
namespace RelationNames {
// The index of a known name, or -1.
int32_t Resolve(uint64_t name);
// Known names and the pairs of resolved names the engine's pair test passes.
int32_t Add(uint64_t name);
void SetPairActive(int32_t a, int32_t b, bool active);
// True when both names resolved and the engine holds the pair active (in either order).
bool PairTest(int32_t a, int32_t b);
void ResetForTests();
}  // namespace RelationNames

// ---- the engine's registry values and late position steps ----

namespace EngineRegistry {
// The 32-bit value the registry object holds for the id; 0 when it has no entry.
uint32_t Value(uint32_t id);
void SetValue(uint32_t id, uint32_t value);
void ResetForTests();
}  // namespace EngineRegistry

struct LatePositionSteps {
    static constexpr int32_t kMaxPositions = 64;
    int32_t positionCount;  // positions passed this frame (kept up to kMaxPositions)
    Vec4 positions[kMaxPositions];
    int32_t referenceCount;
    Vec4 reference;
    uint8_t referenceHasPlayer;
};
LatePositionSteps* GetLatePositionSteps();
void LatePositionStep(const Vec4& position);
void LateReferencePosition(const Vec4& position, bool hasPlayer);
void ResetLatePositionStepsForTests();

// ---- service 23's frame request and what phase 7 reads for it ----

// Built on the stack each frame; the first keyCount keys are used.
struct FrameRequestRecord {
    static constexpr int32_t kMaxKeys = 10;
    uint64_t keys[kMaxKeys];
    int32_t keyCount;
    uint32_t budget;
    uint32_t rate;
    uint32_t frames;
    uint32_t ceiling;
    uint8_t urgent;
};

// One record of the engine's slot report; the caller starts each as {-1, 0, -1, 0}.
struct EngineSlotReportRecord {
    int32_t first;
    int32_t second;
    int32_t third;
    int32_t fourth;
};

// The engine's inputs to the request: the status bytes its status calls report, its keyed
// record list and three keys of its own (0 when unset), and the named-key switch.
struct EngineFrameInputs {
    static constexpr int32_t kMaxRecords = 32;
    uint8_t statusA;  // service 4's status call
    uint8_t statusB;  // the engine object's status call
    uint8_t statusC;
    uint8_t heldTestA;  // service 11's state test on the engine's state record
    uint8_t heldTestB;
    uint8_t namedKeyOn;
    int32_t relationSelector;  // which service's relation table service 23 follows
    uint8_t storageBusy;       // the busy byte of the engine's streaming record
    uint8_t paused;            // the engine object's paused byte
    int32_t namedKeyCalls;
    int32_t recordCount;
    uint64_t recordKeys[kMaxRecords];
    uint64_t extraKeys[3];
    // The slot report's switch and the records the engine fills it with.
    uint8_t slotReportOn;
    int32_t slotRecordCount;
    EngineSlotReportRecord slotRecords[128];
};
EngineFrameInputs* GetEngineFrameInputs();

// Fills at most `capacity` records of the slot report for the engine's current slot index and
// returns how many it filled.
int32_t FillEngineSlotReport(EngineSlotReportRecord* records, int32_t capacity);

// Service 23 keeps the last request it was given.
struct TemplateServiceRequests {
    int32_t count;
    FrameRequestRecord last;
    uint8_t lastPaused;
};
TemplateServiceRequests* GetTemplateServiceRequests();
// Service 23's relation target.
RelationSyncTarget* GetRelationSyncTarget();
void SubmitFrameRequest(const void* frameStateBlock, const FrameRequestRecord& request, bool paused);

// Service 3's per-frame read budget: all ones is no limit.
namespace StorageBudget {
constexpr uint64_t kNoLimit = ~uint64_t{0};
void Set(uint64_t bytes);
uint64_t Current();
void FrameStep();
int32_t FrameSteps();
}  // namespace StorageBudget

// Everything of this header back to its start value.
void ResetFrameRelationsForTests();
