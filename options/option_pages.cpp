/*
 * Holds one zeroed page record and raises its progress flags; attaching also marks it prepared,
 * and neither call lowers a flag.
 */
#include "options/option_pages.h"

namespace {
OptionPageRecord g_page = {};
}

namespace OptionPages {

void Attach(OptionPageRecord* page) {
    page->prepared = true;
    page->attached = true;
}

void Finish(OptionPageRecord* page) {
    page->finished = true;
}

}  // namespace OptionPages

OptionPageRecord* GetOptionPageRecord() {
    return &g_page;
}
