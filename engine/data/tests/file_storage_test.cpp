/*
 * Runs FileStorage against a real directory under /tmp and checks its result codes, its contents
 * and its refusal of paths that leave the root. The fixture gives a test a fresh root and deletes
 * it afterwards. Tests plant files with std::ofstream and inspect results with std::ifstream or
 * std::filesystem, so the storage is checked against independent access. A handle is filled by
 * Open, passed to the other calls and invalidated by Close. The last two tests skip the fixture
 * and use the service registration and the data root search instead.
 */
#include "engine/data/file_storage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/services.h"

namespace {

class FileStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // array. The pointer it returns leads into that array, which is why root_ takes a copy
        // before SetUp returns.
        char pattern[] = "/tmp/file_storage_XXXXXX";
        root_ = mkdtemp(pattern);
        // A fatal failure here makes gtest skip the test body but still run TearDown, so the
        // directory is removed in that case too.
        ASSERT_EQ(storage_.SetUp(root_.c_str()), kFileOk);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // Plants a file without going through the storage. The temporary stream is destroyed at the
    // end of the statement, which flushes and closes it, so the text is on disk when the next call
    // runs. std::ofstream makes no folders: a name such as "pics/a.jpg" needs "pics" to exist
    // first.
    void WriteFile(const std::string& name, const std::string& text) {
        std::ofstream(root_ + "/" + name, std::ios::binary) << text;
    }

    std::string root_;
    FileStorage storage_;
};

TEST_F(FileStorageTest, WriteThenReadBackWithPositionLengthAndCapacity) {
    FileHandle file;
    ASSERT_EQ(storage_.Open(&file, "a.txt", kFileOpenWrite), kFileOk);
    ASSERT_EQ(storage_.Write(file, "0123456789", 10), kFileOk);
    ASSERT_EQ(storage_.Close(&file), kFileOk);
    // Close marks the caller's handle invalid, and the same variable can then be opened again.
    EXPECT_EQ(file.index, -1);
    EXPECT_TRUE(storage_.Exists("a.txt"));

    ASSERT_EQ(storage_.Open(&file, "a.txt", kFileOpenRead), kFileOk);
    uint64_t size = 0;
    EXPECT_EQ(storage_.Size(file, &size), kFileOk);
    EXPECT_EQ(size, 10u);

    char buffer[8] = {};
    size_t got = 0;
    // Offset 3 and length 4 over "0123456789" select the characters 3, 4, 5 and 6.
    EXPECT_EQ(storage_.Read(file, 3, 4, buffer, sizeof(buffer), &got), kFileOk);
    EXPECT_EQ(std::string(buffer, got), "3456");
    // A length beyond the buffer stores only what fits.
    std::memset(buffer, 0, sizeof(buffer));
    // The capacity passed is 4 although the array holds 8. The four zero bytes after "0123" prove
    // that nothing was stored past the stated capacity.
    EXPECT_EQ(storage_.Read(file, 0, 1000, buffer, 4, &got), kFileOk);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(std::string(buffer, 8), std::string("0123\0\0\0\0", 8));
    // Offset 20 lies beyond the 10 bytes of the file: that is a successful read of nothing, not an
    // error.
    EXPECT_EQ(storage_.Read(file, 20, 4, buffer, sizeof(buffer), &got), kFileOk);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(storage_.Close(&file), kFileOk);
    EXPECT_EQ(storage_.OpenCount(), 0);
}

TEST_F(FileStorageTest, AppendKeepsWhatWasThere) {
    WriteFile("log.txt", "ab");
    FileHandle file;
    ASSERT_EQ(storage_.Open(&file, "log.txt", kFileOpenAppend), kFileOk);
    storage_.Write(file, "cd", 2);
    storage_.Close(&file);
    std::ifstream in(root_ + "/log.txt");
    // The empty braces make the default stream iterator, which marks the end of the stream, so the
    // whole file is compared.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "abcd");
}

TEST_F(FileStorageTest, AnUpdateOverwritesInPlaceAndKeepsTheRest) {
    WriteFile("u.txt", "[1]");
    FileHandle file;
    ASSERT_EQ(storage_.Open(&file, "u.txt", kFileOpenUpdate), kFileOk);
    // Position 2 is the closing bracket of "[1]". Writing ",2]" there overwrites the bracket and
    // extends the file, which gives "[1,2]"; an open that truncated would lose the "[1".
    ASSERT_EQ(storage_.Seek(file, 2), kFileOk);
    ASSERT_EQ(storage_.Write(file, ",2]", 3), kFileOk);
    ASSERT_EQ(storage_.Close(&file), kFileOk);
    ASSERT_EQ(storage_.Open(&file, "new.txt", kFileOpenUpdate), kFileOk);  // made when missing
    ASSERT_EQ(storage_.Close(&file), kFileOk);
    std::ifstream in(root_ + "/u.txt");
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "[1,2]");
    EXPECT_TRUE(storage_.Exists("new.txt"));
}

TEST_F(FileStorageTest, FoldersAreMadeWithTheirParentsAndFilesRenamedOnlyUnderTheRoot) {
    EXPECT_EQ(storage_.CreateFolder("a/b/c"), kFileOk);
    EXPECT_TRUE(storage_.FolderExists("a/b/c"));
    EXPECT_EQ(storage_.CreateFolder("a/b/c"), kFileOk);
    WriteFile("a/file", "x");
    // "a/file" is a regular file and cannot become a parent folder. The path itself is well
    // formed, so the answer is an I/O error and not a bad path.
    EXPECT_EQ(storage_.CreateFolder("a/file/d"), kFileIoError);
    EXPECT_EQ(storage_.CreateFolder("../out"), kFileBadPath);
    EXPECT_EQ(storage_.Rename("a/file", "moved"), kFileOk);
    EXPECT_TRUE(storage_.Exists("moved"));
    // The first rename took "a/file" away, so a second one has no source.
    EXPECT_EQ(storage_.Rename("a/file", "again"), kFileNotFound);
    // The destination is checked like the source; a legal source does not let a file leave the
    // root.
    EXPECT_EQ(storage_.Rename("moved", "../moved"), kFileBadPath);
}

TEST_F(FileStorageTest, PathsThatLeaveTheRootAreRefused) {
    WriteFile("inside.txt", "x");
    struct Case {
        std::string path;
        bool safe;
    };
    // A component is refused when it is exactly "..", so "..x/file" passes, while "a/.." fails
    // although it would lead back to the root itself. The last path has an explicit length of 15,
    // that is 10 characters, a NUL and "../x": code that stopped at the NUL would see just
    // "inside.txt".
    const Case cases[] = {
        {"inside.txt", true}, {"dir/file.json", true}, {"..x/file", true},
        {"", false},          {"/etc/passwd", false},  {"../outside", false},
        {"a/../../b", false}, {"a/..", false},         {std::string("inside.txt\0../x", 15), false},
    };
    for (const Case& c : cases) EXPECT_EQ(FileStorage::IsSafeRelativePath(c.path), c.safe) << c.path;

    FileHandle file;
    EXPECT_EQ(storage_.Open(&file, "../outside", kFileOpenWrite), kFileBadPath);
    EXPECT_EQ(storage_.Open(&file, "/tmp/x", kFileOpenRead), kFileBadPath);
    EXPECT_EQ(file.index, -1);
    // Builds a path that climbs out of the root and comes back in, such as
    // "../file_storage_Ab12Cd/inside.txt". Its target exists inside the root, yet it must be
    // refused for the way it is written.
    std::string escaping = "../" + std::filesystem::path(root_).filename().string() + "/inside.txt";
    EXPECT_FALSE(storage_.Exists(escaping.c_str()));
    // The refused write must not have created a file beside the root before failing.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(root_).parent_path() / "outside"));
}

TEST_F(FileStorageTest, FailuresAreCodesAboveZero) {
    FileHandle file;
    EXPECT_EQ(storage_.Open(&file, "missing.txt", kFileOpenRead), kFileNotFound);
    std::filesystem::create_directory(root_ + "/folder");
    EXPECT_EQ(storage_.Open(&file, "folder", kFileOpenRead), kFileIoError);  // there, but unreadable
    // Exists answers for files; a folder is reported by FolderExists.
    EXPECT_FALSE(storage_.Exists("folder"));

    // A handle that was never opened is refused by the four calls below, including Close.
    FileHandle bad;
    char byte;
    uint64_t size;
    EXPECT_EQ(storage_.Read(bad, 0, 1, &byte, 1, nullptr), kFileBadHandle);
    EXPECT_EQ(storage_.Write(bad, "x", 1), kFileBadHandle);
    EXPECT_EQ(storage_.Size(bad, &size), kFileBadHandle);
    EXPECT_EQ(storage_.Close(&bad), kFileBadHandle);

    WriteFile("f.txt", "x");
    FileHandle handles[FileStorage::kMaxOpenFiles];
    // The limit counts handles, not distinct files, so opening one file repeatedly uses up the
    // slots. This also shows that the failed opens above kept none, or the loop would fail early.
    for (FileHandle& handle : handles) ASSERT_EQ(storage_.Open(&handle, "f.txt", kFileOpenRead), kFileOk);
    EXPECT_EQ(storage_.Open(&file, "f.txt", kFileOpenRead), kFileTooManyOpen);
    for (FileHandle& handle : handles) storage_.Close(&handle);
}

TEST_F(FileStorageTest, ListFilesNamesTheRegularFilesOfOneDirectory) {
    std::filesystem::create_directories(root_ + "/pics/inner");
    WriteFile("pics/a.jpg", "x");
    WriteFile("pics/b.jpg", "x");
    WriteFile("pics/inner/c.jpg", "x");
    WriteFile("top.jpg", "x");
    std::vector<std::string> names;
    // The lambda captures nothing so that it converts to a plain function pointer; the vector
    // travels through the context argument instead. Returning true asks for the next name.
    auto collect = [](const char* name, void* context) {
        static_cast<std::vector<std::string>*>(context)->push_back(name);
        return true;
    };
    EXPECT_EQ(storage_.ListFiles("pics", collect, &names), kFileOk);
    // A directory is listed in no guaranteed order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.jpg", "b.jpg"}))
        << "no folder, nothing from below or above";

    int visits = 0;
    // The first call raises the count to 1, and 1 < 1 is false, so the listing ends although
    // "pics" holds two files. Ending early still counts as success.
    auto first = [](const char*, void* context) { return ++*static_cast<int*>(context) < 1; };
    EXPECT_EQ(storage_.ListFiles("pics", first, &visits), kFileOk);
    EXPECT_EQ(visits, 1) << "false ends the listing";
    EXPECT_EQ(storage_.ListFiles("missing", collect, &names), kFileNotFound);
    EXPECT_EQ(storage_.ListFiles("../", collect, &names), kFileBadPath);
}

TEST(FileStorageService, CreateServiceRegistersServiceThree) {
    // The locator is shared by the whole process; clearing it first keeps an earlier registration
    // from affecting this test.
    ServiceLocator::Reset();
    FileStorage* storage = FileStorage::CreateService("/tmp");
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(ServiceLocator::Get(kFileStorageServiceId), storage);
    // The root is kept with a trailing slash, added here to "/tmp".
    EXPECT_STREQ(storage->Root(), "/tmp/");
    FileStorage::DestroyService(storage);
    EXPECT_EQ(ServiceLocator::Get(kFileStorageServiceId), nullptr);
}

TEST(FileStorageService, DataRootIsFoundAboveTheWorkingDirectory) {
    char pattern[] = "/tmp/data_root_XXXXXX";
    std::string top = mkdtemp(pattern);
    std::filesystem::create_directories(top + "/data");
    std::filesystem::create_directories(top + "/build/app");
    std::filesystem::path previous = std::filesystem::current_path();
    // The search starts two levels below the folder that holds "data", so it has to climb to find
    // it.
    std::filesystem::current_path(top + "/build/app");
    char root[FileStorage::kMaxPathLength];
    // The test binary's own directory has no data/ above it in a temporary tree.
    FileStorage::FindDataRoot(nullptr, root, sizeof(root));
    // The working directory belongs to the whole process. It is put back before the tree is
    // deleted, so later tests do not run from a removed folder.
    std::filesystem::current_path(previous);
    std::string found = root;
    EXPECT_TRUE(found == top + "/data" || found.ends_with("/data")) << found;
    std::filesystem::remove_all(top);
}

}  // namespace
