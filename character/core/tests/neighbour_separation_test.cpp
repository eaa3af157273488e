/*
 * Checks how far CharacterBase::SeparateFromNeighbours pushes a character out of the reach of the
 * movers in MoverRegistry, and what it reports on the way: the ahead byte and the contact
 * callback. The first tests set out the geometry, the next ones the held items, types and
 * occupants that let a pair overlap. The last ones compare walks over the shared MoverRoster list
 * with walks that resolve the registry themselves, and check when that list is drawn again. The
 * registry outlives a single test, so it is reset around each one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "character/class/character.h"
#include "character/class/character_type_ref.h"
#include "character/core/character_base_snapshot.h"
#include "character/core/mover_roster.h"
#include "character/variants/character_variants.h"
#include "engine/actors/held_item.h"
#include "engine/core/random.h"
#include "engine/memory/frame_memory.h"
#include "engine/motion/mover_registry.h"
#include "engine/players/player_entities.h"

namespace {

constexpr uint8_t kActiveCapsule = MoverEntry::kActive | MoverEntry::kCapsule;

// Has a fixed reach of 1, so two of these keep 1 + 1 + 0.05 = 2.05 apart. The contact callback
// arrives at the character being separated, with the neighbour as its argument, so the counts are
// read from the walker.
class Neighbour : public Character {
public:
    float GetDefaultReach() const override { return 1.0f; }
    void* GetHeldItem() const override { return held; }
    void OnNeighbourContact(WorldEntity* neighbour, const Vec4& own, const Vec4& other) override {
        ++contacts;
        lastNeighbour = neighbour;
        (void)own, (void)other;
    }
    HeldItem* held = nullptr;
    int contacts = 0;
    WorldEntity* lastNeighbour = nullptr;
};

class SeparationTest : public ::testing::Test {
protected:
    // The character's own entry is registered too, so every walk in this fixture also has to skip
    // the walker itself.
    void SetUp() override {
        MoverRegistry::Reset();
        MoverRegistry::Add(&self_, kActiveCapsule);
    }
    void TearDown() override { MoverRegistry::Reset(); }
    // Moving along +z to the character's own place.
    Vec4 Separate(uint8_t* ahead, uint8_t fullScale = 1) {
        // Filled with 9s so that a zero result proves the function wrote it. The return value must
        // be the address of this same vector.
        Vec4 out{9.0f, 9.0f, 9.0f, 9.0f};
        EXPECT_EQ(CharacterBase::SeparateFromNeighbours(&self_, &out, Vec4{0.0f, 0.0f, -1.0f, 0.0f}, Vec4{},
                                                        nullptr, ahead, fullScale, 0),
                  &out);
        return out;
    }
    // Both reaches and the margin.
    const float reach_ = 1.0f + 1.0f + 0.05f;
    Neighbour self_;
    Neighbour other_;
};

TEST_F(SeparationTest, ANeighbourInsideReachPushesAndOneExactlyAtReachDoesNot) {
    MoverRegistry::Add(&other_, kActiveCapsule);
    other_.transform.position = Vec4{reach_, 0.0f, 0.0f, 1.0f};
    // 7 is neither of the values the walk writes, so a later 0 shows that the byte was really set.
    uint8_t ahead = 7;
    EXPECT_EQ(Separate(&ahead), Vec4{}) << "exactly reach apart";
    EXPECT_EQ(ahead, 0) << "the byte is written even without a contact";
    EXPECT_EQ(self_.contacts, 0);

    other_.transform.position = Vec4{1.5f, 0.0f, 0.0f, 1.0f};
    const Vec4 pushed = Separate(&ahead);
    // 1.5 - 2.05 = -0.55: the push is the overlap, directed away from the neighbour.
    EXPECT_FLOAT_EQ(pushed.x, 1.5f - reach_) << "out along -x by the overlap";
    EXPECT_FLOAT_EQ(pushed.z, 0.0f);
    EXPECT_EQ(ahead, 0) << "a neighbour beside the movement is not ahead";
    EXPECT_EQ(self_.contacts, 1);
    EXPECT_EQ(self_.lastNeighbour, &other_);

    // With fullScale 0 the same overlap of 0.55 moves the character by only 0.55 x 0.35 = 0.1925.
    EXPECT_FLOAT_EQ(Separate(&ahead, 0).x, (1.5f - reach_) * 0.35f) << "the soft scale";
    Separate(nullptr);  // no out byte is no fault
}

TEST_F(SeparationTest, ANeighbourAheadIsReportedAndPushesBack) {
    MoverRegistry::Add(&other_, kActiveCapsule);
    other_.transform.position = Vec4{0.0f, 0.0f, 1.0f, 1.0f};
    uint8_t ahead = 0;
    const Vec4 pushed = Separate(&ahead);
    // The neighbour stands 1 ahead on +z, so the push is 1 - 2.05 = -1.05, straight against the
    // movement.
    EXPECT_FLOAT_EQ(pushed.z, 1.0f - reach_);
    EXPECT_EQ(ahead, 1);
}

TEST_F(SeparationTest, APushCarriesTheCharacterIntoTheNextNeighboursReach) {
    // The first neighbour pushes out along -x by 0.55; the second stands 2.5 behind, out of
    // reach before that push and 0.1 inside it after.
    Neighbour behind;
    // The order of adding matters: were the one behind walked first, it would be 2.5 away, beyond
    // the reach of 2.05, and give no contact.
    MoverRegistry::Add(&other_, kActiveCapsule);
    MoverRegistry::Add(&behind, kActiveCapsule);
    other_.transform.position = Vec4{1.5f, 0.0f, 0.0f, 1.0f};
    behind.transform.position = Vec4{-2.5f, 0.0f, 0.0f, 1.0f};
    uint8_t ahead = 0;
    const Vec4 pushed = Separate(&ahead);
    // After the first push of -0.55 the second neighbour is 2.5 - 0.55 = 1.95 away, which is 0.1
    // inside the reach. The sum is -0.55 + 0.1 = -0.45.
    EXPECT_FLOAT_EQ(pushed.x, (1.5f - reach_) + (reach_ - (2.5f + (1.5f - reach_))));
    EXPECT_EQ(self_.contacts, 2);
    EXPECT_EQ(self_.lastNeighbour, &behind);
}

TEST_F(SeparationTest, SkippedEntriesNeverPush) {
    // At a distance of 1 the neighbour is well inside the reach of 2.05, so only its flags can
    // hold the push back in the cases below.
    other_.transform.position = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
    uint8_t ahead = 0;
    EXPECT_EQ(Separate(&ahead), Vec4{}) << "the character's own entry alone";
    // The last case concerns characters alone: a plain actor registered with just kActive does
    // push, as a later test shows.
    const struct {
        const char* name;
        uint8_t flags;
    } cases[] = {
        {"inactive", MoverEntry::kCapsule},
        {"excluded", kActiveCapsule | MoverEntry::kExcluded},
        {"a character without its capsule bit", MoverEntry::kActive},
    };
    for (const auto& test : cases) {
        MoverRegistry::Add(&other_, test.flags);
        EXPECT_EQ(Separate(&ahead), Vec4{}) << test.name;
    }
    MoverRegistry::Add(&other_, kActiveCapsule);
    EXPECT_NE(Separate(&ahead), Vec4{}) << "the same neighbour once its entry counts";
}

TEST_F(SeparationTest, HeldItemsDecideWhoKeepsClear) {
    MoverRegistry::Add(&other_, kActiveCapsule);
    other_.transform.position = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
    // The item and its definition are set up once, and each step below changes the fields that
    // decide it. A step clears what the step before had set where that would otherwise settle the
    // answer.
    HeldItemDefinition definition{};
    HeldItem item{};
    item.definition = &definition;
    self_.held = &item;
    uint8_t ahead = 7;

    // A usable item lets the character through, and leaves the byte alone.
    item.user = self_.GetHandle();
    item.hasUseState = 1;
    EXPECT_EQ(Separate(&ahead), Vec4{});
    EXPECT_EQ(ahead, 7);
    // This bit of the use record cancels the exemption, so the walk runs again and writes the
    // byte.
    item.useState.recordFlags = 0x10;
    EXPECT_NE(Separate(&ahead), Vec4{}) << "a use that keeps clear";
    EXPECT_EQ(ahead, 0);
    item.useState.recordFlags = 0;
    // The same exemption is cancelled from the definition's side, by bit 55 of its flag word. The
    // record flags are cleared first so that this bit alone decides.
    definition.flagWord = uint64_t{1} << 55;
    EXPECT_NE(Separate(&ahead), Vec4{}) << "a free-use item";
    definition.flagWord = 0;

    // With no use state the item no longer exempts its user from the whole walk. What follows
    // depends on how the item relates to the one neighbour.
    item.hasUseState = 0;
    other_.held = &item;
    EXPECT_EQ(Separate(&ahead), Vec4{}) << "both hold the same item";
    other_.held = nullptr;
    // The neighbour's own held pointer is null here, so the match is made through the item's
    // holder handle.
    item.holder = other_.GetHandle();
    EXPECT_EQ(Separate(&ahead), Vec4{}) << "the neighbour holds the character's item";
    item.holder = EntityHandle{};
    HeldItemDefinition ignored{};
    // Bit 10 is read from the definition of the neighbour's item, not the character's. The two
    // items differ and the holder is cleared, so neither earlier rule can apply.
    ignored.flagWord = uint64_t{1} << 10;
    HeldItem otherItem{};
    otherItem.definition = &ignored;
    other_.held = &otherItem;
    EXPECT_EQ(Separate(&ahead), Vec4{}) << "the neighbour's item is ignored by neighbours";
}

// The push is dropped when exactly one of the two has type code 7 and that one's item is of kind
// 20. The table covers both sides: 7 with kind 20 against 9 gives no push, while 7 against 7, or 9
// against 9, pushes even with kind 20 on both.
TEST_F(SeparationTest, CarriedItemsKeepATypeSevenCarrierApartFromOtherCharacters) {
    MoverRegistry::Add(&other_, kActiveCapsule);
    other_.transform.position = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
    CharacterTypeRecord ownType, otherType;
    self_.typeRef.typeRecord = &ownType;
    other_.typeRef.typeRecord = &otherType;
    ItemCategoryRecord ownKind{}, otherKind{};
    HeldItemDefinition ownDefinition{}, otherDefinition{};
    ownDefinition.categoryRecord = &ownKind;
    otherDefinition.categoryRecord = &otherKind;
    HeldItem ownItem{}, otherItem{};
    ownItem.definition = &ownDefinition;
    otherItem.definition = &otherDefinition;
    self_.held = &ownItem;
    other_.held = &otherItem;
    struct Case {
        const char* what;
        int32_t ownCode, otherCode;
        uint8_t ownKind, otherKind;
        bool pushes;
    };
    const Case cases[] = {
        {"the carrier's own item is carried", 7, 9, 20, 0, false},
        {"the carrier's own item is of another kind", 7, 9, 21, 0, true},
        {"both are carriers", 7, 7, 20, 20, true},
        {"the neighbour carries", 9, 7, 0, 20, false},
        {"the neighbour is a carrier of another kind", 9, 7, 0, 19, true},
        {"a carried item without a carrier", 9, 9, 20, 20, true},
    };
    for (const Case& test : cases) {
        // The records are linked once and rewritten for each case, so a walk must read the codes
        // and kinds afresh.
        ownType.typeCode = test.ownCode;
        otherType.typeCode = test.otherCode;
        ownKind.kind = test.ownKind;
        otherKind.kind = test.otherKind;
        EXPECT_EQ(Separate(nullptr) != Vec4{}, test.pushes) << test.what;
    }
    // The type code is set back to 7, so the missing category is all that separates this from the
    // first case, which gave no push.
    ownDefinition.categoryRecord = nullptr;
    ownType.typeCode = 7;
    EXPECT_NE(Separate(nullptr), Vec4{}) << "an item without a category record is of no kind";
    // The fixture's characters outlive these local records and items, so the pointers are cleared
    // before the locals go.
    self_.typeRef.typeRecord = other_.typeRef.typeRecord = nullptr;
    self_.held = other_.held = nullptr;
}

// Sharing an item exempts the pair only while the neighbour has points left: with 1 there is no
// push, and with 0 the push returns although both still hold the item.
TEST_F(SeparationTest, ASharedItemKeepsApartOnlyWhileTheNeighbourIsStanding) {
    MoverRegistry::Add(&other_, kActiveCapsule);
    other_.transform.position = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
    HeldItemDefinition definition{};
    HeldItem item{};
    item.definition = &definition;
    self_.held = other_.held = &item;
    other_.vitals.points = 1;
    EXPECT_EQ(Separate(nullptr), Vec4{}) << "one point left";
    other_.vitals.points = 0;
    EXPECT_NE(Separate(nullptr), Vec4{}) << "depleted";
    self_.held = other_.held = nullptr;
}

// A plain engine actor: its capsule is its position, and it may use an item the character holds.
class PlainActor : public WorldEntity {
public:
    WorldEntity* GetActor() override { return this; }
    void* GetHeldItem() const override { return held; }
    HeldItem* held = nullptr;
};

TEST_F(SeparationTest, AnActorUsingTheCharactersItemKeepsTheUseRadius) {
    PlainActor actor;
    MoverRegistry::Add(&actor, MoverEntry::kActive);
    // The half unit of height does not count. With it the distance would be 1.3 and the overlap
    // 0.25, not the 0.35 expected here.
    actor.transform.position = Vec4{1.2f, 0.5f, 0.0f, 1.0f};
    // Without an item it has the default radius 0.5: reach 0.5 + 1 + 0.05.
    EXPECT_FLOAT_EQ(Separate(nullptr).x, 1.2f - 1.55f);

    HeldItemDefinition definition{};
    HeldItem item{};
    item.definition = &definition;
    item.holder = self_.GetHandle();
    item.user = actor.GetHandle();
    item.hasUseState = 1;
    // The use radius is measured from the character's centre, so its reach of 1 is taken off: 1.5
    // - 1 leaves 0.5, which happens to equal the default radius.
    item.useState.recordRadius = 1.5f;
    actor.held = &item;
    // The use radius less the character's reach: 0.5 + 1 + 0.05, at the full scale of a use.
    EXPECT_FLOAT_EQ(Separate(nullptr, 0).x, 1.2f - 1.55f);
    item.useState.recordRadius = 0.5f;
    EXPECT_EQ(Separate(nullptr), Vec4{}) << "a radius below the reach counts as 0: reach 1.05";
    item.useState.recordFlags = 0x80;
    // Without the flag this radius would give a reach of (3 - 1) + 1 + 0.05 = 3.05 and a clear
    // push at 1.2, so the flag alone explains the zero.
    item.useState.recordRadius = 3.0f;
    EXPECT_EQ(Separate(nullptr), Vec4{}) << "a use without a radius never pushes";
    // The actor is a local and goes before TearDown resets the registry, so its entry is taken out
    // here.
    MoverRegistry::Remove(&actor);
}

TEST_F(SeparationTest, TheFirstEntryCountsAndANeighbourOnTheSpotPushesAlongTheDefault) {
    // Registered again in reverse so that the neighbour holds the first entry; a walk that began
    // at the second would miss it.
    MoverRegistry::Reset();
    MoverRegistry::Add(&other_, kActiveCapsule);
    MoverRegistry::Add(&self_, kActiveCapsule);
    other_.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    const Vec4 pushed = Separate(nullptr);
    EXPECT_FLOAT_EQ(pushed.x, reach_) << "nothing to go by: out along +x by the whole reach";
    EXPECT_FLOAT_EQ(pushed.z, 0.0f);
}

// Type X is the controlled-object class; any class no character carries stands in for it.
class TypeXClassScope {
public:
    TypeXClassScope() : saved_(ControlledObjectClass) {
        ControlledObjectClass = CharacterBaseSnapshot::Descriptor();
    }
    // The class is a global that other tests read too, so the saved value is put back however the
    // test ends.
    ~TypeXClassScope() { ControlledObjectClass = saved_; }
    // Put into an entity's typeRecord, this makes the entity count as type X while the scope is
    // alive.
    static const TypeRecord* Record() { return TypeRegistry::RecordOf(CharacterBaseSnapshot::Descriptor()); }

private:
    const ClassDescriptor* saved_;
};

TEST(CarrierSeparation, ACarrierKeepsClearOnlyOfCarriersWithoutATypeXOccupant) {
    TypeXClassScope typeX;
    MoverRegistry::Reset();
    CharacterVariantB carrier, other;
    Character plain;
    other.transform.position = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
    plain.transform.position = Vec4{-1.0f, 0.0f, 0.0f, 1.0f};
    for (const WorldEntity* e :
         {static_cast<const WorldEntity*>(&carrier), static_cast<const WorldEntity*>(&other),
          static_cast<const WorldEntity*>(&plain)})
        MoverRegistry::Add(e, kActiveCapsule);
    // Walks for the carrier with no movement and no ahead byte, so that only the push and the
    // type-X switch matter.
    auto separate = [&](uint8_t includeTypeX) {
        Vec4 out;
        CharacterBase::SeparateFromNeighbours(&carrier, &out, Vec4{}, Vec4{}, nullptr, nullptr, 1,
                                              includeTypeX);
        return out;
    };
    // Both default reaches and the margin, less the distance of 1; the plain character at -x
    // would cancel the push if it counted.
    const float overlap = 1.5f + 1.5f + 0.05f - 1.0f;
    EXPECT_FLOAT_EQ(separate(0).x, -overlap);

    WorldEntity occupant;
    occupant.typeRecord = TypeXClassScope::Record();
    // The occupant is a handle, so the walk must resolve it and look at its type before it decides
    // that the other carrier does not count.
    other.occupantSlots[0] = occupant.GetHandle();  // slot 2 reads seat 0
    EXPECT_EQ(separate(0), Vec4{}) << "the other carrier carries a type-X occupant";
    // The seat is emptied again, so the other carrier pushes along x from here on. The next check
    // therefore looks only at z, where the vehicle stands.
    other.occupantSlots[0] = EntityHandle{};

    // A type-X neighbour counts only when the caller includes type X, and never for a carrier.
    PlainActor vehicle;
    vehicle.typeRecord = TypeXClassScope::Record();
    vehicle.transform.position = Vec4{0.0f, 0.0f, 1.0f, 1.0f};
    MoverRegistry::Add(&vehicle, MoverEntry::kActive);
    EXPECT_FLOAT_EQ(separate(1).z, 0.0f) << "a carrier ignores type X";
    Neighbour walker;
    MoverRegistry::Add(&walker, kActiveCapsule);
    auto walkerSeparate = [&](uint8_t includeTypeX) {
        Vec4 out;
        CharacterBase::SeparateFromNeighbours(&walker, &out, Vec4{}, Vec4{}, nullptr, nullptr, 1,
                                              includeTypeX);
        return out;
    };
    walker.transform.position = Vec4{0.0f, 0.0f, 0.5f, 1.0f};
    vehicle.transform.position = Vec4{0.0f, 0.0f, 1.0f, 1.0f};
    // The three characters are moved far out of reach, which leaves the vehicle as the only mover
    // that can push the walker.
    carrier.transform.position = other.transform.position = plain.transform.position =
        Vec4{50.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(walkerSeparate(0), Vec4{}) << "type X left out";
    EXPECT_LT(walkerSeparate(1).z, 0.0f) << "type X included";
    MoverRegistry::Reset();
}

}  // namespace

namespace {

// Every separation walk of a frame reads one shared list of the registry's movers. Over a
// seeded crowd that moves by its pushes, changes its entries and loses an entity, what the
// walks answer must be what resolving every entry on each call answers.
struct Separated {
    Vec4 pushed;
    uint8_t ahead;
    int contacts;

    // All three members are compared, so a walk that pushes alike but reports another ahead byte
    // or contact count still fails.
    bool operator==(const Separated&) const = default;
};

// The reset and the fixed seed make two calls start from the same crowd, so their answers can be
// compared walk by walk: 40 walkers over 4 frames give 160 answers.
std::vector<Separated> SeparateCrowd() {
    MoverRegistry::Reset();
    SeedRandom(0xc0ffee);
    std::vector<std::unique_ptr<Neighbour>> crowd;
    for (int32_t i = 0; i < 40; ++i) {
        crowd.push_back(std::make_unique<Neighbour>());
        crowd.back()->transform.position = Vec4{RandomRange(0.0f, 9.0f), 0.0f, RandomRange(0.0f, 9.0f), 1.0f};
        MoverRegistry::Add(crowd.back().get(), kActiveCapsule);
    }
    // Stands in the middle of the crowd as a mover that is no character, so the walks meet both
    // sorts of entry.
    PlainActor post;
    post.transform.position = Vec4{4.5f, 0.0f, 4.5f, 1.0f};
    MoverRegistry::Add(&post, MoverEntry::kActive);
    std::vector<Separated> answers;
    for (int32_t frame = 0; frame < 4; ++frame) {
        for (const auto& walker : crowd) {
            Separated s{};
            // The counter runs on over the frames, so the difference gives the contacts of this
            // walk alone.
            const int before = walker->contacts;
            CharacterBase::SeparateFromNeighbours(walker.get(), &s.pushed, Vec4{},
                                                  Vec4{0.0f, 0.0f, 0.2f, 0.0f}, nullptr, &s.ahead, 0, 1);
            s.contacts = walker->contacts - before;
            // The walker moves at once, so later walkers of the same frame must meet it at its new
            // place. A shared list that kept positions from when it was drawn would answer
            // differently.
            walker->transform.position = walker->transform.position + s.pushed;
            answers.push_back(s);
        }
        // Between the frames: an entry leaves, one is excluded, and one entity goes for another
        // in its memory that the registry does not know.
        MoverRegistry::Remove(crowd[frame].get());
        MoverRegistry::Add(crowd[frame + 10].get(), kActiveCapsule | MoverEntry::kExcluded);
        Neighbour* replaced = crowd[frame + 20].get();
        const Vec4 at = replaced->transform.position;
        // The new object has the old address but is another entity, so the old registry entry must
        // no longer lead to it. The place is restored so that only the identity differs.
        std::destroy_at(replaced);
        std::construct_at(replaced);
        replaced->transform.position = at;
    }
    // The crowd and the post are destroyed on return, so the registry is emptied while they still
    // exist.
    MoverRegistry::Reset();
    return answers;
}

TEST(SharedMoverList, AnswersAsResolvingEveryEntryOnEachCallDoes) {
    FrameMemory::SetLimitForTests(1);  // no list can be had: every walk resolves the registry
    const std::vector<Separated> resolved = SeparateCrowd();
    // A null here shows that the limit does deny the list, so the first run really took the path
    // without one.
    EXPECT_EQ(MoverRoster::Current(), nullptr);
    FrameMemory::SetLimitForTests(0);
    const std::vector<Separated> shared = SeparateCrowd();

    // The loop indexes both vectors by one count, so a difference in length has to stop the test
    // here.
    ASSERT_EQ(shared.size(), resolved.size());
    int contacts = 0;
    for (size_t i = 0; i < resolved.size(); ++i) {
        EXPECT_TRUE(shared[i] == resolved[i]) << "walk " << i;
        contacts += resolved[i].contacts;
    }
    // Two runs in which nobody touched would agree without proving anything, so a minimum of
    // contacts is required.
    EXPECT_GT(contacts, 100) << "the crowd touches";
}

TEST(SharedMoverList, IsDrawnOnceAndAgainOnlyWhenTheRegistryTheSlotsOrTheFrameMemoryChange) {
    FrameMemory::Reset();  // the list is carved from the start of the frame memory
    MoverRegistry::Reset();
    Neighbour a, b;
    MoverRegistry::Add(&a, kActiveCapsule);
    const MoverRoster* first = MoverRoster::Current();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(MoverRoster::Current(), first) << "nothing changed";

    MoverRegistry::Add(&b, kActiveCapsule);
    const MoverRoster* added = MoverRoster::Current();
    ASSERT_EQ(added->count, 2);
    // Entries follow the order of registration, and for a character both the actor and the
    // character pointer lead to the same object.
    EXPECT_EQ(added->entries[1].actor, &b);
    EXPECT_EQ(added->entries[1].character, &b);

    {
        // The list holds resolved pointers, and a slot that changes hands can make such a pointer
        // stale. A change in the slots must therefore cause a new list even though the registry is
        // the same.
        Neighbour passing;  // a slot taken and given back, the registry untouched
    }
    const MoverRoster* afterSlots = MoverRoster::Current();
    EXPECT_NE(afterSlots, added);

    // After a reset the list's memory serves other blocks: the list is drawn anew.
    FrameMemory::Reset();
    void* reused = FrameAlloc(4096, 18, 16);
    ASSERT_NE(reused, nullptr);
    // Overwrites the memory the old list may have lain in. If the old pointer were still handed
    // out, its count and entries would be this pattern, not 2 and &a.
    std::memset(reused, 0x5a, 4096);
    const MoverRoster* renewed = MoverRoster::Current();
    ASSERT_NE(renewed, nullptr);
    ASSERT_EQ(renewed->count, 2);
    EXPECT_EQ(renewed->entries[0].actor, &a);
    MoverRegistry::Reset();
}

}  // namespace
