/*
 * Submits requests to a default-built component and checks that the stamp returned last is the one
 * reported as running, until its request ends.
 */
#include <gtest/gtest.h>

#include "components/slot_components.h"

TEST(CharacterComponent4, ARequestRunsUntilEndedOrReplacedAndItsStampNamesOnlyIt) {
    CharacterComponent4 component;
    ComponentRequest request;
    request.type = 0x5a2a8b2adf35ae2e;
    request.value = 1.5f;
    const uint32_t first = CharacterComponent4::SubmitRequest(&component, request);
    EXPECT_NE(first, 0u);
    EXPECT_TRUE(CharacterComponent4::IsRequestRunning(&component, first));
    // 0 stands for no request, so it must not be handed out as a stamp.
    EXPECT_FALSE(CharacterComponent4::IsRequestRunning(&component, 0));
    EXPECT_EQ(component.lastRequest.type, request.type);
    EXPECT_FLOAT_EQ(component.lastRequest.value, 1.5f);

    // The same contents still get a new stamp, which is how the two are told apart.
    const uint32_t second = CharacterComponent4::SubmitRequest(&component, request);
    EXPECT_FALSE(CharacterComponent4::IsRequestRunning(&component, first)) << "replaced";
    EXPECT_TRUE(CharacterComponent4::IsRequestRunning(&component, second));
    CharacterComponent4::EndRequest(&component);
    EXPECT_FALSE(CharacterComponent4::IsRequestRunning(&component, second));
    EXPECT_EQ(component.requestCount, 2u);

    // The stamp never wraps to 0.
    component.requestStamp = UINT32_MAX;
    // UINT32_MAX plus one wraps to 0, which is skipped.
    EXPECT_EQ(CharacterComponent4::SubmitRequest(&component, request), 1u);
}
