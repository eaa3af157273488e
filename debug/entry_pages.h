#pragma once

// The two developer pages of the entity types: the player's keyed and levelled entries, and the
// definition entries that can be applied to the player's character. The root builder attaches
// them; the program takes them back at shut-down.

#include <cstdint>

class MenuGroup;

void BuildEntryPages(MenuGroup* root);
void ReleaseEntryPages();

struct EntryPageCounts {
    int32_t playerPageBuilds;   // builds of the player entries page
    int32_t playerPageItems;    // items on it and its pages after the last build
    int32_t definitionEntries;  // entries on the definition page when it was built
};
EntryPageCounts GetEntryPageCounts();
void ResetEntryPageCounts();
