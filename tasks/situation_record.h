#pragma once

// A character's situation record: 62 conditions about the character and the subject of its
// tracked knowledge record, recomputed once a frame, each with a timer of how long it has held
// (up to its cap) that drains while it does not. Option conditions, tasks and natives test the
// timers; natives can force single conditions for one update.

#include <cstdint>
#include <string>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

class PropertyTree;
class WorldEntityManager;
struct ConfigCallbackRecord;

struct SituationRecord {
    static constexpr int32_t kConditionCount = 62;
    static constexpr uint64_t kConditionMask = (uint64_t{1} << kConditionCount) - 1;

    EntityHandle owner;
    EntityHandle subject;  // of the tracked knowledge record when the conditions were computed
    uint64_t previousConditions = 0;
    uint64_t conditions = 0;
    uint64_t overrideMask = 0;
    uint64_t overrideValues = 0;
    float timers[kConditionCount] = {};  // seconds
    Transform transformA;
    Transform transformB;
    uint8_t capturedFlags = 0;  // bit 0: transformA captured; bit 1: transformB

    SituationRecord();

    // A record from the current heap, constructed and initialised for the owner; null when
    // memory ran out. Release gives it back (null does nothing).
    static SituationRecord* Create(const EntityHandle& owner);
    static void Release(SituationRecord* record);
    // Takes the owner; subject and masks start over, the timers keep their values.
    static void Init(SituationRecord* record, const EntityHandle& owner);

    static float GetTimer(const float* timers, int32_t index);
    // Forces bit index to the value for the next update only; an index outside 0..61 is
    // refused with a log line.
    static void SetOverride(SituationRecord* record, int32_t index, bool value);
    static const Transform* SelectTransform(const SituationRecord* record, bool which);
    static bool IsCaptured(const SituationRecord* record, bool which);

    // The per-frame job: every live, unblocked character of the world's pool updates its record
    // and its option entries' kept state bits. Nothing at a frame step of 0 or below. Returns
    // the records updated.
    static int32_t UpdateAll();
    static int32_t UpdateAll(WorldEntityManager* manager, float dt);
    static void Update(SituationRecord* record, float dt);
    // Bits 45..60 from the subject's horizontal motion seen from the observer; 0 when either is
    // missing or the subject hardly moves.
    static uint64_t* MotionDirectionBits(uint64_t* out, const WorldEntity* observer,
                                         const WorldEntity* subject);
    // The developer page: a header, a bar per condition from 61 down to 0 (only those the
    // stat lists of the character's options name, under the page switch), a closing line.
    static void DrawDebug(const SituationRecord* record, std::string* page);
};

// The developer page's switch: only the conditions the owner's option stat lists name.
extern uint8_t SituationPageListedOnly;

// The mode of the spatial test of conditions 17 and 18: with bit 2 the record keeps where it
// found each (transformA, transformB).
extern uint8_t SituationSpatialMode;

// x clamped to [0, the condition's cap]; 0 tests timer > 0, anything else timer >= x.
bool MeetsClampedThreshold(const float* timers, int32_t index, float x);

// Per-condition caps and drain rates: written by the configuration callback, read by the frame
// jobs, so each entry is a relaxed atomic.
namespace ConditionTables {

// The configuration tree whose entries override the tables, and the registry group it is filed in.
constexpr uint64_t kTreeId = 0x095e41046407bf9c;
constexpr uint64_t kGroup = 0xfb588ec3fe6b3807;
constexpr float kDefaultCap = 10.0f;
constexpr float kDefaultRate = 1.0f;

// One override: {condition index, cap, drain rate}.
struct Override {
    int32_t index;
    float cap;
    float rate;
};

void Get(int32_t index, float* outCap, float* outRate);
float GetCap(int32_t index);
// Resets both tables to the defaults, then applies the entries in order (a later entry for an
// index wins); an entry with an index outside 0..61 is refused with a log line. Returns the
// entries applied.
int32_t ApplyEntries(const Override* entries, int32_t count);
// The configuration callback: acts only for kTreeId; each list item is [index, cap, rate] or
// {"index", "cap", "rate"}.
void Apply(const ConfigCallbackRecord* record, const PropertyTree* tree, uint64_t treeId,
           const PropertyTree* list);
// Binds Apply to the configuration tree (id and the callback kind 38) and resets the tables.
ConfigCallbackRecord* Reset();
void InitDefaults();

}  // namespace ConditionTables

// The display name of a condition (0..61); index 62 and any other have texts of their own.
const char* ConditionName(int32_t index);
