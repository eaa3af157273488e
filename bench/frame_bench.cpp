#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "app/frame/tests/frame_world.h"
#include "engine/jobs/jobs.h"
#include "tools/program_output.h"

// Whole frames through every phase with a pool of N characters that move between frames.
// N is the benchmark's argument: 0, 32 and 128 unless `--characters=N,M,...` names others.
// The per-character cost is the difference of two frame times over the difference of their N.
//
// BM_LiveFrame runs the program itself on the default start-up data with its scene repeated
// (8 watchers a copy, each copy 60 m along x with its own walkable box) for 8, 32 and 128
// watchers, every frame a fixed step, and times its frames as the run's own line reports
// them: the live world's cost, beside the idle pool's of BM_Frame. The scene's other
// characters come with each copy, up to the pool's room: the `characters` counter says how
// many the run spawned, and the cost per character divides by it.
//
// `--alternate=W,X,...` instead runs, in one process, rounds of frames at each of those worker
// counts in turn (0: every processor but the caller's) and prints the 10th percentile and the
// median frame of each count: the host moves its processors about every few milliseconds, so
// counts compared in separate runs meet different machines.

namespace {

void RunFrames(benchmark::State& state) {
    const auto characters = static_cast<int32_t>(state.range(0));
    FrameWorld world(characters);
    int32_t frame = 0;
    for (auto _ : state) {
        if (characters > 0) world.MoveCharacters(frame++);
        world.RunFrame();
    }
    state.counters["characters"] = characters;
}

constexpr int32_t kSceneCharacters = 8;
constexpr double kCopySpacing = 60.0;
constexpr int32_t kCopyIdStep = 1000;
constexpr int32_t kLiveFrames = 300;

std::string DataDirectory() {
    const std::string program = GAME_PROGRAM;
    return program.substr(0, program.find_last_of('/')) + "/data/";
}

// The copy's objects: names and ids of their own, moved along x.
void AppendCopy(rapidjson::Value* objects, const rapidjson::Value& original, int32_t copy,
                rapidjson::Document::AllocatorType& a) {
    for (const rapidjson::Value& object : original.GetArray()) {
        rapidjson::Value moved(object, a);
        if (moved.HasMember("name") && moved["name"].IsString()) {
            const std::string name = std::string(moved["name"].GetString()) + "_" + std::to_string(copy);
            moved["name"].SetString(name.c_str(), static_cast<rapidjson::SizeType>(name.size()), a);
        }
        if (moved.HasMember("id") && moved["id"].IsInt())
            moved["id"].SetInt(moved["id"].GetInt() + copy * kCopyIdStep);
        if (moved.HasMember("position") && moved["position"].IsArray() && moved["position"].Size() == 3)
            moved["position"][0].SetDouble(moved["position"][0].GetDouble() + copy * kCopySpacing);
        objects->PushBack(moved, a);
    }
}

// Writes the scene repeated for the characters as NAME.json beside the default data; false
// when the default data cannot be read or the file cannot be written.
bool WriteScene(int32_t characters, const std::string& name) {
    std::ifstream in(DataDirectory() + "startup.json");
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document scene;
    if (scene.Parse(text.str().c_str()).HasParseError() || !scene.HasMember("objects") ||
        !scene.HasMember("world") || !scene["world"].HasMember("walkable"))
        return false;
    auto& a = scene.GetAllocator();
    const rapidjson::Value objects(scene["objects"], a);
    rapidjson::Value& walkable = scene["world"]["walkable"];
    const rapidjson::Value boxes(walkable, a);
    for (int32_t copy = 1; copy < characters / kSceneCharacters; ++copy) {
        AppendCopy(&scene["objects"], objects, copy, a);
        for (const rapidjson::Value& box : boxes.GetArray()) {
            rapidjson::Value moved(box, a);
            if (!moved.IsArray() || moved.Size() != 6) continue;
            moved[0].SetDouble(moved[0].GetDouble() + copy * kCopySpacing);
            moved[3].SetDouble(moved[3].GetDouble() + copy * kCopySpacing);
            walkable.PushBack(moved, a);
        }
    }
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    scene.Accept(writer);
    std::ofstream out(DataDirectory() + name + ".json");
    out << buffer.GetString();
    return static_cast<bool>(out);
}

// The second argument, when given, is the job system's worker count (the program's default
// otherwise), so a frame on six workers is timed beside the default.
void RunLiveFrames(benchmark::State& state) {
    const auto characters = static_cast<int32_t>(state.range(0));
    const std::string name = "frame_bench_scene_" + std::to_string(characters);
    if (!WriteScene(characters, name)) {
        state.SkipWithError("the default start-up data could not be read or the scene written");
        return;
    }
    const std::string workers = state.range(1) > 0 ? " -workers " + std::to_string(state.range(1)) : "";
    const std::string command = std::string(GAME_PROGRAM) + " -engineframes=" + std::to_string(kLiveFrames) +
                                " -framestep=0.0333 -startupdata=" + name + workers;
    const std::regex run("run: (\\d+) frames in ([0-9.]+) s");
    const std::regex spawned("characters: (\\d+) spawned");
    for (auto _ : state) {
        const ProgramOutput output = RunProgramCommand(command);
        std::smatch frames;
        std::smatch count;
        if (output.exitValue != 0 || !std::regex_search(output.output, frames, run) ||
            !std::regex_search(output.output, count, spawned) || std::stoi(count[1].str()) < characters) {
            state.SkipWithError("the program did not run the scene with every character and exit with 0");
            break;
        }
        state.SetIterationTime(std::stod(frames[2].str()) / std::stod(frames[1].str()));
        state.counters["characters"] = std::stoi(count[1].str());
    }
    std::remove((DataDirectory() + name + ".json").c_str());
}

// Takes every `<name>N,M,...` out of the command line; the rest goes to the benchmark library.
std::vector<int64_t> CountsOf(const char* name, int64_t limit, int* argc, char** argv) {
    std::vector<int64_t> counts;
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp(argv[i], name, std::strlen(name)) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        for (const char* at = argv[i] + std::strlen(name); *at != '\0';) {
            char* end = nullptr;
            const long count = std::strtol(at, &end, 10);
            if (end == at || count < 0 || count > limit) {
                std::fprintf(stderr, "frame_bench: %s takes counts from 0 to %lld, separated by commas\n",
                             name, static_cast<long long>(limit));
                std::exit(1);
            }
            counts.push_back(count);
            at = *end == ',' ? end + 1 : end;
        }
    }
    *argc = kept;
    return counts;
}

constexpr int32_t kRoundFrames = 300;
constexpr int32_t kRounds = 40;

int32_t WorkersFor(int64_t count) {
    return count > 0 ? static_cast<int32_t>(count) : std::max(JobSystem::UsableProcessorCount() - 1, 1);
}

double Percentile(std::vector<double>* samples, double fraction) {
    const auto at = static_cast<size_t>(fraction * static_cast<double>(samples->size() - 1));
    std::nth_element(samples->begin(), samples->begin() + static_cast<std::ptrdiff_t>(at), samples->end());
    return (*samples)[at];
}

void AlternateWorkers(const std::vector<int64_t>& workers, const std::vector<int64_t>& characters) {
    for (int64_t count : characters) {
        FrameWorld world(static_cast<int32_t>(count));
        std::vector<std::vector<double>> frames(workers.size());
        int32_t frame = 0;
        for (int32_t round = 0; round < kRounds; ++round) {
            for (size_t w = 0; w < workers.size(); ++w) {
                DrainFrameLoopCounters();
                JobSystem::Stop();
                JobSystem::Start(WorkersFor(workers[w]));
                for (int32_t i = 0; i < kRoundFrames; ++i) {
                    if (count > 0) world.MoveCharacters(frame++);
                    const auto start = std::chrono::steady_clock::now();
                    world.RunFrame();
                    const std::chrono::duration<double, std::micro> took =
                        std::chrono::steady_clock::now() - start;
                    // The first frames after a start find cold workers.
                    if (i >= kRoundFrames / 10) frames[w].push_back(took.count());
                }
            }
        }
        for (size_t w = 0; w < workers.size(); ++w) {
            std::printf("characters %lld workers %d: p10 %.1f us, median %.1f us\n",
                        static_cast<long long>(count), WorkersFor(workers[w]), Percentile(&frames[w], 0.1),
                        Percentile(&frames[w], 0.5));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int64_t> counts = CountsOf("--characters=", kEntityPoolCapacity, &argc, argv);
    if (counts.empty()) counts = {0, 32, 128};
    const std::vector<int64_t> alternate = CountsOf("--alternate=", 64, &argc, argv);
    if (!alternate.empty()) {
        AlternateWorkers(alternate, counts);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    auto* frames = benchmark::RegisterBenchmark("BM_Frame", RunFrames);
    for (int64_t count : counts) frames->Arg(count);
    auto* live = benchmark::RegisterBenchmark("BM_LiveFrame", RunLiveFrames);
    live->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);
    for (int64_t count : {8, 32, 128}) live->Args({count, 0});
    for (int64_t count : {32, 128})
        for (int64_t workers : {1, 2, 4, 6}) live->Args({count, workers});
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
