/*
 * Checks how the system version is read and which message box text follows from it, against
 * simulated system state set by each test. That state outlives a single test, so the fixture
 * resets it before and after each one. The message tests are driven by a table that varies the
 * registry build and whether the version routine exists.
 */
#include "app/os_version_check.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "engine/platform/os.h"

namespace {

class OsVersionCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetLogQuiet(true);
        OsResetStandIn();
    }
    void TearDown() override {
        OsResetStandIn();
        SetLogQuiet(false);
    }
};

TEST_F(OsVersionCheckTest, ReadsTheVersionRecordAndFreesTheLibrary) {
    OsSetVersionForTests(10, 0, 18362);
    // Minor starts at 7 because the expected value is 0; starting at 0 would hide a call that
    // never wrote it.
    uint32_t major = 0, minor = 7, build = 0;
    ASSERT_TRUE(GetOsVersion(&major, &minor, &build));
    EXPECT_EQ(major, 10u);
    EXPECT_EQ(minor, 0u);
    EXPECT_EQ(build, 18362u);
    EXPECT_EQ(GetOsVersionRecordCopy().size, sizeof(OsVersionRecord));
    EXPECT_EQ(GetOsVersionRecordCopy().build, 18362u);
    EXPECT_EQ(OsLoadedLibraryCount(), 0);
}

TEST_F(OsVersionCheckTest, MissingLibraryOrRoutineLeavesTheOutputsUnset) {
    for (bool libraryMissing : {true, false}) {
        // Clears the missing library from the first pass, so the second fails on the routine
        // alone.
        OsResetStandIn();
        if (libraryMissing)
            OsSetLibraryMissing(kOsVersionLibrary, true);
        else
            OsSetVersionRoutineMissing(true);
        uint32_t major = 77, minor = 77, build = 77;
        EXPECT_FALSE(GetOsVersion(&major, &minor, &build));
        EXPECT_EQ(major + minor + build, 3 * 77u);
        EXPECT_EQ(OsLoadedLibraryCount(), 0) << "the library is freed when the routine is missing";
    }
}

// The build string is ignored when registryPresent is false.
struct MessageCase {
    const char* name;
    bool routineMissing;
    bool registryPresent;
    const wchar_t* registryBuild;
    uint64_t expectedTextKey;
};

// The system reports 10.0.18362 throughout.
const MessageCase kMessageCases[] = {
    {"RegistryNamesAnotherBuild", false, true, L"18363", kOsVersionMismatchTextKey},
    {"RegistryAgrees", false, true, L"18362", kOsVersionTextKey},
    {"RegistryBuildIsNotANumber", false, true, L"zero", kOsVersionTextKey},
    {"RegistryBuildIsZero", false, true, L"0", kOsVersionTextKey},
    {"NoRegistryKey", false, false, L"", kOsVersionTextKey},
    {"NoVersionRecord", true, true, L"18363", kOsVersionTextKey},
};

class OsVersionMessageTest : public OsVersionCheckTest, public ::testing::WithParamInterface<MessageCase> {};

// Only a readable, nonzero build that differs selects the mismatch text: 18363 against 18362 does,
// while "zero" and "0" do not. Without a version record even 18363 gets the ordinary text.
TEST_P(OsVersionMessageTest, PicksTheTextByComparingTheRegistryVersion) {
    const MessageCase& c = GetParam();
    OsSetVersionForTests(10, 0, 18362);
    OsSetVersionRoutineMissing(c.routineMissing);
    if (c.registryPresent) {
        // Major and minor match the reported 10.0, leaving the build to decide.
        OsRegistrySetDwordForTests(kOsVersionRegistryKey, L"MajorVersion", 10);
        OsRegistrySetDwordForTests(kOsVersionRegistryKey, L"MinorVersion", 0);
        OsRegistrySetStringForTests(kOsVersionRegistryKey, L"BuildNumber", c.registryBuild);
    }
    ShowOsVersionMessage();
    ASSERT_EQ(MessageBoxCount(), 1);
    EXPECT_EQ(LastMessageBox().kind, kMessageError);
    EXPECT_EQ(LastMessageBox().titleKey, kOsVersionTitleKey);
    EXPECT_EQ(LastMessageBox().textKey, c.expectedTextKey);
}

// Row names become test name suffixes, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Cases, OsVersionMessageTest, ::testing::ValuesIn(kMessageCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
