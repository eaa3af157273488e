/*
 * Turns an asset request into a record of its id and kind, left at its defaults when the lookup
 * fails.
 */
#include "character/class/character.h"
#include "engine/data/asset_lookup.h"
#include "engine/data/asset_resolve_record.h"

void Character::ResolveAssetRecord(AssetResolveRecord* out, uint64_t request) {
    *out = AssetResolveRecord{};
    uint64_t kind = 0;
    if (request == 0 || !AssetLookup::Find(request, &kind)) return;
    out->asset = request;
    out->kind = kind;
}
