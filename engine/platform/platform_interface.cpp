/*
 * Answers the engine's store questions from two sources. Initialise checks and keeps the caller's
 * function table, and the user, utility and statistics calls then go through its slots; before it
 * succeeds they give null, 0 or false. The display name and language come from StoreStandIn, while
 * id lists, key values, tickets and the platform flag live in one mutex-guarded record that needs
 * no Initialise to be read. The StoreStandIn functions at the end fill, read back and reset that
 * record.
 */
#include "engine/platform/platform_interface.h"

#include <map>
#include <mutex>
#include <vector>

#include "engine/platform/store.h"
#include "engine/platform/store_api.h"

namespace {

constexpr int32_t kIdListKinds = 8;

// The mutex guards every other member, so each function below takes it before touching them.
// ResetInterfaceAnswers repeats the start values given here, so the two must change together.
struct InterfaceAnswers {
    std::mutex mutex;
    bool platformFlag = false;
    bool submissionAccepted = true;
    std::vector<uint64_t> idLists[kIdListKinds];
    std::map<std::string, std::string> keyValues;
    std::vector<std::string> submittedTickets;
};

// Built on the first call, which makes it usable from other files' static initialisers whatever
// order those run in.
InterfaceAnswers& Answers() {
    static InterfaceAnswers answers;
    return answers;
}

EnginePlatformInterface g_interface;

bool ValidKind(int32_t kind) {
    return kind >= 0 && kind < kIdListKinds;
}

// Entries are stored under one common function type and cast back here, so Result must be the real
// return type of the function in that slot. Slots count from 1: slot 14 reads table[13]. The entry
// is called without a null test, which relies on Initialise having checked the slot.
template <typename Result>
Result CallSlot(const PlatformTableEntry* table, int32_t slot) {
    return reinterpret_cast<Result (*)()>(table[slot - 1])();
}

}  // namespace

void EnginePlatformInterface::SetCommandLine(const char* text) {
    commandLine_ = text != nullptr ? text : "";
}

bool EnginePlatformInterface::Initialise(int32_t applicationId, const PlatformTableEntry* table) {
    // Cleared first, so a failed second start leaves the interface off instead of running on the
    // earlier table.
    table_ = nullptr;
    if (table == nullptr) return false;
    // Every slot named here must be filled, including those this file never calls itself.
    for (int32_t slot :
         {kUserAccessorSlot, kUtilsAccessorSlot, kUserStatsAccessorSlot, kFurtherAccessorSlot, kInitEntrySlot,
          kShutdownEntrySlot, kRegisterCallbackSlot, kUnregisterCallbackSlot}) {
        if (table[slot - 1] == nullptr) return false;
    }
    // StoreApi gets the id before the init entry runs. If that entry refuses, the id stays
    // recorded but table_ stays null.
    applicationId_ = static_cast<uint32_t>(applicationId);
    StoreApi::SetApplicationId(applicationId_);
    if (!CallSlot<bool>(table, kInitEntrySlot)) return false;
    // Only the pointer is kept, so the caller's table must outlive its use here.
    table_ = table;
    return true;
}

// Needs both a successful Initialise and a store that is still running; the accessors below test
// the table alone.
bool EnginePlatformInterface::IsInitialised() const {
    return table_ != nullptr && StoreApi::IsRunning();
}

StoreUser* EnginePlatformInterface::User() const {
    return table_ != nullptr ? CallSlot<StoreUser*>(table_, kUserAccessorSlot) : nullptr;
}

StoreUtils* EnginePlatformInterface::Utils() const {
    return table_ != nullptr ? CallSlot<StoreUtils*>(table_, kUtilsAccessorSlot) : nullptr;
}

StoreUserStats* EnginePlatformInterface::UserStats() const {
    return table_ != nullptr ? CallSlot<StoreUserStats*>(table_, kUserStatsAccessorSlot) : nullptr;
}

uint64_t EnginePlatformInterface::UserId() const {
    const StoreUser* user = User();
    return user != nullptr ? user->UserId() : 0;
}

// The text is held in a member so that the returned pointer outlives the call; the next call may
// invalidate it.
const char* EnginePlatformInterface::DisplayName() {
    displayName_ = IsInitialised() ? StoreStandIn::DisplayName() : "";
    return displayName_.c_str();
}

const char* EnginePlatformInterface::LanguageText() {
    language_ = IsInitialised() ? StoreStandIn::Language() : "";
    return language_.c_str();
}

int32_t EnginePlatformInterface::IdListCount(int32_t kind) const {
    if (!ValidKind(kind)) return 0;
    InterfaceAnswers& answers = Answers();
    std::lock_guard lock(answers.mutex);
    return static_cast<int32_t>(answers.idLists[kind].size());
}

uint64_t EnginePlatformInterface::IdListEntry(int32_t kind, int32_t index) const {
    // A negative index is refused before the cast to size_t, which would turn it into a huge
    // number. With three ids, index 2 gives the last and index 3 gives 0.
    if (!ValidKind(kind) || index < 0) return 0;
    InterfaceAnswers& answers = Answers();
    std::lock_guard lock(answers.mutex);
    const std::vector<uint64_t>& list = answers.idLists[kind];
    return static_cast<size_t>(index) < list.size() ? list[index] : 0;
}

bool EnginePlatformInterface::SetKeyValue(const char* key, const char* value) {
    if (!IsInitialised() || key == nullptr || key[0] == '\0' || value == nullptr) return false;
    InterfaceAnswers& answers = Answers();
    std::lock_guard lock(answers.mutex);
    answers.keyValues[key] = value;
    return true;
}

bool EnginePlatformInterface::PlatformFlag() const {
    InterfaceAnswers& answers = Answers();
    std::lock_guard lock(answers.mutex);
    return answers.platformFlag;
}

bool EnginePlatformInterface::SetStatistic(const char* name, int32_t value) {
    StoreUserStats* stats = UserStats();
    return stats != nullptr && stats->SetStat(name, value);
}

// The second argument is ignored.
bool EnginePlatformInterface::ClearAchievement(const char* name, int32_t) {
    StoreUserStats* stats = UserStats();
    return stats != nullptr && stats->ClearAchievement(name);
}

bool EnginePlatformInterface::StoreStatistics() {
    StoreUserStats* stats = UserStats();
    return stats != nullptr && stats->StoreStats();
}

void EnginePlatformInterface::ResetAllStatistics() {
    if (StoreUserStats* stats = UserStats()) stats->ResetAllStats(true);
}

bool EnginePlatformInterface::SubmitTicketText(const char* text) {
    if (text == nullptr) return false;
    InterfaceAnswers& answers = Answers();
    std::lock_guard lock(answers.mutex);
    // The ticket is recorded before the answer is given, so refused tickets also appear in
    // SubmittedTickets.
    answers.submittedTickets.emplace_back(text);
    return answers.submissionAccepted;
}

EnginePlatformInterface* GetEnginePlatformInterface() {
    return &g_interface;
}

namespace StoreStandIn {

void SetPlatformFlag(bool set) {
    InterfaceAnswers& answers = Answers();
    std::lock_guard lock(answers.mutex);
    answers.platformFlag = set;
}

void SetIdList(int32_t kind, const std::vector<uint64_t>& ids) {
    if (!ValidKind(kind)) return;
    InterfaceAnswers& answers = Answers();
    std::lock_guard lock(answers.mutex);
    answers.idLists[kind] = ids;
}

void SetTicketSubmissionAnswer(bool accepted) {
    InterfaceAnswers& answers = Answers();
    std::lock_guard lock(answers.mutex);
    answers.submissionAccepted = accepted;
}

std::vector<std::string> SubmittedTickets() {
    InterfaceAnswers& answers = Answers();
    std::lock_guard lock(answers.mutex);
    return answers.submittedTickets;
}

// Returns a copy, so the text stays valid after the lock is released. A key that was never set
// gives an empty string, the same as one set to an empty value.
std::string KeyValue(const char* key) {
    InterfaceAnswers& answers = Answers();
    std::lock_guard lock(answers.mutex);
    auto found = answers.keyValues.find(key != nullptr ? key : "");
    return found != answers.keyValues.end() ? found->second : std::string();
}

void ResetInterfaceAnswers() {
    InterfaceAnswers& answers = Answers();
    std::lock_guard lock(answers.mutex);
    answers.platformFlag = false;
    answers.submissionAccepted = true;
    for (std::vector<uint64_t>& list : answers.idLists) list.clear();
    answers.keyValues.clear();
    answers.submittedTickets.clear();
}

}  // namespace StoreStandIn
