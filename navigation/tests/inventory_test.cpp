#include "navigation/inventory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "character/class/item_records.h"
#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/world/world_build.h"

namespace {

TEST(ItemPresetByType, TheDefinitionsOwnPresetElseItsTypesElseNone) {
    const struct {
        int32_t typeCode;
        uint64_t own;
        uint64_t preset;
    } cases[] = {
        {1, 0, 0x78e57ec08f581669},
        {2, 0, 0x5334ec1c906cc4ba},
        {3, 0, 0x5334ec1c906cc4ba},
        {6, 0, 0xecfdc94ee78ef5ed},
        {7, 0, 0x7e8bf695fbb4a954},
        {4, 0, 0},
        {5, 0, 0},
        {0, 0, 0},
        {4, 0x1234, 0x1234},
        {2, 0x1234, 0x1234},
    };
    for (const auto& k : cases) {
        ItemDefinitionRecord definition{};
        definition.typeCode = k.typeCode;
        definition.presetKey = k.own;
        ItemPreset preset;
        preset.presetKey = 0x99;
        EXPECT_EQ(GetItemPresetByType(&preset, &definition)->presetKey, k.preset)
            << k.typeCode << " " << k.own;
    }
    ItemPreset preset;
    preset.presetKey = 0x99;
    EXPECT_EQ(GetItemPresetByType(&preset, nullptr)->presetKey, 0u) << "no definition: no preset";
}

// Files the item definition the JSON text gives under "item"; false, with the reason, when refused.
bool FileItem(const char* json, const char** why) {
    static StartupDataService service{};
    StartupDataService::SetKeyHash(&service, [](const char* text, size_t length) {
        return WorldBuild::ParseKeyText(std::string(text, length).c_str());
    });
    const StartupDataLoadParams params = {nullptr, "items.json", json, std::strlen(json), 256, 8, {}, false};
    StartupData* data = StartupDataService::Load(&service, params);
    if (data == nullptr) return false;
    const bool filed = ItemRecords::AddDefinitionFromData(HashName64("item"), &data->root, why);
    StartupDataService::Release(data);
    return filed;
}

TEST(ItemDefinitionData, TypePresetModeKeyAndNamesAreReadAndBadOnesRefused) {
    const char* why = "";
    ASSERT_TRUE(FileItem(R"({"itemId": "0x77", "type": 6, "preset": "0x55", "modeKey": true, "name": "lamp",
                             "secondName": "light"})",
                         &why))
        << why;
    const ItemDefinitionRecord* definition = ItemDefinition::FindByKey(0x77);
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(definition, ItemDefinition::FindByKey(HashName64("item"))) << "by its id or by its own key";
    EXPECT_EQ(definition->typeCode, 6);
    EXPECT_EQ(definition->presetKey, 0x55u);
    EXPECT_EQ(definition->usesModeKey, 1);
    EXPECT_STREQ(definition->names[0], "lamp");
    EXPECT_STREQ(definition->names[1], "light");

    const char* refused[] = {
        R"({"itemId": "0x78", "type": -1})",
        R"({"itemId": "0x78", "name": "a name far longer than thirty-one characters"})",
        R"({"itemId": "0x78", "secondName": "0123456789012345678901234567890123"})",
    };
    for (const char* json : refused) {
        why = "";
        EXPECT_FALSE(FileItem(json, &why)) << json;
        EXPECT_STRNE(why, "") << json;
    }
    EXPECT_EQ(ItemDefinition::FindByKey(0x78), nullptr);
    ItemRecords::Reset();
}

}  // namespace
