// The controller slots' frame step for 128 characters whose sixteen slots all hold a
// controller, beside a plain loop over arrays that makes the same selection: per bank, the
// highest slot whose output has a kind.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "character/class/character.h"
#include "targeting/look/look_controllers.h"
#include "tasks/controller_slots.h"

namespace {

constexpr int32_t kCharacters = 128;

struct Population {
    Population() {
        for (int32_t i = 0; i < kCharacters; ++i) {
            Character* character = new Character;
            ControllerSlots* slots = character->controllerSlots;
            // Every slot full: the default controller below, a look-nowhere controller in slot 0
            // of both banks, and bank B following bank A at slot 3.
            for (int32_t slot = 1; slot < ControllerSlots::kSlotCount; ++slot)
                ControllerSlots::ResetBothBanks(slots, slot);
            ControllerRequest nowhere;
            nowhere.type = SlotController8871::kTypeHash;
            ControllerSlots::ActivateInBothBanks(slots, 0, nowhere, 0.0f);
            ControllerSlots::ActivateInBothBanks(slots, 3, ControllerRequest{}, 0.0f);
            characters.push_back(character);
        }
    }
    ~Population() {
        for (Character* character : characters) delete character;
    }
    std::vector<Character*> characters;
};

void BM_ControllerSlotsUpdate(benchmark::State& state) {
    Population population;
    for (auto _ : state) {
        for (Character* character : population.characters)
            ControllerSlots::Update(character->controllerSlots);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_ControllerSlotsUpdate);

// The peer: the same outputs in plain arrays, the same two searches from slot 7 down.
struct PlainSlots {
    int32_t kindA[8];
    int32_t kindB[8];
    Vec4 pointA[8];
    Vec4 pointB[8];
};

void BM_PlainSelection(benchmark::State& state) {
    std::vector<PlainSlots> slots(kCharacters);
    for (PlainSlots& s : slots) {
        for (int32_t j = 0; j < 8; ++j) s.kindA[j] = s.kindB[j] = j == 0 ? kOutputLookNowhere : kOutputNone;
    }
    std::vector<ControllerOutput> outA(kCharacters);
    std::vector<ControllerOutput> outB(kCharacters);
    for (auto _ : state) {
        for (int32_t c = 0; c < kCharacters; ++c) {
            const PlainSlots& s = slots[c];
            int32_t winnerA = -1;
            int32_t winnerB = -1;
            for (int32_t j = 7; j >= 0 && (winnerA < 0 || winnerB < 0); --j) {
                if (winnerA < 0 && s.kindA[j] != kOutputNone) winnerA = j;
                if (winnerB < 0 && s.kindB[j] != kOutputNone) winnerB = j;
            }
            if (winnerA >= 0)
                outA[c] = ControllerOutput{s.pointA[winnerA], s.pointA[winnerA], s.kindA[winnerA]};
            if (winnerB >= 0)
                outB[c] = ControllerOutput{s.pointB[winnerB], s.pointB[winnerB], s.kindB[winnerB]};
        }
        benchmark::DoNotOptimize(outA.data());
        benchmark::DoNotOptimize(outB.data());
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_PlainSelection);

}  // namespace

BENCHMARK_MAIN();
