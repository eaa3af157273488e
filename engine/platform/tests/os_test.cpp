/*
 * Checks the simulated operating system calls: execution state, library loading, system directory,
 * registry, message boxes and version resources. A test first arranges what the system should
 * report, through setters such as OsSetVersionForTests, then calls the Os functions and compares
 * their answers. The arranged state outlives a single call, which is why the fixture resets it
 * around each test. Handles follow an order: a library is loaded, searched and freed, and a
 * registry key is opened, queried and closed.
 */
#include "engine/platform/os.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"

namespace {

// The reset runs on both sides, so a test neither inherits settings from an earlier one nor
// leaves, say, a library marked as missing. TearDown also runs after a failed ASSERT, so the log
// does not stay quiet.
class OsStandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        OsResetStandIn();
        SetLogQuiet(true);
    }
    void TearDown() override {
        OsResetStandIn();
        SetLogQuiet(false);
    }
};

TEST_F(OsStandInTest, ExecutionStateReturnsThePreviousFlags) {
    EXPECT_EQ(OsSetExecutionState(0x80000003u), 0u);
    // A call returns the flags in force before it: first 0 from the reset state, then the
    // 0x80000003 stored by the first call. The getter then gives kExecutionContinuous alone, so
    // new flags replace the old ones instead of being merged with them.
    EXPECT_EQ(OsSetExecutionState(kExecutionContinuous), 0x80000003u);
    EXPECT_EQ(OsGetRequestedExecutionState(), kExecutionContinuous);
}

TEST_F(OsStandInTest, VersionRoutineFillsOnlyARecordOfTheRightSize) {
    OsSetVersionForTests(10, 0, 18362);
    OsLibraryHandle library = OsLoadLibrary(L"C:\\System\\oscore.dll");
    ASSERT_NE(library, nullptr);
    // The lookup result has to be cast to the routine's type, and is checked before use because a
    // call through null would end the whole test program.
    auto routine = reinterpret_cast<OsVersionRoutine>(OsFindRoutine(library, kOsVersionRoutineName));
    ASSERT_NE(routine, nullptr);

    OsVersionRecord record = {};
    record.size = sizeof(OsVersionRecord);
    EXPECT_EQ(routine(&record), 0);
    EXPECT_EQ(record.major, 10u);
    EXPECT_EQ(record.build, 18362u);

    OsVersionRecord wrongSize = {};
    // This size differs from sizeof(OsVersionRecord), so the routine answers non-zero; `major`
    // keeping its initial 0 shows that a refused record is not filled.
    wrongSize.size = 148;
    EXPECT_NE(routine(&wrongSize), 0);
    EXPECT_EQ(wrongSize.major, 0u);

    EXPECT_EQ(OsFindRoutine(library, "SomethingElse"), nullptr);
    EXPECT_TRUE(OsFreeLibrary(library));
    EXPECT_EQ(OsLoadedLibraryCount(), 0);
}

TEST_F(OsStandInTest, MissingLibrariesAndRoutines) {
    // The mark is set by file name while the load gets a full path, so the last path component
    // decides: "gone.dll" out of "C:\\System\\gone.dll".
    OsSetLibraryMissing(L"gone.dll", true);
    EXPECT_EQ(OsLoadLibrary(L"C:\\System\\gone.dll"), nullptr);
    EXPECT_EQ(OsLoadLibrary(L"C:\\System\\"), nullptr);  // no file name
    EXPECT_EQ(OsLoadedLibraryCount(), 0);

    // A library may load and still lack the routine, so callers have to check both results
    // separately.
    OsSetVersionRoutineMissing(true);
    OsLibraryHandle library = OsLoadLibrary(L"oscore.dll");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(OsFindRoutine(library, kOsVersionRoutineName), nullptr);
    OsFreeLibrary(library);
}

TEST_F(OsStandInTest, SystemDirectoryNeedsRoomForItsTerminator) {
    wchar_t buffer[64];
    uint32_t length = OsGetSystemDirectory(buffer, 64);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(buffer[length], L'\0');
    // The returned length leaves out the terminator. A capacity of exactly `length` therefore
    // holds the text but not its final zero, and the call answers 0.
    EXPECT_EQ(OsGetSystemDirectory(buffer, length), 0u);
}

TEST_F(OsStandInTest, RegistryValuesReadOnlyIntoBuffersLargeEnough) {
    OsRegistrySetDwordForTests(L"SOFTWARE\\Key", L"Major", 10);
    OsRegistrySetStringForTests(L"SOFTWARE\\Key", L"Build", L"19045");
    OsRegistryKey key = nullptr;
    EXPECT_FALSE(OsRegistryOpenKey(L"SOFTWARE\\Other", kRegistryKeyRead, &key));
    ASSERT_TRUE(OsRegistryOpenKey(L"SOFTWARE\\Key", kRegistryKeyRead, &key));

    uint32_t major = 0;
    // The size is the buffer's capacity in bytes and is passed by pointer, so it is set again for
    // each new buffer.
    uint32_t size = sizeof(major);
    EXPECT_TRUE(OsRegistryQueryValue(key, L"Major", &major, &size));
    EXPECT_EQ(major, 10u);

    // Three characters are too few: "19045" needs six with its terminator.
    wchar_t small[3] = {L'x', L'x', L'x'};
    size = sizeof(small);
    EXPECT_FALSE(OsRegistryQueryValue(key, L"Build", small, &size));
    EXPECT_EQ(small[0], L'x');  // untouched

    wchar_t build[16] = {};
    size = sizeof(build);
    EXPECT_TRUE(OsRegistryQueryValue(key, L"Build", build, &size));
    EXPECT_STREQ(build, L"19045");
    EXPECT_FALSE(OsRegistryQueryValue(key, L"Missing", build, &size));
    OsRegistryCloseKey(key);
}

TEST_F(OsStandInTest, MessageBoxPrintsOneLineWithItsTexts) {
    // Key 0x10 gets a text and 0x2f gets none, so the logged line shows both forms: the text
    // itself, and the bare key as sixteen hex digits.
    OsSetLocalisedText(0x10, "Title");
    ScopedLogCapture capture;
    MessageRequest request;
    request.kind = kMessageWarning;
    request.titleKey = 0x10;
    request.textKey = 0x2f;
    ShowMessageBox(request);

    EXPECT_EQ(MessageBoxCount(), 1);
    EXPECT_EQ(LastMessageBox().textKey, 0x2fu);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].text, "[warning] Title: 0x000000000000002f");
}

TEST_F(OsStandInTest, VersionResourceWhenPresent) {
    wchar_t path[8] = L"game";
    // Size 0 is how a file without a version resource shows itself, so the size is asked for
    // before any read.
    EXPECT_EQ(OsGetVersionInfoSize(path), 0u);
    OsSetVersionResourceForTests(true, 0x00010002, 0x00030004);
    uint32_t size = OsGetVersionInfoSize(path);
    ASSERT_EQ(size, sizeof(OsFixedVersionInfo));
    OsFixedVersionInfo info = {};
    ASSERT_TRUE(OsGetVersionInfo(path, size, &info));
    EXPECT_FALSE(OsGetVersionInfo(path, size - 1, &info));
    const OsFixedVersionInfo* root = nullptr;
    ASSERT_TRUE(OsQueryVersionRoot(&info, &root));
    EXPECT_EQ(root->productVersionMs, 0x00010002u);
    EXPECT_EQ(root->productVersionLs, 0x00030004u);
}

}  // namespace
