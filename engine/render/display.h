#pragma once

// The headless display behind the main window, and the few render calls that draw on it
// before the game is built: textures, the upload allocator and command records. Nothing is
// drawn for real; a texture keeps a checksum of its content, and each finished record that
// draws puts a present on the display's list, so tests can read what the screen showed and
// in which order.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Display {

// The display's check of the main window: 1 when the window exists and has a client area.
uint8_t Check();
// The call that follows the check: the display takes the window as its output.
void AttachOutput();
bool IsOutputAttached();
// Shows or hides the main window.
void Show(bool show);
int32_t ShowCount();
// The main window's client size in pixels (0 x 0 without a window).
void GetClientSize(int32_t* width, int32_t* height);

// One frame put on screen: the checksum of the full-screen texture drawn (0 when the record
// drew nothing).
struct PresentRecord {
    uint64_t checksum;
    uint8_t drewTexture;
};
std::vector<PresentRecord> Presents();
int32_t PresentCount();

// No presents, no show calls, output detached.
void Reset();

}  // namespace Display

// The checksum textures keep of their content: FNV-1a over the bytes. A checksum is
// continued over more bytes by passing it as the seed.
constexpr uint64_t kChecksumSeed = 0xcbf29ce484222325ull;
uint64_t ChecksumBytes(const void* data, size_t size, uint64_t seed = kChecksumSeed);

struct TextureCreateDesc {
    int32_t kind;
    int32_t width;
    int32_t height;
    int32_t format;
    uint32_t flags;
    int32_t levels;
};

struct Texture {
    TextureCreateDesc desc;
    uint64_t checksum;  // of the last content copied in; 0 before the first copy
};

// Allocated from the current heap; null for a size of 0 or below or when allocation fails.
Texture* CreateTexture(const TextureCreateDesc& desc);
// With the same current heap as at creation; null is ignored.
void ReleaseTexture(Texture* texture);
int32_t LiveTextureCount();

// Blocks of staging memory taken from the current heap and kept pending until released
// together; a block is given back to the heap it came from.
namespace UploadAllocator {
constexpr int32_t kMaxPending = 8;
// Null when `size` is 0, the pending list is full or the heap has no room.
void* Allocate(int32_t allocator, size_t size, size_t alignment, const char* name);
void ReleasePending();
int32_t PendingCount();
}  // namespace UploadAllocator

// The element size in bytes of a buffer format (R16_UINT 57: 2, R16G16_FLOAT 34: 4,
// R16G16B16A16_FLOAT 10: 8); 0 for a format buffers do not take.
uint32_t BufferElementSize(int32_t format);

struct BufferCreateDesc {
    int32_t kind;
    uint32_t size;
    int32_t format;
    uint32_t stride;
    uint32_t usage;
};

struct GpuBuffer {
    BufferCreateDesc desc;
    uint64_t checksum;  // of the content; 0 while it has none
};

// Allocated from the current heap; `initialData` (desc.size bytes) may be null.
GpuBuffer* CreateBuffer(const BufferCreateDesc& desc, const void* initialData);
void ReleaseBuffer(GpuBuffer* buffer);
int32_t LiveBufferCount();

// A sampler description; the engine keeps a default one to copy from.
struct SamplerRecord {
    uint32_t filter;
    uint32_t address[3];
    float lodBias;
    uint32_t maxAnisotropy;
};
const SamplerRecord& DefaultSampler();

struct ScissorRect {
    int32_t left, top, right, bottom;
};
const ScissorRect& DefaultScissor();

struct PipelineState {
    uint32_t blendMask;
    uint32_t stencilValue;
};
PipelineState DefaultPipelineState(uint32_t stencilValue);

// What one binding-table entry names: a texture, a buffer or a sampler.
struct Binding {
    const Texture* texture;
    const GpuBuffer* buffer;
    const SamplerRecord* sampler;
};

struct BindingTable {
    int32_t entryCount;
    Binding entries[2];
};

// A binding layout owns the tables taken from it; they go with it.
struct BindingLayout {
    static constexpr int32_t kMaxTables = 2;
    int32_t values[3];
    const char* name;
    int32_t tableCount;
    BindingTable tables[kMaxTables];
};

BindingLayout* CreateBindingLayout(int32_t first, int32_t second, int32_t third, const char* name);
void ReleaseBindingLayout(BindingLayout* layout);
int32_t LiveBindingLayoutCount();
// Null when the layout has no room left or the entry count is not 1 or 2.
BindingTable* TakeBindingTable(BindingLayout* layout, int32_t entryCount);
// An entry outside the table is a failed check.
void WriteBinding(BindingTable* table, int32_t entry, const Binding& binding);

// The swap chain's back buffers, as large as the window's client area once told of a resize.
namespace BackBuffers {
Texture* Current();
void GetSize(int32_t* width, int32_t* height);
void NotifyResize(int32_t width, int32_t height);
int32_t ResizeCount();
void Reset();
}  // namespace BackBuffers

// A draw of indexed primitives into one render target.
struct IndexedDraw {
    Texture* target;
    float clear[4];
    float viewport[6];  // x, y, width, height, near and far depth
    ScissorRect scissor;
    PipelineState pipeline;
    int32_t primitive;
    const void* programs[2];
    const GpuBuffer* indexBuffer;
    const BindingTable* tables[3];
    int32_t indexCount;
};

// A list of draw commands that runs when it is submitted or finished. Copies read their
// source when the record runs, as a GPU reads an upload block after submission.
class CommandRecord {
public:
    static constexpr int32_t kCapacity = 16;
    static constexpr int32_t kFullScreenParamCount = 9;

    void Clear();
    void Begin(int32_t kind, const char* name);
    // Recording into a full or closed record is a failed check; the command is dropped.
    void CopyToTexture(Texture* texture, uint64_t subresource, const void* source, size_t size);
    void CopyToBuffer(GpuBuffer* buffer, const void* source, size_t size);
    void SwitchState(const void* resource, uint32_t from, uint32_t to);
    void BindLayouts(const BindingLayout* first, const BindingLayout* second);
    void DrawFullScreenTexture(Texture* texture, const uint32_t (&params)[kFullScreenParamCount]);
    // One indexed draw per record; a second is a failed check.
    void DrawIndexed(const IndexedDraw& draw);
    // Ends recording until the next Clear.
    void Close();
    // Runs the commands without putting a frame on screen.
    void Submit();
    // Runs the commands and puts the frame on screen.
    void Finish();
    int32_t CommandCount() const { return count_; }
    int32_t Kind() const { return kind_; }
    const char* Name() const { return name_; }

private:
    enum class Op : uint8_t { kCopyTexture, kCopyBuffer, kSwitch, kBind, kDrawFullScreen, kDrawIndexed };
    struct Command {
        Op op;
        Texture* texture;
        GpuBuffer* buffer;
        const void* source;
        size_t size;
    };
    bool Append(const Command& command);
    // Runs the commands; the present of the last draw, if any.
    Display::PresentRecord Run();

    Command commands_[kCapacity] = {};
    IndexedDraw indexedDraw_ = {};
    int32_t count_ = 0;
    int32_t kind_ = 0;
    const char* name_ = nullptr;
    bool hasIndexedDraw_ = false;
    bool closed_ = false;
};
