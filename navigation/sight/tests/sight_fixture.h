/*
 * Builds the small world the sight tests run in and gives them a way to read back what sight
 * reported. SetUp fills one view profile, points the whole grid at it, files the grid under the
 * default key, sets the team relations and empties the target list, frame memory and probe queue.
 * Add then makes characters whose selectors are bound and whose handles are listed as targets.
 * Reports reach a character's RecordingKnowledge, which tests open through KnowledgeOf. TearDown
 * clears the global state again, so the tests do not affect one another.
 */
#pragma once

// A world with characters that see: one default sight grid whose every cell is a 30 m cone,
// team 1 hostile to team 2 and allied with team 3, and knowledge objects that keep the sight
// records they are handed.

#include <vector>

#include "engine/actors/sight_world.h"
#include "engine/data/named_records.h"
#include "engine/memory/frame_memory.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/entries/tracked_record.h"
#include "navigation/sight/sight_profile.h"
#include "navigation/sight/sight_rays.h"
#include "navigation/sight/variant_selector.h"
#include "tasks/data_record_registry.h"
#include "world/tests/population_fixture.h"

// An entry about one subject, confirmed while `confirmed` is set.
class AboutEntry : public KnowledgeEntryBase {
public:
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject;
        return out;
    }
    bool IsValid() const override { return true; }
    bool IsConfirmed() const override { return confirmed; }
    EntityHandle subject;
    bool confirmed = false;
};

struct SeenRecord {
    EntityHandle subject;
    uint8_t modeBits;
    Vec4 position;
    LocationRef location;
    Vec4 devicePosition;
    LocationRef deviceLocation;
    Vec4 motion;
};

class RecordingKnowledge : public ActorKnowledge {
public:
    RecordingKnowledge() : ActorKnowledge(0) {}
    void Perceive(const TrackedRecord* descriptor) override {
        // The cast is unchecked, so whatever is handed to this knowledge must be a TrackedRecordE.
        // The fields are copied out, and tests can read them after the call has ended.
        const auto* sight = static_cast<const TrackedRecordE*>(descriptor);
        seen.push_back({sight->firstHandle, sight->modeBits, sight->position.transform.position,
                        sight->location, sight->secondPosition.transform.position, sight->secondLocation,
                        sight->motionVector});
    }

    std::vector<SeenRecord> seen;
};

class SightFixture : public PopulationFixture {
protected:
    static constexpr uint8_t kObserverTeam = 1;
    static constexpr uint8_t kHostileTeam = 2;
    static constexpr uint8_t kAlliedTeam = 3;

    void SetUp() override {
        PopulationFixture::SetUp();
        for (int32_t i = 0; i < 3; ++i) {
            ViewProfilePoint::Init(&cone_[i]);
            // The three samples come out at distances 0, 10 and 20 with extents of 1, 4 and 7.
            cone_[i].distance = 10.0f * static_cast<float>(i);
            cone_[i].halfWidth = cone_[i].up = cone_[i].down = 1.0f + 3.0f * static_cast<float>(i);
        }
        list_ = {3, cone_};
        profile_ = SightProfile{};
        // Both views share one list, so a test that changes cone_ changes the primary and the
        // secondary view at once.
        profile_.primaryView.points = &list_;
        profile_.secondaryView.points = &list_;
        profile_.scale = profile_.heightScale = profile_.heightScaleFactor = 1.0f;
        profile_.candidateRange = 30.0f;
        profile_.primaryEnabled = 1;
        for (auto& row : grid_.profiles)
            for (auto& cell : row) cell = &profile_;
        gridRecord_ = &grid_;
        gridTable_ = {1, &kDefaultSightKey, &gridRecord_};
        registry_.sightGridTable = &gridTable_;
        // The registry is filed by address and is a member of the fixture, as are the table and
        // grid it leads to. TearDown must unregister it before the fixture is destroyed.
        NameRegistry::RegisterNamed(kNamedRecordNamespace, kDataRecordRegistryName, &registry_);

        TeamRelationTable* table = TeamRelations::GetTable();
        TeamRelations::Reset(table);
        TeamRelations::SetHostile(table, kObserverTeam, kHostileTeam, true);
        TeamRelations::SetAllied(table, kObserverTeam, kAlliedTeam, true);
        SightTargetList::Clear();
        SightChecksPerFrame = 5;
        FrameMemory::Reset();
        ProbeQueue::Reset(&manager_->probeQueue);
    }

    void TearDown() override {
        SightTargetList::Clear();
        SightZoneQuery::Reset();
        TeamRelations::Reset(TeamRelations::GetTable());
        NameRegistry::UnregisterNamed(kNamedRecordNamespace, kDataRecordRegistryName);
        FrameMemory::SetLimitForTests(0);
        PopulationFixture::TearDown();
    }

    // A character of the team at (x, 0, z) facing +z, bound to its sensor and listed as
    // perceivable.
    template <typename T = Character>
    T* Add(uint8_t team, float x, float z) {
        T* character = Spawn<T>(x);
        character->transform.position.z = z;
        character->team = team;
        auto* knowledge = new RecordingKnowledge();
        character->knowledge = knowledge;
        VariantSelector::Construct(&character->variantSelector, 0);
        VariantSelector::Bind(&character->variantSelector, character);
        // Listing makes the character a possible target for others. A test that wants a mere
        // obstacle calls Spawn instead and skips this step.
        SightTargetList::Add(character->GetHandle());
        return character;
    }

    static RecordingKnowledge* KnowledgeOf(Character* character) {
        // The cast holds for characters made by Add. A test that swaps in other knowledge has to
        // put the first object back before calling this.
        return static_cast<RecordingKnowledge*>(character->knowledge);
    }

    ViewProfilePoint cone_[3];
    ViewProfilePointList list_;
    SightProfile profile_;
    VariantRecord grid_{};
    void* gridRecord_ = nullptr;
    DataRecordTable gridTable_{};
    DataRecordRegistry registry_{nullptr};
};
