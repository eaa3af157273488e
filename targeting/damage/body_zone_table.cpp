/*
 * Records which rule keys reach which zones of a body, as one shared list of key slots plus a
 * sixteen-bit mask per zone, and translates between zones, zone keys and bones. Bit j of a mask
 * points at slot j, so a slot may be emptied only while no live zone has that bit set. AddKey
 * sweeps out unused keys when the list is full, and Merge goes through AddKey for each key it
 * carries over. The bone tables below are constant and are read by zone number, apart from any
 * body's table.
 */
#include "targeting/damage/body_zone_table.h"

namespace BodyZones {

const uint64_t kZoneKeys[BodyZoneTable::kZoneCount][3] = {
    {0, 0, 0},
    {0xdc5d5db344dcc4a6, 0xe0a58303a5847ea3, 0},
    {0x54fe586bb02b9140, 0x8c46982f53f909f2, 0},
    {0xaeb046fcf6f8d769, 0, 0},
    {0x885fdb4e272cea1a, 0xeb3be360b1d19c4c, 0},
    {0xb76290b3456cf6e3, 0, 0},
    {0x52055f4aafe4ebbc, 0x54fe596bb02b92f3, 0},
    {0x6a33b3a74fb9abbd, 0, 0},
    {0x885fdc4e272cebcd, 0xd41ed9b92cd54446, 0},
    {0x48372f989dc9d75a, 0x960614a8f5041442, 0},
    {0x45ceb2f2ba814c22, 0x8f9f2358dc5cf1e7, 0x9d3638397c7878a4},
    {0xbe6ac5ccc444e6cc, 0, 0},
    {0x8ce38c0ef98cd220, 0xaf82e7069ab3ac26, 0},
    {0x1855bba92157d7b8, 0x7fd09f4fe14bfcd2, 0},
};

// Zones 1, 3, 5 and 7 pair with the zone right after them; a lower zone has -1, which is what ends
// the recursion in RemapZoneBoneKey.
const int32_t kLowerZone[BodyZoneTable::kZoneCount] = {-1, 2, -1, 4, -1, 6, -1, 8, -1, -1, -1, -1, -1, -1};

int32_t ZoneOfKey(uint64_t key) {
    // Unused columns of kZoneKeys hold 0, so without this test key 0 would match the third column
    // of zone 1.
    if (key == 0) return -1;
    for (int32_t zone = 1; zone < BodyZoneTable::kZoneCount; ++zone) {
        for (uint64_t k : kZoneKeys[zone]) {
            if (k == key) return zone;
        }
    }
    return -1;
}

}  // namespace BodyZones

namespace {

// Zones 9, 10 and 11 share this list, so a bone in it does not tell them apart.
constexpr uint64_t kHeadBones[4] = {0xfb5972f31b48cb0f, 0xfb5973f31b48ccc2, 0xfb5974f31b48ce75,
                                    0xfb596df31b48c290};

struct ZoneBones {
    int32_t count;
    uint64_t keys[4];
};

// The row number is the zone. There are twelve rows for fourteen zones, so a zone must be checked
// against 11 before it indexes here.
const ZoneBones kZoneBones[12] = {
    {2, {0x8b29524672c308d3, 0xe58d5bbaa07431f2}},
    {2, {0x40f32982f879fcdc, 0x627cd03a5a30607b}},
    {2, {0x083017c71debf63b, 0x0f8fe2f80927b397}},
    {2, {0xfaeac5795aca949a, 0x665bd3de1c25af01}},
    {2, {0x2950bb040960d515, 0xf164c82adc8fd1b1}},
    {1, {0x13cb594e4a7a7f5f}},
    {4, {0x78c11121f30a230b, 0x61212bb72e527fd3, 0x7613f909fef96ca2, 0xb35089339429a0b0}},
    {1, {0x6cec45bbf938cb91}},
    {4, {0x32e5af0ee7ca6d65, 0x1932141f23d602f1, 0x229c93152722f404, 0x9235c0b22295b632}},
    {4, {kHeadBones[0], kHeadBones[1], kHeadBones[2], kHeadBones[3]}},
    {4, {kHeadBones[0], kHeadBones[1], kHeadBones[2], kHeadBones[3]}},
    {4, {kHeadBones[0], kHeadBones[1], kHeadBones[2], kHeadBones[3]}},
};

bool ValidZone(int32_t zone) {
    return zone >= 0 && zone < BodyZoneTable::kZoneCount;
}

// The slot of `key`: the first free or holding it; -1 when every slot holds another key.
int32_t FindSlot(const BodyZoneTable* table, uint64_t key) {
    for (int32_t slot = 0; slot < BodyZoneTable::kKeyCount; ++slot) {
        if (table->ruleKeys[slot] == 0 || table->ruleKeys[slot] == key) return slot;
    }
    return -1;
}

}  // namespace

void BodyZoneTable::Reset(BodyZoneTable* table) {
    *table = BodyZoneTable{};
}

void BodyZoneTable::AddKey(BodyZoneTable* table, int32_t zone, uint64_t key) {
    if (!ValidZone(zone)) return;
    int32_t slot = FindSlot(table, key);
    // The sweep returns a slot it has just emptied, which can take the key at once; -1 means live
    // zones use all sixteen and the key is dropped.
    if (slot < 0) slot = ClearUnusedKeys(table);
    if (slot < 0) return;
    table->ruleKeys[slot] = key;
    table->zones[zone].keyMask = static_cast<uint16_t>(table->zones[zone].keyMask | (1u << slot));
}

int32_t BodyZoneTable::ClearUnusedKeys(BodyZoneTable* table) {
    uint32_t used = 0;
    for (int32_t zone = 0; zone < kZoneCount; ++zone) {
        BodyZone& z = table->zones[zone];
        if (z.state == ZoneState::None) continue;
        // A missing zone gives up its keys, except zone 0, whose mask still counts as in use.
        if (zone != 0 && z.state == ZoneState::Missing) {
            z.keyMask = 0;
            continue;
        }
        used |= z.keyMask;
    }
    int32_t highest = -1;
    for (int32_t slot = 0; slot < kKeyCount; ++slot) {
        // With used at 0b0101, slots 1 and 3 to 15 are emptied and 15 is returned; a slot that was
        // already free counts too.
        if ((used >> slot & 1u) != 0) continue;
        table->ruleKeys[slot] = 0;
        highest = slot;
    }
    return highest;
}

void BodyZoneTable::Merge(BodyZoneTable* destination, const BodyZoneTable* source) {
    for (int32_t zone = 0; zone < kZoneCount; ++zone) {
        const BodyZone& from = source->zones[zone];
        BodyZone& to = destination->zones[zone];
        if (from.state < to.state) continue;
        // Old keys go only when the zone becomes missing; otherwise the source's keys join those
        // already there.
        if (from.state == ZoneState::Missing) to.keyMask = 0;
        // The state is set before the keys are added, because a sweep inside AddKey passes over
        // zones at None and would free the keys just given to this one.
        to.state = from.state;
        for (int32_t slot = 0; slot < kKeyCount; ++slot) {
            // Slot numbers differ between tables: a key in source slot 3 may land in destination
            // slot 0, so the masks cannot simply be combined.
            if ((from.keyMask >> slot & 1u) != 0) AddKey(destination, zone, source->ruleKeys[slot]);
        }
    }
}

int32_t GetZoneBoneKeys(uint64_t out[4], int32_t zone, bool includeZone11) {
    if (zone < 0 || zone > 11 || (zone == 11 && !includeZone11)) return 0;
    const ZoneBones& bones = kZoneBones[zone];
    for (int32_t i = 0; i < bones.count; ++i) out[i] = bones.keys[i];
    return bones.count;
}

uint64_t RemapZoneBoneKey(uint64_t key, uint32_t zoneMask) {
    for (int32_t zone = 0; zone <= 10; ++zone) {
        if ((zoneMask >> zone & 1u) == 0) continue;
        const ZoneBones& bones = kZoneBones[zone];
        for (int32_t i = 0; i < bones.count; ++i) {
            if (bones.keys[i] != key) continue;
            const int32_t lower = BodyZones::kLowerZone[zone];
            // With zone 1 in the mask, either of its bones becomes 0x083017c71debf63b, the first
            // bone of zone 2. The second call finds no lower zone and returns that key.
            return lower >= 0 ? RemapZoneBoneKey(kZoneBones[lower].keys[0], zoneMask) : key;
        }
    }
    return key;
}

void DamageCandidate::Reset(DamageCandidate* candidate) {
    candidate->rule = nullptr;
    candidate->region = nullptr;
    candidate->bone = nullptr;
    candidate->sourceKey = 0;
    BodyZoneTable::Reset(&candidate->zones);
    // Lower scores are preferred, so a reset candidate loses to one with any smaller score.
    candidate->score = FLT_MAX;
    candidate->canAct = 0;
    candidate->directional = 0;
}
