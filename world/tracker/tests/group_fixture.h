#pragma once

// The pursuit box world with what groups need: targets of the group target class, members
// after them with placement records and distance bands, and settings that give the group its
// reach.

#include <memory>
#include <vector>

#include "engine/actors/actor_settings.h"
#include "engine/core/time.h"
#include "engine/platform/session.h"
#include "engine/render/view_service.h"
#include "engine/world/entity_now.h"
#include "world/tracker/target_group_job.h"
#include "world/tracker/tests/pursuit_fixture.h"

// A character whose out-of-action state, activity stamp and motion the test sets.
class GroupCharacter : public Character {
public:
    bool IsOutOfAction() const override { return outOfAction; }
    const int64_t* GetActivityStamp(int64_t* out) const override {
        if (noStamp) return nullptr;
        *out = activityStamp;
        return out;
    }
    Vec4* GetMotion(Vec4* out) const override {
        *out = motion;
        return out;
    }
    void* GetHeldItem() const override { return held; }
    bool AllowsTrackerEngage() const override { return allowsEngage; }
    Vec4* GetOffsetVector(Vec4* out, const Vec4& /*extent*/) const override {
        *out = offset;
        return out;
    }

    bool outOfAction = false;
    Vec4 offset{};
    int64_t activityStamp = 0;
    bool noStamp = false;  // the stamp read gives nothing
    Vec4 motion{};
    void* held = nullptr;
    bool allowsEngage = false;
};

class GroupFixture : public PursuitFixture {
protected:
    static constexpr float kReach = 8.0f;

    void SetUp() override {
        PursuitFixture::SetUp();
        TypeRegistry::Build();
        ActorSettings::Reset();
        ViewService::Reset(ViewService::Get());
        SetFrameDeltaTime(1.0f / 30.0f);
        SetPlayerCharacter(nullptr);
    }
    void TearDown() override {
        CharacterTracker::WaitForAllJobs(tracker_.get());
        for (auto& [entity, record] : marked_) entity->typeRecord = record;
        ActorSettings::Reset();
        ViewService::Reset(ViewService::Get());
        SetPlayerCharacter(nullptr);
        NetworkSessionFlag = 0;
        PursuitFixture::TearDown();
    }

    // The entity's type with the group target class's bit added.
    void MakeGroupTarget(WorldEntity* entity) {
        records_.push_back(std::make_unique<TypeRecord>(*entity->typeRecord));
        TypeRecord* record = records_.back().get();
        const uint32_t bit = GroupTargetClass()->record.bitIndex;
        record->membership[bit / 64] |= uint64_t{1} << (bit % 64);
        marked_.emplace_back(entity, entity->typeRecord);
        entity->typeRecord = record;
    }
    // A group target at the point, whose second band gives the group its reach.
    GroupCharacter* Target(float x, float z) {
        GroupCharacter* t = At<GroupCharacter>(x, z);
        MakeGroupTarget(t);
        ActorSettings::Set(t, {{3, 0.0f, 0.0f}, {3, 0.0f, kReach}});
        return t;
    }
    // A member after the target with a placement record of the band mode (2: the first band
    // of its settings, near to far).
    template <typename T = GroupCharacter>
    T* Member(float x, float z, GroupCharacter* target, float nearBand = 1.0f, float farBand = 4.0f,
              uint8_t freePlacement = 1) {
        T* c = At<T>(x, z);
        c->groupReady = 1;
        Pursue(c, target);
        PlacementRecord placement{};
        placement.bandMode = 2;
        placement.freePlacement = freePlacement;
        c->indexedRecordIndex = PlacementTable::AddRecord(placement);
        ActorSettings::Set(c, {{3, nearBand, farBand}, {3, nearBand, farBand}});
        return c;
    }
    TargetGroupRecord RecordOf(GroupCharacter* target, std::vector<GroupCharacter*> members,
                               uint8_t flags = 0) {
        TargetGroupRecord record;
        record.owner = tracker_.get();
        record.target = target->GetHandle();
        for (GroupCharacter* m : members) record.members[record.memberCount++] = m->GetHandle();
        record.flags = flags;
        return record;
    }
    // A kept pursuit result of the member after the target, its path arriving along `end`.
    void Arrives(Character* member, Character* target, const Vec4& end) {
        PursuitResult result;
        result.flags = PursuitResult::kComputedFlag;
        result.pursuer = member->GetHandle();
        result.target = target->GetHandle();
        result.path.flags = PathObject::kProducedFlag;
        result.path.count = 2;
        result.path.points[0] = target->transform.position - end;
        result.path.points[1] = target->transform.position;
        ResultRing<PursuitResult>::Push(&tracker_->pursuitResults, result);
    }
    // The results in the ring, oldest first.
    std::vector<EntityHandle> RingTargets() const {
        std::vector<EntityHandle> targets;
        const ResultRing<TargetGroupResult>& ring = tracker_->groupResults;
        for (uint32_t i = 0; i < ring.count; ++i)
            targets.push_back(ring.storage[(ring.readIndex + i) % ring.capacity].target);
        return targets;
    }

    std::vector<std::unique_ptr<TypeRecord>> records_;
    std::vector<std::pair<WorldEntity*, const TypeRecord*>> marked_;
};
