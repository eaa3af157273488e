/*
 * Checks which items a character declares in its entity layout and which of them it then creates.
 * Each test configures the character and the session flag, runs DeclareLayout and in most cases
 * CreateLayoutItems after it, and reads the items back by name or in order. Three switches shape
 * the result: the full component set, the spawn parts and a networked session. The session flag
 * and the replica registry live outside the character, so the fixture resets them around each
 * test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "character/class/character.h"
#include "character/core/replica_object.h"
#include "engine/actors/character_agent.h"
#include "engine/actors/layout_helper.h"
#include "engine/actors/layout_object.h"
#include "engine/actors/replica_registry.h"
#include "engine/animation/entity_layout.h"
#include "engine/platform/session.h"

namespace {

// Item names of the layout table, by their row.
constexpr uint64_t k1 = 0x81b46a69304ee2c9, k2 = 0xafc72554d0f6393d, k3 = 0x9a7ce19baa54c278;
constexpr uint64_t k4 = 0x49c0b8c1e4935641, k5 = 0x76add18493720b5, k6 = 0x932f90f311514ea0;
constexpr uint64_t k7 = 0x764e07dbc79175ba, k8 = 0x26aa6d884613382d, k9 = 0x953b9b5b3bf4ed65;
constexpr uint64_t k10 = 0x1ff5dc320fd687bf, k11 = 0xe176e46d7db9034f, k12 = 0xc88dc7d7a4aefc87;
constexpr uint64_t k13 = 0x8f18a8e1bc204ce3, k14 = 0x61ca0ab95393e89, k15 = 0x8544630f064bd359;
constexpr uint64_t k16 = 0xcfa272c0a6fb2a81, k17 = 0x90ecf02e93e65dca, k18 = 0xcfa271c0a6fb28ce;
constexpr uint64_t k19 = 0x90ecf12e93e65f7d, k20 = 0x4cbbbf9cebc8b897, k21 = 0x5cf49abfcdae0bb7;
// k20b is the single item that stands in the place of k20, k21 and k22 when the full set has no
// spawn parts.
constexpr uint64_t k22 = 0x8eed8a76e614fd08, k20b = 0xd724be583f9add7c, k23 = 0xe1e12a8e8409c0ba;
constexpr uint64_t k24 = 0x9da0551daebb873, k25 = 0x27756a2441539c7c, k26 = 0xeb99cee2a762593a;
// The agent's item takes the place in the row that k28 would have, so the list goes from k27
// through kAgent to k29.
constexpr uint64_t k27 = 0x4b7953355b75313a, kAgent = CharacterAgent::kLayoutItemName;
constexpr uint64_t k29 = 0x95b34800dbbf8f27, k30 = 0xf9817fff570a64a4;

// Three different counts, so that a swapped order would show in the record that carries them.
class LayoutCharacter : public Character {
public:
    int32_t GetLayoutCountA() const override { return 11; }
    int32_t GetLayoutCountB() const override { return 22; }
    int32_t GetLayoutCountC() const override { return 33; }
};

class CharacterLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The agent is made for this character before any pass, because declaring its item and
        // answering the creation both depend on it.
        c_.agent = CharacterAgent::Create(&c_);
        ReplicaRegistry::Reset();
    }
    void TearDown() override {
        NetworkSessionFlag = 0;
        ReplicaRegistry::Reset();
    }
    // Writes each field whole, so no bit stays on from an earlier case. It has to run before the
    // pass it is meant to shape.
    void Configure(bool fullSet, bool spawnParts, bool networked) {
        c_.baseFlags = fullSet ? CharacterBase::kFullComponentSet : 0;
        c_.flags = spawnParts ? 0x02 : 0x00;
        NetworkSessionFlag = networked ? 1 : 0;
    }
    // Keeps the order of declaration, so comparing the result checks the sequence as well as the
    // set.
    std::vector<uint64_t> Declared() const {
        std::vector<uint64_t> names;
        for (int32_t i = 0; i < layout_.count; ++i) names.push_back(layout_.items[i].name);
        return names;
    }
    // Filters by the instantiated mark but keeps the declared order, so the expected lists can be
    // written in row order.
    std::vector<uint64_t> Instantiated() const {
        std::vector<uint64_t> names;
        for (int32_t i = 0; i < layout_.count; ++i)
            if (layout_.items[i].instantiated != 0) names.push_back(layout_.items[i].name);
        return names;
    }
    LayoutCharacter c_;
    // Members are destroyed in reverse order, so the layout goes before the character whose
    // objects its items point to.
    EntityLayout layout_;
};

TEST_F(CharacterLayoutTest, TheDeclaredItemsFollowTheFullSetTheSpawnPartsAndTheSession) {
    const std::vector<uint64_t> fullHead = {k1,  k2,  k3,  k4,  k5,  k6,  k7,  k8,  k9, k10,
                                            k11, k12, k13, k14, k15, k16, k17, k18, k19};
    // Puts the parts between the common head and k23. With spawn parts that is 19 + 3 + 3 + 4 = 29
    // items; without them but networked it is 19 + 1 + 3 + 5 = 28.
    auto full = [&](std::vector<uint64_t> parts, std::vector<uint64_t> tail) {
        std::vector<uint64_t> names = fullHead;
        names.insert(names.end(), parts.begin(), parts.end());
        names.insert(names.end(), {k23, k24, k25});
        names.insert(names.end(), tail.begin(), tail.end());
        return names;
    };
    // The first row sets the spawn parts without the full set, and none of their items appear. k26
    // depends on the session alone and sits directly before k27 in either set.
    const struct {
        const char* name;
        bool fullSet, spawnParts, networked;
        std::vector<uint64_t> expected;
    } cases[] = {
        {"without the full set", false, true, false, {k1, k2, k3, k27, kAgent, k29, k30}},
        {"without the full set, networked", false, false, true, {k1, k2, k3, k26, k27, kAgent, k29, k30}},
        {"full set with spawn parts", true, true, false, full({k20, k21, k22}, {k27, kAgent, k29, k30})},
        {"full set without spawn parts", true, false, false, full({k20b}, {k27, kAgent, k29, k30})},
        {"full set, networked", true, false, true, full({k20b}, {k26, k27, kAgent, k29, k30})},
    };
    for (const auto& test : cases) {
        // Items of the previous row would otherwise still be counted in the layout.
        layout_ = EntityLayout{};
        Configure(test.fullSet, test.spawnParts, test.networked);
        EXPECT_TRUE(c_.DeclareLayout(&layout_)) << test.name;
        EXPECT_EQ(Declared(), test.expected) << test.name;
    }
}

TEST_F(CharacterLayoutTest, ItemsKeepTheirFormKindCodeAndOptionRecord) {
    // The full set is needed here because k8, k13 and k23 are absent from the short list.
    Configure(true, true, false);
    c_.DeclareLayout(&layout_);
    const LayoutItem* first = EntityLayout::Find(&layout_, k1);
    EXPECT_EQ(first->form, LayoutItem::Form::kItem);
    EXPECT_EQ(first->kind, 1);
    EXPECT_EQ(first->code, 5);
    EXPECT_EQ(first->trailing, 2);
    EXPECT_EQ(EntityLayout::Find(&layout_, k13)->form, LayoutItem::Form::kPlain);
    EXPECT_EQ(EntityLayout::Find(&layout_, k13)->code, 8);
    const LayoutItem* flagsItem = EntityLayout::Find(&layout_, k29);
    EXPECT_EQ(flagsItem->form, LayoutItem::Form::kFlags);
    EXPECT_EQ(flagsItem->code, 0x100e);
    EXPECT_EQ(EntityLayout::Find(&layout_, k30)->form, LayoutItem::Form::kFinal);
    EXPECT_EQ(EntityLayout::Find(&layout_, kAgent)->code, 54);

    // The counts are the character's, read as the pass runs, beside the shared key pair.
    const LayoutRecord& counts = EntityLayout::Find(&layout_, k3)->record;
    EXPECT_EQ(counts.code, 14);
    // Nine fields are expected. Comparing whole vectors also catches a wrong field count, and the
    // first three are the 11, 22 and 33 of the test's character.
    EXPECT_EQ(std::vector<uint64_t>(counts.fields, counts.fields + counts.fieldCount),
              (std::vector<uint64_t>{11, 22, 33, 0x10000, 0, 2, 1, 1, 2}));
    // Stops the test before the two keys are read through a null pointer.
    ASSERT_NE(counts.keyPair, nullptr);
    EXPECT_EQ(counts.keyPair[0], 0x509903bb65ac341eu);
    EXPECT_EQ(counts.keyPair[1], 0x9efb3d2a17a23eebu);
    const struct {
        uint64_t name;
        int32_t code;
        std::vector<uint64_t> fields;
    } records[] = {
        {k2, 6, {1, 3, 0, 0, 0, 0, 0, 2}},
        {k8, 41, {1, 1, 0, 0, 0, 0, 2}},
        {k23, 15, {1, 3, 24, 0x2000, 0, 0, 0, 0x20000}},
    };
    for (const auto& expected : records) {
        const LayoutItem* item = EntityLayout::Find(&layout_, expected.name);
        EXPECT_EQ(item->form, LayoutItem::Form::kRecord);
        EXPECT_EQ(item->record.code, expected.code);
        EXPECT_EQ(std::vector<uint64_t>(item->record.fields, item->record.fields + item->record.fieldCount),
                  expected.fields);
    }
}

TEST_F(CharacterLayoutTest, CreationMakesTheDeclaredItemsAndAttachesTheCharactersObjects) {
    Configure(true, true, false);
    c_.DeclareLayout(&layout_);
    // The return value comes from the creation of the agent, not from how many items were made.
    EXPECT_TRUE(c_.CreateLayoutItems(&layout_)) << "the agent's creation answers";

    // Of the 29 declared items 17 are made. The others, such as k1, k3 and the two closing items
    // k29 and k30, stay declared only.
    EXPECT_EQ(Instantiated(), (std::vector<uint64_t>{k2, k4, k5, k6, k7, k8, k9, k11, k13, k14, k20, k21, k22,
                                                     k24, k25, k27, kAgent}));
    // Made is not the same as enabled: these four are instantiated but switched off, while k4 is
    // left on.
    for (uint64_t name : {k5, k6, k11, k25})
        EXPECT_EQ(EntityLayout::Find(&layout_, name)->enabled, 0) << name;
    EXPECT_EQ(EntityLayout::Find(&layout_, k4)->enabled, 1);

    ASSERT_NE(c_.layoutHelper, nullptr);
    ASSERT_NE(c_.layoutObject, nullptr);
    EXPECT_EQ(c_.layoutHelper->owner, &c_);
    EXPECT_EQ(c_.layoutObject->owner, &c_);
    const LayoutItem* helper = EntityLayout::Find(&layout_, k13);
    const LayoutItem* object = EntityLayout::Find(&layout_, k14);
    // The item and the character name the same object, and that object points back to the
    // character as its owner.
    EXPECT_EQ(helper->object, c_.layoutHelper);
    EXPECT_EQ(object->object, c_.layoutObject);
    // Both objects start at full weight at once, with no blend time.
    for (const LayoutItem* item : {helper, object}) {
        EXPECT_EQ(item->weight.value, 1.0f);
        EXPECT_EQ(item->weight.blendTime, 0.0f);
        EXPECT_EQ(item->weight.mode, 1);
    }
    EXPECT_EQ(c_.replica, nullptr);
    EXPECT_EQ(layout_.replicated, 0);
}

TEST_F(CharacterLayoutTest, CreationTouchesNoItemItDidNotDeclare) {
    // Without the full set only the state record and the closing item are the pass's own.
    Configure(false, true, false);
    // The spawn parts are asked for here, but without the full set they bring no items to create.
    c_.DeclareLayout(&layout_);
    c_.CreateLayoutItems(&layout_);
    EXPECT_EQ(Instantiated(), (std::vector<uint64_t>{k2, k27, kAgent}));
    EXPECT_EQ(c_.layoutHelper, nullptr);
    EXPECT_EQ(c_.layoutObject, nullptr);

    // The full set's pass on a layout that lacks most of its items makes only what is there.
    EntityLayout partial{};
    // The item is added by hand and DeclareLayout is skipped, so the creation pass meets a layout
    // with one of its many names.
    EntityLayout::AddItem(&partial, k25, 1, 18, 2);
    Configure(true, false, false);
    c_.CreateLayoutItems(&partial);
    // The count is still 1: creation looks items up and adds none for the names it does not find.
    ASSERT_EQ(partial.count, 1);
    EXPECT_EQ(partial.items[0].instantiated, 1);
    EXPECT_EQ(partial.items[0].enabled, 0);
}

TEST_F(CharacterLayoutTest, ANetworkedSessionReplicatesTheCharacter) {
    Configure(false, false, true);
    // The short item list is enough for replication, which needs the session and not the full set.
    c_.DeclareLayout(&layout_);
    c_.CreateLayoutItems(&layout_);
    ASSERT_NE(c_.replica, nullptr);
    // The replica hangs on item k26, which is declared in a networked session alone.
    EXPECT_EQ(EntityLayout::Find(&layout_, k26)->object, c_.replica);
    EXPECT_EQ(layout_.replicated, 1);
    // The registry is asked by character, and its entry must lead to the same replica the
    // character holds.
    const ReplicaRegistry::Entry* entry = ReplicaRegistry::Find(&c_);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->object, c_.replica);
    EXPECT_EQ(entry->keyA, 0x8e80731039e98cc3u);
    EXPECT_EQ(entry->keyB, 0xc4f8a1cb09750a96u);
    EXPECT_EQ(c_.replica->slots[31].d, 1);
    ReplicaObject::SetPendingFlag(c_.replica);
    EXPECT_EQ(c_.replica->flag, 1);
}

TEST_F(CharacterLayoutTest, WithoutAnAgentTheLayoutStillEndsButAnswersFalse) {
    delete c_.agent;
    // Cleared right after the delete, since both passes read this pointer to decide about the
    // agent's item.
    c_.agent = nullptr;
    Configure(false, false, false);
    EXPECT_TRUE(c_.DeclareLayout(&layout_)) << "the final declaration answers";
    EXPECT_EQ(Declared(), (std::vector<uint64_t>{k1, k2, k3, k27, k29, k30}));
    // Creation has no agent to answer for it, so it is false although the other items were still
    // handled.
    EXPECT_FALSE(c_.CreateLayoutItems(&layout_));
}

}  // namespace
