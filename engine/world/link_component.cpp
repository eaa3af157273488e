#include "engine/world/link_component.h"

#include "engine/world/registered_class.h"

ClassDescriptor* LinkComponentBase::Descriptor() {
    return FiledDescriptor<LinkComponentBase>({kTypeHash, 0, nullptr, 0});
}

namespace {

// Filed from a static initialiser, as every class is, so the registry knows it at start-up.
const ClassDescriptor* const kFiled = LinkComponentBase::Descriptor();

}  // namespace
