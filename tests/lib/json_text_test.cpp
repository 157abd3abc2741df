/*
 * Compares the project's own JSON writer with nlohmann's dump, called with the replacing error
 * handler so that bad UTF-8 becomes replacement characters instead of an exception. One test feeds
 * both the same values and expects equal text, and the other checks that envelope_ok puts that
 * text after its fixed opening.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "lib/command_channel.h"
#include "lib/json_text.h"

namespace vardik_lib {
namespace {

using OrderedJson = nlohmann::ordered_json;

std::string reference(const OrderedJson& value) {
  return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

std::string ours(const OrderedJson& value) {
  // The writer has to append: if it cleared or overwrote the string, dropping the first character
  // would cut into the JSON and the comparison would fail.
  std::string out = "<";
  append_json_text(out, value);
  return out.substr(1);
}

// The envelope's text is the serializer's own byte for byte, whatever the value holds.
TEST(JsonText, SameBytesAsTheSerializer) {
  const std::string every_control = [] {
    std::string text;
    // Built one character at a time because the first is NUL, which would end a plain string
    // literal.
    for (int c = 0; c < 0x20; ++c) text += static_cast<char>(c);
    return text + "\x7F\"\\/";
  }();
  const std::vector<OrderedJson> cases = {
      nullptr, true, false, 0, -1, std::numeric_limits<int64_t>::min(), std::numeric_limits<uint64_t>::max(),
      2.5, -0.0, 1e300, 0.1,
      "", "plain", every_control, "Docker 容器 清理 🐳",
      "bad \xFF byte", "cut \xE5\xAE", "surrogate \xED\xA0\x80", "overlong \xC0\xAF", "tail \xF4\x90\x80\x80 x",
      OrderedJson::array(), OrderedJson::object(),
      OrderedJson::binary({1, 2, 3}),
      OrderedJson::parse(R"({"z":1,"a":[1,[2,{}],"x\ny"],"m":{"k\"ey":null,"f":-3.25e-7}})"),
      OrderedJson(nlohmann::json::parse(R"({"b":1,"a":{"d":2,"c":3}})")),
  };
  for (const auto& value : cases) {
    EXPECT_EQ(ours(value), reference(value)) << reference(value);
  }
  // Keys need the same escaping and replacement as values, here a bad byte and a tab.
  OrderedJson keyed = OrderedJson::object();
  keyed["ke\xFFy"] = "v\x01";
  keyed["\t"] = OrderedJson::array({"\xE2\x82", 7});
  EXPECT_EQ(ours(keyed), reference(keyed));
}

TEST(JsonText, EnvelopeHoldsTheValueText) {
  const auto value = OrderedJson::parse(R"([{"id":"a","tags":["x"],"verified":true}])");
  EXPECT_EQ(envelope_ok(value), R"({"ok":true,"value":)" + reference(value) + "}");
  EXPECT_EQ(envelope_ok(OrderedJson(nullptr)), R"({"ok":true,"value":null})");
}

}  // namespace
}  // namespace vardik_lib
