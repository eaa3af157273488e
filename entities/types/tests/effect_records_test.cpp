/*
 * Checks how records written as JSON become the records the engine looks up: bone effect tables,
 * exposure volumes, impact rules and impact source definitions. Each case parses a text, hands the
 * tree to one of the EffectRecords calls, and then reads the result back through the registry or
 * service that uses it. A refused record must return false with a reason and leave nothing filed.
 * EffectRecords::Reset withdraws what the data added, and the fixture calls it after each case
 * because these registries are shared by the whole process.
 */
#include "entities/types/effect_records.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/name_hash.h"
#include "engine/data/tests/json_data.h"
#include "engine/effects/impact_sources.h"
#include "engine/spatial/volume_service.h"
#include "engine/world/world.h"
#include "entities/effect_slot_list.h"
#include "entities/types/impact_effects.h"

namespace {

// Names in the data are filed by hash, so the expected values are computed with the engine's own
// hash function instead of being written out as numbers.
uint64_t Hash(const char* text) {
    return HashName64(text, std::char_traits<char>::length(text));
}

class EffectRecordsTest : public ::testing::Test {
protected:
    // Clears the two places another test could have left something in: the slot record and the
    // volume service.
    void SetUp() override {
        SetEffectSlotRecord(nullptr);
        VolumeService::Clear(VolumeService::Get());
    }
    // The reset comes first, while the volumes the data added are still in the service; the clear
    // then removes those a case added directly.
    void TearDown() override {
        EffectRecords::Reset();
        VolumeService::Clear(VolumeService::Get());
    }
    // A text that does not parse is reported here together with its content, so a typing error in
    // a case is not mistaken for a record being refused.
    const PropertyTree* Load(const std::string& text) {
        const PropertyTree* root = json_.Load(text, "effects.json");
        EXPECT_NE(root, nullptr) << text;
        return root;
    }

    JsonData json_;
};

// The table filed under the slot table's name is the one characters' slot lists are made
// for, with each entry's effect, bone and place as the data gives them, until the reset.
TEST_F(EffectRecordsTest, ATableUnderTheSlotTablesNameIsTheRecordSlotListsAreMadeFor) {
    // Starts as an empty text and not as null, because it is streamed into the failure message
    // even if the call never sets it.
    const char* why = "";
    ASSERT_TRUE(EffectRecords::AddBoneEffectTableFromData(
        EffectSlotList::kTableName,
        Load(
            R"({"entries": [{"effect": "glow", "bone": "hand", "offset": [0, 0.5, -1], "angles": [0.25, 0, 2]},
                             {"effect": "0x0000000000000042", "bone": "foot", "offset": [-10000, 0, 10000]}]})"),
        &why))
        << why;
    // No call here hands the table to the slot lists: filing it under EffectSlotList::kTableName
    // is enough to make it the current record.
    const EffectSlotRecord* record = GetEffectSlotRecord();
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->count, 2);
    const BoneEffectEntry& first = record->entries[0];
    EXPECT_EQ(first.effectName, Hash("glow"));
    EXPECT_EQ(first.boneName, Hash("hand"));
    EXPECT_EQ(first.filterMask, 0u) << "every owner passes";
    EXPECT_FLOAT_EQ(first.offset.y, 0.5f);
    EXPECT_FLOAT_EQ(first.offset.z, -1.0f);
    EXPECT_FLOAT_EQ(first.angles[0], 0.25f);
    EXPECT_FLOAT_EQ(first.angles[2], 2.0f);
    const BoneEffectEntry& second = record->entries[1];
    // A name written as a hexadecimal number is taken as the hash itself and is not hashed again.
    EXPECT_EQ(second.effectName, 0x42u);
    EXPECT_EQ(second.boneName, Hash("foot"));
    EXPECT_FLOAT_EQ(second.offset.x, -10000.0f) << "the bounds are in range";
    // The second entry gives no angles, and they come out as zero.
    EXPECT_FLOAT_EQ(second.angles[1], 0.0f);

    // A key can be read only once. The second table has one entry and the first has two, so the
    // count below shows which of them is in force.
    EXPECT_FALSE(EffectRecords::AddBoneEffectTableFromData(
        EffectSlotList::kTableName, Load(R"({"entries": [{"effect": "a", "bone": "b"}]})"), &why));
    EXPECT_STREQ(why, "a table with this key was read before");
    EXPECT_EQ(GetEffectSlotRecord()->count, 2) << "the first table stays";

    EffectRecords::Reset();
    EXPECT_EQ(GetEffectSlotRecord(), nullptr);
}

TEST_F(EffectRecordsTest, ATableThatCannotBeUsedIsRefusedWhole) {
    // Builds 33 entries, one more than the 32 a table may hold.
    std::string many = R"({"entries": [)";
    for (int i = 0; i < 33; ++i) many += std::string(i == 0 ? "" : ",") + R"({"effect": "e", "bone": "b"})";
    many += "]}";
    // Each text has one thing wrong with it. In the fourth a good entry comes before the bad one,
    // so it shows that a table is not filed up to the point where it fails.
    const struct {
        std::string text;
        const char* why;
    } cases[] = {
        {R"({})", "its entries are no list of 1 to 32 entries"},
        {R"({"entries": []})", "its entries are no list of 1 to 32 entries"},
        {many, "its entries are no list of 1 to 32 entries"},
        {R"({"entries": [{"effect": "e", "bone": "b"}, 3]})", "an entry is not"},
        {R"({"entries": [{"effect": "e"}]})", "an entry is not"},
        {R"({"entries": [{"bone": "b"}]})", "an entry is not"},
        {R"({"entries": [{"effect": "e", "bone": "b", "offset": [1, 2]}]})", "an entry is not"},
        {R"({"entries": [{"effect": "e", "bone": "b", "angles": [1, "x", 2]}]})", "an entry is not"},
        {R"({"entries": [{"effect": "e", "bone": "b", "offset": [1, 2, 20000]}]})", "an entry is not"},
    };
    for (const auto& c : cases) {
        const char* why = "";
        EXPECT_FALSE(
            EffectRecords::AddBoneEffectTableFromData(EffectSlotList::kTableName, Load(c.text), &why))
            << c.text;
        // rfind with position 0 matches only at the start, so this checks that the reason begins
        // with the expected words and leaves the rest of its wording free.
        EXPECT_EQ(std::string(why).rfind(c.why, 0), 0u) << c.text << ": " << why;
        EXPECT_EQ(GetEffectSlotRecord(), nullptr) << c.text;
    }
}

// A volume exposes what stands in its box at its intensity, acting from the box's centre; a
// reset takes out what the data added, and only then.
TEST_F(EffectRecordsTest, AVolumeExposesItsBoxFromItsCentreUntilTheReset) {
    const char* why = "";
    ASSERT_TRUE(EffectRecords::AddExposureVolumeFromData(
        Hash("warm"), Load(R"({"box": [2, -1, -4, 10, 3, 8], "intensity": 0.5})"), &why))
        << why;
    VolumeService* volumes = VolumeService::Get();
    float intensity = 0.0f;
    Vec4 point{};
    // The source starts out pointing at a real entity, so finding it null afterwards proves that
    // the query wrote to it.
    WorldEntity marker;
    const WorldEntity* source = &marker;
    ASSERT_TRUE(
        VolumeService::QueryPoint(volumes, {10.0f, 0.0f, -4.0f, 1.0f}, &intensity, &point, &source, 0))
        << "the box holds its corners";
    EXPECT_FLOAT_EQ(intensity, 0.5f);
    // The box is given as its low corner and then its high corner. The centre is halfway between
    // them: (2 + 10) / 2 = 6, (-1 + 3) / 2 = 1 and (-4 + 8) / 2 = 2.
    EXPECT_FLOAT_EQ(point.x, 6.0f);
    EXPECT_FLOAT_EQ(point.y, 1.0f);
    EXPECT_FLOAT_EQ(point.z, 2.0f);
    EXPECT_EQ(source, nullptr) << "a volume of the level has no source object";
    // Each of the six points lies 0.5 beyond one face and within the box on the other two axes, so
    // every face is tested by itself.
    for (const Vec4& outside : {Vec4{10.5f, 0, 0, 1}, Vec4{1.5f, 0, 0, 1}, Vec4{4, -1.5f, 0, 1},
                                Vec4{4, 3.5f, 0, 1}, Vec4{4, 0, -4.5f, 1}, Vec4{4, 0, 8.5f, 1}})
        EXPECT_FALSE(VolumeService::QueryPoint(volumes, outside, nullptr, nullptr, nullptr, 0))
            << outside.x << " " << outside.y << " " << outside.z;
    // An intensity of 0 is accepted. It also gives the following reset two volumes to take out.
    ASSERT_TRUE(EffectRecords::AddExposureVolumeFromData(
        Hash("cold"), Load(R"({"box": [20, 0, 0, 21, 1, 1], "intensity": 0})"), &why));

    EffectRecords::Reset();
    EXPECT_FALSE(VolumeService::QueryPoint(volumes, {4.0f, 0.0f, 0.0f, 1.0f}, nullptr, nullptr, nullptr, 0));
    // This volume goes to the service directly, past the data. The second reset must leave it
    // alone, which needs the first one to have forgotten the volumes it took out.
    ExposureVolume own{{0, 0, 0, 1}, {1, 1, 1, 1}, 2.0f, {}, nullptr};
    ASSERT_TRUE(VolumeService::Add(volumes, own));
    EffectRecords::Reset();
    EXPECT_TRUE(VolumeService::QueryPoint(volumes, {0.5f, 0.5f, 0.5f, 1.0f}, nullptr, nullptr, nullptr, 0))
        << "the data added none, so none are taken out";
}

TEST_F(EffectRecordsTest, AVolumeThatCannotBeUsedAddsNothing) {
    // A box needs six numbers in range, and on each axis the high side must lie above the low one:
    // the third, fourth and fifth texts are flat along y, x and z in turn. The last four keep a
    // good box and break only the intensity.
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {R"({"intensity": 1})", "its box"},
        {R"({"box": [0, 0, 0, 1, 1], "intensity": 1})", "its box"},
        {R"({"box": [0, 0, 0, 1, 0, 1], "intensity": 1})", "its box"},
        {R"({"box": [0, 0, 0, 0, 1, 1], "intensity": 1})", "its box"},
        {R"({"box": [0, 0, 0, 1, 1, 0], "intensity": 1})", "its box"},
        {R"({"box": [0, 0, 0, 1, 1, 20000], "intensity": 1})", "its box"},
        {R"({"box": [0, 0, 0, 1, 1, 1]})", "its intensity"},
        {R"({"box": [0, 0, 0, 1, 1, 1], "intensity": -0.5})", "its intensity"},
        {R"({"box": [0, 0, 0, 1, 1, 1], "intensity": 1001})", "its intensity"},
        {R"({"box": [0, 0, 0, 1, 1, 1], "intensity": "hot"})", "its intensity"},
    };
    for (const auto& c : cases) {
        const char* why = "";
        EXPECT_FALSE(EffectRecords::AddExposureVolumeFromData(Hash("v"), Load(c.text), &why)) << c.text;
        EXPECT_EQ(std::string(why).rfind(c.why, 0), 0u) << c.text << ": " << why;
        EXPECT_EQ(VolumeService::Get()->count, 0) << c.text;
    }
    // Fills the service to its last place. The same key is used each time, so volumes, unlike
    // tables, rules and sources, are not refused for a repeated key.
    for (int32_t i = 0; i < VolumeService::kCapacity; ++i) {
        const char* why = "";
        ASSERT_TRUE(EffectRecords::AddExposureVolumeFromData(
            Hash("v"), Load(R"({"box": [0, 0, 0, 1, 1, 1], "intensity": 1})"), &why));
    }
    const char* why = "";
    // The same text was accepted a moment ago, so only the full service can be the reason for this
    // refusal.
    EXPECT_FALSE(EffectRecords::AddExposureVolumeFromData(
        Hash("v"), Load(R"({"box": [0, 0, 0, 1, 1, 1], "intensity": 1})"), &why));
    EXPECT_STREQ(why, "the volume service holds no more volumes");
}

// The rule is filed in the name registry under its key, where the impact effects look it
// up, and each source definition in the table it names; the reset unfiles what the data
// filed and leaves a definition filed by anyone else.
TEST_F(EffectRecordsTest, ImpactRulesAndSourceDefinitionsAreFiledWhereHitsFindThemUntilTheReset) {
    const char* why = "";
    ASSERT_TRUE(EffectRecords::AddImpactRuleFromData(
        kImpactRuleName, Load(R"({"window": 2.5, "limit": 3, "defaultType": "effect.dust"})"), &why))
        << why;
    // The registry hands back an untyped pointer, so the caller has to know which record type
    // belongs to the key.
    const auto* rule = static_cast<const ImpactRule*>(NameRegistry::Get(kImpactRuleName));
    ASSERT_NE(rule, nullptr);
    EXPECT_FLOAT_EQ(rule->window, 2.5f);
    EXPECT_EQ(rule->limit, 3);
    EXPECT_EQ(rule->defaultType, Hash("effect.dust"));

    // No table is named here, and the definition lands in the Source table, which is therefore the
    // default.
    ASSERT_TRUE(EffectRecords::AddImpactSourceFromData(
        Hash("shot"), Load(R"({"firstValue": 0.5, "secondValue": -2, "values": [["0x10", "spark"]]})"), &why))
        << why;
    ASSERT_TRUE(EffectRecords::AddImpactSourceFromData(Hash("thrown"),
                                                       Load(R"({"table": "item", "noEffects": true})"), &why))
        << why;
    ASSERT_TRUE(EffectRecords::AddImpactSourceFromData(Hash("shot"), Load(R"({"table": "other"})"), &why))
        << "the same id in another table";
    const ImpactSourceDefinition* shot = ImpactSources::Find(ImpactSources::Table::Source, Hash("shot"));
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->noEffects, 0);
    EXPECT_FLOAT_EQ(shot->firstValue, 0.5f);
    EXPECT_FLOAT_EQ(shot->secondValue, -2.0f);
    ASSERT_NE(shot->namedValues, nullptr);
    // The key of a pair is read as the number 0x10, while its value is a name and comes back as a
    // hash.
    EXPECT_EQ(ImpactSources::FindValue(shot, 0x10), Hash("spark"));
    // The id is filed under Source and Other but not under Item, so a lookup must not fall back on
    // another table.
    EXPECT_EQ(ImpactSources::Find(ImpactSources::Table::Item, Hash("shot")), nullptr);
    const ImpactSourceDefinition* thrown = ImpactSources::Find(ImpactSources::Table::Item, Hash("thrown"));
    ASSERT_NE(thrown, nullptr);
    EXPECT_EQ(thrown->noEffects, 1);
    EXPECT_EQ(thrown->namedValues, nullptr) << "no values: no named-value list";
    EXPECT_FLOAT_EQ(thrown->firstValue, 0.0f);
    const ImpactSourceDefinition* other = ImpactSources::Find(ImpactSources::Table::Other, Hash("shot"));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, shot);

    // Filed directly, without the data, to show that the reset withdraws only its own entries and
    // does not empty the table.
    const ImpactSourceDefinition kept{0, nullptr, 1.0f, 1.0f};
    ImpactSources::Register(ImpactSources::Table::Source, Hash("kept"), &kept);
    EffectRecords::Reset();
    EXPECT_EQ(NameRegistry::Get(kImpactRuleName), nullptr);
    EXPECT_EQ(ImpactSources::Find(ImpactSources::Table::Source, Hash("shot")), nullptr);
    EXPECT_EQ(ImpactSources::Find(ImpactSources::Table::Item, Hash("thrown")), nullptr);
    EXPECT_EQ(ImpactSources::Find(ImpactSources::Table::Other, Hash("shot")), nullptr);
    EXPECT_EQ(ImpactSources::Find(ImpactSources::Table::Source, Hash("kept")), &kept);
    // Registering null unfiles the entry. The fixture's reset will not do it, and the definition
    // is a local whose address must not stay behind in the table.
    ImpactSources::Register(ImpactSources::Table::Source, Hash("kept"), nullptr);
}

TEST_F(EffectRecordsTest, AnImpactRecordThatCannotBeUsedFilesNothing) {
    // Each rule breaks one field by leaving it out, giving it the wrong type or putting it out of
    // range. The window must be above 0 and the limit a whole number that is not negative. The
    // reason is the same for all of them, so it does not tell which field was wrong.
    const char* rules[] = {
        R"({"limit": 3, "defaultType": "d"})",
        R"({"window": 0, "limit": 3, "defaultType": "d"})",
        R"({"window": 3601, "limit": 3, "defaultType": "d"})",
        R"({"window": 1, "defaultType": "d"})",
        R"({"window": 1, "limit": -1, "defaultType": "d"})",
        R"({"window": 1, "limit": 1.5, "defaultType": "d"})",
        R"({"window": 1, "limit": 1001, "defaultType": "d"})",
        R"({"window": 1, "limit": 3})",
        R"({"window": "long", "limit": 3, "defaultType": "d"})",
    };
    for (const char* text : rules) {
        const char* why = "";
        EXPECT_FALSE(EffectRecords::AddImpactRuleFromData(kImpactRuleName, Load(text), &why)) << text;
        EXPECT_EQ(std::string(why).rfind("it is not a window", 0), 0u) << text << ": " << why;
        EXPECT_EQ(NameRegistry::Get(kImpactRuleName), nullptr) << text;
    }
    // The first four break the table's name or one of the numbers, the others the list of values,
    // which has to be a list of key and name pairs.
    const char* sources[] = {
        R"({"table": "weapon"})",
        R"({"table": 2})",
        R"({"firstValue": 1001})",
        R"({"secondValue": "much"})",
        R"({"values": ["0x10", "a"]})",
        R"({"values": [["0x10"]]})",
        R"({"values": [["0x10", 3]]})",
        R"({"values": [["", "a"]]})",
        R"({"values": 4})",
    };
    for (const char* text : sources) {
        const char* why = "";
        EXPECT_FALSE(EffectRecords::AddImpactSourceFromData(Hash("s"), Load(text), &why)) << text;
        EXPECT_EQ(std::string(why).rfind("its table", 0), 0u) << text << ": " << why;
        // All three tables are searched, because a refused definition could have been filed in any
        // one of them.
        for (auto table :
             {ImpactSources::Table::Source, ImpactSources::Table::Item, ImpactSources::Table::Other})
            EXPECT_EQ(ImpactSources::Find(table, Hash("s")), nullptr) << text;
    }
    // The keys run from 1 to 17 and are all different, so the refusal comes from the number of
    // pairs and not from a repeated key.
    std::string many = R"({"values": [)";
    for (int32_t i = 1; i <= 17; ++i)
        many += (i > 1 ? ", " : "") + std::string(R"([")") + std::to_string(i) + R"(", "v"])";
    many += "]}";
    const char* why = "";
    EXPECT_FALSE(EffectRecords::AddImpactSourceFromData(Hash("s"), Load(many), &why)) << "17 named values";

    // The refusals above used this same key, so its success here shows that a refused rule does
    // not use the key up. A limit of 0 is accepted as well.
    ASSERT_TRUE(EffectRecords::AddImpactRuleFromData(
        kImpactRuleName, Load(R"({"window": 1, "limit": 0, "defaultType": "d"})"), &why));
    EXPECT_FALSE(EffectRecords::AddImpactRuleFromData(
        kImpactRuleName, Load(R"({"window": 2, "limit": 0, "defaultType": "d"})"), &why));
    EXPECT_STREQ(why, "a rule with this key was read before");
    // The refused rule had a window of 2, so reading 1 shows that the first rule was not
    // overwritten.
    EXPECT_FLOAT_EQ(static_cast<const ImpactRule*>(NameRegistry::Get(kImpactRuleName))->window, 1.0f);
    // Id "s" was refused many times above and is still free, just as the rule's key was.
    ASSERT_TRUE(EffectRecords::AddImpactSourceFromData(Hash("s"), Load(R"({"firstValue": 1})"), &why));
    EXPECT_FALSE(EffectRecords::AddImpactSourceFromData(Hash("s"), Load(R"({"firstValue": 2})"), &why));
    EXPECT_STREQ(why, "a source with this key was read before in its table");
    EXPECT_FLOAT_EQ(ImpactSources::Find(ImpactSources::Table::Source, Hash("s"))->firstValue, 1.0f);
}

}  // namespace
