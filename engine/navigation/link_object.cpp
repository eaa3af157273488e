#include "engine/navigation/link_object.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Filed {
    std::mutex mutex;
    std::unordered_map<uint64_t, LinkObject*> links;
};

Filed& Links() {
    static auto* filed = new Filed;
    return *filed;
}

}  // namespace

void NavLink::SetEnabled(LinkObject* link, bool enabled) {
    if (link == nullptr) return;
    link->enabled = enabled ? 1 : 0;
    ++link->enabledSets;
}

void NavLink::Commit(LinkObject* link) {
    if (link != nullptr) ++link->commits;
}

LinkObject* NavLink::GetReverse(const LinkObject* link) {
    return link != nullptr ? link->reverse : nullptr;
}

WorldEntity* NavLink::GetUser(const LinkObject* link) {
    return link != nullptr ? link->user.Resolve() : nullptr;
}

LinkObject* NavLink::FindById(uint64_t id) {
    Filed& filed = Links();
    const std::lock_guard hold(filed.mutex);
    const auto found = filed.links.find(id);
    return found != filed.links.end() ? found->second : nullptr;
}

void NavLink::File(uint64_t id, LinkObject* link) {
    Filed& filed = Links();
    const std::lock_guard hold(filed.mutex);
    filed.links[id] = link;
}

void NavLink::Unfile(uint64_t id) {
    Filed& filed = Links();
    const std::lock_guard hold(filed.mutex);
    filed.links.erase(id);
}
