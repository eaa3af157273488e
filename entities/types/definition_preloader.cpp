/*
 * Drives two small state machines that load a definition's resources, have the player use it and
 * give the resources back. A request stores a pending id and switches to loading, which polls
 * until everything is ready and then switches to active. Active makes the pending id the current
 * one, sends the apply message and watches the player. Once the player no longer keeps the entity,
 * idle releases the resources. Switches are carried out by StateRunner::Sync, so
 * PreloaderSet::Tick has to run for any progress. The states reach the character class through the
 * hooks in g_hooks.
 */
#include "entities/types/definition_preloader.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/run_summary.h"
#include "engine/core/services.h"
#include "engine/data/data_loader.h"
#include "engine/data/definition_table.h"
#include "engine/data/dependency_index.h"
#include "engine/memory/memory.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "options/frame_state.h"

namespace {

// Each count is atomic by itself and bumped with relaxed order; nothing may rely on one count to
// tell that another has changed.
struct AtomicCounts {
    std::atomic<int32_t> ticks, requests, loaded, applied, released;
};
AtomicCounts g_counts;

PreloaderHooks g_hooks;
// Zero until PreloaderSet::Create runs, so the loops over count do nothing before then.
PreloaderSet g_set{};

std::string DescribePreloaders() {
    const PreloaderCounts c = GetPreloaderCounts();
    return std::to_string(c.ticks) + " ticks, " + std::to_string(c.requests) + " requests, " +
           std::to_string(c.loaded) + " loaded, " + std::to_string(c.applied) + " applied, " +
           std::to_string(c.released) + " released";
}

const RunSummary::Registration kPreloaderSummary{"definition preloaders", &DescribePreloaders};

// The cast is unchecked: it holds because the DefinitionPreloader constructor passes itself to
// StateRunner::Init as the owner.
DefinitionPreloader* OwnerOf(const RunnerState* state) {
    return static_cast<DefinitionPreloader*>(state->owner);
}

// What every preloader state answers beside its own work: the list of the definition it
// handles (the current one, else the pending one) and service 1's clock record.
class PreloaderState : public RunnerState {
public:
    // Appends to the list as it is, so the caller sets count and overflowed beforehand. While a
    // second definition loads, the current id is still nonzero and its list is the one reported.
    void CollectResources(ResourceRefList* list) const {
        const DefinitionPreloader* preloader = OwnerOf(this);
        BuildResourceList(preloader->currentId != 0 ? preloader->currentId : preloader->pendingId, list);
    }
    static const GameTime* TimeRecord() {
        const auto* clock = ServiceLocator::GetAs<FrameState>(kFrameStateServiceId);
        return clock != nullptr ? &clock->time : nullptr;
    }
};

// Entering idle gives the definition in use back.
class IdleState : public PreloaderState {
public:
    void Enter(const void* /*argument*/) override {
        DefinitionPreloader* preloader = OwnerOf(this);
        // The first entry comes from the constructor, when nothing is in use yet. Clearing
        // currentId below also keeps a later entry from releasing the same definition twice.
        if (preloader->currentId == 0) return;
        ReleaseResources(preloader->currentId);
        preloader->currentId = 0;
        g_counts.released.fetch_add(1, std::memory_order_relaxed);
    }
    bool IsIdle() const override { return true; }
};

// Asks for the pending definition's resources once on entry, then checks them on each tick.
// currentId stays untouched until the active state takes over.
class LoadingState : public PreloaderState {
public:
    void Enter(const void* /*argument*/) override { RequestResources(OwnerOf(this)->pendingId); }
    bool Tick() override {
        DefinitionPreloader* preloader = OwnerOf(this);
        // An id without a definition has an empty list and so counts as ready: it passes to
        // active, sends one apply message, and active's tick then finds no definition and goes to
        // idle.
        if (ResourcesReady(preloader->pendingId)) {
            g_counts.loaded.fetch_add(1, std::memory_order_relaxed);
            DefinitionPreloader::SwitchToActive(preloader);
        }
        return true;
    }
};

// Holds the definition in use. The resources requested by the loading state stay requested until
// idle is entered.
class ActiveState : public PreloaderState {
public:
    void Enter(const void* /*argument*/) override {
        DefinitionPreloader* preloader = OwnerOf(this);
        // currentId must be set before SendApply, which reads it and sends nothing when it is 0.
        preloader->currentId = preloader->pendingId;
        preloader->pendingId = 0;
        DefinitionPreloader::SendApply(preloader);
    }
    bool Tick() override {
        DefinitionPreloader* preloader = OwnerOf(this);
        const WorldEntity* player = GetPlayerCharacter();
        // Asked anew each tick, and the first check that fails ends the use. The null checks stand
        // before the hook call on purpose of order: without a player or a registered hook the
        // preloader goes straight to idle.
        if (player != nullptr && DefinitionTable::Find(preloader->currentId) != nullptr &&
            g_hooks.findKeyedEntity != nullptr &&
            g_hooks.findKeyedEntity(player, preloader->currentId).IsValid())
            return true;
        DefinitionPreloader::SwitchToIdle(preloader);
        return true;
    }
};

constexpr StateDescriptor kIdle = MakeStateDescriptor<IdleState>("definition preloader idle");
// The name hashes given here are what Request and AnyLoading compare with GetCurrentNameHash, so
// descriptor and constant must stay the same.
constexpr StateDescriptor kLoading{&CreateStateInPlace<LoadingState>, "definition preloader loading",
                                   DefinitionPreloader::kLoadingState, sizeof(LoadingState)};
constexpr StateDescriptor kActive{&CreateStateInPlace<ActiveState>, "definition preloader active",
                                  DefinitionPreloader::kActiveState, sizeof(ActiveState)};
// The runner is given one size for all its states, so this must cover the largest; a new state
// class has to be added to the list.
constexpr size_t kStateSize = std::max({sizeof(IdleState), sizeof(LoadingState), sizeof(ActiveState)});

// Absent and empty names are dropped here, so callers can pass optional fields unchecked.
void AppendName(ResourceRefList* list, const char* name) {
    if (name != nullptr && name[0] != '\0')
        ResourceRefList::Append(list, NamedResourceRef::FromName(2, name));
}

void AppendIdText(ResourceRefList* list, uint64_t id) {
    if (const char* text = DefinitionIdToText(id)) AppendName(list, text);
}

bool AppendDependency(void* /*ignored*/, const DependencyEntry* entry, void* context) {
    ResourceRefList::Append(static_cast<ResourceRefList*>(context),
                            NamedResourceRef::FromKey(2, entry->partKey));
    return true;
}

// Lists are large; they live on the heap for the call rather than on a worker's stack.
std::unique_ptr<ResourceRefList> ListFor(uint64_t id) {
    auto list = std::make_unique<ResourceRefList>();
    list->count = 0;
    list->overflowed = false;
    BuildResourceList(id, list.get());
    if (list->overflowed)
        LogToChannel(1, "definition preloaders: 0x%llx needs more than %d references; the first %d are kept",
                     static_cast<unsigned long long>(id), ResourceRefList::kCapacity,
                     ResourceRefList::kCapacity);
    return list;
}

}  // namespace

// count is the next free slot. With 1499 entries a reference goes to slot 1499 and count becomes
// 1500; the one after it is dropped and only sets the flag.
void ResourceRefList::Append(ResourceRefList* list, const NamedResourceRef& ref) {
    if (list->count >= kCapacity) {
        list->overflowed = true;
        return;
    }
    list->refs[list->count++] = ref;
}

// Init has to come first, as it sets up the runner. SwitchTo leaves a pending switch, and Sync
// carries it out at once so that the runner has a current state before the first tick.
DefinitionPreloader::DefinitionPreloader() {
    StateRunner::Init(&runner, this, kStateSize, 0, kTickOrder);
    StateRunner::SetOwnerTicks(&runner, true);
    StateRunner::SwitchTo(&runner, &kIdle);
    StateRunner::Sync(&runner);
}

DefinitionPreloader::~DefinitionPreloader() {
    StateRunner::Destroy(&runner);
}

// A new id always goes through loading, while a repeat of the active one only sends the message
// again. With 7 active, a request for 9 sets pendingId to 9 and starts loading; a request for 7
// sends another apply and loads nothing.
void DefinitionPreloader::Request(DefinitionPreloader* preloader, uint64_t id) {
    g_counts.requests.fetch_add(1, std::memory_order_relaxed);
    if (id != preloader->currentId) {
        preloader->pendingId = id;
        SwitchToLoading(preloader);
        return;
    }
    if (preloader->runner.GetCurrentNameHash() == kActiveState) SendApply(preloader);
}

// Used on entering active and for a repeated request. The applied count tells how many messages
// were sent, not whether a character acted on them.
void DefinitionPreloader::SendApply(DefinitionPreloader* preloader) {
    if (preloader->currentId == 0) return;
    const WorldEntity* player = GetPlayerCharacter();
    // The message is delivered before the call returns, so the record can live here.
    DefinitionApplyRequest request{};
    request.definition = preloader->currentId;
    TypedValue reply;
    SendNamedMessage(&reply, EntityHandle{}, kApplyMessage,
                     player != nullptr ? player->GetHandle() : EntityHandle{},
                     TypedValue::MakePointer(&request, ValueTag::Record));
    g_counts.applied.fetch_add(1, std::memory_order_relaxed);
}

bool DefinitionPreloader::CollectStateResources(const DefinitionPreloader* preloader, ResourceRefList* list) {
    // The cast relies on all three descriptors creating classes derived from PreloaderState; a
    // state of another base would break it.
    const auto* state = static_cast<const PreloaderState*>(preloader->runner.GetCurrent());
    if (state == nullptr) return false;
    state->CollectResources(list);
    return true;
}

const GameTime* DefinitionPreloader::StateTimeRecord() {
    return PreloaderState::TimeRecord();
}

void DefinitionPreloader::SwitchToActive(DefinitionPreloader* preloader) {
    StateRunner::SwitchTo(&preloader->runner, &kActive);
}

void DefinitionPreloader::SwitchToIdle(DefinitionPreloader* preloader) {
    StateRunner::SwitchTo(&preloader->runner, &kIdle);
}

void DefinitionPreloader::SwitchToLoading(DefinitionPreloader* preloader) {
    StateRunner::SwitchTo(&preloader->runner, &kLoading);
}

void PreloaderSet::Create(PreloaderSet* set) {
    // The two preloaders live for the run: they come from the heap, not a scope's block.
    set->count = 0;
    set->capacity = kCapacity;
    set->items = static_cast<DefinitionPreloader**>(MemAlloc(sizeof(DefinitionPreloader*) * kCapacity));
    // With count already 0, a set without its array is simply an empty one to the other methods.
    if (set->items == nullptr) return;
    for (uint32_t i = 0; i < kCapacity; ++i) {
        void* block = MemAlloc(sizeof(DefinitionPreloader));
        if (block == nullptr) return;
        std::memset(block, 0, sizeof(DefinitionPreloader));
        // count grows only after a preloader is built, so when a later allocation fails, Tick and
        // Destroy still see just the finished ones.
        set->items[set->count++] = new (block) DefinitionPreloader();
    }
}

// Sync comes before the tick, so a state entered by a request since the last pass has run its
// Enter before its Tick.
void PreloaderSet::Tick(PreloaderSet* set) {
    g_counts.ticks.fetch_add(1, std::memory_order_relaxed);
    for (uint32_t i = 0; i < set->count; ++i) {
        StateRunner::Sync(&set->items[i]->runner);
        StateRunner::TickCurrent(&set->items[i]->runner);
    }
}

bool PreloaderSet::AnyLoading(const PreloaderSet* set) {
    for (uint32_t i = 0; i < set->count; ++i)
        if (set->items[i]->runner.GetCurrentNameHash() == DefinitionPreloader::kLoadingState) return true;
    return false;
}

void PreloaderSet::Destroy(PreloaderSet* set) {
    for (uint32_t i = 0; i < set->count; ++i) {
        // The objects were built by placement new in MemAlloc blocks, so the destructor is called
        // by hand and the block is freed with the size it was allocated with.
        set->items[i]->~DefinitionPreloader();
        MemFree(set->items[i], sizeof(DefinitionPreloader));
    }
    // The array is freed by capacity, not count, because Create allocates it in full even when
    // fewer preloaders were built. Clearing the set afterwards makes a second Destroy do nothing.
    if (set->items != nullptr) MemFree(set->items, sizeof(DefinitionPreloader*) * set->capacity);
    *set = PreloaderSet{};
}

PreloaderSet* GetPreloaderSet() {
    return &g_set;
}

// The order is fixed and duplicates are kept: request and release both walk this list, so a name
// listed twice is requested twice and released twice. One resource name, no alternative, three
// dependencies and no id pair give 2 + 3 = 5 references plus those of the dependency index.
void BuildResourceList(uint64_t id, ResourceRefList* list) {
    const DefinitionRecord* d = DefinitionTable::Find(id);
    if (d == nullptr) return;
    AppendName(list, d->resourceName);
    AppendName(list, d->alternativeName);
    AppendName(list, d->resourceName);
    // strlen cannot take null, so a missing name is looked up as an empty one.
    const char* name = d->resourceName != nullptr ? d->resourceName : "";
    DependencyIndex::Find(HashName64(name, std::strlen(name)), &AppendDependency, list);
    for (int32_t i = 0; i < d->dependencyCount; ++i) AppendName(list, d->dependencies[i]);
    // Without an id pair the list ends here, before the children are looked at.
    if (d->idPair == nullptr) return;
    if (d->idPair->firstId != 0) {
        AppendIdText(list, d->idPair->firstId);
        if (d->idPair->secondId != 0) AppendIdText(list, d->idPair->secondId);
    }
    const DefinitionChildList* children = DefinitionTable::FindChildren(id);
    if (children == nullptr) return;
    for (int32_t i = 0; i < children->count; ++i) AppendIdText(list, children->ids[i]);
}

// Builds the list afresh, as ReleaseResources does later. The two match only while the
// definition's record stays unchanged in between.
void RequestResources(uint64_t id) {
    const auto list = ListFor(id);
    for (int32_t i = 0; i < list->count; ++i) ResourceManager::Request(&list->refs[i], 1);
}

// Rebuilds the list on each call, so a loading preloader pays for that once per tick.
bool ResourcesReady(uint64_t id) {
    const auto list = ListFor(id);
    for (int32_t i = 0; i < list->count; ++i) {
        int32_t state = 0;
        if (*NamedResourceRef::GetState(&list->refs[i], &state) != NamedResourceRef::kReady) return false;
    }
    return true;
}

void ReleaseResources(uint64_t id) {
    const auto list = ListFor(id);
    for (int32_t i = 0; i < list->count; ++i) ResourceManager::Release(list->refs[i].resourceId, 1);
}

namespace PreloadDefinitions {

namespace {

// Storage behind one filed record. The record holds plain pointers into the strings and vectors
// beside it, so an Owned must not be copied or moved once they are set; the map holds it by
// unique_ptr to keep its address fixed.
struct Owned {
    std::string resource;
    std::string alternative;
    std::vector<std::string> dependencyTexts;
    std::vector<const char*> dependencies;
    DefinitionNameRecord name{};
    std::string nameText;
    DefinitionRecord record{};
};

// The map is allocated once and not destroyed at exit, so the records outlast static destructors;
// Reset is what frees them.
std::map<uint64_t, std::unique_ptr<Owned>>& TheOwned() {
    static auto* owned = new std::map<uint64_t, std::unique_ptr<Owned>>;
    return *owned;
}

}  // namespace

// whyRefused is written only when the result is false. A null record is refused in the same way as
// one without a resource.
bool AddFromData(uint64_t key, const PropertyTree* record, const char** whyRefused) {
    const char* resource = record != nullptr ? record->GetText(HashName64("resource"), nullptr) : nullptr;
    if (resource == nullptr || resource[0] == '\0') {
        *whyRefused = "it names no \"resource\"";
        return false;
    }
    auto owned = std::make_unique<Owned>();
    owned->resource = resource;
    owned->alternative = record->GetText(HashName64("alternative"), "");
    owned->nameText = record->GetText(HashName64("name"), "");
    if (const PropertyTree* list = record->GetTree(HashName64("dependencies"))) {
        for (size_t i = 0; i < list->Count(); ++i)
            if (const PropertyValue* item = list->At(i); item->kind == PropertyKind::kText)
                owned->dependencyTexts.push_back(item->text);
    }
    // A separate pass after all texts are in: a growing vector moves its strings, which could
    // leave earlier c_str pointers dangling.
    for (const std::string& text : owned->dependencyTexts) owned->dependencies.push_back(text.c_str());
    owned->name.text = owned->nameText.c_str();
    owned->record.key = key;
    owned->record.name = owned->nameText.empty() ? nullptr : &owned->name;
    owned->record.resourceName = owned->resource.c_str();
    owned->record.alternativeName = owned->alternative.c_str();
    owned->record.dependencies = owned->dependencies.data();
    owned->record.dependencyCount = static_cast<int32_t>(owned->dependencies.size());
    DefinitionTable::File(&owned->record);
    const bool request = record->GetBool(HashName64("request"), false);
    // Moving the unique_ptr leaves the Owned itself in place, so the address just passed to File
    // stays good.
    TheOwned()[key] = std::move(owned);
    PreloaderSet* set = GetPreloaderSet();
    // Comes after File, since loading finds the definition through the table. The count check
    // guards items[0], which exists only once Create has built a preloader.
    if (request && set->count > 0) DefinitionPreloader::Request(set->items[0], key);
    return true;
}

void Reset() {
    // Nothing else of the program files definitions: the table goes with the data's.
    if (!TheOwned().empty()) DefinitionTable::Reset();
    // Comes after the table's reset: clearing first would free records whose addresses were given
    // to the table.
    TheOwned().clear();
}

}  // namespace PreloadDefinitions

const char* DefinitionIdToText(uint64_t id) {
    if (id == 0) return nullptr;
    if (const char* text = DefinitionTable::NameText(DefinitionTable::Find(id))) return text;
    // The id as text: each thread keeps its last one.
    thread_local char text[24];
    // Two characters of prefix, at most 16 digits and the terminator make 19, which fits the 24.
    // The next such call on this thread overwrites the text, so use it or copy it before then.
    std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(id));
    return text;
}

// A null member leaves the hook already registered in place, so the two hooks can be registered by
// separate calls.
bool RegisterPreloaderHooks(const PreloaderHooks& hooks) {
    if (hooks.findKeyedEntity != nullptr) g_hooks.findKeyedEntity = hooks.findKeyedEntity;
    if (hooks.applyEntry != nullptr) g_hooks.applyEntry = hooks.applyEntry;
    return true;
}

EntityHandle FindKeyedEntityByHook(const WorldEntity* character, uint64_t key) {
    if (character == nullptr || g_hooks.findKeyedEntity == nullptr) return EntityHandle{};
    return g_hooks.findKeyedEntity(character, key);
}

bool ApplyEntryToCharacter(WorldEntity* character, uint64_t entryId) {
    if (character != nullptr && g_hooks.applyEntry != nullptr) g_hooks.applyEntry(character, entryId);
    return false;
}

PreloaderCounts GetPreloaderCounts() {
    // The five loads are separate, so counts taken while another thread ticks may come from
    // slightly different moments.
    return {g_counts.ticks.load(), g_counts.requests.load(), g_counts.loaded.load(), g_counts.applied.load(),
            g_counts.released.load()};
}

void ResetPreloaderCounts() {
    g_counts.ticks = 0;
    g_counts.requests = 0;
    g_counts.loaded = 0;
    g_counts.applied = 0;
    g_counts.released = 0;
}
