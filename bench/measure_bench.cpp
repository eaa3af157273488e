// The run's script commands: dispatching a script of ordinary commands through the word
// table beside the same words found through a standard hash map, and generating a route of a
// thousand locations beside the same lines appended to a standard string.

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/measure/command_registry.h"
#include "app/measure/measurement_run.h"
#include "app/measure/route_script.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/data/location_manager.h"
#include "engine/platform/run_object.h"

namespace {

constexpr int32_t kScriptLines = 1000;
// 20 groups of 50 make the thousand locations. Both route benchmarks use the product as their item
// count.
constexpr int32_t kGroups = 20;
constexpr int32_t kLocationsPerGroup = 50;

std::string MakeScript() {
    const char* const lines[] = {"skip\n", "text dropped\n", "name4 fourth\n", "# a comment\n", "skip\n"};
    std::string script;
    // Cycles through the five lines, giving 200 rounds in which "skip" comes up twice. Each line
    // carries its own newline, so plain appending keeps the commands apart.
    for (int32_t i = 0; i < kScriptLines; ++i) script += lines[i % 5];
    return script;
}

// Creates the run on the first call and returns the same one afterwards. The log is silenced
// before creation, so messages don't get into the timings.
MeasurementRun* Run() {
    static MeasurementRun* run = [] {
        SetLogQuiet(true);
        return static_cast<MeasurementRun*>(RunObject::Create());
    }();
    return run;
}

void BM_DispatchScriptThroughTheWordTable(benchmark::State& state) {
    // Called for its effect: the run must exist before commands are dispatched.
    Run();
    const std::string script = MakeScript();
    for (auto _ : state) {
        // Each iteration starts again at the top of the script. The dispatcher returns where to go
        // on from, and the loop ends on null or on the terminator.
        const char* cursor = script.c_str();
        while (cursor != nullptr && *cursor != '\0') cursor = DispatchCommand(cursor);
        benchmark::DoNotOptimize(cursor);
    }
    state.SetItemsProcessed(state.iterations() * kScriptLines);
}
BENCHMARK(BM_DispatchScriptThroughTheWordTable);

void BM_DispatchScriptThroughAStandardHashMap(benchmark::State& state) {
    Run();
    const std::string script = MakeScript();
    // The keys are views of the registry's own names, so the registry must outlive the map. With a
    // duplicate name, emplace keeps the first handler.
    std::unordered_map<std::string_view, CommandHandler> words;
    const CommandRegistry* registry = GetCommandRegistry();
    for (uint32_t i = 0; i < registry->count; ++i)
        words.emplace(registry->entries[i].name, registry->entries[i].handler);
    for (auto _ : state) {
        const char* cursor = script.c_str();
        while (cursor != nullptr && *cursor != '\0') {
            // The word runs up to the first blank or line end: "text dropped" gives a length of 4,
            // "# a comment" a length of 1.
            const size_t length = std::strcspn(cursor, " \t\n\r");
            const auto found = words.find(std::string_view(cursor, length));
            // A handler runs only if whitespace follows the word, so a known word right at the
            // script's end is passed over. It receives the start of the word, not its arguments.
            // The cast is needed because isspace is undefined for negative char values.
            cursor = found != words.end() && std::isspace(static_cast<unsigned char>(cursor[length]))
                         ? found->second(cursor)
                         : NextCommand(cursor);
        }
        benchmark::DoNotOptimize(cursor);
    }
    state.SetItemsProcessed(state.iterations() * kScriptLines);
}
BENCHMARK(BM_DispatchScriptThroughAStandardHashMap);

// A list of 20 groups of 50 locations, built by hand as the data would give it.
struct RouteList {
    RouteList() {
        list.kind = LocationNode::Kind::kList;
        list.name = "bench";
        list.members = {kLocationContainerKind};
        // The nodes are linked by address, so neither vector may reallocate once Adopt has been
        // called. The reserved sizes are exactly what the loops push; raise them together with the
        // loops.
        groups.reserve(kGroups);
        locations.reserve(kGroups * kLocationsPerGroup);
        for (int32_t g = 0; g < kGroups; ++g) {
            groups.push_back({});
            LocationNode& group = groups.back();
            group.kind = LocationNode::Kind::kGroup;
            group.name = "group" + std::to_string(g);
            group.members = {kLocationContainerKind};
            list.Adopt(&group);
            for (int32_t l = 0; l < kLocationsPerGroup; ++l) {
                locations.push_back({});
                LocationNode& location = locations.back();
                location.kind = LocationNode::Kind::kLocation;
                location.name = "place" + std::to_string(l);
                // Hashes the full path, such as "group3/place7", because place names repeat in
                // every group and would not be unique alone.
                location.key = HashName64(group.name + "/" + location.name);
                location.members = {kLocationContainerKind};
                group.Adopt(&location);
            }
        }
    }
    LocationNode list = {};
    std::vector<LocationNode> groups;
    std::vector<LocationNode> locations;
};

void BM_GenerateARouteOfAThousandLocations(benchmark::State& state) {
    MeasurementRun* run = Run();
    const RouteList route;
    for (auto _ : state) {
        // The ends are the first and last locations of the list. A fresh build is made each time
        // because CountRoute and then WriteRoute work on it through a pointer.
        RouteBuild build = MakeRouteBuild("group0/place0", "group19/place49", "", false);
        CountRoute(&route.list, &build);
        char* text = WriteRoute(&route.list, &build);
        benchmark::DoNotOptimize(text);
        // The text goes back to the run in every iteration, so the timing includes both getting
        // and releasing it.
        run->Release(text);
    }
    state.SetItemsProcessed(state.iterations() * kGroups * kLocationsPerGroup);
}
BENCHMARK(BM_GenerateARouteOfAThousandLocations);

void BM_AppendTheSameLinesToAStandardString(benchmark::State& state) {
    const RouteList route;
    for (auto _ : state) {
        // Starts empty each time, so the string's growth is part of the cost, as is its release.
        std::string text;
        // Ample for these names: the longest line, "goto group19 place49" with its newline, is 21
        // characters. snprintf would cut a longer one short.
        char line[300];
        for (const LocationNode* group : route.list.children) {
            std::snprintf(line, sizeof(line), "# group %s\n", group->name.c_str());
            text += line;
            for (const LocationNode* location : group->children) {
                std::snprintf(line, sizeof(line), "goto %s %s\n", group->name.c_str(),
                              location->name.c_str());
                text += line;
                text += "report\n";
            }
        }
        benchmark::DoNotOptimize(text.data());
    }
    // Items are locations, not lines: an iteration writes 20 group lines and 2,000 others but
    // counts 1,000.
    state.SetItemsProcessed(state.iterations() * kGroups * kLocationsPerGroup);
}
BENCHMARK(BM_AppendTheSameLinesToAStandardString);

}  // namespace

BENCHMARK_MAIN();
