#pragma once

// A character's sight sensor: the sight-profile grids it chooses from, its two candidate lists
// (allied and hostile targets worth a line-of-sight check), the rays it issues each frame and
// the reading of their results.

#include <cstdint>

#include "engine/world/entity.h"

struct ProbeQueue;
struct SightProfile;
struct SightQueryRecord;
struct SightRaySet;
struct VariantRecord;
struct ViewProfile;
struct ViewVolumeParams;

struct CandidateEntry {
    static constexpr uint8_t kStale = 0x01;

    EntityHandle target;
    EntityHandle linked;
    int16_t cacheSlots[2];
    uint8_t flags;
    uint32_t levelWord;  // low 3 bits: the signed occlusion level

    int32_t SightLevel() const {
        const int32_t bits = static_cast<int32_t>(levelWord & 7u);
        return bits >= 4 ? bits - 8 : bits;
    }
    void SetSightLevel(int32_t level) { levelWord = (levelWord & ~7u) | (static_cast<uint32_t>(level) & 7u); }
};

struct CandidateList {
    static constexpr uint16_t kCapacity = 34;

    CandidateEntry entries[kCapacity];
    uint16_t size;
    uint16_t cursor;

    // Drops stale entries (the last one moves into each gap) and releases their cache records.
    static void Compact(CandidateList* list);
};

struct VariantSelector {
    static constexpr int32_t kAllied = 0;
    static constexpr int32_t kHostile = 1;
    static constexpr int32_t kNeither = 2;

    CandidateList lists[2] = {};
    uint16_t nextList = 1;
    EntityHandle owner;
    SightQueryRecord* queryRecords = nullptr;
    const VariantRecord* keyRecord = nullptr;
    const VariantRecord* ownerRecord = nullptr;
    const VariantRecord* defaultRecord = nullptr;
    uint16_t totalQueries = 0;
    uint16_t queryCount = 0;
    uint8_t disabled = 0;
    uint64_t key = 0;

    // ---- profile choice ----
    static void Reload(VariantSelector* selector);
    static bool SetKey(VariantSelector* selector, uint64_t key);
    static uint64_t* GetKey(const VariantSelector* selector, uint64_t* out);
    static const SightProfile* SelectFirst(const VariantSelector* selector, int32_t row, int32_t column);
    static const SightProfile* SelectForTarget(const VariantSelector* selector, WorldEntity* target,
                                               bool useState, int32_t* outRow = nullptr,
                                               int32_t* outColumn = nullptr);
    static const SightProfile* SelectDefaultForEntity(WorldEntity* entity, bool useState);
    static void TestPoint(VariantSelector* selector, WorldEntity* target, const SightProfile* profile,
                          const Vec4& sphere, bool* outPrimary, bool* outSecondary);
    static void TestQueryRecord(VariantSelector* selector, const SightQueryRecord* record, bool* outPrimary,
                                bool* outSecondary);

    // ---- candidates ----
    static void Construct(VariantSelector* selector, uint8_t disabled);
    static bool Bind(VariantSelector* selector, WorldEntity* owner);
    static void SetDisabled(VariantSelector* selector, uint8_t disabled) { selector->disabled = disabled; }
    static void Update(VariantSelector* /*selector*/) {}
    static void ClearCandidates(VariantSelector* selector);
    static void RefreshCandidates(VariantSelector* selector, int32_t relation);
    static CandidateEntry* FindCandidate(VariantSelector* selector, const EntityHandle& target);
    static CandidateEntry* FindCandidateCopy(VariantSelector* selector, EntityHandle target) {
        return FindCandidate(selector, target);
    }
    static int32_t GetCandidateLevel(VariantSelector* selector, const EntityHandle& target);
    static int32_t RelationOf(const VariantSelector* selector, const WorldEntity* target);
    static void ReleaseCacheFor(VariantSelector* selector, const EntityHandle& target);
    static bool UsesPitchedProfiles(const VariantSelector* selector);
    static bool BuildForTarget(VariantSelector* selector, int32_t view, WorldEntity* target,
                               const SightProfile* profile, const ViewProfile** outProfile,
                               ViewVolumeParams** outParams, Transform* outEye);

    // ---- rays and results ----
    static uint32_t IssueSightRays(VariantSelector* selector, ProbeQueue* batch);
    static uint32_t PickCandidates(VariantSelector* selector, EntityHandle* out, uint32_t max);
    static void BuildRaySet(VariantSelector* selector, WorldEntity* target, SightRaySet* set);
    static bool GetSpotStartPoints(VariantSelector* selector, WorldEntity* targetActor, Vec4* points,
                                   uint8_t* kinds, int32_t* count);
    static void ReadSightResults(VariantSelector* selector, ProbeQueue* batch);
};

// Whether sight must not see the target at all (concealed, hidden, or the player hidden by a
// developer switch), unless the observer is of the special team.
bool IsHiddenFromSight(const WorldEntity* observer, const WorldEntity* target);
// The two developer switches that hide the player from sight.
extern uint8_t SightHidePlayerA;
extern uint8_t SightHidePlayerB;
