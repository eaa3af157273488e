/*
 * Tests the registry that builds method handlers by name, keeps them and destroys them on request.
 * A counting handler and its factory are filed by a static initialiser, and the tests share them
 * through global counters, so they compare against a starting value or destroy what they built.
 * Further tests cover the heap a handler is returned to, the description helper and the refusal of
 * incomplete registrations.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "engine/memory/general_heap.h"
#include "engine/script/method_registry.h"

namespace {

int g_built = 0;
int g_destroyed = 0;
// Makes the factory fail once; the factory clears it itself, so the request after that succeeds.
bool g_failNext = false;

class CountingMethod : public RpcMethod {
public:
    ~CountingMethod() override { ++g_destroyed; }
    bool Invoke(const rapidjson::Value&, rapidjson::Document&) override { return true; }
    const char* GetName() const override { return "test.counting"; }
    rapidjson::Document* GetDescription() override { return &description; }
    rapidjson::Document description;
};

// Takes the block from MemAlloc, which follows the current heap, and constructs in place. The heap
// test below depends on that. Only handlers really built are counted.
RpcMethod* MakeCounting() {
    if (g_failNext) {
        g_failNext = false;
        return nullptr;
    }
    void* block = MemAlloc(sizeof(CountingMethod));
    if (block == nullptr) return nullptr;
    ++g_built;
    return new (block) CountingMethod;
}

RpcMethodRegistration g_counting{"test.counting", nullptr, nullptr, nullptr, nullptr};
// A second registration object under the same name, so a refusal can only come from the name and
// not from the node being filed already.
RpcMethodRegistration g_sameName{"test.counting", nullptr, nullptr, nullptr, nullptr};
// Added as the game adds its methods: from a static initialiser.
const bool g_added = RpcMethodRegistry::AddFactory(&g_counting, &MakeCounting);

bool Listed(const char* name) {
    const auto names = RpcMethodRegistry::Names();
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return std::strcmp(n, name) == 0; });
}

TEST(MethodRegistryTest, BuildsAHandlerOnceByNameAndRefusesUnknownNamesAndDuplicates) {
    ASSERT_TRUE(g_added);
    // Starting values, since the counters live as long as the process and other tests build and
    // destroy handlers too.
    const int built = g_built;
    const int destroyed = g_destroyed;
    EXPECT_FALSE(RpcMethodRegistry::AddFactory(&g_sameName, &MakeCounting));
    EXPECT_FALSE(RpcMethodRegistry::AddFactory(nullptr, &MakeCounting));
    EXPECT_TRUE(Listed("test.counting"));

    EXPECT_EQ(RpcMethodRegistry::Construct("test.unknown"), nullptr);
    EXPECT_EQ(RpcMethodRegistry::Construct(nullptr), nullptr);

    // A failed factory leaves no handler; the next request asks it again.
    g_failNext = true;
    EXPECT_EQ(RpcMethodRegistry::Construct("test.counting"), nullptr);
    RpcMethod* first = RpcMethodRegistry::Construct("test.counting");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(RpcMethodRegistry::Construct("test.counting"), first);
    // Three requests by the known name made one handler: the first failed, the second built it and
    // the third got the same pointer.
    EXPECT_EQ(g_built, built + 1);

    // Destroys the handlers but keeps the factories, so the next request builds a new one and the
    // count reaches built + 2.
    RpcMethodRegistry::DestroyHandlers();
    EXPECT_EQ(g_destroyed, destroyed + 1);
    EXPECT_NE(RpcMethodRegistry::Construct("test.counting"), nullptr);
    EXPECT_EQ(g_built, built + 2);
    // Leaves no handler behind. The heap test needs its request to build one, not to find one.
    RpcMethodRegistry::DestroyHandlers();
}

// The handler goes back to the heap it was built in, whichever heap is current at the end.
TEST(MethodRegistryTest, DestroysAHandlerInTheHeapItCameFrom) {
    GeneralHeapB heap("rpc test heap");
    alignas(64) static unsigned char memory[1 << 16];
    heap.Init(memory, sizeof(memory));
    // From here to Pop the handler's memory comes from this heap, a static block of 65536 bytes.
    HeapScope::Push(&heap);
    ASSERT_NE(RpcMethodRegistry::Construct("test.counting"), nullptr);
    HeapScope::Pop();
    EXPECT_GT(heap.BytesInUse(), 0u);
    // Runs after Pop, when another heap is current, and must come before the local heap object
    // ends. Zero bytes in use then shows the block went back to its own heap.
    RpcMethodRegistry::DestroyHandlers();
    EXPECT_EQ(heap.BytesInUse(), 0u);
}

TEST(MethodRegistryTest, DescribesAMethodInTheGivenDocument) {
    rapidjson::Document description(rapidjson::kObjectType,
                                    &RpcMethodRegistry::Instance()->descriptionAllocator);
    RpcMethodRegistry::DescribeMethod("m", "boolean", "none", "", &description);
    EXPECT_STREQ(description["name"].GetString(), "m");
    EXPECT_STREQ(description["result"].GetString(), "boolean");
    EXPECT_STREQ(description["params"].GetString(), "none");
}

TEST(MethodRegistryTest, ADescriptionIntoAnEmptyDocumentMakesItAnObject) {
    // Built without a type, the document starts as null, where adding a member is not allowed;
    // DescribeMethod has to turn it into an object first.
    rapidjson::Document description(&RpcMethodRegistry::Instance()->descriptionAllocator);
    RpcMethodRegistry::DescribeMethod("m", "boolean", "none", "", &description);
    ASSERT_TRUE(description.IsObject());
    EXPECT_STREQ(description["name"].GetString(), "m");
}

TEST(MethodRegistryTest, AHandlerNeedsARegistrationWithANameAndTheHandler) {
    CountingMethod handler;
    RpcMethodRegistration unnamed{nullptr, nullptr, nullptr, nullptr, nullptr};
    RpcMethodRegistration named{"test.handler", nullptr, nullptr, nullptr, nullptr};
    // Each of the three calls lacks one thing: the registration, its name or the handler. None may
    // be kept, since the handler and both registrations live on this stack.
    EXPECT_FALSE(RpcMethodRegistry::AddHandler(nullptr, &handler));
    EXPECT_FALSE(RpcMethodRegistry::AddHandler(&unnamed, &handler));
    EXPECT_FALSE(RpcMethodRegistry::AddHandler(&named, nullptr));
    EXPECT_FALSE(Listed("test.handler"));
}

}  // namespace
