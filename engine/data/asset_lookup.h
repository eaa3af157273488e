#pragma once

// The engine's asset lookup: which asset keys name an asset, and of what kind. The content
// files each asset under its key; a key the content never filed is not accepted.

#include <cstdint>

namespace AssetLookup {

// Files (or refiles) the asset under its key; false when the table is full.
bool File(uint64_t key, uint64_t kind);
// Whether the key names an asset; *kind := its kind when it does and kind is given.
bool Find(uint64_t key, uint64_t* kind);
void Reset();

}  // namespace AssetLookup
