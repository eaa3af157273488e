/*
 * Checks where a spawned CharacterVariantB answers differently from a plain Character: entity-kind
 * queries, the name a cue event is exported with, and a set of fixed answers. The fixture spawns
 * one carrier per test, and the tests steer it through shared state: the filed kind answers, the
 * global linked record, the player character and the carrier's own cue player. Plain characters
 * are asked the same questions as a control.
 */
#include "character/variants/tests/carrier_fixture.h"
#include "components/character_component16.h"
#include "engine/actors/state_export_record.h"
#include "engine/core/name_hash_combine.h"
#include "engine/memory/memory.h"
#include "engine/world/entity_kind_query.h"
#include "engine/world/linked_record.h"

namespace {

class CarrierClassAnswersTest : public CarrierSpawnTest {
public:
    void SetUp() override {
        CarrierSpawnTest::SetUp();
        carrier_ = SpawnOk();
    }
    void TearDown() override {
        // The first test leaves filed answers, a linked record and a player behind, so they are
        // cleared here, before the base fixture tears down.
        EntityKindQuery::Reset();
        GlobalLinkedRecord::Reset();
        SetPlayerCharacter(nullptr);
        CarrierSpawnTest::TearDown();
    }

    CarrierData records_;
    CharacterVariantB* carrier_ = nullptr;
};

TEST_F(CarrierClassAnswersTest,
       KindNineOfThePlayersLinkedEntityIsRefusedWhileTheLinkedRecordsEntityIsFlagged) {
    Character* player = Spawn<Character>(2.0f);
    WorldEntity linked;
    WorldEntity other;
    WorldEntity recordEntity;
    player->linkedEntity = linked.GetHandle();
    SetPlayerCharacter(player);
    struct Case {
        const char* name;
        int32_t kind;
        bool askLinked;
        uint8_t flagged;
        bool recordLive;
        bool filed;
        bool expected;
    };
    // The refusal needs four things at once: kind 9, the player's linked entity, the flag, and a
    // live entity in the record. Rows two to five each take one away; the last shows that an
    // unfiled question is simply false.
    for (const Case& c : {
             Case{"the linked entity, flagged: refused", 9, true, 1, true, true, false},
             Case{"not flagged: the engine's answer", 9, true, 0, true, true, true},
             Case{"the record names no live entity", 9, true, 1, false, true, true},
             Case{"another entity", 9, false, 1, true, true, true},
             Case{"another kind", 8, true, 1, true, true, true},
             Case{"the engine files nothing", 9, false, 0, true, false, false},
         }) {
        EntityKindQuery::Reset();
        const WorldEntity* asked = c.askLinked ? &linked : &other;
        if (c.filed) EntityKindQuery::File(asked, c.kind, true);
        GlobalLinkedRecord::Get()->entity = c.recordLive ? recordEntity.GetHandle() : EntityHandle{};
        GlobalLinkedRecord::Get()->entityFlagged = c.flagged;
        EXPECT_EQ(carrier_->QueryEntityKind(asked, c.kind), c.expected) << c.name;
        // In the refused row the answer is filed as true, so the plain character's true shows that
        // the refusal belongs to the carrier's class.
        EXPECT_EQ(player->QueryEntityKind(asked, c.kind), c.filed)
            << c.name << ": a plain character asks the engine";
    }
    player->linkedEntity.Clear();
    EntityKindQuery::File(&linked, 9, true);
    EXPECT_TRUE(carrier_->QueryEntityKind(&linked, 9)) << "the player has no linked entity";
}

TEST_F(CarrierClassAnswersTest, TheCueEventCombinesItsValueWordOnlyForAWholeParameterAndACueTarget) {
    ASSERT_NE(carrier_->cuePlayer, nullptr);
    const uint64_t target = 0x5151;
    constexpr uint64_t kWord = 0x77;
    struct Case {
        const char* name;
        bool cueTarget;
        uint64_t kind;
        bool withParameter;
        float value;
        bool combined;
    };
    // The parameter counts by its value cut to an integer: 1.0 gives 1 and -2.5 gives -2, both
    // non-zero, while 0.9 gives 0 and leaves the name alone.
    for (const Case& c : {
             Case{"a whole parameter", true, CharacterVariantB::kCueEventType, true, 1.0f, true},
             Case{"a negative whole parameter", true, CharacterVariantB::kCueEventType, true, -2.5f, true},
             Case{"a parameter below one truncates to 0", true, CharacterVariantB::kCueEventType, true, 0.9f,
                  false},
             Case{"no parameter", true, CharacterVariantB::kCueEventType, false, 0.0f, false},
             Case{"another event type", true, 0x1234, true, 1.0f, false},
             Case{"a cue player without a target", false, CharacterVariantB::kCueEventType, true, 1.0f,
                  false},
         }) {
        carrier_->cuePlayer->remapKey = c.cueTarget ? &target : nullptr;
        SpawnParameterSet source{};
        if (c.withParameter)
            SpawnParameterSet::Set(&source, CharacterVariantB::kCueValueParameter,
                                   TypedValue::MakeFloat(c.value));
        StateExportRecord event{};
        event.kind = c.kind;
        // The base copies this word into the event's name, so a name still equal to kWord means
        // that nothing was combined.
        carrier_->nameHash = kWord;
        carrier_->CopyStateRecordsOut(&source, &event, 0);
        EXPECT_EQ(event.entityId, carrier_->id) << c.name << ": the base copies first";
        EXPECT_EQ(event.name, c.combined ? CombineNameHashes(kWord, target) : kWord) << c.name;
    }
    carrier_->cuePlayer->remapKey = &target;
    carrier_->CopyStateRecordsOut(nullptr, nullptr, 0);  // no event: nothing to write
    SpawnParameterSet source{};
    SpawnParameterSet::Set(&source, CharacterVariantB::kCueValueParameter, TypedValue::MakeFloat(1.0f));
    StateExportRecord event{};
    event.kind = CharacterVariantB::kCueEventType;
    CuePlayer* player = carrier_->cuePlayer;
    carrier_->cuePlayer = nullptr;
    carrier_->CopyStateRecordsOut(&source, &event, 0);
    EXPECT_EQ(event.name, kWord) << "no cue player: the base's copy alone";
    // The cue player goes back to its carrier with its key cleared, since the key points at a
    // local that is gone before TearDown runs.
    carrier_->cuePlayer = player;
    player->remapKey = nullptr;
}

TEST_F(CarrierClassAnswersTest, TheClassesFixedAnswersDifferFromAPlainCharactersWhereTheyAreNotNeutral) {
    Character* plain = Spawn<Character>(2.0f);
    // Held as a Character, so the answers must come from the object's own class and not from the
    // pointer's type.
    const Character* carrier = carrier_;
    EXPECT_TRUE(carrier->GateQueryAnswersTrueA());
    EXPECT_TRUE(carrier->GateQueryAnswersTrueB());
    EXPECT_TRUE(carrier->SmallQueryAnswersTrueA());
    EXPECT_TRUE(carrier->SmallQueryAnswersTrueB());
    EXPECT_FLOAT_EQ(carrier->SmallQueryFixedFloat(), CharacterVariantB::kSmallQueryFloat);
    EXPECT_FALSE(plain->GateQueryAnswersTrueA() || plain->GateQueryAnswersTrueB() ||
                 plain->SmallQueryAnswersTrueA() || plain->SmallQueryAnswersTrueB());
    EXPECT_EQ(plain->SmallQueryFixedFloat(), 0.0f);

    EXPECT_EQ(carrier->GetClassTypeRecord(), CharacterVariantB::StaticType());
    EXPECT_EQ(plain->GetClassTypeRecord(), Character::StaticType());
    EXPECT_NE(carrier->GetClassTypeRecord(), plain->GetClassTypeRecord());
    ClassDescriptor* descriptor = nullptr;
    EXPECT_EQ(*carrier->GetClassDescriptorInto(&descriptor), CharacterVariantB::Descriptor());
    EXPECT_EQ(*plain->GetClassDescriptorInto(&descriptor), Character::Descriptor());

    CharacterComponent16* component = CharacterComponent16::Create();
    ASSERT_NE(component, nullptr);
    TableComponent plainComponent;
    const TableComponent& asTable = *component;
    EXPECT_TRUE(asTable.TableAnswersTrue());
    EXPECT_FALSE(plainComponent.TableAnswersTrue());
    CarrierInteractionPoint point;
    CharacterComponent16::RefreshPoint(&point);
    // The rotation is of unit length: 0.36 + 0.64 = 1.
    CharacterComponent16::RotatePoint(&point, Vec4{0.0f, 0.6f, 0.0f, 0.8f});
    EXPECT_EQ(point.refreshes, 1u);
    EXPECT_EQ(point.rotations, 1u);
    EXPECT_FLOAT_EQ(point.appliedRotation.y, 0.6f);
    // The component is taken down in two steps: the destructor by hand, then MemFree, which needs
    // the block's size.
    component->~CharacterComponent16();
    MemFree(component, sizeof(CharacterComponent16));
}

}  // namespace
