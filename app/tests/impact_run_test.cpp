// What the impact effects did in a bounded run of the program with the default data, whose
// effects file gives the impact rule and the definition of the watchers' shot, and what a hit
// from that shot does to a character of the run once it lands.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "app/tests/built_characters.h"
#include "app/tests/program_reset.h"
#include "character/core/hit_event_fields.h"
#include "character/core/hit_run_counts.h"
#include "engine/animation/character_pose.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/core/run_summary.h"
#include "engine/effects/effect_entity.h"
#include "engine/effects/effect_system.h"
#include "engine/effects/impact_sources.h"
#include "engine/interaction/item_component.h"
#include "engine/interaction/item_entity.h"
#include "engine/spatial/part_ref.h"
#include "engine/world/world.h"
#include "entities/events/event_message.h"
#include "entities/types/impact_effects.h"
#include "tools/owned_effects.h"

namespace {

struct ImpactLine {
    uint64_t ruled = 0, ownType = 0, placed = 0, wounds = 0, secondary = 0;
};

// The last such line the capture holds.
bool ReadImpactLine(const ScopedLogCapture& capture, ImpactLine* out) {
    bool found = false;
    for (const LogLine& line : capture.Lines()) {
        ImpactLine read;
        if (std::sscanf(line.text.c_str(),
                        "impacts: %" SCNu64 " hits took effects (%" SCNu64
                        " of their kind's own type), %" SCNu64 " effects placed on struck parts, %" SCNu64
                        " wound requests, %" SCNu64 " secondary effects",
                        &read.ruled, &read.ownType, &read.placed, &read.wounds, &read.secondary) == 5) {
            *out = read;
            found = true;
        }
    }
    return found;
}

class ImpactRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        ResetImpactCounts();
        ResetImpactRateRecords();
        HitRunCounts::Reset();
    }
    void TearDown() override {
        ResetImpactRateRecords();
        EndProgramRunForTests();
    }

    ScopedAssertThrow assertThrow_;
};

// The run's line says what the impact effects did, and every character of the run is posed,
// so a hit has body parts to strike. A hit from the data's shot on a watcher's head (by part
// reference) places an effect of the rule's choice there; on its spine (by part name) it
// submits the two wound requests; the next summary says so.
TEST_F(ImpactRunTest, AShotFromTheDataOnAWatcherPlacesAnEffectAndAsksForWoundsAsTheSummarySays) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=40"}), 0);
    ImpactLine before;
    ASSERT_TRUE(ReadImpactLine(capture, &before));
    const ImpactCounts counts = GetImpactCounts();
    EXPECT_EQ(before.ruled, counts.ruled);
    EXPECT_EQ(before.ownType, counts.ownType);
    EXPECT_EQ(before.placed, counts.placed);
    EXPECT_EQ(before.wounds, counts.woundRequests);
    EXPECT_EQ(before.secondary, counts.secondary);
    EXPECT_LE(before.ownType, before.ruled);

    const auto* rule = static_cast<const ImpactRule*>(NameRegistry::Get(kImpactRuleName));
    ASSERT_NE(rule, nullptr) << "the effects file's rule";
    const uint64_t shot = HashName64("source.watch_shot");
    ASSERT_NE(ImpactSources::Find(ImpactSources::Table::Source, shot), nullptr);

    Character* target = nullptr;
    for (Character* character : BuiltCharacters()) {
        ASSERT_NE(character->pose, nullptr) << "every type of the data names a skeleton";
        EXPECT_EQ(character->physicsParts, &character->pose->partList);
        if (target == nullptr && character->typeRef.key == HashName64("guard")) target = character;
    }
    ASSERT_NE(target, nullptr);
    BodyPartList* parts = target->physicsParts;
    const int32_t head = BodyPartList::FindByName(parts, HashName64("bone.head"));
    ASSERT_GE(head, 0);
    ASSERT_GE(BodyPartList::FindByName(parts, HashName64("bone.spine")), 0);

    // The window runs from the last reset, and there was none: the shot gets the kind's own
    // type when the clock is past the window, else the rule's default type.
    const bool pastWindow = GetEntityClock()->now > SecondsToClockTicks(rule->window);
    EventMessage hit(HitEvent::kImpact);
    hit.definitionId = shot;
    hit.hit.amount = 1.0f;
    hit.hit.pointCount = 2;
    hit.hit.points[0].position = parts->parts[head].transform.position;
    hit.hit.points[0].direction = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    hit.hit.points[0].normal = Vec4{0.0f, 0.0f, -1.0f, 0.0f};
    PartRef::Set(&hit.hit.points[0].part, &parts->parts[head]);
    hit.hit.partCount = 2;
    hit.hit.partNames[1] = HashName64("bone.spine");
    hit.hit.points[1].position = target->transform.position + Vec4{0.0f, 1.1f, 0.0f, 0.0f};
    hit.hit.points[1].direction = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    hit.instigator.transform.position = target->transform.position + Vec4{0.0f, 1.0f, -5.0f, 0.0f};
    EffectSystem* system = EffectSystem::Get();
    const int64_t requestsBefore = system->requestCount;
    SendEventMessage(&hit, target);

    const std::vector<EffectEntity*> effects = EffectsOwnedBy(target);
    ASSERT_EQ(effects.size(), 1u) << "one effect, on the part the reference names";
    EXPECT_EQ(effects[0]->effectType, pastWindow ? kImpactEffectPlain : rule->defaultType);
    ASSERT_EQ(system->requestCount - requestsBefore, 2) << "the spine's two wound requests";
    EXPECT_EQ(EffectSystem::RecentRequest(system, 1)->kind, kInnerWoundRequest);
    EXPECT_EQ(EffectSystem::RecentRequest(system, 1)->partName, HashName64("bone.spine"));
    EXPECT_EQ(EffectSystem::RecentRequest(system, 0)->kind, kOuterWoundRequest);
    EXPECT_EQ(EffectSystem::RecentRequest(system, 0)->owner, target->GetHandle());

    RunSummary::Write(RunSummary::Now());
    ImpactLine line;
    ASSERT_TRUE(ReadImpactLine(capture, &line));
    EXPECT_EQ(line.ruled, before.ruled + 1);
    EXPECT_EQ(line.ownType, before.ownType + (pastWindow ? 1 : 0));
    EXPECT_EQ(line.placed, before.placed + 1);
    EXPECT_EQ(line.wounds, before.wounds + 2);
    EXPECT_EQ(line.secondary, before.secondary);

    for (EffectEntity* effect : effects) Entity::Destroy(effect);
    ReleaseGameBuild();
    EXPECT_EQ(CharacterPose::LiveCount(), 0);
}

// After a run, a watcher's action with the sling it carries, at a hostile watcher, goes
// through the sling's engine component and lands on the hostile as a hit from the data's shot,
// which places an impact effect on the struck part.
TEST_F(ImpactRunTest, AForcedHitWithTheSlingLandsOnTheHostileAsTheDataShot) {
    ASSERT_EQ(RunProgram({"game", "-engineframes=40", "-framestep=0.0333", "-workers", "1"}), 0);
    Character* shooter = nullptr;
    Character* hostile = nullptr;
    for (Character* character : BuiltCharacters()) {
        if (shooter == nullptr && character->team == 3) shooter = character;
        if (hostile == nullptr && character->team == 4) hostile = character;
    }
    ASSERT_NE(shooter, nullptr);
    ASSERT_NE(hostile, nullptr);
    auto* sling = static_cast<ItemEntity*>(shooter->GetPrimaryItem());
    ASSERT_NE(sling, nullptr);
    // The item-action task equips the first carried item: the sling.
    Character::EquipSuitableItem(shooter, 1);
    ASSERT_NE(shooter->GetActionRecord(), nullptr) << "the sling is in hand";
    EXPECT_EQ(sling->component.hitDefinition, HashName64("source.watch_shot"));

    const ImpactCounts before = GetImpactCounts();
    const int64_t performed = sling->component.performed;
    shooter->forcedResultCount = 1;
    ASSERT_TRUE(shooter->PerformActionOnTarget(hostile, nullptr, false));
    EXPECT_EQ(shooter->forcedResultCount, 0);
    EXPECT_EQ(sling->component.performed, performed + 1);
    EXPECT_EQ(sling->component.lastPerformed.target.Resolve(), hostile);
    EXPECT_EQ(sling->component.hitsDelivered, 1);
    EXPECT_EQ(GetImpactCounts().ruled, before.ruled + 1) << "the hostile took the shot's effects";
    const std::vector<EffectEntity*> effects = EffectsOwnedBy(hostile);
    EXPECT_EQ(effects.size(), 1u) << "one effect, on the struck part";
    for (EffectEntity* effect : effects) Entity::Destroy(effect);
    ReleaseGameBuild();
}

}  // namespace
