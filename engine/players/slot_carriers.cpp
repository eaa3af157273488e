/*
 * Holds a fixed table of carriers under a mutex, and puts each one's question to the registered
 * player query in the order they were filed. The answers stay in the table until the next pass,
 * while two atomic totals count questions and positive answers for the summary text. Callers read
 * carriers as copies, so they never hold a pointer into the table.
 */
#include "engine/players/slot_carriers.h"

#include <atomic>
#include <mutex>
#include <string>

#include "engine/core/run_summary.h"

namespace {

struct CarrierTable {
    std::mutex mutex;
    SlotCarrierCheck checks[SlotCarriers::kCapacity] = {};
    int32_t count = 0;
};

// Built on first use, so it is ready even for a caller that runs during static initialisation.
CarrierTable& Table() {
    static CarrierTable table;
    return table;
}

std::atomic<uint64_t> g_questions{0};
std::atomic<uint64_t> g_yes{0};

// A run that files no carrier says nothing.
std::string DescribeCarriers() {
    if (SlotCarriers::Count() == 0 && g_questions.load() == 0) return "";
    return std::to_string(SlotCarriers::Count()) + " carriers; " + std::to_string(g_questions.load()) +
           " questions to the player's records, " + std::to_string(g_yes.load()) + " with entries";
}

const RunSummary::Registration kCarrierSummary{"player slot carriers", &DescribeCarriers};

}  // namespace

namespace SlotCarriers {

bool File(uint64_t definitionKey, uint16_t slotMask, uint32_t mask, bool all) {
    CarrierTable& table = Table();
    std::lock_guard hold(table.mutex);
    if (table.count == kCapacity) return false;
    SlotCarrierCheck& check = table.checks[table.count++];
    check.definition = {definitionKey, slotMask};
    // The table never moves, so the carrier may point at its own definition.
    check.carrier.definition = &check.definition;
    check.mask = mask;
    check.all = all ? 1 : 0;
    // A place reused after Reset still holds its former answer, so it is cleared here.
    check.answer = 0;
    return true;
}

void CheckForPlayer() {
    CarrierTable& table = Table();
    // The query runs with this mutex held, so it must not call File, Count, Get or Reset, which
    // would deadlock.
    std::lock_guard hold(table.mutex);
    for (int32_t i = 0; i < table.count; ++i) {
        SlotCarrierCheck& check = table.checks[i];
        check.answer = AskPlayerHasSlotEntries(&check.carrier, check.mask, check.all != 0) ? 1 : 0;
        g_questions.fetch_add(1, std::memory_order_relaxed);
        if (check.answer != 0) g_yes.fetch_add(1, std::memory_order_relaxed);
    }
}

int32_t Count() {
    CarrierTable& table = Table();
    std::lock_guard hold(table.mutex);
    return table.count;
}

bool Get(int32_t index, SlotCarrierCheck* out) {
    CarrierTable& table = Table();
    std::lock_guard hold(table.mutex);
    if (index < 0 || index >= table.count) return false;
    *out = table.checks[index];
    // The copied pointer still leads into the table, so it is turned to the copy's own definition.
    out->carrier.definition = &out->definition;
    return true;
}

uint64_t QuestionCount() {
    return g_questions.load();
}

uint64_t YesCount() {
    return g_yes.load();
}

void Reset() {
    CarrierTable& table = Table();
    std::lock_guard hold(table.mutex);
    table.count = 0;
    g_questions.store(0);
    g_yes.store(0);
}

}  // namespace SlotCarriers
