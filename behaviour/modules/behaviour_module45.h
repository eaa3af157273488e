#pragma once

// Module 45: the paired action. The character and a partner play a matched pair of clips,
// chosen from a table by the partner's distance and the angle between them, once both stand at
// the partner's point; while they play the character may let a held child go and it tells its
// listeners at fixed clip times. Without a partner it plays a solo or approach clip, or walks
// to a free point of kind 78, 79 or 80. It keeps its group role while it acts.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

class Character;
struct StateDescriptor;
struct TargetParams;

class BehaviourModule45 : public BehaviourModule {
public:
    static constexpr const char* kName = "BehaviourModule45";
    static constexpr uint64_t kRole = 0xbb2397c4180ec718;
    static constexpr uint64_t kApproachTable = 0x3ec9f463b669a78c;
    static constexpr uint64_t kPairTableVariantA = 0xc2fd083555af78f8;
    static constexpr uint64_t kPairTable = 0xae6285e990c9ab2d;
    // The approach id that stands for the pose linked by component 2.
    static constexpr uint64_t kLinkedPoseId = 0xa1d4617b0347bb15;
    static constexpr uint64_t kClosingPose = 0xfd220ebe10f9fc7;
    static constexpr uint64_t kApproachStarted = 0x86565f880f10a695;
    static constexpr uint64_t kApproachMessage = 0xf691c9592c337126;
    static constexpr uint64_t kPairMessage = 0x7bdb24cb9ac79f5d;
    static constexpr uint64_t kFinishTaskMessage = 0x5f8dcdf58fde240d;
    static constexpr uint64_t kPresenceKind = 0x99eb3528c74cd1e3;
    static constexpr uint64_t kPairRequestKind0 = 0x235a480c318fdd97;
    static constexpr uint64_t kPairRequestKind1 = 0x5fed8d7a1d8cf89;
    static constexpr uint64_t kDroppedKey = 0xd4afda4c80239c14;
    static constexpr uint64_t kPointController78 = 0x3654bdcbc20b9e9a;
    static constexpr uint64_t kPointController79 = 0x5eb889a73f8bfbd4;
    static constexpr uint64_t kActionKeyA = 0x62daeda0764d18a9;
    static constexpr uint64_t kActionKeyB = 0xa7bab3ef2c54087d;
    // The volume set a type-6 character must stand in.
    static constexpr uint64_t kWorldVolumeSet = 0x3b1e6f0d9c2a4857;
    static constexpr int32_t kTypeCodeSix = 6;
    static constexpr float kDefaultMaximumDistance = 5.0f;

    // The seven states in descriptor order.
    static constexpr int32_t kSoloState = 0;
    static constexpr int32_t kApproachAnimState = 1;
    static constexpr int32_t kDropPointState = 2;
    static constexpr int32_t kPointApproachState = 3;
    static constexpr int32_t kPartnerState = 4;
    static constexpr int32_t kPairPlayingState = 5;
    static constexpr int32_t kOwnAnimState = 6;

    // An entry of the approach table.
    struct ApproachRecord {
        uint64_t animation = 0;
        int32_t pointKind = 0;  // 1 for points of kind 0, 0 for points of kind 1
        float blend = 0.0f;
        float speed = 0.0f;
        float messageTime = 0.0f;
        float endTime = 0.0f;
    };
    // An entry of a pair table.
    struct PairEntry {
        int32_t kind = 0;  // 0 or 1 solo, 3 for partner points of kind 0, 2 for kind 1
        uint64_t partnerAnimation = 0;
        uint64_t ownAnimation = 0;
        float blends[2] = {};
        float releaseTime = 0.0f;
        float messageTime = 0.0f;
        float endTime = 0.0f;
        float minimumAngle = 0.0f;
        float maximumAngle = 0.0f;
        float maximumDistance = kDefaultMaximumDistance;
    };
    // The registry records of both tables: a count and the entries.
    struct PairTable {
        int32_t count = 0;
        const PairEntry* entries = nullptr;
    };
    struct ApproachTable {
        int32_t count = 0;
        const ApproachRecord* entries = nullptr;
    };

    BehaviourModule45() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    bool Update(Character* character) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    static const StateDescriptor* GetStateDescriptor(int32_t state);
    static void SwitchToState(BehaviourModule45* module, int32_t state);
    bool InState(int32_t state) const;

    bool CanStart(Character* character) const;
    static bool IsPartnerReady(const Character* character, int32_t a, int32_t b);
    const PairTable* GetPairTable() const;
    static const ApproachTable* GetApproachTable();
    bool IsPairAnimation(uint64_t key) const;
    PairEntry* FindPairEntryByAnim(PairEntry* out, uint64_t key) const;
    // mask: bit i lets entry i be a candidate; null lets every entry be one.
    PairEntry* SelectPairEntry(PairEntry* out, const EntityHandle& partner, const EntityHandle& other,
                               const uint32_t* mask) const;
    static ApproachRecord* SelectApproachRecord(ApproachRecord* out, const EntityHandle& handle);
    uint32_t* ComputePairCandidateMask(uint32_t* out, const EntityHandle& partner) const;
    static bool ComputePairTransform(const EntityHandle& partner, Transform* out);
    // The last fitting member of p's group that may pair with p; false (empty out) when none.
    bool FindPartnerNear(const EntityHandle& handle, EntityHandle* out) const;
    // Walks to a free point of the kind; true without a list to choose from.
    static bool MoveToPointKind(Character* actor, int32_t kind);
    // Walks to where the own clip starts at the partner's point and takes the point.
    bool MoveToPartnerPoint(Character* actor, const Character* partner) const;
    // The pose-query record both pose queries hand component 2 a copy of.
    void FillPoseQuery(TargetParams* params) const;

    ApproachRecord approachRecord;
    PairEntry pairEntry;
};

// -1 for a negative sign bit, 1 otherwise, 0 for either zero.
float SignOf(float x);
