/*
 * Checks image decoding and the commands that import, save, copy and paste pictures. Sample files
 * are made in memory by the encoders here and in the fixtures, so a decoded picture can be
 * compared with the pixels it came from. The command tests work on a temporary folder and on a
 * fake clipboard handed over through Services, then read the resulting files back. Failure cases
 * compare the message and, in several tests, also check that files or clipboard were left as they
 * were.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <regex>

#include "commands/file/images/image_commands.h"
#include "image_fixtures.h"
#include "lib/base64.h"
#include "lib/image_codec/image_codec.h"
#include "support/temp_dir.h"

namespace vardik_lib::test {
namespace {

namespace fs = std::filesystem;
using namespace vardik_lib::commands::file;
using vardik_platform::RgbaImage;

// The stb writer may call this many times for one picture, so the bytes are appended to the string
// that context points to.
void append_bytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// JPEG stores no alpha and loses detail even at quality 95, so the tests compare only the size of
// such pictures, not their pixels.
std::string jpeg_of(const RgbaImage& image) {
  std::string out;
  stbi_write_jpg_to_func(append_bytes, &out, static_cast<int>(image.width), static_cast<int>(image.height), 4,
                         image.pixels.data(), 95);
  return out;
}

// With four components stb writes the alpha channel into the BMP too, which lets the tests demand
// identical pixels.
std::string bmp_of(const RgbaImage& image) {
  std::string out;
  stbi_write_bmp_to_func(append_bytes, &out, static_cast<int>(image.width), static_cast<int>(image.height), 4,
                         image.pixels.data());
  return out;
}

// A PNG that declares a size and carries no pixels.
std::string png_header(uint32_t width, uint32_t height) {
  RgbaImage tiny = pattern_image(1, 1);
  std::string png = png_of(tiny);
  // PNG stores numbers with the highest byte first: 11000 is 0x2AF8 and becomes 00 00 2A F8.
  const auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  // The width starts at byte 16, after the 8-byte signature, the 4-byte chunk length and the
  // 4-byte chunk name. Eight bytes replace width and height together, and the file length stays
  // the same.
  png.replace(16, 8, be32(width) + be32(height));  // stb checks no CRC
  return png;
}

TEST(ImageDecode, DecoderFollowsTheExtension) {
  const RgbaImage picture = pattern_image(5, 3);
  struct Case {
    std::string bytes;
    std::string extension;
    std::string error;  // empty: decodes to the picture
    bool exact = true;
  };
  // The extension alone picks the decoder, with case ignored, so PNG bytes named jpg are refused
  // instead of being recognised. 11000x10000 is 110,000,000 pixels, above the limit of
  // 100,000,000, and gets the size message although the file has no such pixel data. The last case
  // is a bare signature.
  const Case cases[] = {
      {png_of(picture), "png", ""},
      {png_of(picture), "PNG", ""},
      {webp_of(picture), "webp", ""},
      {bmp_of(picture), "bmp", ""},
      {jpeg_of(picture), "jpg", "", false},
      {jpeg_of(picture), "jpeg", "", false},
      {png_of(picture), "jpg", "The file is not a JPEG image"},
      {jpeg_of(picture), "png", "The file is not a PNG image"},
      {webp_of(picture), "gif", "The file is not a GIF image"},
      {png_of(picture), "svg", "Unsupported image format: .svg"},
      {png_of(picture), "", "The image format cannot be told: the file name has no extension"},
      {png_header(11000, 10000), "png", "The image is too large: 11000x10000 pixels (at most 100000000)"},
      {std::string("\x89PNG\r\n\x1a\n", 8), "png", "Invalid PNG image: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension + " / " + c.error);
    auto decoded = image_codec::decode_rgba(c.bytes, c.extension);
    if (!c.error.empty()) {
      ASSERT_FALSE(decoded);
      // Only the start is compared, so a case can give a fixed prefix and leave the detail after
      // it open.
      EXPECT_TRUE(decoded.error().starts_with(c.error)) << decoded.error();
      continue;
    }
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->width, 5u);
    EXPECT_EQ(decoded->height, 3u);
    if (c.exact) {
      EXPECT_EQ(decoded->pixels, picture.pixels);
    }
  }
  auto gif = image_codec::decode_rgba(one_pixel_gif(), "gif");
  ASSERT_TRUE(gif) << gif.error();
  EXPECT_EQ(gif->pixels, (std::vector<uint8_t>{255, 0, 0, 255}));
}

// The export's door: the content names the format, whatever the file was called.
TEST(ImageDecode, ContentTellsTheFormat) {
  const RgbaImage picture = pattern_image(5, 3);
  std::vector<uint8_t> rgb;
  for (size_t at = 0; at < picture.pixels.size(); at += 4) {
    // Copies three bytes of every four, so alpha is dropped and the colours are not blended with a
    // background. The 60 bytes of the 5x3 picture become 45.
    rgb.insert(rgb.end(), picture.pixels.begin() + at, picture.pixels.begin() + at + 3);
  }
  struct Case {
    std::string bytes;
    std::string error;  // empty: 5x3
    bool exact = true;
  };
  // The byte counts are given for strings that hold zero bytes, which would otherwise end the
  // literal early. The RIFF case has enough of a header to be taken for WebP but stops before any
  // picture data, so its error differs from that of unknown bytes.
  const Case cases[] = {
      {png_of(picture), ""},
      {webp_of(picture), ""},
      {bmp_of(picture), ""},
      {jpeg_of(picture), "", false},
      {png_header(11000, 10000), "The image is too large: 11000x10000 pixels (at most 100000000)"},
      {std::string("\x89PNG\r\n\x1a\n", 8), "Invalid PNG image: "},
      {std::string("RIFF\0\0\0\0WEBPVP8 ", 16), "Invalid WebP image header"},
      {std::string(3, '\0'), "The image format could not be read"},
      {"", "The image format could not be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // Reading the size and decoding must agree: both give the same dimensions for a good file and
    // the same error prefix for a bad one.
    auto size = image_codec::read_image_size(c.bytes);
    auto decoded = image_codec::decode_rgb(c.bytes);
    if (!c.error.empty()) {
      ASSERT_FALSE(size);
      ASSERT_FALSE(decoded);
      EXPECT_TRUE(size.error().starts_with(c.error)) << size.error();
      EXPECT_TRUE(decoded.error().starts_with(c.error)) << decoded.error();
      continue;
    }
    ASSERT_TRUE(size) << size.error();
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(size->width, 5u);
    EXPECT_EQ(size->height, 3u);
    EXPECT_EQ(decoded->width, 5u);
    EXPECT_EQ(decoded->height, 3u);
    EXPECT_EQ(decoded->pixels.size(), rgb.size());
    if (c.exact) {
      EXPECT_EQ(decoded->pixels, rgb);
    }
  }
  auto gif = image_codec::decode_rgb(one_pixel_gif());
  ASSERT_TRUE(gif) << gif.error();
  EXPECT_EQ(gif->pixels, (std::vector<uint8_t>{255, 0, 0}));
}

TEST(ImportImage, NamesExtensionsAndClashes) {
  TempDir dir;
  const fs::path workspace = dir.path() / "ws";
  // Neither the workspace nor its images folder exists yet; the import has to create them.
  const std::string images = (workspace / "images").string();
  write_file(dir.path() / "photo.JPG", "jpeg bytes");
  write_file(dir.path() / "diagram.svg", "<svg/>");
  write_file(dir.path() / "noext", "raw");
  write_file(dir.path() / "name.", "dot");

  // The optional number before the extension is there for names already taken within the same
  // second.
  const std::regex stamp(R"(images/imported-\d{8}-\d{6}(-\d+)?\.(jpg|png))");
  struct Case {
    std::string source;
    std::string extension;
  };
  // jpg is kept in lower case, while svg, a missing extension and a bare trailing dot all end up
  // as .png. Only the name changes: the bytes are copied without conversion, as the comparison at
  // the end of the loop shows.
  for (const Case& c : {Case{"photo.JPG", ".jpg"}, Case{"diagram.svg", ".png"}, Case{"noext", ".png"},
                        Case{"name.", ".png"}}) {
    auto answer = import_image(workspace.string(), images, (dir.path() / c.source).string());
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_TRUE(std::regex_match(*answer, stamp)) << *answer;
    EXPECT_TRUE(answer->ends_with(c.extension)) << *answer;
    EXPECT_EQ(read_file(workspace / *answer), read_file(dir.path() / c.source));
  }

  // Same second, same extension: the second import gets its own name, the first stays.
  write_file(dir.path() / "a.png", "first");
  write_file(dir.path() / "b.png", "second");
  auto first = import_image(workspace.string(), images, (dir.path() / "a.png").string());
  auto second = import_image(workspace.string(), images, (dir.path() / "b.png").string());
  ASSERT_TRUE(first && second);
  // Holds whether or not the clock moves to the next second between the two imports, so the test
  // does not depend on timing.
  EXPECT_NE(*first, *second);
  EXPECT_EQ(read_file(workspace / *first), "first");
  EXPECT_EQ(read_file(workspace / *second), "second");
}

TEST(ImportImage, MissingSourceAndForeignImageFolder) {
  TempDir dir;
  const fs::path workspace = dir.path() / "ws";
  const fs::path folder = dir.path() / "made" / "on" / "demand";
  auto missing = import_image(workspace.string(), folder.string(), (dir.path() / "nope.png").string());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Source image file does not exist");
  // The target folder is created before the source is checked, so it exists even after this
  // failure.
  EXPECT_TRUE(fs::is_directory(folder));

  // Written elsewhere than <workspace>/images: the answer is the file itself.
  write_file(dir.path() / "x.gif", "gif");
  auto answer = import_image(workspace.string(), folder.string(), (dir.path() / "x.gif").string());
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_TRUE(answer->starts_with(folder.string() + "/imported-")) << *answer;
  EXPECT_EQ(read_file(*answer), "gif");

  // The workspace's own folder reached through a link still counts as its own.
  fs::create_directories(workspace / "images");
  fs::create_directory_symlink(workspace / "images", dir.path() / "alias");
  // The folder is compared with links resolved, so alias counts as the workspace's images folder
  // and the answer is a relative path, not one through alias.
  auto linked = import_image(workspace.string(), (dir.path() / "alias").string(), (dir.path() / "x.gif").string());
  ASSERT_TRUE(linked);
  EXPECT_TRUE(linked->starts_with("images/imported-")) << *linked;
}

TEST(SaveClipboardImage, WritesThePictureAsPng) {
  TempDir dir;
  const fs::path workspace = dir.path() / "ws";
  const std::string images = (workspace / "images").string();
  FakeClipboard clipboard;
  vardik_platform::Services services;
  services.clipboard = &clipboard;

  auto empty = save_clipboard_image(services, workspace.string(), images);
  ASSERT_FALSE(empty);
  // This text comes from the fake clipboard, so the command passes the clipboard's own error on
  // unchanged.
  EXPECT_EQ(empty.error(), "The clipboard holds no image");

  RgbaImage picture = pattern_image(7, 4);
  picture.pixels.insert(picture.pixels.end(), {1, 2, 3});  // extra bytes are ignored
  clipboard.image = picture;
  auto first = save_clipboard_image(services, workspace.string(), images);
  auto second = save_clipboard_image(services, workspace.string(), images);
  ASSERT_TRUE(first && second) << (first ? second.error() : first.error());
  // Pasted names carry nine more digits than imported ones, with the same optional number for a
  // clash.
  EXPECT_TRUE(std::regex_match(*first, std::regex(R"(images/pasted-\d{8}-\d{6}-\d{9}(-\d+)?\.png)"))) << *first;
  EXPECT_NE(*first, *second);
  auto decoded = image_codec::decode_rgba(read_file(workspace / *first), "png");
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->width, 7u);
  EXPECT_EQ(decoded->height, 4u);
  EXPECT_EQ(decoded->pixels, pattern_image(7, 4).pixels);

  // The first buffer is one byte short: 7x4 pixels need 112 bytes and it has 111. In the second,
  // 2^31 x 2^31 x 4 is 2^64, which wraps to 0 in 64 bits, so an unchecked product would make 16
  // bytes look like enough.
  const RgbaImage short_buffers[] = {
      {7, 4, std::vector<uint8_t>(7 * 4 * 4 - 1)},
      {0x80000000u, 0x80000000u, std::vector<uint8_t>(16)},  // the byte count overflows
  };
  for (const RgbaImage& bad : short_buffers) {
    clipboard.image = bad;
    auto refused = save_clipboard_image(services, workspace.string(), images);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Failed to create image buffer");
  }
  // Just the two good pastes are on disk; the refused pictures left no file behind.
  EXPECT_EQ(list_names(workspace / "images").size(), 2u);
}

TEST(SaveImageToFile, SourceTypes) {
  TempDir dir;
  const fs::path dest = dir.path() / "out.png";
  write_file(dir.path() / "src.png", "local bytes");
  struct Case {
    std::string type;
    std::string data;
    std::string error;  // empty: dest then holds `written`
    std::string written;
  };
  const std::string local = (dir.path() / "src.png").string();
  const std::string gone = (dir.path() / "gone.png").string();
  // The type is matched with case, so Local is unknown. Base64 is read strictly: a data URL prefix
  // fails at its colon (byte 58, offset 4), and line breaks and missing padding are refused. In
  // Zg== the g is 32, binary 100000, whose four spare low bits are zero; h is 33 and sets one of
  // them, so Zh== is refused at offset 1.
  const Case cases[] = {
      {"local", local, "", "local bytes"},
      {"base64", base64::encode(std::string_view("\x89PNG data")), "", "\x89PNG data"},
      {"local", gone, "Source file does not exist: " + gone, ""},
      {"Local", local, "Unknown source type: Local", ""},
      {"base64", "data:image/png;base64,AAAA", "Invalid symbol 58, offset 4.", ""},
      {"base64", "Zg==", "", "f"},
      {"base64", "Zh==", "Invalid symbol 104, offset 1.", ""},  // trailing bits not zero
      {"base64", "QR==", "Invalid symbol 82, offset 1.", ""},
      {"base64", "Zm9v\nYg==", "Invalid symbol 10, offset 4.", ""},
      {"base64", "Zm9vYg", "Invalid padding", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " " + c.data);
    // Put back before each case, so a success must replace existing content and a failure must
    // leave it in place.
    write_file(dest, "before");
    auto saved = save_image_to_file(c.type, c.data, dest.string());
    if (c.error.empty()) {
      ASSERT_TRUE(saved) << saved.error();
      EXPECT_EQ(read_file(dest), c.written);
    } else {
      ASSERT_FALSE(saved);
      EXPECT_EQ(saved.error(), c.error);
      EXPECT_EQ(read_file(dest), "before");
    }
  }
}

TEST(CopyImageToClipboard, DecodesByExtension) {
  TempDir dir;
  FakeClipboard clipboard;
  vardik_platform::Services services;
  services.clipboard = &clipboard;
  const RgbaImage picture = pattern_image(3, 2);
  write_file(dir.path() / "a.webp", webp_of(picture));
  // PNG bytes under a jpg name: the decoder is picked by extension, so the copy fails.
  write_file(dir.path() / "b.jpg", png_of(picture));

  EXPECT_EQ(copy_image_to_clipboard(services, (dir.path() / "none.png").string()).error(), "Image file does not exist");
  EXPECT_EQ(copy_image_to_clipboard(services, (dir.path() / "b.jpg").string()).error(), "The file is not a JPEG image");
  // Neither failed copy may have touched the clipboard, which starts out empty.
  EXPECT_FALSE(clipboard.image);
  // The WebP is lossless, so exact pixels can be expected on the clipboard.
  ASSERT_TRUE(copy_image_to_clipboard(services, (dir.path() / "a.webp").string()));
  ASSERT_TRUE(clipboard.image);
  EXPECT_EQ(clipboard.image->pixels, picture.pixels);
}

TEST(TempImageFile, OnlyTheClipboardFile) {
  TempDir dir;
  const fs::path temp = dir.path() / "temp-clipboard-1700000000000.png";
  ASSERT_TRUE(write_image_to_temp(temp.string(), {1, 2, 3}));
  EXPECT_EQ(read_file(temp), std::string("\x01\x02\x03", 3));
  struct stat info {};
  ASSERT_EQ(::stat(temp.c_str(), &info), 0);
  // The mask keeps the permission bits alone. Only the owner may read or write the file, since it
  // can hold whatever was on the clipboard.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_TRUE(delete_temp_file(temp.string()));
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_TRUE(delete_temp_file(temp.string()));  // already gone

  // Unlike an import, writing the temporary file does not create a missing parent folder.
  EXPECT_FALSE(write_image_to_temp((dir.path() / "none" / "temp-clipboard-1.png").string(), {1}));
  fs::create_directory(dir.path() / "temp-clipboard-2.png");
  EXPECT_EQ(delete_temp_file((dir.path() / "temp-clipboard-2.png").string()).error(),
            "Is a directory (os error 21)");

  write_file(dir.path() / "notes.md", "keep");
  // Each name breaks the expected form in one or both ways: it lacks the temp-clipboard- start or
  // the .png end. Writing and deleting apply the same rule, so neither can reach an ordinary file
  // such as notes.md.
  for (const std::string name : {"notes.md", "temp-clipboard-1.sh", "clipboard-1.png", "temp-clipboard-"}) {
    const std::string path = (dir.path() / name).string();
    EXPECT_EQ(write_image_to_temp(path, {1}).error(), "Invalid temporary image path: " + path);
    EXPECT_EQ(delete_temp_file(path).error(), "Invalid temporary image path: " + path);
  }
  EXPECT_EQ(read_file(dir.path() / "notes.md"), "keep");
}

}  // namespace
}  // namespace vardik_lib::test
