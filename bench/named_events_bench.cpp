// Named events handled as a clip raises them on a character: a foot contact (a limb cue
// descriptor) and an event-slot cue, their names built from the key-to-text table and the
// cue set and played through a recording cue service, beside the same names built with
// std::string and a std::unordered_map of the texts.

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

#include "engine/core/name_hash.h"
#include "engine/core/services.h"
#include "engine/data/cue_data.h"
#include "engine/render/effect_service.h"
#include "entities/events/named_event_handler.h"

namespace {

constexpr uint64_t kAssetParameter = 0xc4bcadba8e631b86;
constexpr uint64_t kTypes[2] = {0x418f812b2f84b125, 0x07cf0d54e310e1b1};
const KeyTextEntry kEntries[2] = {{"step", 0x100}, {"breath", 0x200}};
const KeyTextTable kAssets{2, kEntries};

class CueWorld {
public:
    CueWorld() {
        ServiceLocator::Register(11, &cues_, sizeof(cues_));
        EffectService::Init(&cues_, EffectServiceSetUpRecord{});
        CueData::FileKeyTextTable(KeyTextTables::kNames[0], &kAssets);
        KeyTextTables::MarkStale();
        set_.id = 1;
        set_.texts[static_cast<int32_t>(CueSetSlot::Prefix)] = "watch";
        set_.texts[static_cast<int32_t>(CueSetSlot::Suffix)] = "soft";
        set_.texts[static_cast<int32_t>(CueSetSlot::FirstEvent)] = "idle";
        NamedEventHandler::AddCueSet(&handler_, &set_, 0);
        for (int32_t i = 0; i < 2; ++i) {
            lists_[i].name = kTypes[i];
            lists_[i].parameters[lists_[i].count++] = {kAssetParameter, kEntries[i].key};
        }
    }
    ~CueWorld() {
        ServiceLocator::Register(11, nullptr, 0);
        CueData::Reset();
        KeyTextTables::MarkStale();
    }
    CueWorld(const CueWorld&) = delete;
    CueWorld& operator=(const CueWorld&) = delete;

    EntityHandle Handle(int32_t kind) {
        const NamedEventSource source{0x77, &lists_[kind], 0, 0, 0, 0};
        NamedEvent event;
        NamedEvent::Init(nullptr, &event, &source, &entity_, nullptr, 0, 0);
        EntityHandle out;
        NamedEventHandler::HandleEvent(&handler_, &out, &event);
        return out;
    }

private:
    EffectService cues_{};
    CueSet set_{};
    NamedEventHandler handler_;
    WorldEntity entity_;
    EventParams lists_[2];
};

void BM_HandleCueEvents(benchmark::State& state) {
    CueWorld world;
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.Handle(0));
        benchmark::DoNotOptimize(world.Handle(1));
    }
}
BENCHMARK(BM_HandleCueEvents);

// The peer: the same two names, built by joining std::strings found in a std::unordered_map.
void BM_CueNamesByStdString(benchmark::State& state) {
    const std::unordered_map<uint64_t, std::string> assets = {{0x100, "step"}, {0x200, "breath"}};
    const std::string prefix = "watch";
    const std::string suffix = "soft";
    const std::string slot = "idle";
    for (auto _ : state) {
        const std::string foot = prefix + "_" + assets.at(0x100) + "_default_" + suffix;
        const std::string breath = assets.at(0x200) + "_" + slot;
        benchmark::DoNotOptimize(HashName64(foot));
        benchmark::DoNotOptimize(HashName64(breath));
    }
}
BENCHMARK(BM_CueNamesByStdString);

}  // namespace

BENCHMARK_MAIN();
