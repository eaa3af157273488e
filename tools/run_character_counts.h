#pragma once

// What a run's own end-of-run characters line says about the characters the data gave it:
// "characters: 8 spawned, 8 in the world (type code 9: 8; team 3: 4, team 4: 4), ...". Tests of
// the whole program read their per-character counts from it rather than from a fixed number.

#include <cstdint>
#include <iterator>
#include <regex>
#include <string>

// The characters spawned, or -1 when the run printed no characters line.
inline int64_t RunCharactersSpawned(const std::string& output) {
    static const std::regex line("characters: (\\d+) spawned, ");
    std::smatch found;
    return std::regex_search(output, found, line) ? std::stoll(found[1].str()) : -1;
}

// The teams the line lists, each with the characters of it in the world at the run's end.
inline int64_t RunTeamsListed(const std::string& output) {
    static const std::regex line("characters: \\d+ spawned, \\d+ in the world \\(([^)]*)\\)");
    static const std::regex entry("team \\d+: \\d+");
    std::smatch found;
    if (!std::regex_search(output, found, line)) return 0;
    const std::string breakdown = found[1].str();
    return std::distance(std::sregex_iterator(breakdown.begin(), breakdown.end(), entry),
                         std::sregex_iterator());
}

// The characters of that team in the world at the run's end (0 when the line lists none).
inline int64_t RunCharactersOfTeam(const std::string& output, int32_t team) {
    static const std::regex line("characters: \\d+ spawned, \\d+ in the world \\(([^)]*)\\)");
    std::smatch found;
    if (!std::regex_search(output, found, line)) return 0;
    const std::string breakdown = found[1].str();
    const std::regex entry("team " + std::to_string(team) + ": (\\d+)");
    std::smatch count;
    return std::regex_search(breakdown, count, entry) ? std::stoll(count[1].str()) : 0;
}
