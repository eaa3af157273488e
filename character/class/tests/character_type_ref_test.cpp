/*
 * Binds type references to type records by key, by name or by default, and checks what a reference
 * then holds. Binding copies several values out of the record and looks up the secondary
 * definition, and Rebind repeats that work, dropping changes made to the copies. The lookups go
 * through a data record registry, so the fixture registers its tables before a reference is bound
 * and takes them out again before they are destroyed. Tests outside the fixture cover the default
 * record, the text per type code and the listing of a type's modules.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "character/class/character.h"
#include "character/class/character_type_ref.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/data/named_records.h"
#include "tasks/data_record_registry.h"

namespace {

constexpr uint64_t kTypeKey = 0x100;
constexpr uint64_t kProfileKey = 0x200;
constexpr uint64_t kSecondaryKey = 0x300;
constexpr uint64_t kUnknownKey = 0x999;

// A type record and an override profile in the third table, a secondary definition in the
// second, registered where the reference looks them up.
class TypeRefTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The default profile is reached by pointer, while the secondary definition is named by a
        // key that binding has to look up.
        type_.defaultProfile = &defaultProfile_;
        type_.secondaryKey = kSecondaryKey;
        type_.recordName = 0x53;
        type_.accessorKey = 0x2;
        type_.variantValue = 0x55;
        type_.spawnCopyKey = 0x3;
        type_.appliedKey = 0x52;
        thirdRecords_[0] = &type_;
        thirdRecords_[1] = &overrideProfile_;
        secondRecords_[0] = &secondary_;
        registry_.typeTable = &thirdTable_;
        registry_.secondTable = &secondTable_;
        NameRegistry::RegisterNamed(kNamedRecordNamespace, kDataRecordRegistryName, &registry_);
    }
    void TearDown() override {
        // The registry is a member of the fixture, so its name must be gone before the fixture is
        // destroyed, or the name registry would keep a dangling pointer.
        NameRegistry::UnregisterNamed(kNamedRecordNamespace, kDataRecordRegistryName);
    }

    ScopedAssertThrow assertThrow_;
    CharacterTypeRecord type_;
    CharacterProfileRecord defaultProfile_{};
    CharacterProfileRecord overrideProfile_{};
    // Tests compare just its address, so the type and the value don't matter.
    int secondary_ = 0;
    const uint64_t thirdKeys_[2] = {kTypeKey, kProfileKey};
    void* thirdRecords_[2] = {};
    const uint64_t secondKeys_[1] = {kSecondaryKey};
    void* secondRecords_[1] = {};
    DataRecordTable thirdTable_{2, thirdKeys_, thirdRecords_};
    DataRecordTable secondTable_{1, secondKeys_, secondRecords_};
    DataRecordRegistry registry_{nullptr};
};

TEST_F(TypeRefTest, BindingTakesTheRecordsProfileSecondaryNamedReferenceAndCopies) {
    CharacterTypeRef ref;
    CharacterTypeRef::FromKey(&ref, kTypeKey, &type_);
    EXPECT_EQ(ref.key, kTypeKey);
    EXPECT_EQ(ref.nameText, nullptr);
    EXPECT_EQ(ref.typeRecord, &type_);
    EXPECT_EQ(CharacterTypeRef::GetRecord(&ref), &defaultProfile_);
    EXPECT_EQ(ref.secondaryDefinition, &secondary_);
    EXPECT_EQ(ref.namedRef.id, type_.referenceName);
    EXPECT_EQ(ref.namedRef.group, CharacterTypeRef::kNamedRefGroup);
    EXPECT_EQ(ref.copy1, 0x53u);
    EXPECT_EQ(ref.copy2, 0x2u);
    EXPECT_EQ(ref.copy3, 0x55u);
    EXPECT_EQ(ref.copy4, 0x3u);
    EXPECT_EQ(ref.copy5, 0x52u);

    // A per-character change to a copy lasts until the next bind.
    ref.copy2 = 0xabc;
    // Copying the reference carries the changed copy along; it is Rebind that reads the record
    // again and turns 0xabc back into 0x2.
    CharacterTypeRef copied = ref;
    EXPECT_EQ(copied.copy2, 0xabcu);
    CharacterTypeRef::Rebind(&ref);
    EXPECT_EQ(ref.copy2, 0x2u);

    // A secondary key that finds nothing clears the pointer instead of leaving the earlier
    // definition in place.
    type_.secondaryKey = kUnknownKey;
    CharacterTypeRef::Rebind(&ref);
    EXPECT_EQ(ref.secondaryDefinition, nullptr);
}

TEST_F(TypeRefTest, ANameGivesItsHashAndNullGivesKeyZero) {
    CharacterTypeRef ref;
    CharacterTypeRef::FromName(&ref, nullptr, &type_);
    EXPECT_EQ(ref.key, 0u);
    EXPECT_EQ(ref.nameText, nullptr);
    EXPECT_EQ(ref.typeRecord, &type_);

    const char* name = "guard.type";
    CharacterTypeRef::FromName(&ref, name, &type_);
    EXPECT_EQ(ref.key, HashName64(name));
    // Comparing two char pointers with EXPECT_EQ compares addresses, so the reference keeps the
    // caller's pointer and the text has to outlive it.
    EXPECT_EQ(ref.nameText, name);
}

TEST_F(TypeRefTest, AnOverrideReplacesTheProfileAndSurvivesRebinding) {
    CharacterTypeRef ref;
    CharacterTypeRef::FromKey(&ref, kTypeKey, &type_);

    // An override that cannot be resolved falls back to the record's own profile, so GetRecord
    // does not turn null here.
    CharacterTypeRef::SetOverride(&ref, kUnknownKey);
    EXPECT_EQ(CharacterTypeRef::GetRecord(&ref), &defaultProfile_)
        << "a key naming nothing keeps the profile";

    CharacterTypeRef::SetOverride(&ref, kProfileKey);
    EXPECT_EQ(CharacterTypeRef::GetRecord(&ref), &overrideProfile_);
    CharacterTypeRef::Rebind(&ref);
    EXPECT_EQ(CharacterTypeRef::GetRecord(&ref), &overrideProfile_);

    CharacterTypeRef::SetOverride(&ref, 0);
    EXPECT_EQ(CharacterTypeRef::GetRecord(&ref), &defaultProfile_);

    // A fresh binding starts without the override.
    CharacterTypeRef::SetOverride(&ref, kProfileKey);
    CharacterTypeRef::FromKey(&ref, kTypeKey, &type_);
    EXPECT_EQ(ref.overrideKey, 0u);
    EXPECT_EQ(CharacterTypeRef::GetRecord(&ref), &defaultProfile_);
}

TEST_F(TypeRefTest, RebindingAKeyThatNamesNothingKeepsTheBoundRecord) {
    CharacterTypeRef ref;
    CharacterTypeRef::FromKey(&ref, kUnknownKey, &type_);
    // Rebind must restore this from the record even though the key finds none, which shows that it
    // falls back to the record already bound.
    ref.copy3 = 0x1;
    CharacterTypeRef::Rebind(&ref);
    EXPECT_EQ(ref.typeRecord, &type_);
    EXPECT_EQ(ref.copy3, 0x55u);
}

TEST(TypeRefDefaultTest, TheDefaultRecordIsBuiltOnceWithTheTableDefaults) {
    CharacterTypeRef a;
    CharacterTypeRef b;
    CharacterTypeRef::MakeDefault(&a);
    CharacterTypeRef::MakeDefault(&b);
    ASSERT_NE(a.typeRecord, nullptr);
    EXPECT_EQ(a.typeRecord, b.typeRecord);
    EXPECT_EQ(a.key, 0xebada5168620c5feu);
    EXPECT_EQ(a.nameText, nullptr);

    const CharacterTypeRecord& record = *a.typeRecord;
    EXPECT_EQ(record.typeCode, 0);
    EXPECT_TRUE(record.component3Flag);
    EXPECT_EQ(record.accessorHash, 0x11b8e9ee5fafffd1u);
    EXPECT_EQ(record.lookupName, 0x40a43c6bd90d8598u);
    EXPECT_EQ(record.modules, nullptr);
    EXPECT_EQ(record.level, 100);
    EXPECT_EQ(record.unreadValue19, -1);
    EXPECT_EQ(record.postUpdateRecordKey, 0x192254b8f50983bdu);
    EXPECT_EQ(record.appliedKey, 0xc5e6d7607a14fb6bu);
    EXPECT_EQ(record.referenceName, 0x9689ac9ace676d3fu);
    EXPECT_FLOAT_EQ(record.coreValueA, 0.7f);
    EXPECT_FLOAT_EQ(record.coreValueB, 0.4f);
    EXPECT_FLOAT_EQ(record.moduleCopyValue, 0.5f);
    EXPECT_FLOAT_EQ(record.unreadValue68, 0.75f);
    EXPECT_NE(record.sharedConstant, nullptr);
    // These two repeat the record's appliedKey and referenceName, so the default reference has its
    // copies filled in too.
    EXPECT_EQ(a.copy5, 0xc5e6d7607a14fb6bu);
    EXPECT_EQ(a.namedRef.id, 0x9689ac9ace676d3fu);
}

TEST(TypeRefDefaultTest, EachTypeCodeHasItsOwnTextAndOthersShareOne) {
    CharacterTypeRecord record;
    CharacterTypeRef ref;
    CharacterTypeRef::FromKey(&ref, kTypeKey, &record);
    std::set<std::string> texts;
    // Codes 0 to 26 are 27 codes, and the set drops duplicates, so a size of 27 means that no two
    // texts are equal. Codes 27 and -1 lie just outside the range and share one further text.
    for (int32_t code = 0; code <= 26; ++code) {
        record.typeCode = code;
        texts.insert(CharacterTypeRef::GetStaticDescriptor(&ref));
    }
    EXPECT_EQ(texts.size(), 27u);
    record.typeCode = 27;
    const std::string other = CharacterTypeRef::GetStaticDescriptor(&ref);
    EXPECT_EQ(texts.count(other), 0u);
    record.typeCode = -1;
    EXPECT_EQ(CharacterTypeRef::GetStaticDescriptor(&ref), other);
}

TEST(TypeModuleListingTest, AnOptInEntryAnywhereInTheSlotGivesThree) {
    struct Case {
        const char* what;
        std::vector<TypeModuleEntry> entries;
        int32_t listing;
    };
    // The third value of an entry is the flag, and of the values tried just 1 opts in. A plain
    // entry gives 1 and an opt-in gives 3 wherever it stands, so the search can't stop at the
    // first entry found for slot 40.
    const Case cases[] = {
        {"no entries", {}, 0},
        {"another slot", {{5, {}, 1, 0}}, 0},
        {"plain entry", {{40, {}, 0, 0}}, 1},
        {"other flag value", {{40, {}, 2, 0}}, 1},
        {"opt-in after a plain entry", {{40, {}, 0, 0}, {40, {}, 1, 0}}, 3},
        {"opt-in before a plain entry", {{40, {}, 1, 0}, {40, {}, 0, 0}}, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The list only points into the vector, so the case has to outlive it.
        const TypeModuleList list{k.entries.data(), static_cast<uint32_t>(k.entries.size())};
        CharacterTypeRecord record;
        record.modules = &list;
        Character character;
        CharacterTypeRef::FromKey(&character.typeRef, kTypeKey, &record);
        EXPECT_EQ(Character::GetModuleListing(&character, 40), k.listing);
        EXPECT_EQ(Character::TypeListsModule(&character, 40), k.listing != 0);
    }
}

}  // namespace
