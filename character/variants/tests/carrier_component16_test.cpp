#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "character/class/character_snapshot.h"
#include "character/variants/character_variants.h"
#include "components/character_component16.h"
#include "engine/core/assert.h"
#include "engine/players/player_entities.h"
#include "engine/world/carrier_interaction_points.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"

namespace {

// A carrier facing +z with a type-X rider in slot 0 (the snapshot class stands for type X).
class Component16Test : public ::testing::Test {
protected:
    void SetUp() override {
        TypeRegistry::Build();
        saved_ = ControlledObjectClass;
        ControlledObjectClass = CharacterBaseSnapshot::Descriptor();
        rider_.typeRecord = TypeRegistry::RecordOf(CharacterBaseSnapshot::Descriptor());
        Transform::InitIdentity(&carrier_.transform);
        carrier_.occupantSlots[0] = rider_.GetHandle();
        CharacterComponent16::Bind(&component_, &carrier_);
        CharacterComponent16::kindGate = 1;
    }
    void TearDown() override {
        ControlledObjectClass = saved_;
        CharacterComponent16::kindGate = 0;
    }
    CarrierInteractionPoint* Point(int32_t kind, int32_t priority, float z) {
        points_.push_back(std::make_unique<CarrierInteractionPoint>());
        CarrierInteractionPoint* p = points_.back().get();
        p->kind = kind;
        p->priority = priority;
        p->position = Vec4{0.0f, 0.0f, z, 1.0f};
        p->reach = 10.0f;
        CarrierInteractionPointSet::Add(&component_.pointSet, p);
        return p;
    }

    ScopedAssertThrow assertThrow_;
    const ClassDescriptor* saved_ = nullptr;
    CharacterVariantB carrier_;
    WorldEntity rider_;
    CharacterComponent16 component_;
    std::vector<std::unique_ptr<CarrierInteractionPoint>> points_;
};

// Points ahead (+z) are startable, behind (-z) waiting.
TEST_F(Component16Test, TheCandidateRulesByPriorityKindAndDistance) {
    struct Case {
        const char* name;
        int32_t firstKind, firstPriority;
        float firstZ;
        int32_t secondKind, secondPriority;
        float secondZ;
        int32_t winner;  // 0 the first point, 1 the second
        bool waiting;
    };
    const Case cases[] = {
        {"equal priority: a startable newcomer replaces a waiting candidate", 2, 1, -2.0f, 2, 1, 2.2f, 1,
         false},
        {"equal priority: a waiting newcomer leaves a startable candidate", 2, 1, 2.0f, 2, 1, -2.2f, 0,
         false},
        {"a lower kind replaces a waiting candidate", 3, 1, -2.0f, 2, 1, -2.2f, 1, true},
        {"a lower kind waiting leaves a startable candidate", 3, 1, 2.0f, 2, 1, -2.2f, 0, false},
        {"a farther newcomer beyond the tolerance never replaces", 2, 5, 2.0f, 2, 0, 3.0f, 0, false},
        {"a nearer lower priority replaces", 2, 5, 2.0f, 2, 0, 1.0f, 1, false},
        {"a higher priority replaces only a waiting candidate", 2, 1, -2.0f, 2, 3, 2.1f, 1, false},
        {"a higher priority leaves a startable one", 2, 1, 2.0f, 2, 3, 1.0f, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        points_.clear();
        CarrierInteractionPointSet::Clear(&component_.pointSet);
        CarrierInteractionPoint* first = Point(c.firstKind, c.firstPriority, c.firstZ);
        CarrierInteractionPoint* second = Point(c.secondKind, c.secondPriority, c.secondZ);
        // The first is met first: its kind is walked first or it was added first.
        if (c.secondKind < c.firstKind) {
            CarrierInteractionPointSet::Clear(&component_.pointSet);
            component_.candidatePoint = nullptr;
            component_.candidateWaiting = 0;
            float best = CharacterComponent16::kInitialBestDistance;
            const Vec4 ahead{0, 0, 1, 0};
            CarrierInteractionPointSet::Add(&component_.pointSet, first);
            CharacterComponent16::EvaluatePointsOfKind(&component_, ahead, c.firstKind, &best, true);
            CarrierInteractionPointSet::Add(&component_.pointSet, second);
            CharacterComponent16::EvaluatePointsOfKind(&component_, ahead, c.secondKind, &best, true);
        } else {
            CharacterComponent16::SearchCandidates(&component_);
        }
        EXPECT_EQ(component_.candidatePoint, c.winner == 0 ? first : second);
        EXPECT_EQ(component_.candidateWaiting, c.waiting ? 1 : 0);
    }
}

TEST_F(Component16Test, ASearchFindingOnlyAWaitingPointIsFalseAndBeginsNothing) {
    CarrierInteractionPoint* behind = Point(1, 0, -1.0f);
    EXPECT_FALSE(CharacterComponent16::SearchCandidates(&component_));
    EXPECT_EQ(component_.candidatePoint, behind);
    EXPECT_EQ(component_.anyKindMatched, 1);
    CharacterComponent16::Update(&component_);
    EXPECT_EQ(component_.activePoint, nullptr);
    EXPECT_EQ(behind->begun, 0u);
}

TEST_F(Component16Test, AStartablePointIsBegunHeldThroughItsPhaseAndEnded) {
    EXPECT_EQ(CharacterComponent16::ApproachWeight(&component_), 1.0f) << "no active point";
    CarrierInteractionPoint* ahead = Point(2, 0, 1.0f);
    CharacterComponent16::Update(&component_);
    EXPECT_EQ(component_.activePoint, ahead);
    EXPECT_EQ(component_.startedThisFrame, 1);
    EXPECT_EQ(ahead->begun, 1u);
    ahead->phase = 0.1f;
    EXPECT_TRUE(CharacterComponent16::EvaluatePhase(&component_));
    EXPECT_EQ(component_.beforeEarlyMark, 1);
    EXPECT_FLOAT_EQ(CharacterComponent16::ApproachWeight(&component_), 0.5f) << "half way to the early mark";
    ahead->phase = 0.95f;
    ahead->enabled = 0;  // not to be begun again at once
    CharacterComponent16::Update(&component_);
    EXPECT_TRUE(ahead->IsFinished()) << "past its end mark";
    EXPECT_EQ(component_.pointHeld, 0);
}

TEST_F(Component16Test, NothingWithoutATypeXRiderOrWhenThePlayerCarriesTheTag) {
    Point(2, 0, 1.0f);
    carrier_.occupantSlots[0].Clear();
    CharacterComponent16::Update(&component_);
    EXPECT_EQ(component_.activePoint, nullptr);
    EXPECT_EQ(component_.updates, 0u);
    EXPECT_FALSE(CharacterComponent16::SearchCandidates(&component_));

    carrier_.occupantSlots[0] = rider_.GetHandle();
    Character player;
    SetPlayerCharacter(&player);
    Entity::AddTag(&player, CharacterComponent16::kNoCandidateTag);
    EXPECT_FALSE(CharacterComponent16::SearchCandidates(&component_));
    EXPECT_EQ(component_.candidatePoint, nullptr);
    SetPlayerCharacter(nullptr);
}

TEST_F(Component16Test, KindsOutsideTheInterruptWindowAndStampedValues) {
    CharacterComponent16::kindGate = 0;
    EXPECT_FALSE(CharacterComponent16::IsKindAllowed(&component_, 1, false))
        << "outside the interrupt window";
    EXPECT_TRUE(CharacterComponent16::IsKindAllowed(&component_, 1, true));
    EXPECT_TRUE(CharacterComponent16::IsKindAllowed(&component_, 5, false));
    EXPECT_FALSE(CharacterComponent16::IsKindAllowed(&component_, 3, false)) << "no request, not fast";
    CharacterComponent16::MarkRequest(&component_);
    EXPECT_TRUE(CharacterComponent16::IsKindAllowed(&component_, 3, false));
    EXPECT_THROW(CharacterComponent16::IsKindAllowed(&component_, 9, false), AssertionFailure);

    CharacterComponent16::SetSpeedFloor(&component_, 0.0f);
    EXPECT_EQ(CharacterComponent16::GetSpeedFloor(&component_), CharacterComponent16::kSpeedFloor);
    CharacterComponent16::SetDirectionOverride(&component_, Vec4{3, 5, 4, 0});
    const CharacterComponent16::DirectionOverride d = CharacterComponent16::GetDirectionOverride(&component_);
    EXPECT_EQ(d.valid, 1);
    EXPECT_FLOAT_EQ(d.direction.x, 0.6f);
    EXPECT_EQ(d.direction.y, 0.0f);
}

}  // namespace
