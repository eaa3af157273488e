#pragma once

// Reads the game's sources (outside build trees and tests/) for the filings a pattern matches,
// so a test can check that every filing written in the code is found at run time.

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

struct SourceMatch {
    std::string file;                 // relative to the source root
    std::vector<std::string> groups;  // the pattern's groups, in order
};

// Each match of `pattern` in every .cpp of the sources, with its whole text as `groups[0]`.
inline std::vector<SourceMatch> FindInSources(const std::regex& pattern) {
    namespace fs = std::filesystem;
    const fs::path root(GAME_SOURCE_DIR);
    std::vector<SourceMatch> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".cpp") continue;
        const std::string relative = fs::relative(entry.path(), root).string();
        if (relative.rfind("build", 0) == 0 || relative.find("/tests/") != std::string::npos) continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        for (std::sregex_iterator at(source.begin(), source.end(), pattern), end; at != end; ++at) {
            SourceMatch match{relative, {}};
            for (const auto& group : *at) match.groups.push_back(group.str());
            found.push_back(std::move(match));
        }
    }
    return found;
}
