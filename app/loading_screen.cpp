/*
 * Draws the loading screen on a thread of its own until start-up sets the stop flag. The thread
 * entry picks one of two displays from the settings: a slideshow of numbered image files, or an
 * animation whose frames are cells of one sheet image. The slideshow decodes each file straight
 * into an upload block, copies it to a texture and draws that full screen. The animation uploads
 * its sheet once, then for each frame rewrites the texture coordinates of a quad. Both reveal the
 * main window once a picture is drawn, and release what they made before returning.
 */
#include "app/loading_screen.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/program_main.h"
#include "app/util/resource_cache.h"
#include "app/window_thread.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/data/file_storage.h"
#include "engine/memory/memory.h"
#include "engine/platform/os.h"
#include "engine/render/display.h"
#include "engine/render/image.h"
#include "engine/render/render_resources.h"
#include "engine/startup/engine_main.h"

namespace {

// Shared without a lock: the loading thread reads these settings while it runs, so they have to be
// set before it starts.
LoadingScreenSettings g_settings;

constexpr size_t kPathCapacity = 1024;
constexpr int32_t kUploadAllocator = 16;
constexpr size_t kUploadAlignment = 0x200000;
constexpr int32_t kRecordKind = 6;
constexpr uint64_t kSlideSubresource = 0x1000100000000ull;
constexpr uint32_t kFullScreenParams[CommandRecord::kFullScreenParamCount] = {0, 0, 0, 1, 0, 1, 0, 1, 0};
constexpr TextureCreateDesc kSlideTextureDesc = {23, kSlideWidth, kSlideHeight, 29, 0x41, 1};
// The slideshow ends only after a number of presents divisible by this; see the loop in
// LoadingSlideshow.
constexpr uint32_t kPresentCycle = 3;

// An acquire load: when the flag is stored with release order, what was written before that store
// is visible once the flag is seen.
bool StopRequested() {
    return GetProgramStartState().loadingStop.load(std::memory_order_acquire) != 0;
}

// A slide's interval ends early once the stop flag is set: start-up joins this thread before the
// first frame, and must not wait out the rest of an interval.
void SleepUnlessStopped(uint32_t milliseconds) {
    constexpr uint32_t kPollMs = 1;
    for (uint32_t slept = 0; slept < milliseconds && !StopRequested(); slept += kPollMs)
        SleepMs(std::min(kPollMs, milliseconds - slept));
}

void FormatSlidePath(uint32_t number, char (&path)[kPathCapacity]) {
    std::snprintf(path, sizeof(path), kSlideNameFormat, kSlideBaseName, number);
}

// A slide that is present, by its number; `reported` once its failure has been written.
struct SlideEntry {
    uint32_t number;
    uint8_t reported;
};

// The slides present, in the order of their numbers, in a block of the current heap.
struct SlideList {
    // Null entries have a meaning of their own: they tell VisitSlideFile to count and not to
    // store.
    SlideEntry* entries = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
};

// The directory part of the base name, and the length of "<directory>/".
size_t SlideDirectory(char (&directory)[kPathCapacity]) {
    // For a base name "a/b" the directory is "a" and the result is 2, the offset of "b" in the
    // base name. Without a slash the directory is empty and the offset is 0.
    std::snprintf(directory, sizeof(directory), "%s", kSlideBaseName);
    char* slash = std::strrchr(directory, '/');
    if (slash == nullptr) {
        directory[0] = '\0';
        return 0;
    }
    *slash = '\0';
    return static_cast<size_t>(slash - directory) + 1;
}

// True for a name that the slide format makes from some number, and only in that form, so
// "slide_07.jpg" or "slide_7.jpg.bak" are not slides.
bool SlideNumberOf(const char* name, uint32_t* number) {
    char directory[kPathCapacity];
    const size_t directoryLength = SlideDirectory(directory);
    const char* stem = kSlideBaseName + directoryLength;
    const size_t stemLength = std::strlen(stem);
    if (std::strncmp(name, stem, stemLength) != 0 || name[stemLength] != '_') return false;
    const char* digits = name + stemLength + 1;
    // from_chars takes neither a sign nor leading spaces for an unsigned number, and reports one
    // that does not fit 32 bits as an error, so such names are turned away here.
    const auto [end, error] = std::from_chars(digits, digits + std::strlen(digits), *number);
    if (error != std::errc() || end == digits) return false;
    char path[kPathCapacity];
    FormatSlidePath(*number, path);
    // Formats the number back into a name and compares the whole of it. A "07" reads as 7, is
    // written back as "7" and so does not match; trailing text fails the same way.
    return std::strcmp(path + directoryLength, name) == 0;
}

// Counts the slides (no list yet) or fills the list up to its capacity.
bool VisitSlideFile(const char* name, void* context) {
    SlideList* list = static_cast<SlideList*>(context);
    uint32_t number = 0;
    if (SlideNumberOf(name, &number)) {
        if (list->entries == nullptr) {
            ++list->count;
        } else if (list->count < list->capacity) {
            list->entries[list->count++] = {number, 0};
        }
    }
    // Turns false once a stop is requested, so a long directory need not be walked to its end.
    return !StopRequested();
}

// Every slide present counts, whatever numbers are missing between them.
SlideList ListSlides(const FileStorage* storage) {
    SlideList list;
    char directory[kPathCapacity];
    SlideDirectory(directory);
    // The first pass only counts, because entries is still null.
    if (storage == nullptr || !FileSucceeded(storage->ListFiles(directory, &VisitSlideFile, &list)))
        return list;
    // Nothing is allocated yet, so a stop or an empty directory can return without a release.
    if (list.count == 0 || StopRequested()) return {};
    // The count becomes the capacity and starts again at 0 for the second pass. A file that
    // appears between the passes cannot overrun the block, and one that vanishes just leaves count
    // below capacity.
    list.capacity = list.count;
    list.count = 0;
    list.entries = static_cast<SlideEntry*>(MemAlloc(list.capacity * sizeof(SlideEntry)));
    if (list.entries == nullptr) return {};
    storage->ListFiles(directory, &VisitSlideFile, &list);
    // The listing's own order is not relied on. Sorting by number puts slide 2 before slide 10,
    // which sorting by name would not.
    std::sort(list.entries, list.entries + list.count,
              [](const SlideEntry& a, const SlideEntry& b) { return a.number < b.number; });
    return list;
}

void ReleaseSlides(SlideList* list) {
    // Freed by capacity, the size that was allocated; count can be smaller after the second pass.
    if (list->entries != nullptr) MemFree(list->entries, list->capacity * sizeof(SlideEntry));
    *list = {};
}

// One line naming the file, with the data root, so the user can find it.
void ReportBadImage(const FileStorage* storage, const char* path, const char* format) {
    char full[2 * kPathCapacity];
    std::snprintf(full, sizeof(full), "%s%s", storage->Root(), path);
    ConsolePrintf(format, full);
}

void ReportBadSlide(const FileStorage* storage, SlideEntry* slide, const char* format) {
    // The slideshow comes round to the same slides again and again; this mark keeps a bad file to
    // one line.
    if (slide->reported != 0) return;
    slide->reported = 1;
    char path[kPathCapacity];
    FormatSlidePath(slide->number, path);
    ReportBadImage(storage, path, format);
}

bool OpenSlide(FileStorage* storage, const SlideEntry& slide, FileHandle* file) {
    char path[kPathCapacity];
    FormatSlidePath(slide.number, path);
    return storage != nullptr && FileSucceeded(storage->Open(file, path, kFileOpenRead));
}

// What the upload block holds: nothing yet, black, or the picture of one slide. Slides decode
// straight into the block, so no second picture-sized buffer is ever filled.
enum class UploadContent : uint8_t { kNothing, kBlack, kPicture };

struct SlideUpload {
    uint8_t* pixels;
    UploadContent content;
    uint32_t pictureNumber;  // the slide whose picture the block holds
};

enum class SlideRead : uint8_t { kDecoded, kUnreadable, kUndecodable, kNoMemory };

// Reads the whole file and decodes it into `pixels`. Only an undecodable file has written to them.
SlideRead ReadSlideInto(FileStorage* storage, FileHandle file, uint8_t* pixels) {
    // The whole file is held in a temporary block, freed with its own size on each path that
    // allocated it. A short read counts as unreadable, and an empty file as undecodable before
    // anything is allocated.
    uint64_t size = 0;
    if (!FileSucceeded(storage->Size(file, &size))) return SlideRead::kUnreadable;
    if (size == 0) return SlideRead::kUndecodable;
    void* block = MemAlloc(size);
    if (block == nullptr) return SlideRead::kNoMemory;
    size_t bytesRead = 0;
    SlideRead result = SlideRead::kDecoded;
    if (storage->Read(file, 0, size, block, size, &bytesRead) != 0 || bytesRead != size) {
        result = SlideRead::kUnreadable;
    } else if (!DecodeImageInto(block, size, kSlideWidth, kSlideHeight, kSlideBytesPerPixel, pixels)) {
        result = SlideRead::kUndecodable;
    }
    MemFree(block, size);
    return result;
}

// A failed decode may have written part of the block: the picture it held is decoded again from
// its own slide, and the block goes black when that no longer decodes.
void RestorePicture(FileStorage* storage, SlideUpload* upload) {
    FileHandle file;
    bool restored = false;
    // The entry built here is a throwaway, so a failure to decode the old picture again is not
    // reported and marks no slide.
    if (upload->content == UploadContent::kPicture && OpenSlide(storage, {upload->pictureNumber, 0}, &file)) {
        restored = ReadSlideInto(storage, file, upload->pixels) == SlideRead::kDecoded;
        storage->Close(&file);
    }
    if (restored) return;
    // Also reached when the block was already black: the failed decode may have written over the
    // black.
    std::memset(upload->pixels, 0, kSlideBytes);
    upload->content = UploadContent::kBlack;
}

// Decodes the slide into the upload block; a failed read or decode leaves the previous picture
// to be shown again (black before the first), and is named once.
void DecodeSlideInto(FileStorage* storage, FileHandle file, SlideEntry* slide, SlideUpload* upload) {
    switch (ReadSlideInto(storage, file, upload->pixels)) {
        case SlideRead::kDecoded:
            upload->content = UploadContent::kPicture;
            upload->pictureNumber = slide->number;
            return;
        case SlideRead::kUnreadable:
            // The pixels were not touched in this case or when memory ran out, so the block still
            // holds what it held and needs no restoring.
            return ReportBadSlide(storage, slide, kImageUnreadableFormat);
        case SlideRead::kUndecodable:
            ReportBadSlide(storage, slide, kImageUndecodableFormat);
            return RestorePicture(storage, upload);
        case SlideRead::kNoMemory:
            return;
    }
}

// Opens the current slide, or the first (made current) when it does not open; false when
// neither opens.
bool LoadCurrentSlide(FileStorage* storage, SlideList* slides, uint32_t* index, SlideUpload* upload) {
    FileHandle file;
    // The fallback writes 0 to the caller's index, so the rotation goes on from the first slide
    // and the next one shown is slide 1 of the list.
    if (!OpenSlide(storage, slides->entries[*index], &file)) {
        *index = 0;
        if (!OpenSlide(storage, slides->entries[0], &file)) return false;
    }
    DecodeSlideInto(storage, file, &slides->entries[*index], upload);
    storage->Close(&file);
    // Still nothing after a first slide that could not be read or had no memory: the block's bytes
    // are unset then, so it is made black before it is copied to the texture.
    if (upload->content == UploadContent::kNothing) {
        std::memset(upload->pixels, 0, kSlideBytes);
        upload->content = UploadContent::kBlack;
    }
    return true;
}

// The record is finished even when no slide opens; it then holds no copy and no draw, and the
// window is not revealed for it.
void PresentSlide(FileStorage* storage, SlideList* slides, uint32_t* index, SlideUpload* upload,
                  Texture* texture, CommandRecord* record) {
    record->Clear();
    record->Begin(kRecordKind, "loading slideshow");
    if (LoadCurrentSlide(storage, slides, index, upload)) {
        record->CopyToTexture(texture, kSlideSubresource, upload->pixels, kSlideBytes);
        record->DrawFullScreenTexture(texture, kFullScreenParams);
        RevealMainWindowOnce();
    }
    record->Finish();
}

// Rebiases the exponent from 127 to 15 and cuts the mantissa from 23 bits to 10 without rounding.
// For 0.5 the exponent field is 126, so the result is 14 << 10 = 0x3800; 1.0 gives 0x3c00.
uint16_t HalfFromFloat(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
    const uint32_t exponent = (bits >> 23) & 0xffu;
    // Below 2^-14 a half has no normal form; such values become a zero of the same sign, not a
    // subnormal.
    if (exponent <= 112) return sign;
    // 65536 and above become infinity, and so does a NaN, whose exponent field is 255.
    if (exponent >= 143) return static_cast<uint16_t>(sign | 0x7c00u);
    return static_cast<uint16_t>(sign | ((exponent - 112) << 10) | ((bits >> 13) & 0x3ffu));
}

// ---- the animated sheet ----

// The quad's constants: the reference height R, the scale S (also the sheet's bytes per
// pixel) and the unit U. With S = 1/2 and U = 1 the quad is centred in device coordinates
// and the texture coordinates cover one cell.
constexpr float kReferenceHeight = 1080.0f;
constexpr float kScale = 0.5f;
constexpr float kUnit = 1.0f;
// The third and fourth component of each corner. A fourth component of 1 leaves the coordinates
// unchanged by the perspective division.
constexpr float kPositionTail[2] = {0.0f, 1.0f};
// The coordinates of corners 1 to 3; ShowSheet adds (0, 0) for corner 0. Together they span the
// whole sheet until the first frame writes a single cell.
constexpr float kInitialTexCoords[3][2] = {{1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
// The corners are numbered top left, top right, bottom left, bottom right. The two triangles are
// 0-2-3 and 0-3-1, which share the diagonal from top left to bottom right.
constexpr uint16_t kQuadIndices[6] = {0, 2, 3, 0, 3, 1};
constexpr int32_t kIndexFormat = 57;
constexpr uint32_t kFrameSleepMs = 15;
constexpr uint32_t kStateCopyDestination = 0x400;
constexpr uint32_t kStateShaderResource = 0x80;
// Four corners of four halves each, 4 * 8 bytes; the coordinates below are four corners of two
// halves, 4 * 4 bytes.
constexpr size_t kPositionBytes = 32;
constexpr size_t kTexCoordBytes = 16;

// A built-in program: a resource block whose header names its entry, and a body.
struct ProgramData {
    uint32_t kind;
    const char* entryName;
};
constexpr ProgramData kPrograms[2] = {{0, "QuadVertex"}, {1, "QuadPixel"}};
constexpr uint32_t kProgramSizes[2] = {4281, 4395};

// Built on first use and kept for the process. The data pointer that AcquireProgram puts in a
// description therefore stays valid, and the bytes, and with them the cache key, are the same on
// every call.
const std::array<std::vector<uint8_t>, 2>& ProgramBlocks() {
    static const std::array<std::vector<uint8_t>, 2> blocks = [] {
        std::array<std::vector<uint8_t>, 2> made;
        for (int32_t i = 0; i < 2; ++i) {
            made[i].assign(kProgramSizes[i], 0);
            ResourceDataHeader header = {kResourceDataTag, kResourceDataWantsView, {}};
            std::snprintf(header.name, sizeof(header.name), "%s", kPrograms[i].entryName);
            std::memcpy(made[i].data(), &header, sizeof(header));
            for (size_t b = sizeof(header); b < made[i].size(); ++b)
                made[i][b] = static_cast<uint8_t>(b * 31 + i);
        }
        return made;
    }();
    return blocks;
}

// The key covers the data and the program's kind, so the two kinds never share an entry.
const CachedResourceRef* AcquireProgram(ResourceCache* cache, int32_t index) {
    if (cache == nullptr) return nullptr;
    const std::vector<uint8_t>& block = ProgramBlocks()[index];
    const uint32_t kind = kPrograms[index].kind;
    uint64_t key = ChecksumBytes(block.data(), block.size());
    // Continues the checksum from the key of the data, so one value depends on both.
    key = ChecksumBytes(&kind, sizeof(kind), key);
    // The key travels in a pointer-typed field; it is a number and must not be read through.
    ResourceDescription desc = {block.data(), static_cast<uint32_t>(block.size()),
                                reinterpret_cast<const void*>(static_cast<uintptr_t>(key)), 0};
    return index == 0 ? cache->AcquireKind0(desc, false) : cache->AcquireKind1(desc, false);
}

// Two halves (x, y) packed in 32 bits.
uint32_t HalfPair(float x, float y) {
    // The first value takes the low 16 bits: (1, 0) gives 0x00003c00 and (0, 1) gives 0x3c000000.
    // The two zeros fill the upper half of the 64-bit result, which the cast drops.
    const float values[4] = {x, y, 0.0f, 0.0f};
    return static_cast<uint32_t>(HalfFromFloat4(values));
}

// What one run of the animation draws with. The sheet and the programs belong to the callers and
// must outlive it; ShowSheet makes and releases the texture and the three buffers.
struct SheetQuad {
    const DecodedImage* sheet;
    LoadingSize cell;
    uint8_t* upload;  // pixels, then 32 position bytes, 16 coordinate bytes and the indices
    Texture* texture;
    GpuBuffer* positions;
    GpuBuffer* texCoords;
    GpuBuffer* indices;
    // Table 0 holds the positions and the texture coordinates, table 1 the sheet's texture, table
    // 2 the sampler.
    BindingTable* tables[3];
    const CachedResourceRef* programs[2];
};

// The three area functions build on one another, so the block's layout is set here alone. For a
// sheet of 131072 bytes the positions start at 131072, the coordinates at 131104 and the indices
// at 131120.
uint8_t* PositionArea(const SheetQuad& quad) {
    return quad.upload + quad.sheet->bytes;
}

uint8_t* TexCoordArea(const SheetQuad& quad) {
    return PositionArea(quad) + kPositionBytes;
}

uint8_t* IndexArea(const SheetQuad& quad) {
    return TexCoordArea(quad) + kTexCoordBytes;
}

const void* ProgramOf(const CachedResourceRef* ref) {
    return ref != nullptr ? ref->resource : nullptr;
}

// Turns a cell's column and row into fractions of the sheet. With cells of 256 by 256 on a sheet
// of 1024 by 512, column 1 and row 1 give 0.25 to 0.5 across and 0.5 to 1 down. The corners go out
// in the order of the positions, which the indices rely on.
void WriteCellTexCoords(const SheetQuad& quad, const LoadingCell& cell) {
    const float width = static_cast<float>(quad.sheet->width);
    const float height = static_cast<float>(quad.sheet->height);
    const float left = quad.cell.width * cell.column / width;
    const float right = quad.cell.width * (cell.column + kUnit) / width;
    const float top = quad.cell.height * cell.row / height;
    const float bottom = quad.cell.height * (cell.row + kUnit) / height;
    const uint32_t corners[4] = {HalfPair(left, top), HalfPair(right, top), HalfPair(left, bottom),
                                 HalfPair(right, bottom)};
    std::memcpy(TexCoordArea(quad), corners, sizeof(corners));
}

// Takes the buffer from the shader-read state to the copy state and back, so each update finds it
// in the state the last one left. The source has to lie in the upload block.
void RecordBufferUpdate(CommandRecord* record, GpuBuffer* buffer, const void* source, size_t size) {
    record->SwitchState(buffer, kStateShaderResource, kStateCopyDestination);
    record->CopyToBuffer(buffer, source, size);
    record->SwitchState(buffer, kStateCopyDestination, kStateShaderResource);
}

void DrawSheetFrame(const SheetQuad& quad, CommandRecord* record) {
    Texture* backBuffer = BackBuffers::Current();
    int32_t width = 0;
    int32_t height = 0;
    BackBuffers::GetSize(&width, &height);
    const SamplerRecord sampler = DefaultSampler();
    WriteBinding(quad.tables[0], 0, {nullptr, quad.positions, nullptr});
    WriteBinding(quad.tables[0], 1, {nullptr, quad.texCoords, nullptr});
    WriteBinding(quad.tables[1], 0, {quad.texture, nullptr, nullptr});
    WriteBinding(quad.tables[2], 0, {nullptr, nullptr, &sampler});
    // Starts zeroed; the viewport entries not set below stay 0.
    IndexedDraw draw = {};
    draw.target = backBuffer;
    // The viewport follows the back buffer's size, while the quad is laid out for the client area.
    draw.viewport[2] = static_cast<float>(width);
    draw.viewport[3] = static_cast<float>(height);
    draw.viewport[5] = kUnit;
    draw.scissor = DefaultScissor();
    draw.pipeline = DefaultPipelineState(255);
    draw.primitive = 5;
    draw.programs[0] = ProgramOf(quad.programs[0]);
    draw.programs[1] = ProgramOf(quad.programs[1]);
    draw.indexBuffer = quad.indices;
    draw.tables[0] = quad.tables[0];
    draw.tables[1] = quad.tables[1];
    draw.tables[2] = quad.tables[2];
    draw.indexCount = 6;
    record->DrawIndexed(draw);
    record->Close();
}

// Loops until the stop flag is set, recording one frame per pass. The cell comes from the time
// elapsed since the start, not from a frame counter, so a slow pass skips cells and the animation
// keeps its speed.
void PlaySheet(const SheetQuad& quad, BindingLayout* const (&layouts)[2]) {
    const uint64_t startTicks = GetTicks();
    int32_t lastWidth = 0;
    int32_t lastHeight = 0;
    CommandRecord record;
    while (!StopRequested()) {
        record.Clear();
        record.Begin(kRecordKind, "loading animation");
        record.BindLayouts(layouts[0], layouts[1]);
        // The tick difference is divided in double and only the quotient is narrowed, since a
        // float cannot hold a large tick count exactly.
        const float elapsed = static_cast<float>(static_cast<double>(GetTicks() - startTicks) /
                                                 static_cast<double>(GetTickFrequency()));
        const LoadingCell cell = LoadingAnimationCell(elapsed, g_settings);
        int32_t width = 0;
        int32_t height = 0;
        Display::GetClientSize(&width, &height);
        // The last size starts at 0 by 0, so the first frame with a real client size writes the
        // corner positions, which ShowSheet left as zeros. After that they are written again only
        // when the size changes.
        if (width != lastWidth || height != lastHeight) {
            LayoutLoadingQuad(quad.cell, {static_cast<float>(width), static_cast<float>(height)},
                              PositionArea(quad), &record, quad.positions);
            lastWidth = width;
            lastHeight = height;
        }
        WriteCellTexCoords(quad, cell);
        RecordBufferUpdate(&record, quad.texCoords, TexCoordArea(quad), kTexCoordBytes);
        DrawSheetFrame(quad, &record);
        RevealMainWindowOnce();
        record.Finish();
        // A second test, so that a stop during the frame does not cost one more sleep.
        if (StopRequested()) break;
        SleepMs(kFrameSleepMs);
    }
}

// Fills the upload block, makes the sheet's texture and buffers, uploads them and plays.
void ShowSheet(SheetQuad quad, BindingLayout* const (&layouts)[2]) {
    const uint32_t indexSize = BufferElementSize(kIndexFormat);
    // The index part is sized from the index format, but twelve bytes of 16-bit indices are copied
    // into it. The format's element size has to match the type of kQuadIndices.
    const size_t uploadBytes = quad.sheet->bytes + kPositionBytes + kTexCoordBytes + 6 * indexSize;
    uint32_t texCoords[4] = {HalfPair(0.0f, 0.0f), 0, 0, 0};
    for (int32_t i = 0; i < 3; ++i)
        texCoords[i + 1] = HalfPair(kInitialTexCoords[i][0], kInitialTexCoords[i][1]);
    // The quad was passed by value, so the pointers set from here on are this function's own. A
    // failed allocation returns before anything else has been made.
    quad.upload = static_cast<uint8_t*>(
        UploadAllocator::Allocate(kUploadAllocator, uploadBytes, kUploadAlignment, "loading animation"));
    if (quad.upload == nullptr) return;
    std::memcpy(quad.upload, quad.sheet->pixels, quad.sheet->bytes);
    std::memset(PositionArea(quad), 0, kPositionBytes + kTexCoordBytes);
    std::memcpy(IndexArea(quad), kQuadIndices, sizeof(kQuadIndices));
    quad.texture = CreateTexture({23, quad.sheet->width, quad.sheet->height, quad.sheet->format, 0x41, 1});
    quad.positions = CreateBuffer({28, kPositionBytes, 10, 8, 0x10008}, nullptr);
    quad.texCoords = CreateBuffer({28, kTexCoordBytes, 34, 4, 0x10008}, texCoords);
    quad.indices = CreateBuffer({28, 6 * indexSize, kIndexFormat, indexSize, 0x10002}, IndexArea(quad));
    quad.tables[0] = TakeBindingTable(layouts[0], 2);
    quad.tables[1] = TakeBindingTable(layouts[0], 1);
    quad.tables[2] = TakeBindingTable(layouts[1], 1);
    // Everything is created first and tested together; the draw needs all seven, and the releases
    // below are reached either way.
    const bool made = quad.texture != nullptr && quad.positions != nullptr && quad.texCoords != nullptr &&
                      quad.indices != nullptr && quad.tables[0] != nullptr && quad.tables[1] != nullptr &&
                      quad.tables[2] != nullptr;
    if (made) {
        CommandRecord record;
        record.Begin(kRecordKind, "loading sheet upload");
        record.CopyToTexture(quad.texture, kSlideSubresource, quad.upload, quad.sheet->bytes);
        record.CopyToBuffer(quad.indices, IndexArea(quad), 6 * indexSize);
        // The sheet is copied once and then stays readable by the shaders, so the frames in
        // PlaySheet need no further state switch for it.
        record.SwitchState(quad.texture, kStateCopyDestination, kStateShaderResource);
        record.Close();
        record.Submit();
        PlaySheet(quad, layouts);
    }
    ReleaseTexture(quad.texture);
    ReleaseBuffer(quad.positions);
    ReleaseBuffer(quad.texCoords);
    ReleaseBuffer(quad.indices);
}

// Reads the whole sheet file into a block of the current heap; false when it does not open
// or the read fails.
bool ReadSheetFile(const char* baseName, void** block, uint64_t* size) {
    FileStorage* storage = FileStorage::Get();
    char path[kPathCapacity];
    std::snprintf(path, sizeof(path), kLoadingSheetNameFormat, baseName);
    FileHandle file;
    if (storage == nullptr || !FileSucceeded(storage->Open(&file, path, kFileOpenRead))) return false;
    *block = nullptr;
    size_t bytesRead = 0;
    // The chain ends at the first step that fails, so the read is reached only with a size above 0
    // and a block to fill; a short read fails too. On success the block belongs to the caller, who
    // frees it with the size given back.
    bool read = FileSucceeded(storage->Size(file, size)) && *size > 0 &&
                (*block = MemAlloc(*size)) != nullptr &&
                storage->Read(file, 0, *size, *block, *size, &bytesRead) == 0 && bytesRead == *size;
    storage->Close(&file);
    if (read) return true;
    MemFree(*block, *size);
    return false;
}

void AnimateSheetFile(const char* baseName, BindingLayout* const (&layouts)[2],
                      const CachedResourceRef* const (&programs)[2]) {
    void* block = nullptr;
    uint64_t size = 0;
    if (!ReadSheetFile(baseName, &block, &size)) return;
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    int32_t backWidth = 0;
    int32_t backHeight = 0;
    Display::GetClientSize(&clientWidth, &clientHeight);
    BackBuffers::GetSize(&backWidth, &backHeight);
    // Brings the back buffers to the client size before the first frame, because DrawSheetFrame
    // takes its viewport from them.
    if (clientWidth != backWidth || clientHeight != backHeight)
        BackBuffers::NotifyResize(clientWidth, clientHeight);
    DecodedImage sheet = {};
    if (DecodeImageAs(block, size, kPixelFormatBc1Typeless, &sheet)) {
        SheetQuad quad = {};
        // The quad points at this local image, so it may be released only after ShowSheet has
        // returned.
        quad.sheet = &sheet;
        // The width of the sheet divided by its columns, which are frames over rows, rounded down
        // to whole pixels. A sheet of 1024 by 512 with 8 frames in 2 rows gives 1024 * 2 / 8 = 256
        // by 512 / 2 = 256.
        quad.cell = {std::floor(sheet.width * g_settings.rowCount / g_settings.frameCount),
                     std::floor(sheet.height / g_settings.rowCount)};
        quad.programs[0] = programs[0];
        quad.programs[1] = programs[1];
        ShowSheet(quad, layouts);
        // The upload block is read by the frames up to the last one, so it is given up only here.
        UploadAllocator::ReleasePending();
        ReleaseDecodedImage(&sheet);
    } else {
        char path[kPathCapacity];
        std::snprintf(path, sizeof(path), kLoadingSheetNameFormat, baseName);
        ReportBadImage(FileStorage::Get(), path, kImageUndecodableFormat);
    }
    MemFree(block, size);
}

}  // namespace

LoadingScreenSettings& GetLoadingScreenSettings() {
    return g_settings;
}

// Writes all the settings without a lock, so it must not run while the loading thread does.
void ResetLoadingScreenSettings() {
    g_settings = {};
}

// Packs the first value into the lowest 16 bits and the fourth into the highest: {1, 0, 0, 1}
// gives 0x3c00000000003c00. LayoutLoadingQuad stores the result as a corner's eight bytes.
uint64_t HalfFromFloat4(const float (&values)[4]) {
    uint64_t packed = 0;
    for (int32_t i = 0; i < 4; ++i) packed |= static_cast<uint64_t>(HalfFromFloat(values[i])) << (16 * i);
    return packed;
}

void LoadingScreenThreadMain(void*) {
    ThreadBodyBegin();
    // Read once into a local, so the push here and the pop at the end act on the same answer.
    Allocator* heap = GetProgramStartState().loadingHeap;
    if (heap != nullptr) HeapScope::Push(heap);
    if (g_settings.animationMode != 0) {
        LoadingAnimation(kLoadingSheetBaseName);
    } else {
        LoadingSlideshow();
    }
    ThreadBodyEnd();
    // Popped last, so ThreadBodyEnd still runs with the loading heap current.
    if (heap != nullptr) HeapScope::Pop();
}

void LoadingSlideshow() {
    FileStorage* storage = FileStorage::Get();
    SlideList slides = ListSlides(storage);
    const uint32_t count = slides.count;
    Texture* texture = CreateTexture(kSlideTextureDesc);
    // Starts at a slide picked by the clock: 17 ticks with 5 slides give index 2. The test for an
    // empty list also keeps the remainder from dividing by zero.
    uint32_t index = count > 0 ? static_cast<uint32_t>(GetTicks() % count) : 0;
    void* upload =
        UploadAllocator::Allocate(kUploadAllocator, kSlideBytes, kUploadAlignment, "loading slideshow");
    if (upload == nullptr || texture == nullptr) {
        // The thread returns no value, so the failure is left in the program's start state. The
        // slide list is released here as well, since it was made before the two resources.
        GetProgramStartState().loadingScreenStatus = {kGraphicsResourceFailure, nullptr};
        UploadAllocator::ReleasePending();
        ReleaseTexture(texture);
        ReleaseSlides(&slides);
        return;
    }
    SlideUpload slideUpload = {static_cast<uint8_t*>(upload), UploadContent::kNothing, 0};
    CommandRecord record;
    uint32_t presents = 0;
    // A stop is honoured only when presents is back at 0. If it comes after the first present of a
    // cycle, two more follow, taking presents from 1 to 2 to 0, and then the loop ends. A stop
    // before the first present shows nothing.
    while (count > 0 && !(StopRequested() && presents == 0)) {
        PresentSlide(storage, &slides, &index, &slideUpload, texture, &record);
        presents = (presents + 1) % kPresentCycle;
        // Goes straight back to the loop's test without changing the index, so the presents that
        // complete the cycle repeat the slide on screen and do not wait.
        if (StopRequested()) continue;
        index = (index + 1) % count;
        SleepUnlessStopped(g_settings.slideIntervalMs);
    }
    UploadAllocator::ReleasePending();
    ReleaseTexture(texture);
    ReleaseSlides(&slides);
}

// With 8 frames in 2 rows at 4 frames a second there are 4 columns and a cycle of 2 seconds. After
// 3.3 seconds the position is 1.3, the frame is floor(8 * 1.3 / 2) = 5, and the cell is column 1,
// row 1. The frame count, the row count and the rate must not be 0.
LoadingCell LoadingAnimationCell(float elapsedSeconds, const LoadingScreenSettings& settings) {
    const float columns = settings.frameCount / settings.rowCount;
    const float cycle = settings.frameCount / settings.framesPerSecond;
    const float position = std::fmod(elapsedSeconds, cycle);
    const float frame = std::floor(settings.frameCount * position / cycle);
    return {frame, std::fmod(frame, columns), std::floor(frame / columns)};
}

// Centres the quad in the window and writes its corners both to `destination`, which needs 32
// bytes, and to the position buffer. Neither side of the window may be 0, as both are divisors.
void LayoutLoadingQuad(LoadingSize cell, LoadingSize window, uint8_t* destination, CommandRecord* record,
                       GpuBuffer* positionBuffer) {
    // Both sides of the cell scale with the window's height alone, so the picture keeps its
    // proportions in a window of any width.
    const float k = window.height / kReferenceHeight;
    const float w = cell.width * k;
    const float h = cell.height * k;
    // A cell of 540 by 540 in a window of 1920 by 1080 has k = 1. Then x runs from 1380 / 1920 - 1
    // = -0.28125 to 0.28125, and y from 0.5 at the top to -0.5 at the bottom, which is 540 pixels
    // each way.
    const float x0 = 2 * kScale * (window.width - w) / window.width - kUnit;
    const float x1 = 2 * kScale * (window.width + w) / window.width - kUnit;
    const float y0 = kUnit - 2 * kScale * (window.height - h) / window.height;
    const float y1 = kUnit - 2 * kScale * (window.height + h) / window.height;
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    for (int32_t i = 0; i < 4; ++i) {
        const float values[4] = {corners[i][0], corners[i][1], kPositionTail[0], kPositionTail[1]};
        const uint64_t halves = HalfFromFloat4(values);
        std::memcpy(destination + 8 * i, &halves, sizeof(halves));
    }
    RecordBufferUpdate(record, positionBuffer, destination, kPositionBytes);
}

void LoadingAnimation(const char* sheetBaseName) {
    ResourceCache* cache = GetResourceCache();
    // Without a cache both references are null, and the draw is then given null programs.
    const CachedResourceRef* programs[2] = {AcquireProgram(cache, 0), AcquireProgram(cache, 1)};
    BindingLayout* layouts[2] = {CreateBindingLayout(3, 0, 1, "loading quad"),
                                 CreateBindingLayout(1, 1, 1, "loading sampler")};
    if (layouts[0] != nullptr && layouts[1] != nullptr) AnimateSheetFile(sheetBaseName, layouts, programs);
    // The layouts and the programs are released only after AnimateSheetFile has returned, because
    // its frames use them to the end.
    ReleaseBindingLayout(layouts[0]);
    ReleaseBindingLayout(layouts[1]);
    if (cache == nullptr) return;
    cache->Release(programs[0], false);
    cache->Release(programs[1], false);
}
