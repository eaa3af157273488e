#pragma once

// The places a measurement run visits, read from the optional "locations" part of the
// start-up data: lists of groups, groups of locations, locations with sub-locations. Each
// location is a developer-menu action under "locations/<group>/<location>" (with
// "/<sub-location>" for each sub-location, where the location is a page of them); activating
// one makes it the current entry. The data walker visits a container's members in order.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class PropertyTree;
class MenuGroup;
class MenuItem;

// The kind of every container the walker visits.
constexpr uint64_t kLocationContainerKind = 0x0d7de839d75e553c;
// The default sub-location's name, the first of a location page.
constexpr const char* kDefaultSubLocationName = "default";

// Members that hold plain values (a container's kind, its name, its flags, ...), not
// groups or locations: every visitor passes over them.
bool IsPlainValueKey(uint64_t key);

// A list, a group, a location or a sub-location.
struct LocationNode {
    enum class Kind : uint8_t { kList, kGroup, kLocation, kSubLocation };
    Kind kind;
    std::string name;
    uint64_t key;                   // a location's: the hash of "<group>/<location>"; else the name's hash
    uint64_t ownerKey;              // the member key of the container that holds it
    uint32_t flags;                 // 0x2, 0x4, 0x8: a visit needs the player's character in place
    uint8_t ready;                  // the location's state test
    LocationNode* parent;           // the container that holds it
    std::vector<uint64_t> members;  // member keys in order, plain-value keys among them
    std::vector<LocationNode*> children;  // the resolvable members, in the same order
    // The children by member key, sorted, so a member resolves without a walk.
    std::vector<std::pair<uint64_t, LocationNode*>> index;

    // Adds child under its name's key: to the members, the children and the index.
    void Adopt(LocationNode* child);
};

// Visits one member; false stops the walk.
using LocationVisitor = bool (*)(const LocationNode* container, uint64_t memberKey, void* record);

namespace LocationData {

// The member of container under key, or null (a plain value resolves to nothing).
const LocationNode* Resolve(const LocationNode* container, uint64_t memberKey);
// Visits container's members in order until the visitor answers false.
void Walk(const LocationNode* container, uint64_t kind, LocationVisitor visitor, void* record);
// Visits the list's locations from the one at (group key, location member key) on, across
// the groups after it, with each location's group as the container.
void WalkFrom(const LocationNode* list, uint64_t groupKey, uint64_t locationKey, LocationVisitor visitor,
              void* record);

}  // namespace LocationData

// A flat list of entry names (a group's locations), as the list commands see it.
struct LocationList {
    uint32_t count;
    const char* const* entries;
};

class LocationManager {
public:
    // Replaces what was loaded with the data's "locations" part (none: empty). A malformed
    // part logs one line and loads nothing.
    bool Load(const PropertyTree* part);
    void Clear();

    // The location (group hash, location name hash), or null.
    const LocationNode* FindLocation(uint64_t groupKey, uint64_t locationKey) const;
    static bool StateTest(const LocationNode* location) {
        return location != nullptr && location->ready != 0;
    }
    // A route list by name hash; the default list; a visit list by name hash (of the default list set).
    const LocationNode* FindList(uint64_t key) const;
    const LocationNode* DefaultList() const;
    const LocationManager* GetDefaultListSet() const { return this; }
    bool FindVisitList(uint64_t key, LocationList* out) const;

    void Request(int32_t a, int32_t b, int32_t c);
    int64_t Requests() const { return requests_; }
    // The arguments of the last request.
    const int32_t* LastRequest() const { return lastRequest_; }

    // The entry the last activated location action made current, and its sub-location.
    const LocationNode* Current() const { return current_; }
    const LocationNode* CurrentSub() const { return currentSub_; }
    int64_t Visits() const { return visits_; }
    // Every location visit in order, as "<group>/<location>[/<sub-location>]".
    const std::vector<std::string>& VisitLog() const { return visitLog_; }
    // What a location's menu action does: the location (or sub-location) becomes current.
    void Visit(const LocationNode* node);

    // Appends the "locations" page to root (once per load).
    void AttachMenu(MenuGroup* root);
    void DetachMenu();

    size_t LocationCount() const;

private:
    LocationNode* Make(LocationNode::Kind kind, const std::string& name, uint64_t key, uint64_t ownerKey);
    bool LoadList(const PropertyTree& list);

    std::vector<std::unique_ptr<LocationNode>> nodes_;
    std::vector<LocationNode*> lists_;
    LocationNode* defaultList_ = nullptr;
    struct VisitList {
        uint64_t key;
        std::vector<const char*> entries;
    };
    std::vector<VisitList> visitLists_;
    std::vector<std::unique_ptr<MenuItem>> menuItems_;
    MenuGroup* menuRoot_ = nullptr;
    MenuGroup* menuParent_ = nullptr;
    const LocationNode* current_ = nullptr;
    const LocationNode* currentSub_ = nullptr;
    int64_t requests_ = 0;
    int32_t lastRequest_[3] = {};
    int64_t visits_ = 0;
    std::vector<std::string> visitLog_;
};

LocationManager* GetLocationManager();
