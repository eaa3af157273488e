/*
 * Checks which look text a character ends up wearing, depending on the company it is in.
 * Look::Build turns a name and a table into a text and its hash; ApplyLookVariant picks the table
 * for a given companion; ApplyOwnLookVariant first finds the companion from the player's focus,
 * the held item or the tracked actor. The result lands in the AnimationRecord behind the
 * character's animation component, which Worn reads back. The player, its focus and the special
 * marks are shared state that TearDown clears.
 */
#include <gtest/gtest.h>

#include <string>

#include "character/class/character.h"
#include "character/class/character_type_ref.h"
#include "character/core/look_variants.h"
#include "engine/actors/held_item.h"
#include "engine/actors/player_focus.h"
#include "engine/animation/animation.h"
#include "engine/animation/look.h"
#include "engine/world/entity_state.h"
#include "engine/world/special_mark.h"
#include "engine/world/world.h"

namespace {

constexpr uint64_t kLookName = 0x00000000000000ab;

class LookCharacter : public Character {
public:
    uint64_t* GetReactionAnimationName(uint64_t* out) const override {
        *out = kLookName;
        return out;
    }
    WorldEntity* GetFallbackTrackedEntity() const override { return tracked; }
    void* GetHeldItem() const override { return item; }
    bool IsOfLookVariantClass() const override { return variant; }
    WorldEntity* tracked = nullptr;
    HeldItem* item = nullptr;
    bool variant = false;
};

std::string Expected(const char* table) {
    // The prefix is kLookName as 16 hex digits and a dot, so the two must change together.
    return std::string("00000000000000ab.") + table;
}

class LookVariantTest : public ::testing::Test {
protected:
    // The component borrows the fixture's record; record_ is declared before c_ and therefore
    // outlives it.
    void SetUp() override { Entity::CreateAnimationComponent(&c_)->record = &record_; }
    void TearDown() override {
        SetPlayerCharacter(nullptr);
        PlayerFocus::Reset();
        Entity::ResetSpecialMarks();
    }
    std::string Worn() const { return record_.lookText; }

    AnimationRecord record_;
    LookCharacter c_;
};

TEST(LookBuild, TheFormatTakesTheNameInHexAndTheTableAndTheKeyIsTheTextsHash) {
    // The name is padded to 16 digits, and the lone brace at the end opens no placeholder, so it
    // is copied as it stands.
    const Look look = Look::Build(0x1234, "a{name}-{table}{", "t");
    EXPECT_STREQ(look.text, "a0000000000001234-t{");
    // The key hashes the finished text, not the format, so equal texts share a key.
    EXPECT_EQ(look.key, HashName64(std::string_view("a0000000000001234-t{")));
    const std::string longTable(200, 'x');
    const Look cut = Look::Build(0, "{table}", longTable.c_str());
    // One place of the capacity goes to the terminator, so 200 characters are cut to kTextSize -
    // 1.
    EXPECT_EQ(std::string(cut.text), longTable.substr(0, Look::kTextSize - 1)) << "cut at the capacity";
    EXPECT_STREQ(Look::Build(1, nullptr, nullptr).text, "");
}

TEST_F(LookVariantTest, TheCompanyPicksTheTable) {
    LookCharacter distinguished;
    CharacterTypeRecord code16;
    code16.typeCode = 16;
    WorldEntity selfDescribed;
    selfDescribed.typeRecord = TypeRegistry::RecordOf(LookVariants::SelfDescribedDescriptor());
    WorldEntity plain;

    LookCharacter special, typed, variant, other;
    Entity::SetMarkedSpecial(&special, true);
    typed.typeRef.typeRecord = &code16;
    variant.variant = true;
    // With a character as company, the companion decides the table: the last row gives kTableD
    // although the distinguished character is in state 2. That state matters in the rows without
    // company or with a plain entity, where 2 selects kSecondTable and 0 the first.
    const struct {
        const char* name;
        WorldEntity* other;
        uint8_t distinguishedState;
        const char* table;
    } cases[] = {
        {"alone", nullptr, 0, LookVariants::kFirstTable},
        {"alone, the distinguished character in a state", nullptr, 2, LookVariants::kSecondTable},
        {"with a plain entity", &plain, 2, LookVariants::kSecondTable},
        {"with an entity of the self-described class", &selfDescribed, 0, LookVariants::kOwnTable},
        {"with a special character", &special, 0, LookVariants::kTableA},
        {"with a character of type code 16", &typed, 0, LookVariants::kTableB},
        {"with a character of the variant class", &variant, 0, LookVariants::kTableC},
        {"with any other character", &other, 2, LookVariants::kTableD},
    };
    SetPlayerCharacter(&distinguished);
    for (const auto& test : cases) {
        // The rows share one distinguished character, so its state is written anew for each of
        // them.
        distinguished.engineState = test.distinguishedState;
        Character::ApplyLookVariant(&c_, test.other);
        EXPECT_EQ(Worn(), Expected(test.table)) << test.name;
    }
    EXPECT_EQ(record_.lookMode, 1);
    EXPECT_EQ(record_.looksApplied, std::size(cases));
    EXPECT_EQ(record_.lookKey, HashName64(std::string_view(Expected(LookVariants::kTableD))));

    Entity::SetMarkedSpecial(&special, false);
    // Without its mark the same object is an ordinary character and falls through to the last
    // table.
    Character::ApplyLookVariant(&c_, &special);
    EXPECT_EQ(Worn(), Expected(LookVariants::kTableD)) << "the mark is taken off";

    LookCharacter bare;
    Character::ApplyLookVariant(&bare, &special);  // no animation component, no record: nothing
    Entity::CreateAnimationComponent(&bare);
    Character::ApplyLookVariant(&bare, &special);
    // The extra one is the call after the mark was taken off; the two calls on bare added nothing.
    EXPECT_EQ(record_.looksApplied, std::size(cases) + 1);
}

TEST_F(LookVariantTest, TheOwnLookFollowsTheCompanyTheCharacterKeeps) {
    LookCharacter distinguished, partner, tracked;
    // The companions are told apart by their tables: the two marked characters give kTableA, the
    // tracked actor kTableB.
    Entity::SetMarkedSpecial(&distinguished, true);
    Entity::SetMarkedSpecial(&partner, true);
    CharacterTypeRecord code16;
    code16.typeCode = 16;
    tracked.typeRef.typeRecord = &code16;
    c_.tracked = &tracked;
    SetPlayerCharacter(&distinguished);

    Character::ApplyOwnLookVariant(&c_);
    EXPECT_EQ(Worn(), Expected(LookVariants::kTableB)) << "the tracked actor";

    HeldItem item{};
    c_.item = &item;
    item.user = c_.GetHandle();
    Character::ApplyOwnLookVariant(&c_);
    EXPECT_EQ(Worn(), Expected(LookVariants::kTableB)) << "an item without a holder is no company";
    item.holder = partner.GetHandle();
    Character::ApplyOwnLookVariant(&c_);
    EXPECT_EQ(Worn(), Expected(LookVariants::kTableA)) << "the primary user is with the holder";
    item.user = partner.GetHandle();
    item.holder = c_.GetHandle();
    Character::ApplyOwnLookVariant(&c_);
    EXPECT_EQ(Worn(), Expected(LookVariants::kTableA)) << "the holder is with the primary user";
    item.holder = tracked.GetHandle();
    Character::ApplyOwnLookVariant(&c_);
    EXPECT_EQ(Worn(), Expected(LookVariants::kTableB)) << "neither side: the tracked actor again";

    // Unmarked, the partner now gives kTableD, so a kTableA below can come from the player's focus
    // and not from the item.
    Entity::SetMarkedSpecial(&partner, false);
    item.user = partner.GetHandle();
    item.holder = c_.GetHandle();
    PlayerFocus::Set(&distinguished, c_.GetHandle());
    Character::ApplyOwnLookVariant(&c_);
    EXPECT_EQ(Worn(), Expected(LookVariants::kTableA)) << "the distinguished character looking at it";
    PlayerFocus::Set(&distinguished, tracked.GetHandle());
    Character::ApplyOwnLookVariant(&c_);
    EXPECT_EQ(Worn(), Expected(LookVariants::kTableD)) << "looking elsewhere: the item's other side";

    c_.item = nullptr;
    c_.tracked = nullptr;
    // The player is still registered but focused on another entity, so it does not count as
    // company.
    Character::ApplyOwnLookVariant(&c_);
    EXPECT_EQ(Worn(), Expected(LookVariants::kFirstTable)) << "nobody";
}

}  // namespace
