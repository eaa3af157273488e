/*
 * Runs the argument readers against three entities that are reachable in different ways: a pooled
 * character by name hash, a plain entity by id, and an unpooled character by key, or by id once a
 * test gives it one. Open loads the values and a fresh call record, and the tests then compare
 * each result with the reports gathered there. Reads on one reader follow each other, so an
 * expectation depends on the reads before it. The entity classes are set through a global
 * function, so a test that sets one other than P clears it again, while the fixture takes care of
 * P.
 */
#include <gtest/gtest.h>

#include <memory>

#include "character/class/character.h"
#include "engine/core/services.h"
#include "engine/script/script_lookups.h"
#include "script/script_arg_readers.h"
#include "world/tests/world_fixture.h"

namespace {

// The values differ from each other so that a lookup can't succeed by the wrong route. kNobody is
// given to no entity as id, name or key.
constexpr uint64_t kPlainId = 0x7001;
constexpr uint64_t kCharacterName = 0x7002;
constexpr uint64_t kCharacterKey = 0x7003;
constexpr uint64_t kNobody = 0x7fff;

class ScriptArgReaders : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // The readers get the manager from the service locator; without it the lookup by name
        // finds nothing.
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
        pooled_ = EnterAt(1.0f);
        pooled_->nameHash = kCharacterName;
        Settle();
        // Made directly and not through EnterAt, so it isn't pooled, and being no character it
        // fails the character readers.
        plain_ = std::make_unique<WorldEntity>();
        plain_->scriptId = kPlainId;
        unpooled_ = std::make_unique<Character>();
        unpooled_->engineKey = kCharacterKey;
        // With P set to Character, both characters pass as entity P and plain_ is of another
        // class.
        SetScriptEntityClass(ScriptEntityClass::P, Character::Descriptor());
    }
    void TearDown() override {
        SetScriptEntityClass(ScriptEntityClass::P, nullptr);
        // Both entities are destroyed while the base fixture still stands.
        unpooled_.reset();
        plain_.reset();
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        WorldFixture::TearDown();
    }

    // Opens the reader on `values` with a fresh call record.
    ScriptArgReader Open(std::initializer_list<uint64_t> values) {
        // Copied into a member because the reader keeps a pointer to the values, and the array
        // behind an initializer list is gone once the calling statement ends.
        values_.assign(values);
        // Drops the reports of an earlier Open. Readers share this one record, so a test should
        // finish with one reader before it opens the next.
        context_ = ScriptCallContext{};
        ScriptArgReader reader{};
        ScriptArgReader::Open(&reader, values_.size(), values_.data(), ScriptCallContext::ToValue(&context_),
                              3);
        return reader;
    }

public:
    // Public because the adapter test reaches the entities through a ScriptArgReaders pointer,
    // which a derived test class may not do with protected members.
    Character* pooled_ = nullptr;
    std::unique_ptr<WorldEntity> plain_;
    std::unique_ptr<Character> unpooled_;
    std::vector<uint64_t> values_;
    ScriptCallContext context_;
};

TEST_F(ScriptArgReaders, ReadCharacterTriesTheNameThenTheIdThenTheKey) {
    // kPlainId stands twice so that the same failure is read once as required and once as
    // optional.
    ScriptArgReader reader = Open({kCharacterName, kCharacterKey, kPlainId, kPlainId});
    EXPECT_EQ(ScriptArgs::ReadCharacter(&reader, ScriptArgAdvance, 0), pooled_);
    EXPECT_EQ(ScriptArgs::ReadCharacter(&reader, ScriptArgAdvance, 0), unpooled_.get());
    // The lookups by name and id that failed before the key matched leave no report.
    EXPECT_TRUE(context_.reports.empty());

    // An entity that is not a character is null, reported with its position unless optional.
    EXPECT_EQ(ScriptArgs::ReadCharacter(&reader, ScriptArgAdvance, 0), nullptr);
    EXPECT_EQ(ScriptArgs::ReadCharacter(&reader, ScriptArgAdvance, 1), nullptr);
    ASSERT_EQ(context_.reports.size(), 1u);
    // The one report is from the third argument; the optional fourth added none.
    EXPECT_EQ(context_.reports[0].values[0].integer, 3);

    // Past the count: reported as missing, also when optional, and the cursor stays.
    EXPECT_EQ(ScriptArgs::ReadCharacter(&reader, ScriptArgAdvance, 1), nullptr);
    ASSERT_EQ(context_.reports.size(), 2u);
    EXPECT_TRUE(context_.reports[1].missing);
    EXPECT_EQ(reader.cursor, 4);
}

TEST_F(ScriptArgReaders, ReadEntityPReportsNoEntityEvenWhenOptionalButNotAnOptionalOtherClass) {
    // Expected in order: an optional other class, silent; the same entity when required, reported;
    // an optional value that names nothing, reported at position 3.
    ScriptArgReader reader = Open({kPlainId, kPlainId, kNobody});
    EXPECT_EQ(ScriptArgs::ReadEntityP(&reader, ScriptArgAdvance, 1), nullptr);
    EXPECT_TRUE(context_.reports.empty());
    EXPECT_EQ(ScriptArgs::ReadEntityP(&reader, ScriptArgAdvance, 0), nullptr);
    EXPECT_EQ(ScriptArgs::ReadEntityP(&reader, ScriptArgAdvance, 1), nullptr);
    ASSERT_EQ(context_.reports.size(), 2u);
    EXPECT_NE(context_.reports[0].message.find("another class"), std::string::npos);
    EXPECT_EQ(context_.reports[1].values[0].integer, 3);
    EXPECT_NE(context_.reports[1].message.find("no entity"), std::string::npos);
}

TEST_F(ScriptArgReaders, APeekLeavesTheCursorAndAnAdvanceMovesItEvenForNothing) {
    ScriptArgReader reader = Open({kNobody, kCharacterName});
    // Peeks at kNobody. The value resolves to nothing, but the read is optional and so silent.
    EXPECT_EQ(ScriptArgs::ReadCharacter(&reader, ScriptArgPeek, 1), nullptr);
    EXPECT_EQ(reader.cursor, 0);
    // Reads the same argument again, this time stepping over it although it names nothing.
    EXPECT_EQ(ScriptArgs::ReadObject(&reader, ScriptArgAdvance), nullptr);
    EXPECT_EQ(reader.cursor, 1);
    // Another peek, so the next line still finds the name at cursor 1.
    EXPECT_EQ(ScriptArgs::ReadObject(&reader, ScriptArgPeek), nullptr);  // a name, not an id
    EXPECT_EQ(ScriptArgs::ReadCharacter(&reader, ScriptArgAdvance, 0), pooled_);
    // ReadObject reports nothing, a missing argument included.
    EXPECT_EQ(ScriptArgs::ReadObject(&reader, ScriptArgAdvance), nullptr);
    EXPECT_TRUE(context_.reports.empty());
}

TEST_F(ScriptArgReaders, AnObjectIsFoundInTheObjectTableBeforeAmongTheEntities) {
    int object = 0;
    ObjectTable::Register(0x7100, &object);
    ScriptArgReader reader = Open({0x7100, kPlainId});
    EXPECT_EQ(ScriptArgs::ReadObject(&reader, ScriptArgAdvance), &object);
    // Not in the object table, so the reader goes on to the lookup by entity id.
    EXPECT_EQ(ScriptArgs::ReadObject(&reader, ScriptArgAdvance), plain_.get());
    // `object` lives on this test's stack, so the table must not keep its address afterwards.
    ObjectTable::Unregister(0x7100);
}

TEST_F(ScriptArgReaders, AMissingNamedCharacterOrSelfRecordIsReportedUnlessOptional) {
    ScriptArgReader reader = Open({kNobody, kNobody});
    EXPECT_EQ(ScriptArgs::ReadNamedCharacter(&reader, ScriptArgAdvance, 1), nullptr);
    EXPECT_TRUE(context_.reports.empty());
    // The same value as before, now required: it is the second argument, hence position 2 in the
    // report.
    EXPECT_EQ(ScriptArgs::ReadNamedCharacter(&reader, ScriptArgAdvance, 0), nullptr);
    ASSERT_EQ(context_.reports.size(), 1u);
    EXPECT_EQ(context_.reports[0].values[0].integer, 2);

    // A null self has no record. The report is added to the same call record, which makes two.
    EXPECT_EQ(ScriptArgs::RequireSelfRecord(&reader, nullptr), nullptr);
    EXPECT_EQ(context_.reports.size(), 2u);
}

TEST_F(ScriptArgReaders, ATaggedEntityNeedsItsIdAndTheTaggedClass) {
    // The fixture gives this character just a key, and the tagged reader searches by id.
    unpooled_->scriptId = 0x7004;
    ScriptArgReader reader = Open({0x7004, kPlainId, kCharacterName});
    // No tagged class is set yet, so the reader tests against WorldEntity's descriptor, which a
    // character passes.
    EXPECT_EQ(ScriptArgs::ReadTaggedEntity(&reader, ScriptArgAdvance), unpooled_.get());
    EXPECT_EQ(ScriptArgs::ReadTaggedEntity(&reader, ScriptArgAdvance), nullptr);  // no type record
    EXPECT_EQ(ScriptArgs::ReadTaggedEntity(&reader, ScriptArgAdvance), nullptr);  // a name, not an id
    EXPECT_EQ(ScriptArgs::ReadTaggedEntity(&reader, ScriptArgAdvance), nullptr);  // missing
    // One report for each failed read: wrong class for argument 2, not found for argument 3, then
    // the missing fourth.
    ASSERT_EQ(context_.reports.size(), 3u);
    EXPECT_EQ(context_.reports[0].message.find("wrong class") != std::string::npos, true);
    EXPECT_EQ(context_.reports[1].values[0].integer, 3);
    EXPECT_TRUE(context_.reports[2].missing);

    // With a tagged class set, a character of it passes and a plain typed entity does not.
    SetScriptEntityClass(ScriptEntityClass::Tagged, WorldEntity::Descriptor());
    // Opening again replaces the call record as well as the values, so the three reports above are
    // gone.
    reader = Open({0x7004});
    EXPECT_EQ(ScriptArgs::ReadTaggedEntity(&reader, ScriptArgAdvance), unpooled_.get());
    SetScriptEntityClass(ScriptEntityClass::Tagged, nullptr);
}

// Each cursor reader of an entity: what it gives for a character, for a plain entity and for
// nothing, and the 1-based position its reports carry.
TEST_F(ScriptArgReaders, EntityReadersGiveTheirClassAndReportOthersAtTheirPosition) {
    using Reader = WorldEntity* (*)(ScriptArgReader*);
    struct Case {
        const char* name;
        ScriptEntityClass which;
        // A lambda without captures hides the differing parameters, so one pointer type serves
        // readers with and without `optional`.
        Reader read;
    };
    const Case cases[] = {
        {"class entity", ScriptEntityClass::ClassEntity,
         [](ScriptArgReader* r) { return ScriptArgs::ReadClassEntity(r, ScriptArgAdvance); }},
        {"entity P", ScriptEntityClass::P,
         [](ScriptArgReader* r) { return ScriptArgs::ReadEntityP(r, ScriptArgAdvance, 0); }},
        {"entity Q", ScriptEntityClass::Q,
         [](ScriptArgReader* r) { return ScriptArgs::ReadEntityQ(r, ScriptArgAdvance); }},
    };
    unpooled_->scriptId = 0x7004;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each reader tests against its own class setting; giving them all Character lets one set
        // of expectations serve every case.
        SetScriptEntityClass(c.which, Character::Descriptor());
        // Three values for four reads: the last read runs past the count and must be reported as
        // missing.
        ScriptArgReader reader = Open({0x7004, kPlainId, kNobody});
        EXPECT_EQ(c.read(&reader), unpooled_.get());
        EXPECT_TRUE(context_.reports.empty());
        EXPECT_EQ(c.read(&reader), nullptr);
        EXPECT_EQ(c.read(&reader), nullptr);
        EXPECT_EQ(c.read(&reader), nullptr);
        // ASSERT, because the loop and the line after it index the reports up to 2.
        ASSERT_EQ(context_.reports.size(), 3u);
        // The first read succeeds without a report, so report 0 belongs to argument 2, report 1 to
        // argument 3 and report 2 to the missing argument 4.
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(context_.reports[i].values[0].integer, i + 2) << "report " << i;
        EXPECT_TRUE(context_.reports[2].missing);
        // P keeps its setting, which TearDown clears; the others are cleared here so that they
        // don't reach later tests.
        if (c.which != ScriptEntityClass::P) SetScriptEntityClass(c.which, nullptr);
    }
}

TEST_F(ScriptArgReaders, AnEntityOfAnotherClassIsReportedForAnyValueButZero) {
    // 1 is the smallest value that the exception for 0 in ReadCastEntity does not cover.
    plain_->scriptId = 1;
    ScriptArgReader reader = Open({1});
    EXPECT_EQ(ScriptArgs::ReadEntityP(&reader, ScriptArgAdvance, 0), nullptr);
    ASSERT_EQ(context_.reports.size(), 1u);
    EXPECT_NE(context_.reports[0].message.find("another class"), std::string::npos);
}

TEST_F(ScriptArgReaders, AdapterReadersFindWhatTheirCursorTwinsFindAndReportTheGivenPosition) {
    unpooled_->scriptId = 0x7004;
    SetScriptEntityClass(ScriptEntityClass::ClassEntity, Character::Descriptor());
    SetScriptEntityClass(ScriptEntityClass::Q, Character::Descriptor());
    SetScriptEntityClass(ScriptEntityClass::R, Character::Descriptor());
    using Reader = WorldEntity* (*)(ScriptErrorContext*, int32_t, const uint64_t*);
    // `found` is the value handed to the reader. `expected` is a function because the entities are
    // made anew for each test, so the table asks the fixture for them.
    struct Case {
        const char* name;
        Reader read;
        uint64_t found;
        WorldEntity* (*expected)(ScriptArgReaders*);
    };
    const Case cases[] = {
        {"class entity", &ScriptArgs::ReadClassEntityAt, 0x7004,
         [](ScriptArgReaders* t) -> WorldEntity* { return t->unpooled_.get(); }},
        {"character by name", &ScriptArgs::ReadCharacterAt, kCharacterName,
         [](ScriptArgReaders* t) -> WorldEntity* { return t->pooled_; }},
        {"entity P", &ScriptArgs::ReadEntityPAt, 0x7004,
         [](ScriptArgReaders* t) -> WorldEntity* { return t->unpooled_.get(); }},
        {"entity Q", &ScriptArgs::ReadEntityQAt, 0x7004,
         [](ScriptArgReaders* t) -> WorldEntity* { return t->unpooled_.get(); }},
        {"entity R", &ScriptArgs::ReadEntityRAt, 0x7004,
         [](ScriptArgReaders* t) -> WorldEntity* { return t->unpooled_.get(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh context for each case, with the failed flag at 0, so that one case can't affect
        // the next.
        ScriptErrorContext context{0xb1, 0};
        EXPECT_EQ(c.read(&context, 4, &c.found), c.expected(this));
        // A successful read must leave the flag alone.
        EXPECT_EQ(context.failed, 0);
        const uint64_t nobody = kNobody;
        EXPECT_EQ(c.read(&context, 4, &nobody), nullptr);
        EXPECT_EQ(context.failed, 1);
        // ReadCharacterAt has no class chosen through SetScriptEntityClass, so the other-class
        // check below is not run for it.
        if (c.read == &ScriptArgs::ReadCharacterAt) continue;
        // The readers set the flag but don't clear it; without this reset the last check would
        // pass on the failure before it.
        context.failed = 0;
        const uint64_t plain = kPlainId;
        EXPECT_EQ(c.read(&context, 4, &plain), nullptr) << "an entity of another class";
        EXPECT_EQ(context.failed, 1);
    }
    // Clears the three classes set by this test; P belongs to the fixture.
    SetScriptEntityClass(ScriptEntityClass::ClassEntity, nullptr);
    SetScriptEntityClass(ScriptEntityClass::Q, nullptr);
    SetScriptEntityClass(ScriptEntityClass::R, nullptr);
}

// Needs no fixture: kNobody is meant to fail both the lookup by name and the one by id, and the
// failure has to show in the context's flag.
TEST(ScriptArgAdapterReaders, ReportThroughTheErrorContext) {
    ScriptErrorContext context{0xb1, 0};
    const uint64_t nobody = kNobody;
    EXPECT_EQ(ScriptArgs::ReadCharacterAt(&context, 2, &nobody), nullptr);
    EXPECT_EQ(context.failed, 1);
}

}  // namespace
