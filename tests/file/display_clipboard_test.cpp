// The GTK clipboard on a real display. Each test starts its own Xvfb through xvfb-run
// (installed by scripts/install-deps.sh) and is skipped only where xvfb-run is absent.
#if __has_include(<gtk/gtk.h>)  // built with the window layer
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>

#include "platform/gtk_clipboard.h"
#include "support/process.h"

namespace vardik_lib::test {
namespace {

// Runs the GTK clipboard on a virtual display. The test binary starts itself again under xvfb-run
// with this variable set: the outer run only launches and judges the inner one, and the inner run,
// seeing the variable, carries out the test body. A second test drives the clipboard commands
// through vardik-invoke, with a display and without one.
constexpr const char* kInnerRun = "VARDIK_TEST_UNDER_XVFB";

// Tries each PATH directory in turn for an executable of that name. An unset PATH counts as empty
// and gives false.
bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "";
  while (!dirs.empty()) {
    const size_t colon = dirs.find(':');
    if (::access((std::string(dirs.substr(0, colon)) + "/" + program).c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return false;
}

// Runs this very test again inside a fresh Xvfb; true when we already are that run.
bool inside_xvfb_or_rerun() {
  if (std::getenv(kInnerRun)) return true;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The filter names just the current test, so the inner run does not start the others.
  const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const ProcessResult run = run_argv({"xvfb-run", "-a", self, filter}, "", {std::string(kInnerRun) + "=1"});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  // The exit code alone is not enough: a run whose filter matched nothing, or whose test was
  // skipped, also exits with 0.
  EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
  return false;
}

// A macro because it must skip or return from the test body itself. In the outer run it leaves the
// test after the inner one has finished; in the inner run it falls through.
#define RUN_UNDER_XVFB()                                                                        \
  if (!std::getenv(kInnerRun) && !on_path("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed"; \
  if (!inside_xvfb_or_rerun()) return

TEST(DisplayClipboard, TextAndImagesRoundTrip) {
  RUN_UNDER_XVFB();
  // Has to come before GTK is initialised, which would otherwise change the locale of the process.
  gtk_disable_setlocale();
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  vardik_platform::GtkClipboard clipboard;

  ASSERT_TRUE(clipboard.write_text("line one\nline two\n\xE4\xB8\xAD"));
  EXPECT_EQ(*clipboard.read_text(), "line one\nline two\n\xE4\xB8\xAD");
  EXPECT_EQ(clipboard.read_image().error(), "The clipboard holds no image");

  vardik_platform::RgbaImage image{3, 2, {}};
  // Fills 3 * 2 * 4 = 24 bytes with distinct values from 5 to 235, so swapped channels or rows
  // would show.
  for (uint8_t i = 0; i < 24; ++i) image.pixels.push_back(static_cast<uint8_t>(i * 10 + 5));
  for (size_t i = 3; i < 24; i += 4) image.pixels[i] = 255;  // opaque: colours survive exactly
  // Byte 7 is the alpha of the second pixel. It must follow the loop above, which sets every alpha
  // to 255.
  image.pixels[7] = 128;                                      // one half-transparent pixel
  ASSERT_TRUE(clipboard.write_image(image));
  auto back = clipboard.read_image();
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->width, 3u);
  EXPECT_EQ(back->height, 2u);
  EXPECT_EQ(back->pixels, image.pixels);
  // Writing an image replaces the earlier text rather than standing beside it.
  EXPECT_EQ(clipboard.read_text().error(), "The clipboard holds no text");

  EXPECT_FALSE(clipboard.write_image({0, 5, {}}));
  // A 2x2 picture needs 16 bytes, so 15 are refused, as is the zero width above.
  EXPECT_EQ(clipboard.write_image({2, 2, std::vector<uint8_t>(15)}).error(),
            "Invalid image: 15 bytes for 2x2 RGBA pixels");
}

TEST(DisplayClipboard, ThroughVardikInvoke) {
  if (!on_path("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  const std::string calls =
      R"({"cmd":"write_clipboard_text","args":{"text":"echo 1\necho 2\n"}})" "\n"
      R"({"cmd":"read_clipboard_text","args":{}})" "\n";
  // Both calls go to one process, so the text is read back while its writer is still running.
  const ProcessResult run = run_argv({"xvfb-run", "-a", VARDIK_INVOKE_PATH}, calls);
  EXPECT_EQ(output_lines(run.out),
            (std::vector<std::string>{R"({"ok":true,"value":null})", R"({"ok":true,"value":"echo 1\necho 2\n"})"}))
      << run.err;

  // Without a display the clipboard says so instead of failing obscurely.
  const auto lines = invoke_lines(calls, {"DISPLAY", "WAYLAND_DISPLAY"});
  EXPECT_EQ(lines, (std::vector<std::string>{R"({"ok":false,"error":"Clipboard unavailable: no display"})",
                                             R"({"ok":false,"error":"Clipboard unavailable: no display"})"}));
}

}  // namespace
}  // namespace vardik_lib::test
#endif
