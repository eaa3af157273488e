/*
 * Checks the type machinery behind characters: the casts, the registered class chain, the
 * factories and the copying of parameter and settings records. A cast tests one bit in the
 * membership words of the entity's type record, so several tests swap that record on a live object
 * and put it back before the object is destroyed. The factory test runs on a heap that can be told
 * to fail, which shows whether a factory allocates or builds in the block it is given.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "character/class/character.h"
#include "character/class/character_records.h"
#include "character/class/tests/failing_heap.h"
#include "character/core/action_request_options.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/navigation/move_settings.h"
#include "engine/world/world.h"

namespace {

TEST(CharacterCasts, PassCharactersAndTheirVariantsOnlyAndAgree) {
    ScopedAssertThrow assertThrow;
    CharacterVariantA a;
    CharacterVariantD d;  // a kind of C
    Character plain;
    WorldEntity other;
    // A root-class record is set by hand, so that the cast is refused for the missing class bit
    // and not for lack of a type record.
    other.typeRecord = TypeRegistry::RecordOf(WorldEntity::Descriptor());

    const struct {
        const char* what;
        WorldEntity* entity;
        bool character;
        bool variantC;
    } cases[] = {
        {"null", nullptr, false, false},
        {"variant A", &a, true, false},
        {"variant D", &d, true, true},
        {"plain character", &plain, true, false},
        {"unrelated entity", &other, false, false},
    };
    for (const auto& k : cases) {
        Character* cast = Character::Cast(k.entity);
        EXPECT_EQ(cast, Character::CastAny(k.entity)) << k.what;
        EXPECT_EQ(cast != nullptr, k.character) << k.what;
        EXPECT_EQ(CharacterBase::Cast(k.entity) != nullptr, k.character) << k.what;
        EXPECT_EQ(CharacterVariantC::CastAny(k.entity) != nullptr, k.variantC) << k.what;
    }
}

TEST(CharacterCasts, OnlyTheWordOfTheClassBitCounts) {
    ScopedAssertThrow assertThrow;
    // The membership bits are packed 64 to a word, so the test has to find the word and the bit in
    // it: bit 70 would be bit 6 of word 1.
    const uint32_t bit = Character::Descriptor()->record.bitIndex;
    CharacterVariantA entity;  // a real character, so a passing cast is sound
    const TypeRecord* own = entity.typeRecord;
    // The first record has the class bit and nothing else, the second has everything but that bit.
    // A cast that looked at another word or at a neighbouring bit would give the wrong answer for
    // one of them.
    TypeRecord holds{};
    holds.membership[bit / 64] = uint64_t{1} << (bit % 64);
    TypeRecord lacks{};
    std::memset(lacks.membership, 0xff, sizeof(lacks.membership));
    lacks.membership[bit / 64] = ~(uint64_t{1} << (bit % 64));

    entity.typeRecord = &holds;
    EXPECT_EQ(Character::Cast(&entity), &entity);
    entity.typeRecord = &lacks;
    EXPECT_EQ(Character::Cast(&entity), nullptr);
    EXPECT_EQ(Character::CastAny(&entity), nullptr);
    // The two records are destroyed before the entity is, so its own record must be back by then.
    entity.typeRecord = own;
}

TEST(CharacterCasts, AClassWhoseBitLiesBeyondTheFirstWordIsFound) {
    ScopedAssertThrow assertThrow;
    // Seventy extra classes, registered below Character, push the bit index of the last one past
    // 63 and so out of the first word.
    std::vector<ClassDescriptor> filler(70);
    for (size_t i = 0; i < filler.size(); ++i)
        TypeRegistry::Register(&filler[i], nullptr, 0x7100000000000000 + i, nullptr, 0, Character::kTypeHash);
    ClassDescriptor& high = filler.back();
    ASSERT_GE(high.record.bitIndex, 64u);

    CharacterVariantA entity;
    const TypeRecord* own = entity.typeRecord;
    entity.typeRecord = TypeRegistry::RecordOf(&high);
    EXPECT_EQ(Character::Cast(&entity), &entity);
    EXPECT_EQ(Character::CastAny(&entity), &entity);
    EXPECT_TRUE(IsOfClass(entity.typeRecord, &high));
    EXPECT_FALSE(IsOfClass(entity.typeRecord, &filler.front()));
    entity.typeRecord = own;
    for (ClassDescriptor& d : filler) d.Destroy();
}

TEST(CharacterRegistration, TheChainHangsFromTheRootAndOnlyVariantsAreMade) {
    ScopedAssertThrow assertThrow;
    const ClassDescriptor* character = TypeRegistry::Find(Character::kTypeHash);
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(character->parent, TypeRegistry::Find(CharacterBase::kTypeHash));
    EXPECT_EQ(character->registrationWord, 0x10000u);
    EXPECT_EQ(TypeRegistry::Find(CharacterBase::kTypeHash)->parent, WorldEntity::Descriptor());
    EXPECT_EQ(TypeRegistry::Find(CharacterVariantD::kTypeHash)->parent, CharacterVariantC::Descriptor());
    EXPECT_EQ(TypeRegistry::Find(CharacterVariantE::kTypeHash)->registrationWord, 0xe6800u);

    // Both classes are registered, yet Create gives null for them: they serve as parents in the
    // chain and aren't made themselves.
    EXPECT_EQ(TypeRegistry::Create(Character::kTypeHash), nullptr);
    EXPECT_EQ(TypeRegistry::Create(CharacterBase::kTypeHash), nullptr);
    // The registry's factory makes a B; its spawn needs the data a world gives it.
    const ClassDescriptor* b = TypeRegistry::Find(CharacterVariantB::kTypeHash);
    ASSERT_NE(b, nullptr);
    auto* made = static_cast<WorldEntity*>(b->factory(nullptr, nullptr));
    ASSERT_NE(CharacterVariantB::CastAny(made), nullptr);
    delete made;
}

TEST(CharacterRecords, ParameterRecordsAreRegisteredWithTheirSizesAndBuiltInAGivenBlock) {
    ScopedAssertThrow assertThrow;
    const struct {
        uint64_t type;
        uint32_t size;
        uint64_t key;
    } cases[] = {
        {CharacterParamsA::kTypeHash, 976, CharacterParamsA::kKey},
        {CharacterParamsB::kTypeHash, 544, CharacterParamsB::kKey},
        {CharacterParamsC::kTypeHash, 400, CharacterParamsC::kKey},
    };
    FailingHeap heap;
    ScopedHeap scope(&heap);
    for (const auto& k : cases) {
        const ClassDescriptor* descriptor = TypeRegistry::Find(k.type);
        ASSERT_NE(descriptor, nullptr);
        EXPECT_EQ(descriptor->registrationWord, k.size);

        alignas(16) uint8_t block[1024];
        heap.FailAllocation(1);  // any allocation would now fail
        void* built = descriptor->factory(nullptr, block);
        EXPECT_EQ(built, block);
        uint64_t key = 0;
        // The first eight bytes of a record hold its key, and memcpy reads them without treating
        // the raw block as another type.
        std::memcpy(&key, block, sizeof(key));
        EXPECT_EQ(key, k.key);
        EXPECT_EQ(heap.count, 0) << "a factory given a block never allocates";
        // The failure armed above is still waiting, because building in the block used no
        // allocation. Given no block, the factory must allocate, and it passes the failure on as
        // null.
        EXPECT_EQ(descriptor->factory(nullptr, nullptr), nullptr) << "allocation failed";

        heap.FailAllocation(0);
        void* made = descriptor->factory(nullptr, nullptr);
        ASSERT_NE(made, nullptr);
        // The block is freed with the size it was registered with, so the registered size has to
        // match the allocation.
        MemFree(made, k.size);
    }
}

TEST(CharacterRecords, SmallRecordsAndTheFrameRequestCopy) {
    ScopedAssertThrow assertThrow;
    const HandleHolder empty(nullptr);
    EXPECT_EQ(empty.handle.slot, nullptr);
    EXPECT_EQ(empty.handle.id, 0);

    CharacterFrameRequest request;
    request.head = 7;
    request.flagsE = 0xfe;
    request.vectorsH[2] = {1.0f, 2.0f, 3.0f, 4.0f};
    // Assigning a request to itself must leave it as it was.
    CharacterFrameRequest::Assign(&request, request);
    EXPECT_EQ(request.head, 7u);
    EXPECT_EQ(request.flagsE, 0xfe);
    EXPECT_EQ(request.vectorsH[2].w, 4.0f);

    // Only bit 0 of the byte after the flag byte belongs to the record.
    CharacterFrameRequest copy;
    // Bits 1 to 7 of the target byte are kept and bit 0 comes from the source, so 0x80 with a
    // source of 0x01 gives 0x81.
    copy.flagsE = 0x80;
    CharacterFrameRequest from;
    from.flagsE = 0x01;
    from.head = 9;
    from.blocks[0][0] = 5;
    from.blocks[2][31] = 6;
    CharacterFrameRequest::Assign(&copy, from);
    EXPECT_EQ(copy.flagsE, 0x81);
    EXPECT_EQ(copy.head, 9u);
    EXPECT_EQ(copy.blocks[0][0], 5);
    EXPECT_EQ(copy.blocks[2][31], 6);
}

TEST(CharacterRecords, MoveSettingsTakeEachOptionOfTheRequest) {
    ScopedAssertThrow assertThrow;
    ActionRequestOptions source = ActionRequestOptions::Zeroed();
    // This integer field carries the bits of a float. A bit cast keeps 2.5 intact, where an
    // ordinary conversion would store 2.
    source.zero = std::bit_cast<int32_t>(2.5f);
    source.speedClass = 3;
    source.index = 4;
    source.playRate = 1.5f;
    source.flagBytes[3] = 1;
    MoveSettings settings;
    settings.floatSetting = 9.0f;
    CopyMoveSettings(&settings, source);
    EXPECT_EQ(settings.floatSetting, 2.5f);
    EXPECT_EQ(settings.moveMode, 3);
    EXPECT_EQ(settings.groupValue, 4);
    EXPECT_EQ(settings.floatSettingB, 1.5f);
    EXPECT_EQ(settings.flagC, 1);
}

}  // namespace
