/*
 * Runs the body of the loading screen's thread on files in a temporary folder and checks which
 * pictures reached the display, in what order, and what stayed allocated. A test writes its
 * slides, sets the manual clock whose tick picks the first slide, starts the thread, waits for a
 * number of presents, then stops and joins it before reading the results. Pictures are recognised
 * by the checksum of their decoded pixels. Cases in which the screen ends by itself call the
 * thread body directly on the test's thread. A derived fixture does the same for the animated
 * sheet, and the helper functions are checked with worked values.
 */
#include "app/loading_screen.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "app/program_main.h"
#include "app/window_thread.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/data/file_storage.h"
#include "engine/memory/block_heap.h"
#include "engine/platform/os.h"
#include "engine/platform/window.h"
#include "engine/render/display.h"
#include "engine/render/image.h"
#include "engine/render/render_resources.h"
#include "engine/startup/engine_main.h"

namespace {

constexpr int kImageCount = 5;
// 48 MiB. One decoded slide of 1920 x 1080 pixels at four bytes each takes 8,294,400 bytes, so six
// of them would fit.
constexpr size_t kLoadingHeapBytes = 0x3000000;

using Bytes = std::vector<uint8_t>;

// Five solid-colour 1920 x 1080 JPEGs, made once, and the checksum each shows on screen.
struct SlideFiles {
    std::vector<Bytes> jpegs;
    // The key is computed from the decoded pixels, and the value is the position of the same
    // picture in jpegs.
    std::map<uint64_t, int> indexOfChecksum;
};

// The local static is built on the first call and lives to the end of the process, so encoding
// five large images is paid for once. The reference always names the same object, which lets
// ShownImages compare an iterator from one call with end() from another.
const SlideFiles& Slides() {
    static const SlideFiles files = [] {
        SlideFiles made;
        Bytes rgba(kSlideBytes);
        for (int i = 0; i < kImageCount; ++i) {
            for (size_t p = 0; p < rgba.size(); p += 4) {
                // Red rises by 40 and green falls by 30 per image: image 0 is (0, 200, 90) and
                // image 4 is (160, 80, 90). The colours must differ, because two pictures with one
                // checksum would share a map entry and the later index would replace the earlier.
                rgba[p] = static_cast<uint8_t>(40 * i);
                rgba[p + 1] = static_cast<uint8_t>(200 - 30 * i);
                rgba[p + 2] = 90;
                rgba[p + 3] = 255;
            }
            Bytes jpeg;
            EncodeJpeg(rgba.data(), kSlideWidth, kSlideHeight, 90, &jpeg);
            // JPEG is lossy, so the decoded pixels can differ from rgba. The checksum has to be
            // taken after a decode to match what the screen presents.
            uint8_t* pixels = DecodeImage(jpeg.data(), jpeg.size(), kSlideWidth, kSlideHeight, 4);
            made.indexOfChecksum[ChecksumBytes(pixels, kSlideBytes)] = i;
            ReleaseImagePixels(pixels, kSlideWidth, kSlideHeight, 4);
            // The move comes last because it gives away the bytes that the decode above still
            // reads.
            made.jpegs.push_back(std::move(jpeg));
        }
        return made;
    }();
    return files;
}

class LoadingScreenTest : public ::testing::Test {
protected:
    // Puts the process-wide state back to its start before each test, then publishes the storage
    // and the heap that the thread will use. The services are reset before the storage is created,
    // so that the new one is not wiped out again.
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        root_ = std::filesystem::temp_directory_path() / ("loading_screen_" + std::to_string(getpid()));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "loading");
        ServiceLocator::Reset();
        storage_ = FileStorage::CreateService(root_.c_str());
        ResetProgramStartState();
        ResetLoadingScreenSettings();
        ResetMainWindowRevealed();
        PlatformWindow::Reset();
        Display::Reset();
        // The clock stands still at tick 12, and the first slide is the tick modulo the number of
        // slides: 12 modulo 5 starts at image 2, 12 modulo 2 at image 0. Tests that need another
        // start set the ticks again before Start.
        SetManualTicks(true, 12);
        heapMemory_ = std::make_unique<uint8_t[]>(kLoadingHeapBytes);
        loadingHeap_.Init(heapMemory_.get(), kLoadingHeapBytes);
        GetProgramStartState().loadingHeap = &loadingHeap_;
    }

    // The thread goes first, since it uses the heap and the storage released below. A failed
    // ASSERT leaves the test body early with the thread still running, and destroying a joinable
    // std::thread would terminate the process.
    void TearDown() override {
        if (thread_.joinable()) Stop();
        GetProgramStartState().loadingHeap = nullptr;
        loadingHeap_.Release();
        FileStorage::DestroyService(storage_);
        ServiceLocator::Reset();
        SetManualTicks(false);
        std::filesystem::remove_all(root_);
    }

    // Opening the stream truncates the file, so a second write replaces a slide; the corrupt-slide
    // tests rely on this. An empty vector leaves a file of no bytes.
    void WriteSlide(int number, const Bytes& bytes) {
        std::ofstream out(SlidePath(number), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // The count may be at most kImageCount, as the pictures are taken by index without a check.
    void WriteSlides(int count) {
        for (int i = 0; i < count; ++i) WriteSlide(i, Slides().jpegs[i]);
    }

    std::filesystem::path SlidePath(int number) const {
        return root_ / "loading" / ("slide_" + std::to_string(number) + ".jpg");
    }

    void Start(uint32_t intervalMs) {
        // The setting is written before the thread is created, so the thread is sure to see it.
        GetLoadingScreenSettings().slideIntervalMs = intervalMs;
        thread_ = std::thread([] { LoadingScreenThreadMain(nullptr); });
    }

    // Waits (bounded) until the display has shown `count` frames.
    static bool WaitForPresents(int count) {
        // The bound is 2000 waits of 5 ms, about ten seconds. The count is read once more after
        // the loop, so a present during the last wait still succeeds.
        for (int i = 0; i < 2000 && Display::PresentCount() < count; ++i) TestWait();
        return Display::PresentCount() >= count;
    }

    // Waits (bounded) until some thread has begun more than `before` sleeps. The test's own
    // waits do not go through the engine's sleep, so only the screen's thread counts.
    static bool WaitForSleepsBeyond(uint64_t before) {
        // A present alone does not show that the thread is asleep yet. Callers read SleepsBegun
        // before Start and wait for it to grow, which places their stop inside a sleep.
        for (int i = 0; i < 2000 && SleepsBegun() <= before; ++i) TestWait();
        return SleepsBegun() > before;
    }

    static void TestWait() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

    void Stop() {
        // The flag is set before the join, or the join would wait for a thread that has no reason
        // to end. Afterwards the thread is no longer joinable, so TearDown does not stop it twice.
        GetProgramStartState().loadingStop.store(1);
        thread_.join();
    }

    // The image each present showed; -1 for a picture that is none of them, -2 for no draw.
    static std::vector<int> ShownImages() {
        std::vector<int> shown;
        for (const Display::PresentRecord& present : Display::Presents()) {
            auto found = Slides().indexOfChecksum.find(present.checksum);
            // The missing draw is tested first, so -2 wins whatever the checksum is. A black
            // screen drawn from a texture matches no slide and gives -1.
            shown.push_back(present.drewTexture == 0                  ? -2
                            : found == Slides().indexOfChecksum.end() ? -1
                                                                      : found->second);
        }
        return shown;
    }

    ScopedAssertThrow assertThrow_;
    std::filesystem::path root_;
    FileStorage* storage_ = nullptr;
    // Declared before the heap that lives in it, so it is destroyed after that heap.
    std::unique_ptr<uint8_t[]> heapMemory_;
    BlockHeap loadingHeap_{"loading test"};
    std::thread thread_;
};

TEST_F(LoadingScreenTest, FiveImagesFromTickTwelveShowInOrderAndEndOnAMultipleOfThree) {
    WriteSlides(5);
    Start(1);
    // Seven presents cover one full round of five and the start of the next. At an interval of 1
    // ms the thread may show more before the stop arrives, so only the first seven are compared.
    ASSERT_TRUE(WaitForPresents(7));
    Stop();
    std::vector<int> shown = ShownImages();
    ASSERT_GE(shown.size(), 7u);
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 7), (std::vector<int>{2, 3, 4, 0, 1, 2, 3}));
    // The total is checked as a multiple only, since its size depends on timing: with seven
    // already shown, it is at least nine.
    EXPECT_EQ(shown.size() % 3, 0u);
    EXPECT_TRUE(IsMainWindowRevealed());
    EXPECT_EQ(Display::ShowCount(), 1) << "revealed once, however many frames";
    EXPECT_EQ(UploadAllocator::PendingCount(), 0);
    EXPECT_EQ(LiveTextureCount(), 0);
    EXPECT_EQ(loadingHeap_.BytesInUse(), 0u) << "everything went back to the loading heap";
    EXPECT_EQ(GetProgramStartState().loadingScreenStatus.code, 0);
}

TEST_F(LoadingScreenTest, StopDuringTheFirstSleepShowsTheNextImageTwiceWithoutPause) {
    WriteSlides(5);
    // Both baselines are read before Start; read later, they could already include the new
    // thread's own body or first sleep.
    const int32_t threadBodies = ActiveThreadBodyCount();
    const uint64_t sleeps = SleepsBegun();
    Start(2000);
    ASSERT_TRUE(WaitForPresents(1));
    ASSERT_TRUE(WaitForSleepsBeyond(sleeps)) << "the stop must reach the thread in its first sleep";
    EXPECT_EQ(ActiveThreadBodyCount(), threadBodies + 1) << "the thread runs inside the engine's bracket";
    auto stopped = std::chrono::steady_clock::now();
    Stop();
    EXPECT_EQ(ActiveThreadBodyCount(), threadBodies);
    // One present came before the stop. The next image, 3, is then shown twice, which brings the
    // total to three.
    EXPECT_EQ(ShownImages(), (std::vector<int>{2, 3, 3}));
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::milliseconds(4000))
        << "one sleep, then no more";
}

// Start-up joins the thread before its first frame: a stop ends the interval under way rather
// than waiting out a long one.
TEST_F(LoadingScreenTest, AStopEndsTheIntervalUnderWay) {
    WriteSlides(2);
    const uint64_t sleeps = SleepsBegun();
    Start(600000);
    ASSERT_TRUE(WaitForPresents(1));
    ASSERT_TRUE(WaitForSleepsBeyond(sleeps));
    auto stopped = std::chrono::steady_clock::now();
    Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(60));
    // Tick 12 with two slides starts at 0; after the stop the next image, 1, fills the two
    // remaining presents.
    EXPECT_EQ(ShownImages(), (std::vector<int>{0, 1, 1}));
}

// One way to spoil a valid JPEG. The name becomes the suffix of the generated test's name, so it
// must be unique and made of letters, digits or underscores.
struct CorruptCase {
    const char* name;
    Bytes (*make)(const Bytes& valid);
};

// Half of the file, the same length without a JPEG header, and no bytes at all: the decoder fails
// at a different point in each.
const CorruptCase kCorruptCases[] = {
    {"Truncated", [](const Bytes& valid) { return Bytes(valid.begin(), valid.begin() + valid.size() / 2); }},
    {"Garbage", [](const Bytes& valid) { return Bytes(valid.size(), 0x5a); }},
    {"Empty", [](const Bytes&) { return Bytes(); }},
};

class CorruptSlideTest : public LoadingScreenTest, public ::testing::WithParamInterface<CorruptCase> {};

// The bad file is named once, however often its turn comes round.
TEST_P(CorruptSlideTest, ShowsThePreviousPictureAgainAndNamesTheFileOnce) {
    WriteSlides(3);
    WriteSlide(1, GetParam().make(Slides().jpegs[1]));
    // Replaces the fixture's tick 12, so the slideshow starts at slide 0. It has to happen before
    // Start.
    SetManualTicks(true, 0);
    // The capture begins before the thread does, so the line from the bad slide's first turn
    // cannot be missed.
    ScopedLogCapture capture;
    Start(1);
    ASSERT_TRUE(WaitForPresents(6));
    Stop();
    std::vector<int> shown = ShownImages();
    // Two rounds of 0, 1, 2. Slide 1 shows picture 0 again in both, and the line below is still
    // logged once.
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 6), (std::vector<int>{0, 0, 2, 0, 0, 2}));
    const std::string line =
        "loading screen: " + (root_ / "loading" / "slide_1.jpg").string() + " could not be decoded";
    auto lines = capture.Lines();
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [&](const LogLine& logged) { return logged.channel == -2 && logged.text == line; }),
        1);
}

// Before any picture has decoded the screen is black, however much of the bad file reached it;
// the pictures after it show as usual, and its next turn shows the last of them again.
TEST_P(CorruptSlideTest, ABadFirstSlideShowsBlackUntilAPictureDecodes) {
    WriteSlides(3);
    WriteSlide(0, GetParam().make(Slides().jpegs[0]));
    SetManualTicks(true, 0);
    Start(1);
    ASSERT_TRUE(WaitForPresents(4));
    Stop();
    const Bytes black(kSlideBytes, 0);
    // The checksum is compared with that of an all-zero buffer, so a partly decoded picture would
    // fail here.
    EXPECT_EQ(Display::Presents()[0].checksum, ChecksumBytes(black.data(), black.size()));
    std::vector<int> shown = ShownImages();
    // After the black frame come slides 1 and 2. Slide 0's second turn repeats picture 2, the last
    // one that decoded.
    EXPECT_EQ(std::vector<int>(shown.begin() + 1, shown.begin() + 4), (std::vector<int>{1, 2, 2}));
}

INSTANTIATE_TEST_SUITE_P(Corruptions, CorruptSlideTest, ::testing::ValuesIn(kCorruptCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A missing number hides nothing: every slide present is shown, in the order of the numbers.
// Only names the slide format makes count.
TEST_F(LoadingScreenTest, EverySlidePresentCountsWhateverNumbersAreMissing) {
    WriteSlide(1, Slides().jpegs[1]);
    WriteSlide(2, Slides().jpegs[2]);
    WriteSlide(3, Slides().jpegs[3]);
    // Slide 12 carries picture 4, so a 4 in the results means this file. Sorted as text, slide_12
    // would come before slide_2; the expected order is by number.
    WriteSlide(12, Slides().jpegs[4]);
    // A leading zero, no number, an extra suffix and a number too large for 32 bits. All of them
    // hold picture 0, which no valid slide here has, so a wrongly accepted one would show as 0 and
    // also shift the starting slide.
    for (const char* name : {"slide_01.jpg", "slide_x.jpg", "slide_4.jpg.bak", "slide_99999999999.jpg"}) {
        std::ofstream out(root_ / "loading" / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(Slides().jpegs[0].data()),
                  static_cast<std::streamsize>(Slides().jpegs[0].size()));
    }
    // A folder with a valid slide name must not count either.
    std::filesystem::create_directories(root_ / "loading" / "slide_5.jpg");
    SetManualTicks(true, 13);  // 13 modulo 4: the second slide first
    Start(1);
    ASSERT_TRUE(WaitForPresents(6));
    Stop();
    std::vector<int> shown = ShownImages();
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 6), (std::vector<int>{2, 3, 4, 1, 2, 3}));
    EXPECT_EQ(loadingHeap_.BytesInUse(), 0u) << "the list of slides went back to the loading heap";
}

TEST_F(LoadingScreenTest, AnImageThatNoLongerOpensFallsBackToImageZero) {
    WriteSlides(3);
    SetManualTicks(true, 1);
    const uint64_t sleeps = SleepsBegun();
    // The interval of a second leaves time to delete slide 2 while slide 1 is on screen, before
    // its turn comes.
    Start(1000);
    ASSERT_TRUE(WaitForPresents(1));
    std::filesystem::remove(SlidePath(2));
    ASSERT_TRUE(WaitForPresents(2));
    // A stop seen between a present and the sleep after it shows the same image again.
    ASSERT_TRUE(WaitForSleepsBeyond(sleeps + 1));
    Stop();
    // Image 2 is gone: image 0 is shown in its place and the slideshow goes on from there.
    EXPECT_EQ(ShownImages(), (std::vector<int>{1, 0, 1}));
}

// Nothing sets the stop flag here, so a body that waited for it would hang the test. The text file
// makes sure that the folder is not simply empty.
TEST_F(LoadingScreenTest, NoImagesEndsAtOnceWithoutWaitingForTheStopFlag) {
    std::ofstream(root_ / "loading" / "notes.txt") << "not a slide";
    LoadingScreenThreadMain(nullptr);
    EXPECT_EQ(Display::PresentCount(), 0);
    EXPECT_FALSE(IsMainWindowRevealed());
    EXPECT_EQ(GetProgramStartState().loadingScreenStatus.code, 0);
    EXPECT_EQ(LiveTextureCount(), 0);
    EXPECT_EQ(UploadAllocator::PendingCount(), 0);
}

TEST_F(LoadingScreenTest, NoRoomForTheUploadBlockRecordsTheGraphicsFailure) {
    WriteSlides(2);
    BlockHeap small{"small loading"};
    auto memory = std::make_unique<uint8_t[]>(1 << 20);
    // 1 MiB cannot hold a decoded slide of 8,294,400 bytes, so the upload block cannot be
    // allocated.
    small.Init(memory.get(), 1 << 20);
    GetProgramStartState().loadingHeap = &small;
    LoadingScreenThreadMain(nullptr);
    EXPECT_EQ(GetProgramStartState().loadingScreenStatus.code, kGraphicsResourceFailure);
    EXPECT_EQ(GetProgramStartState().loadingScreenStatus.detail, nullptr);
    EXPECT_EQ(Display::PresentCount(), 0);
    EXPECT_EQ(LiveTextureCount(), 0);
    EXPECT_EQ(small.BytesInUse(), 0u);
    small.Release();
}

TEST(HalfFromFloat4Test, ConvertsByTheExponentField) {
    const float values[4] = {1.0f, -2.0f, 65504.0f, 65536.0f};
    // The first value fills the lowest 16 bits: 1.0 is 3c00, -2.0 is c000, 65504 is 7bff, the
    // largest finite half, and 65536 overflows to infinity, 7c00.
    EXPECT_EQ(HalfFromFloat4(values), 0x7c007bffc0003c00ull);
    // 0.00001 lies below the smallest normal half, about 0.000061, and becomes a signed zero
    // instead of a subnormal.
    const float small[4] = {0.00001f, -0.00001f, std::numeric_limits<float>::quiet_NaN(), -1e30f};
    EXPECT_EQ(HalfFromFloat4(small), 0xfc007c0080000000ull) << "zeros keep their sign; NaN becomes infinity";
}

// A normal half (or zero) back to a float.
float FloatFromHalf(uint16_t half) {
    // The exponent is biased by 15. 0xc000 has exponent 16 and no fraction, so its magnitude is 2
    // and the sign bit makes it -2. Exponent 31, for infinity and NaN, is not handled.
    const int exponent = (half >> 10) & 31;
    const float magnitude = exponent == 0 ? 0.0f : std::ldexp(1.0f + (half & 1023) / 1024.0f, exponent - 15);
    return (half & 0x8000) != 0 ? -magnitude : magnitude;
}

TEST(LoadingAnimationCellTest, FrameColumnAndRowFromTheElapsedTime) {
    LoadingScreenSettings settings;  // 16 frames in 4 rows at 8 a second: a 2 s cycle
    struct Case {
        float elapsed;
        LoadingCell expected;
    };
    // The elapsed time wraps at 2 s: 2.3 leaves 0.3, times 8 is 2.4, so frame 2. The column is the
    // frame modulo 4 and the row the frame divided by 4: 0.6 gives frame 4, in column 0 of row 1.
    const Case cases[] = {{2.3f, {2, 2, 0}}, {1.9f, {15, 3, 3}}, {0.0f, {0, 0, 0}}, {0.6f, {4, 0, 1}}};
    for (const Case& c : cases) {
        LoadingCell cell = LoadingAnimationCell(c.elapsed, settings);
        EXPECT_EQ(cell.frame, c.expected.frame) << c.elapsed;
        EXPECT_EQ(cell.column, c.expected.column) << c.elapsed;
        EXPECT_EQ(cell.row, c.expected.row) << c.elapsed;
    }
}

TEST(LayoutLoadingQuadTest, CentresTheCellScaledByTheWindowHeight) {
    uint8_t positions[32] = {};
    CommandRecord record;
    GpuBuffer* buffer = CreateBuffer({28, 32, 10, 8, 0x10008}, nullptr);
    LayoutLoadingQuad({256, 128}, {960, 540}, positions, &record, buffer);  // drawn at half size
    // At half size the cell is 128 x 64 pixels. Half its width is 64 of the 480 pixels from the
    // centre to the edge, which is 128 / 960; the height works the same way.
    const float x = 128.0f / 960.0f;
    const float y = 64.0f / 540.0f;
    const float expected[4][4] = {{-x, y, 0, 1}, {x, y, 0, 1}, {-x, -y, 0, 1}, {x, -y, 0, 1}};
    for (int corner = 0; corner < 4; ++corner) {
        for (int component = 0; component < 4; ++component) {
            uint16_t half = 0;
            // Each corner is four halves, 8 bytes, in the order top left, top right, bottom left,
            // bottom right.
            std::memcpy(&half, positions + 8 * corner + 2 * component, 2);
            EXPECT_NEAR(FloatFromHalf(half), expected[corner][component], 1e-3f)
                << corner << " " << component;
        }
    }
    EXPECT_EQ(record.CommandCount(), 3) << "switch, copy, switch back";
    ReleaseBuffer(buffer);
}

class LoadingAnimationTest : public LoadingScreenTest {
protected:
    // The base runs first because it resets the settings, which would undo the animation mode set
    // here.
    void SetUp() override {
        LoadingScreenTest::SetUp();
        RenderResources::Reset();
        BackBuffers::Reset();
        GetLoadingScreenSettings().animationMode = 1;
    }

    // A 64 x 64 sheet of 16 cells of 16 x 16, each its own grey.
    void WriteSheet() {
        Bytes rgba(64 * 64 * 4);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                uint8_t* pixel = &rgba[(y * 64 + x) * 4];
                // The grey is the cell's number times 15: row 1, column 2 is cell 6 and gets 90.
                // Distinct greys make a change of cell visible in the checksum.
                pixel[0] = pixel[1] = pixel[2] = static_cast<uint8_t>(((y / 16) * 4 + x / 16) * 15);
                pixel[3] = 255;
            }
        }
        Bytes jpeg;
        ASSERT_TRUE(EncodeJpeg(rgba.data(), 64, 64, 90, &jpeg));
        std::ofstream out(root_ / "loading" / "sheet.jpg", std::ios::binary);
        out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    }

    static void ExpectEverythingReleased() {
        EXPECT_EQ(LiveTextureCount(), 0);
        EXPECT_EQ(LiveBufferCount(), 0);
        EXPECT_EQ(LiveBindingLayoutCount(), 0);
        EXPECT_EQ(RenderResources::LiveResourceCount(0), 0);
        EXPECT_EQ(RenderResources::LiveResourceCount(1), 0);
        EXPECT_EQ(RenderResources::LiveViewCount(), 0);
        EXPECT_EQ(UploadAllocator::PendingCount(), 0);
    }
};

TEST_F(LoadingAnimationTest, PlaysTheSheetCellByCellUntilStoppedAndReleasesEverything) {
    WriteSheet();
    PlatformWindow::Reset();
    OsMoveWindow(GetPlatformWindow(), 0, 0, 1280, 720, false);
    Start(0);
    ASSERT_TRUE(WaitForPresents(1));
    // The manual clock stands still otherwise, so the cell changes only through this step. At 8
    // frames a second, 1.1 s is 8.8 frames, well inside the cycle of 16, so it cannot land on the
    // same cell.
    AdvanceManualTicks(GetTickFrequency() * 11 / 10);  // 1.1 s on: another cell
    const int seen = Display::PresentCount();
    // Waits for two presents, as the first may belong to a frame that read the clock before it
    // moved.
    ASSERT_TRUE(WaitForPresents(seen + 2));
    Stop();
    std::vector<Display::PresentRecord> presents = Display::Presents();
    for (const Display::PresentRecord& present : presents) EXPECT_EQ(present.drewTexture, 1);
    EXPECT_NE(presents.front().checksum, presents.back().checksum);
    EXPECT_TRUE(IsMainWindowRevealed());
    EXPECT_EQ(BackBuffers::ResizeCount(), 1) << "the back buffers follow the window's client size";
    ExpectEverythingReleased();
    EXPECT_EQ(loadingHeap_.BytesInUse(), 0u);
    EXPECT_EQ(GetProgramStartState().loadingScreenStatus.code, 0);
}

TEST_F(LoadingAnimationTest, MissingOrUnreadableSheetShowsNothing) {
    // Without a sheet the body must return by itself, since no stop is requested.
    LoadingScreenThreadMain(nullptr);
    EXPECT_EQ(Display::PresentCount(), 0);
    ExpectEverythingReleased();

    std::ofstream(root_ / "loading" / "sheet.jpg") << "not a picture";
    ScopedLogCapture capture;
    LoadingScreenThreadMain(nullptr);
    EXPECT_TRUE(capture.Contains("loading screen: " + (root_ / "loading" / "sheet.jpg").string() +
                                 " could not be decoded"));
    EXPECT_EQ(Display::PresentCount(), 0);
    ExpectEverythingReleased();
    EXPECT_EQ(loadingHeap_.BytesInUse(), 0u);
    EXPECT_EQ(GetProgramStartState().loadingScreenStatus.code, 0) << "nothing is recorded for the animation";
}

}  // namespace
