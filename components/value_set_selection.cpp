/*
 * Files the 64-bit entries in array order into a selection set on the stack, then returns that
 * set's verdict.
 */
#include "components/value_set_selection.h"

bool SelectFromValueSet(const KeyedValueSet& values, const SelectionRequest& request, SelectionChoice* out) {
    SelectionSet set;
    // A non-null storage pointer takes precedence over entries.
    const KeyedAnimValue* entries = values.storage != nullptr ? values.storage : values.entries;
    for (int32_t i = 0; i < values.count; ++i) {
        if (entries[i].isWord == 0) continue;
        SelectionSet::Put(&set, SelectionSet::Entry{entries[i].key, entries[i].word, 1.0f, 0, nullptr, 0});
    }
    return SelectionSet::Evaluate(&set, request, out);
}
