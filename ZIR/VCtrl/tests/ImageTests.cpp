/*
 * Checks image loading and saving against Pillow, an independent reader and writer of the same
 * formats. A Python script writes the fixtures once for the suite, the loader decodes them, and
 * the pixels are compared with colours computed again in C++. Saving runs the other way: a second
 * script prints the written file as text, which is parsed and compared. The tests share one
 * folder, so a file made by one stays there for the next and names must not clash. The last test
 * needs no files; it follows an image's cairo surface through freeing and replacement, watched by
 * two recording contexts.
 */
#include "RecordingGraphicsContext.h"
#include "ToolRunner.h"
#include "VImage.h"

#include <cairo.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using VCtrl::VImage;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// The patterns both sides compute: straight colours of pixel (x, y).
int R(int x, int y) { return (x * 40 + y * 7) % 256; }
// These must stay in step with the lambdas of the same names in the fixture script; a change on
// one side alone breaks the exact comparisons. At (3, 2) the green is 100 + 9 = 109.
int G(int x, int y) { return (y * 50 + x * 3) % 256; }
int B(int x, int y) { return (x * y * 13) % 256; }
// Adding even numbers to 15 keeps the alpha odd, even after the wrap at 256, so no fixture pixel
// is fully clear and loses its colour. (0, 0) gives 15 and (4, 0) gives 255.
int A(int x, int y) { return (x * 60 + y * 30 + 15) % 256; }

// Fixtures written by Pillow (and one interlaced PNG, which Pillow cannot
// write, by a few lines of Python over zlib).
const char kMakeFixtures[] = R"PY(
import sys, struct, zlib
from PIL import Image
d = sys.argv[1]
R = lambda x, y: (x * 40 + y * 7) % 256
G = lambda x, y: (y * 50 + x * 3) % 256
B = lambda x, y: (x * y * 13) % 256
A = lambda x, y: (x * 60 + y * 30 + 15) % 256
w, h = 7, 5
im = Image.new("RGBA", (w, h))
for y in range(h):
    for x in range(w):
        im.putpixel((x, y), (R(x, y), G(x, y), B(x, y), A(x, y)))
im.save(d + "/rgba.png")
g = Image.new("L", (w, h))
for y in range(h):
    for x in range(w):
        g.putpixel((x, y), R(x, y))
g.save(d + "/grey.png")
g16 = Image.new("I;16", (w, h))
for y in range(h):
    for x in range(w):
        g16.putpixel((x, y), R(x, y) * 257)
g16.save(d + "/grey16.png")
p = Image.new("P", (w, h))
p.putpalette([10, 20, 30, 200, 100, 0, 0, 255, 0, 90, 90, 250] + [0] * (256 * 3 - 12))
for y in range(h):
    for x in range(w):
        p.putpixel((x, y), (x + y) % 4)
p.save(d + "/palette.png")
# Adam7, RGB, 9 x 9 so every pass has pixels.
iw = ih = 9
passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
raw = b""
for (x0, y0, dx, dy) in passes:
    xs = list(range(x0, iw, dx)); ys = list(range(y0, ih, dy))
    if not xs or not ys: continue
    for y in ys:
        raw += b"\0" + bytes(c for x in xs for c in (R(x, y), G(x, y), B(x, y)))
def chunk(t, data):
    return struct.pack(">I", len(data)) + t + data + struct.pack(">I", zlib.crc32(t + data) & 0xffffffff)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", iw, ih, 8, 2, 0, 0, 1))
png += chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
open(d + "/interlaced.png", "wb").write(png)
# Headers that promise more than the editor takes.
for name, (bw, bh) in (("wide.png", (20000, 1)), ("many.png", (10000, 10000))):
    big = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", bw, bh, 8, 6, 0, 0, 0))
    big += chunk(b"IDAT", zlib.compress(b"\0" * 1000)) + chunk(b"IEND", b"")
    open(d + "/" + name, "wb").write(big)
# JPEG: 16 x 16 blocks of one colour each, so the lossy code keeps them close.
jw, jh = 32, 16
j = Image.new("RGB", (jw, jh))
for y in range(jh):
    for x in range(jw):
        j.putpixel((x, y), (200, 40, 90) if x < 16 else (30, 160, 220))
j.save(d + "/colour.jpg", quality=95)
jg = Image.new("L", (jw, jh))
for y in range(jh):
    for x in range(jw):
        jg.putpixel((x, y), 50 if x < 16 else 180)
jg.save(d + "/grey.jpg", quality=95)
)PY";

// Prints "w h mode" and then one "r g b a" line per pixel, row by row.
const char kReadBack[] = R"PY(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
print(im.width, im.height, im.format)
im = im.convert("RGBA")
for y in range(im.height):
    for x in range(im.width):
        print(*im.getpixel((x, y)))
)PY";

// Holds the parsed output of the read-back script. It stays at zero sizes with no pixels when the
// script fails, so the caller's checks on format and size then fail too.
struct Read
{
    int width = 0, height = 0;
    std::string format;
    // Straight red, green, blue, alpha, row by row: pixel (x, y) is at y * width + x.
    std::vector<std::array<int, 4>> pixels;
};

class Images : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite. The script's outcome is stored here, and
    // SetUp turns a failure into a failed assertion in each test.
    static void SetUpTestSuite()
    {
        ms_folder = TestTools::TempPath("w-images-" + std::to_string(::getpid()));
        std::filesystem::create_directories(ms_folder);
        ms_made = TestTools::Run({"/usr/bin/python3", "-c", kMakeFixtures, ms_folder}) == 0;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(ms_folder); }
    void SetUp() override { ASSERT_TRUE(ms_made) << "python3 with Pillow made no fixtures"; }
    // The default folder belongs to the class, not to an image, so one left set would change how
    // later tests resolve relative names.
    void TearDown() override { VImage::SetDefaultImageResourcePath(SString()); }

    static std::string Path(const std::string& name) { return ms_folder + "/" + name; }

    static Read ReadBack(const std::string& path)
    {
        Read read;
        const std::string out = Path("readback.txt");
        if (TestTools::RunWithOutput({"/usr/bin/python3", "-c", kReadBack, path}, out) != 0) return read;
        std::ifstream in(out);
        in >> read.width >> read.height >> read.format;
        // Reading stops at the first incomplete group of four, so the number of pixels tells
        // whether the output was whole.
        std::array<int, 4> p;
        while (in >> p[0] >> p[1] >> p[2] >> p[3]) read.pixels.push_back(p);
        return read;
    }

    // A file that cannot be opened gives an empty vector, which is why sizes are asserted before
    // pieces are cut out of the result.
    static std::vector<uint8_t> Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void Write(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    static std::string ms_folder;
    static bool ms_made;
};

std::string Images::ms_folder;
bool Images::ms_made = false;

// Packs alpha into the top byte, then red, green and blue, as a 32-bit cairo ARGB pixel holds
// them. Adding 127 before the division rounds to the nearest value: 40 at alpha 75 is 3000 / 255 =
// 11.76, and (3000 + 127) / 255 gives 12. The opaque (200, 40, 90) becomes 0xFFC8285A.
uint32_t Premultiplied(int r, int g, int b, int a)
{
    auto s = [a](int c) { return static_cast<uint32_t>((c * a + 127) / 255); };
    return (static_cast<uint32_t>(a) << 24) | (s(r) << 16) | (s(g) << 8) | s(b);
}

// Compares byte by byte, because the difference of two whole pixels would let a small error in
// alpha outweigh a large one in blue. A tolerance of 0 asks for equality.
void ExpectNear(uint32_t actual, uint32_t expected, int tolerance)
{
    for (int shift : {24, 16, 8, 0})
        EXPECT_NEAR(static_cast<int>((actual >> shift) & 0xFF), static_cast<int>((expected >> shift) & 0xFF), tolerance)
            << "byte at " << shift << std::hex << " actual " << actual << " expected " << expected;
}

} // namespace

TEST_F(Images, PillowFilesDecodeToTheirSizeAndPremultipliedPixels)
{
    struct Case
    {
        const char* file;
        int width, height;
        uint32_t (*expected)(int x, int y);
        int tolerance;
    };
    // The lossless files must match exactly, apart from the 16-bit grey, whose samples are reduced
    // to 8 bits and may be off by one. Its script stores each value times 257, which repeats the
    // byte: 40 becomes 0x2828. The JPEG cases get more room because the format is lossy.
    const Case cases[] = {
        {"rgba.png", 7, 5, [](int x, int y) { return Premultiplied(R(x, y), G(x, y), B(x, y), A(x, y)); }, 0},
        {"grey.png", 7, 5, [](int x, int y) { return Premultiplied(R(x, y), R(x, y), R(x, y), 255); }, 0},
        {"grey16.png", 7, 5, [](int x, int y) { return Premultiplied(R(x, y), R(x, y), R(x, y), 255); }, 1},
        {"palette.png", 7, 5,
         [](int x, int y) {
             // The same four colours, in the same order, as the start of the palette in the
             // fixture script. Pixel (3, 2) has index 5 % 4 = 1, which is (200, 100, 0).
             static const int palette[4][3] = {{10, 20, 30}, {200, 100, 0}, {0, 255, 0}, {90, 90, 250}};
             const int* c = palette[(x + y) % 4];
             return Premultiplied(c[0], c[1], c[2], 255);
         },
         0},
        {"interlaced.png", 9, 9, [](int x, int y) { return Premultiplied(R(x, y), G(x, y), B(x, y), 255); }, 0},
        {"colour.jpg", 32, 16,
         [](int x, int) { return x < 16 ? Premultiplied(200, 40, 90, 255) : Premultiplied(30, 160, 220, 255); }, 6},
        {"grey.jpg", 32, 16, [](int x, int) { return x < 16 ? Premultiplied(50, 50, 50, 255) : Premultiplied(180, 180, 180, 255); }, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        VObjectRef<VImage> image = VImage::LoadImage(SString(Path(c.file).c_str()));
        ASSERT_TRUE(image);
        ASSERT_NE(image->GetPlatformHandle(), nullptr);
        EXPECT_EQ(cairo_image_surface_get_format(image->GetPlatformHandle()), CAIRO_FORMAT_ARGB32);
        EXPECT_EQ(image->GetName(), SString(Path(c.file).c_str()));
        ASSERT_EQ(image->GetWidth(), static_cast<unsigned>(c.width));
        ASSERT_EQ(image->GetHeight(), static_cast<unsigned>(c.height));
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                // The decoder's smooth chroma blends the two columns at the edge.
                if (c.tolerance > 1 && (x == 15 || x == 16)) continue;
                SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
                ExpectNear(image->GetPixel(x, y), c.expected(x, y), c.tolerance);
            }
    }
}

TEST_F(Images, RelativeNamesResolveInsideTheDefaultFolder)
{
    // The file exists in the suite's folder, but no default folder is set yet, so the bare name
    // finds nothing. The same name loads once the folder is set.
    EXPECT_FALSE(VImage::LoadImage(SString("rgba.png")));
    VImage::SetDefaultImageResourcePath(SString(ms_folder.c_str()));
    VObjectRef<VImage> image = VImage::LoadImage(SString("rgba.png"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 7u);
    EXPECT_FALSE(VImage::LoadImage(SString("missing.png")));
    EXPECT_FALSE(VImage::LoadImage(SString()));
}

TEST_F(Images, SavedFilesReadBackInPillow)
{
    // A picture with opaque, half-transparent and clear parts.
    // Each part fills whole 16 x 16 blocks, so JPEG's blocks stay apart.
    auto image = VFoundation::MakeRef<VImage>(32, 32);
    // The fills replace pixels and do not blend, so their order matters: the first covers the
    // whole picture, the second makes the right half half-transparent, and the third clears the
    // lower left quarter. Only the upper left stays opaque.
    image->FillRect(0, 0, 32, 32, Premultiplied(200, 40, 90, 255));
    image->FillRect(16, 0, 16, 32, Premultiplied(30, 160, 220, 128));
    image->FillRect(0, 16, 16, 16, 0u);
    struct Case
    {
        const char* file;
        const char* format;
        int tolerance;
    };
    for (const Case& c : {Case{"out.png", "PNG", 1}, Case{"OUT.PNG", "PNG", 1}, Case{"out.jpg", "JPEG", 6},
                          Case{"out.JPEG", "JPEG", 6}})
    {
        SCOPED_TRACE(c.file);
        const std::string path = Path(c.file);
        ASSERT_TRUE(VImage::SaveImage(SString(path.c_str()), image));
        const Read read = ReadBack(path);
        EXPECT_EQ(read.format, c.format);
        ASSERT_EQ(read.width, 32);
        ASSERT_EQ(read.height, 32);
        ASSERT_EQ(read.pixels.size(), 32u * 32u);
        const bool jpeg = std::string(c.format) == "JPEG";
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
                const auto& p = read.pixels[static_cast<size_t>(y * 32 + x)];
                // Pillow hands back straight colours, so these are the values before
                // premultiplying. For PNG the tolerance of 1 covers the rounding there and back:
                // 30 at alpha 128 is stored as 15, and 15 * 255 / 128 is 29.88.
                std::array<int, 4> want = x >= 16 ? std::array<int, 4>{30, 160, 220, 128}
                                                  : std::array<int, 4>{200, 40, 90, 255};
                if (x < 16 && y >= 16) want = {0, 0, 0, 0};
                // The lossy code lets colours run into each other along the borders between the
                // parts, so the pixels on both sides of them are left out.
                if (jpeg && (x == 15 || x == 16 || y == 15 || y == 16)) continue;
                // JPEG has no alpha channel, so the expected colour is scaled by it first: (30,
                // 160, 220) at 128 becomes (15, 80, 110), and the clear part becomes black.
                if (jpeg)
                {
                    // As the picture shows over black, opaque.
                    for (int i = 0; i < 3; ++i) want[static_cast<size_t>(i)] = want[static_cast<size_t>(i)] * want[3] / 255;
                    // Set after the loop, which still needs the old alpha for its scaling.
                    want[3] = 255;
                }
                for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(p[i], want[i], c.tolerance) << i;
            }
    }
    // Another extension writes nothing; nor does an empty image.
    const std::string gif = Path("out.gif");
    EXPECT_FALSE(VImage::SaveImage(SString(gif.c_str()), image));
    EXPECT_FALSE(std::filesystem::exists(gif));
    EXPECT_FALSE(VImage::SaveImage(SString(Path("noext").c_str()), image));
    VObjectRef<VImage> none;
    EXPECT_FALSE(VImage::SaveImage(SString(Path("none.png").c_str()), none));
    // An image object without pixels, unlike the null reference before it. Saving must refuse
    // both, and here must not leave a file behind.
    auto empty = VImage::NewTyped();
    EXPECT_FALSE(VImage::SaveImage(SString(Path("empty.png").c_str()), empty));
    EXPECT_FALSE(std::filesystem::exists(Path("empty.png")));
}

TEST_F(Images, HostileFilesGiveAnEmptyImageAtOnce)
{
    const std::vector<uint8_t> png = Bytes(Path("rgba.png"));
    const std::vector<uint8_t> jpeg = Bytes(Path("colour.jpg"));
    ASSERT_GT(png.size(), 40u);
    ASSERT_GT(jpeg.size(), 200u);
    Write(Path("cut.png"), std::vector<uint8_t>(png.begin(), png.begin() + static_cast<long>(png.size() / 2)));
    Write(Path("cut.jpg"), std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2)));
    // 33 bytes are the 8 of the PNG signature and the 25 of the IHDR chunk: length, type, 13 bytes
    // of data and checksum. The size is announced, but no pixel data follows.
    Write(Path("header.png"), std::vector<uint8_t>(png.begin(), png.begin() + 33));
    Write(Path("text.png"), std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'});
    // A JPEG whose frame claims 20000 x 20000.
    std::vector<uint8_t> huge = jpeg;
    // Looks for the baseline frame marker FF C0. Two length bytes and one precision byte follow
    // it, then height and width, high byte first: 0x4E20 is 20000. The loop bound keeps i + 8
    // inside the vector.
    for (size_t i = 0; i + 9 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0)
        {
            huge[i + 5] = 0x4E; huge[i + 6] = 0x20; // height
            huge[i + 7] = 0x4E; huge[i + 8] = 0x20; // width
            break;
        }
    Write(Path("huge.jpg"), huge);
    // 40 MiB, a PNG in front.
    {
        std::vector<uint8_t> big = png;
        Write(Path("big.png"), big);
        // Lengthening the file this way fills it with zero bytes. It still begins with a whole,
        // valid picture, so what gets it refused is what comes after, not its header.
        ASSERT_EQ(::truncate(Path("big.png").c_str(), 40 * 1024 * 1024), 0);
    }
    // Opening a pipe for reading normally waits for a writer, and there is none here. A loader
    // that simply opened the name would hang, not fail.
    ASSERT_EQ(::mkfifo(Path("fifo.png").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(Path("folder.png").c_str(), 0700), 0);

    // The two devices are opposite extremes: reading /dev/zero never reaches an end, while
    // /dev/null ends at once.
    for (const std::string& name : {Path("wide.png"), Path("many.png"), Path("cut.png"), Path("cut.jpg"),
                                    Path("header.png"), Path("text.png"), Path("huge.jpg"), Path("big.png"),
                                    Path("fifo.png"), Path("folder.png"), std::string("/dev/zero"),
                                    std::string("/dev/null")})
    {
        SCOPED_TRACE(name);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(VImage::LoadImage(SString(name.c_str())));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
    // From bytes as well.
    const VFoundation::VData bytes(png.data(), png.size() / 2);
    EXPECT_FALSE(VImage::LoadImage(bytes, SString("cut")));
    const VFoundation::VData whole(png.data(), png.size());
    // The complete bytes load, so the refusal just before comes from the cut and not from loading
    // out of memory.
    EXPECT_TRUE(VImage::LoadImage(whole, SString("whole")));
}

TEST(VImagePlatform, HandlesAndFreeingReachEveryLiveContext)
{
    // Two contexts live at once, because freeing an image has to reach both of their caches, not
    // just the latest one.
    VCtrl::TestSupport::RecordingGraphicsContext first;
    VCtrl::TestSupport::RecordingGraphicsContext second;
    auto image = VFoundation::MakeRef<VImage>(3, 2);
    ASSERT_NE(image->GetPlatformHandle(), nullptr);
    image->FreeMemory();
    EXPECT_EQ(image->GetPlatformHandle(), nullptr);
    EXPECT_EQ(first.GetLog(), std::vector<std::string>{"RemoveImageFromCache(3, 2)"});
    EXPECT_EQ(second.GetLog(), std::vector<std::string>{"RemoveImageFromCache(3, 2)"});
    // Nothing to free a second time.
    image->FreeMemory();
    EXPECT_EQ(first.GetLog().size(), 1u);

    // A new surface takes the size; null keeps it.
    image->InitalizeImage(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 5, 4), SString("five"));
    EXPECT_EQ(image->GetName(), SString("five"));
    EXPECT_EQ(image->GetWidth(), 5u);
    EXPECT_EQ(image->GetHeight(), 4u);
    first.ClearLog();
    // The contexts are told with the old size, 5 by 4, so the notice goes out before the image
    // takes over 2 by 9 from the new surface.
    image->SetPlatformHandle(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 9));
    EXPECT_EQ(first.GetLog(), std::vector<std::string>{"RemoveImageFromCache(5, 4)"});
    EXPECT_EQ(image->GetHeight(), 9u);
    // Null drops the pixels but leaves the size at 2 by 9. IsEmpty is true all the same, so it
    // does not go by width and height.
    image->SetPlatformHandle(nullptr);
    EXPECT_EQ(image->GetPlatformHandle(), nullptr);
    EXPECT_EQ(image->GetWidth(), 2u);
    EXPECT_EQ(image->GetHeight(), 9u);
    EXPECT_TRUE(image->IsEmpty());
}
