// Every class registration written in the game's sources must be in the registry at run
// time: a linker that dropped an object file would lose its static initialisers silently.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/world/entity.h"

namespace {

namespace fs = std::filesystem;

fs::path RepoRoot() {
    // The macro must expand to the path of the source tree. The sources are read at run time, so
    // the tree has to be present where the test runs.
    return fs::path(GAME_SOURCE_DIR);
}

struct Registration {
    std::string file;
    uint64_t typeHash;
};

// The type hashes of the RegisterClass<T>(0x..., ...) calls in one source text.
std::vector<uint64_t> HashesIn(const std::string& source) {
    const std::string marker = "RegisterClass<";
    std::vector<uint64_t> hashes;
    // The search resumes one character past the last hit, so a skipped call does not end the scan.
    for (size_t at = source.find(marker); at != std::string::npos; at = source.find(marker, at + 1)) {
        size_t p = source.find('>', at);
        // Only the form with an opening parenthesis right after the first closing bracket goes on,
        // which passes over other mentions of the name.
        if (p == std::string::npos || p + 1 >= source.size() || source[p + 1] != '(') continue;
        p += 2;
        while (p < source.size() && std::isspace(static_cast<unsigned char>(source[p]))) ++p;
        // A call whose first argument is a named constant is passed over, as there is no literal
        // to read.
        if (source.compare(p, 2, "0x") != 0) continue;
        // Eighteen characters hold 0x and the 16 digits of a 64-bit value. The conversion stops at
        // the first character that is no hex digit, so 0x1f followed by a comma gives 31.
        hashes.push_back(std::stoull(source.substr(p, 18), nullptr, 16));
    }
    return hashes;
}

// Registrations outside tests/ and engine/.
std::vector<Registration> RegistrationsInSources() {
    std::vector<Registration> found;
    const fs::path root = RepoRoot();
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".cpp") continue;
        const std::string relative = fs::relative(entry.path(), root).string();
        // rfind with position 0 tests for a prefix. The first one has no slash, so names such as
        // build-debug are skipped too.
        if (relative.rfind("build", 0) == 0 || relative.rfind("engine/", 0) == 0 ||
            relative.find("/tests/") != std::string::npos) {
            continue;
        }
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        for (uint64_t hash : HashesIn(text.str())) found.push_back({relative, hash});
    }
    return found;
}

TEST(RegistrationTest, EveryRegistrationInTheSourcesIsFoundAtRunTime) {
    const std::vector<Registration> registrations = RegistrationsInSources();
    // Without this, a wrong source path would give an empty list and the loop below would pass
    // without checking anything.
    ASSERT_GE(registrations.size(), 3u) << "the scan found no registrations under " << RepoRoot();
    for (const Registration& r : registrations) {
        const ClassDescriptor* descriptor = TypeRegistry::Find(r.typeHash);
        EXPECT_NE(descriptor, nullptr) << std::hex << "0x" << r.typeHash << " registered in " << r.file;
        // The expectation above does not stop the test, so null must be ruled out before the
        // descriptor is read, and the remaining registrations are still checked.
        if (descriptor != nullptr) {
            EXPECT_TRUE(descriptor->registered);
        }
    }
}

TEST(RegistrationTest, RootsChainToTheEngineRoot) {
    for (uint64_t root : {0x1fb00af329d6b0c2ull, 0x275e8941632a9afaull}) {
        ClassDescriptor* descriptor = TypeRegistry::Find(root);
        ASSERT_NE(descriptor, nullptr);
        EXPECT_EQ(descriptor->parent, WorldEntity::Descriptor());
    }
    // This class sits one step lower, directly under the first of the two roots.
    EXPECT_EQ(TypeRegistry::Find(0x7aba5786dc9b78ca)->parent, TypeRegistry::Find(0x1fb00af329d6b0c2));
}

}  // namespace
