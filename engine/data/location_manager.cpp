#include "engine/data/location_manager.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/menu/menu.h"

namespace {

constexpr uint64_t kPlainValueKeys[] = {
    kLocationContainerKind, 0x99df304d187eb985, 0xd23036818bc04931, 0xe8359e2077bc0b00, 0xe835a02077bc0e66,
    0xe835a12077bc1019,     0xe835a22077bc11cc, 0xe835a32077bc137f, 0xe835a42077bc1532, 0xe835a52077bc16e5,
};
// The plain value every container carries: its flags.
constexpr uint64_t kFlagsValueKey = 0x99df304d187eb985;

LocationManager g_manager;

const char* TextOf(const PropertyTree& tree, const char* name) {
    const PropertyValue* value = tree.Find(HashName64(name));
    return value != nullptr && value->kind == PropertyKind::kText && !value->text.empty()
               ? value->text.c_str()
               : nullptr;
}

const PropertyTree* ListOf(const PropertyTree& tree, const char* name) {
    const PropertyValue* value = tree.Find(HashName64(name));
    return value != nullptr && value->kind == PropertyKind::kList ? value->tree : nullptr;
}

const PropertyTree* ObjectAt(const PropertyTree& list, size_t index) {
    const PropertyValue* value = list.At(index);
    return value != nullptr && value->kind == PropertyKind::kTree ? value->tree : nullptr;
}

}  // namespace

void LocationNode::Adopt(LocationNode* child) {
    const uint64_t memberKey = HashName64(child->name);
    child->parent = this;
    child->ownerKey = kind == Kind::kList ? 0 : HashName64(name);
    members.push_back(memberKey);
    children.push_back(child);
    const auto at = std::lower_bound(index.begin(), index.end(), memberKey,
                                     [](const auto& entry, uint64_t key) { return entry.first < key; });
    // A second member of one name keeps the first as what the name resolves to.
    if (at == index.end() || at->first != memberKey) index.insert(at, {memberKey, child});
}

bool IsPlainValueKey(uint64_t key) {
    return std::find(std::begin(kPlainValueKeys), std::end(kPlainValueKeys), key) !=
           std::end(kPlainValueKeys);
}

namespace LocationData {

const LocationNode* Resolve(const LocationNode* container, uint64_t memberKey) {
    if (container == nullptr || IsPlainValueKey(memberKey)) return nullptr;
    const auto& index = container->index;
    const auto found = std::lower_bound(index.begin(), index.end(), memberKey,
                                        [](const auto& entry, uint64_t key) { return entry.first < key; });
    return found != index.end() && found->first == memberKey ? found->second : nullptr;
}

void Walk(const LocationNode* container, uint64_t kind, LocationVisitor visitor, void* record) {
    if (container == nullptr || kind != kLocationContainerKind) return;
    for (uint64_t key : container->members) {
        if (!visitor(container, key, record)) return;
    }
}

void WalkFrom(const LocationNode* list, uint64_t groupKey, uint64_t locationKey, LocationVisitor visitor,
              void* record) {
    const LocationNode* startGroup = Resolve(list, groupKey);
    if (startGroup == nullptr || Resolve(startGroup, locationKey) == nullptr) return;
    bool started = false;
    for (const LocationNode* group : list->children) {
        if (group == startGroup) started = true;
        if (!started) continue;
        bool begun = group != startGroup;
        for (uint64_t key : group->members) {
            if (!begun && key == locationKey) begun = true;
            if (!begun) continue;
            if (!visitor(group, key, record)) return;
        }
    }
}

}  // namespace LocationData

LocationNode* LocationManager::Make(LocationNode::Kind kind, const std::string& name, uint64_t key,
                                    uint64_t ownerKey) {
    auto node = std::make_unique<LocationNode>();
    node->kind = kind;
    node->name = name;
    node->key = key;
    node->ownerKey = ownerKey;
    node->flags = 0;
    node->ready = 1;
    node->parent = nullptr;
    node->members = {kLocationContainerKind, kFlagsValueKey};
    nodes_.push_back(std::move(node));
    return nodes_.back().get();
}

bool LocationManager::LoadList(const PropertyTree& list) {
    const char* listName = TextOf(list, "name");
    const PropertyTree* groups = ListOf(list, "groups");
    if (listName == nullptr || groups == nullptr) return false;
    LocationNode* listNode = Make(LocationNode::Kind::kList, listName, HashName64(listName), 0);
    for (size_t g = 0; g < groups->Count(); ++g) {
        const PropertyTree* group = ObjectAt(*groups, g);
        const char* groupName = group != nullptr ? TextOf(*group, "name") : nullptr;
        const PropertyTree* locations = group != nullptr ? ListOf(*group, "locations") : nullptr;
        if (groupName == nullptr || locations == nullptr) return false;
        LocationNode* groupNode = Make(LocationNode::Kind::kGroup, groupName, HashName64(groupName), 0);
        listNode->Adopt(groupNode);
        VisitList visit = {HashName64(groupName), {}};
        for (size_t l = 0; l < locations->Count(); ++l) {
            const PropertyTree* location = ObjectAt(*locations, l);
            const char* name = location != nullptr ? TextOf(*location, "name") : nullptr;
            if (name == nullptr) return false;
            const std::string path = std::string(groupName) + "/" + name;
            LocationNode* node = Make(LocationNode::Kind::kLocation, name, HashName64(path), 0);
            const int64_t flags = location->GetInt(HashName64("flags"), 0);
            node->flags = flags >= 0 && flags <= 0xffff ? static_cast<uint32_t>(flags) : 0;
            node->ready = location->GetBool(HashName64("ready"), true) ? 1 : 0;
            groupNode->Adopt(node);
            if (const PropertyTree* subs = ListOf(*location, "subs")) {
                for (size_t s = 0; s < subs->Count(); ++s) {
                    const PropertyValue* sub = subs->At(s);
                    if (sub == nullptr || sub->kind != PropertyKind::kText || sub->text.empty()) return false;
                    LocationNode* subNode =
                        Make(LocationNode::Kind::kSubLocation, sub->text, HashName64(sub->text), 0);
                    node->Adopt(subNode);
                }
            }
            visit.entries.push_back(node->name.c_str());
        }
        visitLists_.push_back(std::move(visit));
    }
    lists_.push_back(listNode);
    return true;
}

bool LocationManager::Load(const PropertyTree* part) {
    Clear();
    if (part == nullptr) return true;
    const PropertyTree* lists = ListOf(*part, "lists");
    bool loaded = lists != nullptr;
    for (size_t i = 0; loaded && i < lists->Count(); ++i) {
        const PropertyTree* list = ObjectAt(*lists, i);
        loaded = list != nullptr && LoadList(*list);
    }
    if (!loaded) {
        LogToChannel(1, "locations: the start-up data's locations are malformed; none loaded");
        Clear();
        return false;
    }
    const char* defaultName = TextOf(*part, "default");
    defaultList_ =
        defaultName != nullptr ? const_cast<LocationNode*>(FindList(HashName64(defaultName))) : nullptr;
    if (defaultList_ == nullptr && !lists_.empty()) defaultList_ = lists_.front();
    return true;
}

void LocationManager::Clear() {
    DetachMenu();
    nodes_.clear();
    lists_.clear();
    visitLists_.clear();
    defaultList_ = nullptr;
    current_ = currentSub_ = nullptr;
    requests_ = visits_ = 0;
    visitLog_.clear();
}

const LocationNode* LocationManager::FindLocation(uint64_t groupKey, uint64_t locationKey) const {
    for (const LocationNode* list : lists_) {
        if (const LocationNode* location =
                LocationData::Resolve(LocationData::Resolve(list, groupKey), locationKey))
            return location;
    }
    return nullptr;
}

const LocationNode* LocationManager::FindList(uint64_t key) const {
    for (const LocationNode* list : lists_) {
        if (list->key == key) return list;
    }
    return nullptr;
}

const LocationNode* LocationManager::DefaultList() const {
    return defaultList_;
}

bool LocationManager::FindVisitList(uint64_t key, LocationList* out) const {
    for (const VisitList& list : visitLists_) {
        if (list.key != key) continue;
        *out = {static_cast<uint32_t>(list.entries.size()), list.entries.data()};
        return true;
    }
    *out = {0, nullptr};
    return false;
}

void LocationManager::Request(int32_t a, int32_t b, int32_t c) {
    ++requests_;
    lastRequest_[0] = a;
    lastRequest_[1] = b;
    lastRequest_[2] = c;
    current_ = currentSub_ = nullptr;
}

size_t LocationManager::LocationCount() const {
    return static_cast<size_t>(std::count_if(nodes_.begin(), nodes_.end(), [](const auto& node) {
        return node->kind == LocationNode::Kind::kLocation;
    }));
}

// A location's developer-menu action: activating it makes the location current.
class LocationAction : public MenuAction {
public:
    LocationAction(const char* name, LocationManager* manager, const LocationNode* node)
        : MenuAction(name, static_cast<Callback>(nullptr)), manager_(manager), node_(node) {}
    void OnEvent(int32_t event) override {
        if (event == kMenuEventActivate) manager_->Visit(node_);
    }

private:
    LocationManager* manager_;
    const LocationNode* node_;
};

void LocationManager::Visit(const LocationNode* node) {
    const bool sub = node->kind == LocationNode::Kind::kSubLocation;
    current_ = sub ? node->parent : node;
    currentSub_ = sub ? node : nullptr;
    ++visits_;
    std::string visit = current_->parent->name + "/" + current_->name;
    if (sub) visit += "/" + node->name;
    visitLog_.push_back(std::move(visit));
}

void LocationManager::AttachMenu(MenuGroup* root) {
    DetachMenu();
    if (root == nullptr || nodes_.empty()) return;
    auto add = [this](MenuGroup* group, std::unique_ptr<MenuItem> item) {
        MenuItem* raw = item.get();
        menuItems_.push_back(std::move(item));
        MenuGroup::Append(group, raw);
        return raw;
    };
    auto action = [this](const LocationNode* node, const char* name) {
        return std::make_unique<LocationAction>(name, this, node);
    };
    auto page = std::make_unique<MenuGroup>("locations");
    menuRoot_ = page.get();
    menuItems_.push_back(std::move(page));
    for (const LocationNode* list : lists_) {
        for (const LocationNode* group : list->children) {
            auto groupPage = std::make_unique<MenuGroup>(group->name.c_str());
            MenuGroup* groupRaw = static_cast<MenuGroup*>(add(menuRoot_, std::move(groupPage)));
            for (const LocationNode* location : group->children) {
                if (location->children.empty()) {
                    add(groupRaw, action(location, location->name.c_str()));
                    continue;
                }
                // A location with sub-locations is a page: its default first, then each one.
                auto locationPage = std::make_unique<MenuGroup>(location->name.c_str());
                MenuGroup* pageRaw = static_cast<MenuGroup*>(add(groupRaw, std::move(locationPage)));
                add(pageRaw, action(location, kDefaultSubLocationName));
                for (const LocationNode* sub : location->children)
                    add(pageRaw, action(sub, sub->name.c_str()));
            }
        }
    }
    MenuGroup::Append(root, menuRoot_);
    menuParent_ = root;
}

void LocationManager::DetachMenu() {
    if (menuRoot_ != nullptr && menuRoot_->parent != nullptr) MenuGroup::Remove(menuRoot_->parent, menuRoot_);
    // Items go last made first, so a page outlives nothing it still links.
    while (!menuItems_.empty()) menuItems_.pop_back();
    menuRoot_ = nullptr;
    menuParent_ = nullptr;
}

LocationManager* GetLocationManager() {
    return &g_manager;
}
