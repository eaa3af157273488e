/*
 * Turns data records into variant-E entries and publishes them by key in the name registry.
 * Parsing and checking work on a local copy; only an accepted record is stored and registered,
 * under the lock. The registry gets pointers into this storage, which last until Reset.
 */
#include "character/variants/variant_e_entries.h"

#include <deque>
#include <mutex>

#include "character/variants/character_variant_e.h"
#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/world/world.h"

namespace {

struct Stored {
    uint64_t key = 0;
    VariantEEntry entry;
    VariantEReactionRecord reaction;
};

std::mutex g_lock;
// A deque leaves existing elements in place on push_back, so registered pointers stay valid as
// entries are added.
std::deque<Stored> g_entries;

float Float(const PropertyTree* record, const char* name, float fallback) {
    return static_cast<float>(record->GetFloat(HashName64(name), fallback));
}

}  // namespace

namespace VariantEEntries {

bool AddFromData(uint64_t key, const PropertyTree* record, const char** whyRefused) {
    if (record == nullptr) return false;
    Stored stored;
    stored.key = key;
    VariantEEntry& entry = stored.entry;
    entry.readinessMin = Float(record, "readinessMin", 0.0f);
    // A missing maximum takes the minimum: readinessMin 2 alone gives the range 2 to 2.
    entry.readinessMax = Float(record, "readinessMax", entry.readinessMin);
    entry.randomDelayMin = Float(record, "randomDelayMin", -1.0f);
    entry.randomDelayMax = Float(record, "randomDelayMax", entry.randomDelayMin);
    entry.fixedDelaySeconds = Float(record, "fixedDelaySeconds", -1.0f);
    entry.fixedDelayGuard = Float(record, "fixedDelayGuard", -1.0f);
    entry.alertRadius = Float(record, "alertRadius", 0.0f);
    entry.channelDriveOnSpawn = record->GetBool(HashName64("channelDriveOnSpawn"), false) ? 1 : 0;
    // Equal ends pass; a minimum of 3 with a maximum of 1 is refused before anything is stored.
    if (entry.readinessMax < entry.readinessMin || entry.randomDelayMax < entry.randomDelayMin) {
        *whyRefused = "a delay range ends below its start";
        return false;
    }
    // Presence decides, not value: a reactionPool of 0 still links a reaction.
    const bool hasReaction = record->Find(HashName64("reactionPool")) != nullptr;
    stored.reaction.pool = Float(record, "reactionPool", 0.0f);
    stored.reaction.windowSeconds = Float(record, "reactionSeconds", 0.0f);
    stored.reaction.enabled = record->GetBool(HashName64("reactionEnabled"), true) ? 1 : 0;
    std::lock_guard<std::mutex> guard(g_lock);
    g_entries.push_back(stored);
    Stored& kept = g_entries.back();
    // Must point into the kept copy, as the local one dies on return.
    if (hasReaction) kept.entry.reactionRecord = &kept.reaction;
    NameRegistry::Register(key, &kept.entry);
    return true;
}

int32_t Count() {
    std::lock_guard<std::mutex> guard(g_lock);
    return static_cast<int32_t>(g_entries.size());
}

void Reset() {
    std::lock_guard<std::mutex> guard(g_lock);
    // Unregister first, so the registry never holds pointers to freed entries.
    for (const Stored& stored : g_entries) NameRegistry::Unregister(stored.key);
    g_entries.clear();
}

}  // namespace VariantEEntries
