// Route scripts generated from the fixture's tour: which lines, from where to where, on a
// fresh run and on a resumed one, and that the counting walk counts what the writing walk writes.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/measure/tests/run_fixture.h"

namespace {

class RouteScriptTest : public RunFixture {
protected:
    // The route's text, checked against its counted size; empty when nothing was generated.
    std::string Generate(const char* start, const char* stop, const char* resumeSub, bool resumes) {
        RouteBuild build = MakeRouteBuild(start, stop, resumeSub, resumes);
        const LocationNode* list = GetLocationManager()->DefaultList();
        if (!CountRoute(list, &build)) return "";
        const uint32_t counted = build.size;
        char* text = WriteRoute(list, &build);
        if (text == nullptr) return "<refused>";
        EXPECT_EQ(std::strlen(text) + 1, counted);
        std::string result = text;
        run_->Release(text);
        first_ = std::string(build.firstGroupName) + "/" + build.firstNodeName;
        return result;
    }
    std::string first_;
};

TEST_F(RouteScriptTest, GeneratesTheLinesFromTheStartToTheStopLocation) {
    struct Case {
        const char* start;
        const char* stop;
        const char* resumeSub;
        bool resumes;
        const char* lines;
        const char* first;
    };
    const Case cases[] = {
        // The start is the stop: one location's lines.
        {"north/gate", "north/gate", "", false, "# group north\ngoto north gate\nreport\n", "north/gate"},
        {"north/hall", "south/dock", "", false,
         "# group north\ngoto3 north hall default\nreport3\ngoto3 north hall east\nreport3\n"
         "goto3 north hall west\nreport3\n# group south\ngoto south dock\nreport\n",
         "north/hall"},
        // Groups before the one of the first location give no header.
        {"south/dock", "south/yard", "", false,
         "# group south\ngoto south dock\nreport\ngoto3 south yard default\nreport3\ngoto3 south yard "
         "pier\nreport3\n",
         "south/dock"},
        // Resuming without a sub-location: the location it stopped at is not visited again.
        {"north/gate", "north/hall", "", true,
         "# group north\ngoto3 north hall default\nreport3\ngoto3 north hall east\nreport3\n"
         "goto3 north hall west\nreport3\n",
         "north/hall"},
        // Resuming at a sub-location: the ones before it and it itself are passed over, and every
        // later location with sub-locations loses its first line too.
        {"north/hall", "south/yard", "east", true,
         "# group north\ngoto3 north hall west\nreport3\n# group south\ngoto south dock\nreport\n"
         "goto3 south yard pier\nreport3\n",
         "north/hall"},
        // A sub-location on a fresh run only says where to start.
        {"north/hall", "north/hall", "west", false, "# group north\ngoto3 north hall west\nreport3\n",
         "north/hall"},
        // The default sub-location is no resume point of its own.
        {"north/hall", "north/hall", "default", true,
         "# group north\ngoto3 north hall east\nreport3\ngoto3 north hall west\nreport3\n", "north/hall"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Generate(c.start, c.stop, c.resumeSub, c.resumes), c.lines)
            << c.start << " " << c.resumeSub;
        EXPECT_EQ(first_, c.first) << c.start;
    }
    // A route whose start is resumed past its stop selects nothing.
    EXPECT_EQ(Generate("north/gate", "north/gate", "", true), "");
}

TEST_F(RouteScriptTest, TheDefaultSubLocationsNameHashesToItsKey) {
    EXPECT_EQ(HashName64(kDefaultSubLocationName), kDefaultSubLocationKey);
    EXPECT_EQ(MakeRouteBuild("a/b", "a/b", nullptr, true).resumeSubKey, 0u);
    EXPECT_EQ(MakeRouteBuild("a/b", "a/b", nullptr, true).skipCount, 1);
}

TEST_F(RouteScriptTest, AWritingWalkThatWouldPassTheCountedSizeIsRefused) {
    RouteBuild build = MakeRouteBuild("north/gate", "south/yard", "", false);
    const LocationNode* list = GetLocationManager()->DefaultList();
    ASSERT_TRUE(CountRoute(list, &build));
    build.size -= 1;
    ScopedLogCapture capture;
    EXPECT_EQ(WriteRoute(list, &build), nullptr);
    EXPECT_EQ(LinesAt(capture, 3, "passes its counted"), 1);
    EXPECT_EQ(run_->LiveBlocks(), 0);
}

TEST_F(RouteScriptTest, TheCommandPushesTheRouteAndRecordsProgressFromThen) {
    ScopedLogCapture capture;
    EXPECT_STREQ(DispatchCommand("route north gate north hall tour\nskip\n"), "skip\n");
    ASSERT_EQ(run_->depth, 1u);
    EXPECT_EQ(run_->routeBuffer, run_->scripts[0].text);
    EXPECT_EQ(run_->scripts[0].cursor, run_->scripts[0].text);
    EXPECT_EQ(run_->scripts[0].size, std::strlen(run_->scripts[0].text) + 1);
    EXPECT_EQ(run_->recordProgress, 1);
    EXPECT_EQ(LinesAt(capture, 1, "route from north gate to north hall"), 1);
    // Every generated line reads back as a command.
    Execute(run_->scripts[0].text);
    EXPECT_EQ(LinesAt(capture, 1, "unknown command"), 0);
    EXPECT_EQ(GetLocationManager()->Visits(), 4);
}

TEST_F(RouteScriptTest, ARouteThatCannotBeMadeIsPassedOverAndTheResumePointIsUsedOnce) {
    const char* const scripts[] = {"route north gate south nowhere\n", "route north gate north hall nolist\n",
                                   "route south yard north gate\n"};  // the stop lies before the start
    for (const char* script : scripts) {
        DispatchCommand(script);
        EXPECT_EQ(run_->depth, 0u) << script;
    }
    std::strcpy(run_->resumeA, "north");
    std::strcpy(run_->resumeB, "gate");
    std::strcpy(run_->runName, "run-3");
    run_->reportsOn = 1;
    DispatchCommand("route south dock south yard\n");  // resumes after north gate instead
    ASSERT_EQ(run_->depth, 1u);
    // The resume point is reported by its own names.
    const std::string report = ReadBaseFile("reports/run-3/north_gate.json");
    EXPECT_NE(report.find("\"group\":\"north\",\"location\":\"gate\""), std::string::npos) << report;
    EXPECT_EQ(report.find("sublocation"), std::string::npos) << report;
    EXPECT_EQ(std::string(run_->scripts[0].text).rfind("# group north\ngoto3 north hall default\n", 0), 0u);
    EXPECT_STREQ(run_->resumeA, "");
}

TEST_F(RouteScriptTest, AFullStackOrDataThatDoesNotResolvePushesNothing) {
    for (uint32_t i = 0; i < MeasurementRun::kMaxDepth; ++i) {
        char* text = static_cast<char*>(run_->Allocate(1));
        text[0] = '\0';
        ASSERT_TRUE(run_->PushScript(text, 1));
    }
    ScopedLogCapture capture;
    DispatchCommand("route north gate north gate\n");
    EXPECT_EQ(run_->depth, MeasurementRun::kMaxDepth);
    EXPECT_EQ(LinesAt(capture, 3, "not pushed"), 1);

    // A list that names a group it cannot give.
    LocationNode list = {};
    list.kind = LocationNode::Kind::kList;
    list.name = "broken";
    list.members = {kLocationContainerKind, HashName64("missing")};
    RouteBuild build = MakeRouteBuild("a/b", "a/b", "", false);
    EXPECT_FALSE(CountRoute(&list, &build));
    EXPECT_EQ(build.failed, 1);
    EXPECT_EQ(LinesAt(capture, 3, "which is nothing"), 1);
}

}  // namespace
