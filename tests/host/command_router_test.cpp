/*
 * Exercises the path of a command message from its JSON text to its answer envelope, and the two
 * helpers tested beside it. `route_message` passes plain names to the command registry and "ext:"
 * names through the capability check to the host commands, which answer through a `Reply` at once
 * or later. The queue test covers calls that arrive while another runs, and the dialog test covers
 * scripted answers read from a file.
 */
#include <gtest/gtest.h>

#include "platform/call_queue.h"
#include "platform/command_router.h"
#include "platform/dialog_script.h"
#include "support/temp_dir.h"

namespace vardik_platform {
namespace {

struct Fixture {
  vardik_lib::AppState state;
  Services services;
  // `context` is built from `state` and `services`, so both must be declared before it.
  vardik_lib::CallContext context{state, services};
  vardik_lib::CommandRegistry registry;
  HostCommands host;
  vardik_lib::manifest::Capability capability = vardik_lib::manifest::resolved_capability();
  Reply later;

  Fixture() {
    vardik_lib::register_all_commands(registry);
    // "open" only stores its reply, which lets a test answer after `route_message` has returned;
    // "message" replies before it returns. The handler captures `this`, so a Fixture must not be
    // copied or moved.
    host.add("dialog", "open", [this](const nlohmann::json&, Reply reply) { later = std::move(reply); });
    host.add("dialog", "message", [](const nlohmann::json& args, Reply reply) {
      reply(vardik_lib::OrderedJson(args.value("message", "")));
    });
  }

  // Takes the message by value because routing may clear the string it is given. It suits only
  // commands that answer at once: a later reply would reach `envelopes` after it is gone, so the
  // "open" case below calls `route_message` directly.
  std::vector<std::string> route(std::string message) {
    std::vector<std::string> envelopes;
    route_message({registry, context, host, capability}, message,
                  [&](const std::string& envelope) { envelopes.push_back(envelope); });
    return envelopes;
  }
};

TEST(CommandRouter, OwnCommandsAndExtensionCommands) {
  Fixture f;
  using V = std::vector<std::string>;
  EXPECT_EQ(f.route(R"({"cmd":"get_window_drag_region","args":{}})"), V{R"({"ok":true,"value":null})"});
  EXPECT_EQ(f.route(R"({"cmd":"x","args":{}})"), V{R"({"ok":false,"error":"Command x not found"})"});
  EXPECT_EQ(f.route(R"({"cmd":"ext:dialog|message","args":{"message":"hi"}})"), V{R"({"ok":true,"value":"hi"})"});
  // No host handler exists for window|close either, yet the answer is "not allowed": the
  // capability is checked before the handler is looked up.
  EXPECT_EQ(f.route(R"({"cmd":"ext:window|close","args":{}})"),
            V{R"({"ok":false,"error":"Command window|close is not allowed for window main"})"});
  EXPECT_EQ(f.route(R"({"cmd":"ext:dialog|ask","args":{}})"),  // allowed, but not offered
            V{R"({"ok":false,"error":"Command ext:dialog|ask not found"})"});
  EXPECT_EQ(f.route(R"({"cmd":"ext:dialog","args":{}})"), V{R"({"ok":false,"error":"Command ext:dialog not found"})"});

  // A call that may hold a password does not outlive its answer; others are left alone.
  std::string lock = R"({"cmd":"lock_note","args":{"workspacePath":"/nowhere","filePath":"a.md","password":"pw"}})";
  // Both messages are named variables, so their content can be compared after routing.
  std::string message = R"({"cmd":"ext:dialog|message","args":{"message":"hi"}})";
  const std::string kept = message;
  route_message({f.registry, f.context, f.host, f.capability}, lock, [](const std::string&) {});
  route_message({f.registry, f.context, f.host, f.capability}, message, [](const std::string&) {});
  EXPECT_EQ(lock, "");
  EXPECT_EQ(message, kept);

  // An asynchronous body answers later, exactly once.
  std::vector<std::string> envelopes;
  // The message has no "args" at all and is still accepted.
  std::string open = R"({"cmd":"ext:dialog|open"})";
  route_message({f.registry, f.context, f.host, f.capability}, open,
                [&](const std::string& envelope) { envelopes.push_back(envelope); });
  EXPECT_TRUE(envelopes.empty());
  // Calls the stored reply by hand, as a dialog would once the user has chosen a file.
  f.later(vardik_lib::OrderedJson("/a/b.zip"));
  EXPECT_EQ(envelopes, std::vector<std::string>{R"({"ok":true,"value":"/a/b.zip"})"});
}

TEST(CommandRouter, TellsOfEachOwnCommandOnceItHasAnswered) {
  Fixture f;
  vardik_lib::test::TempDir dir;
  // Each with the number of answers sent by then: its own answer goes out first.
  using Told = std::tuple<std::string, nlohmann::json, bool, size_t>;
  std::vector<Told> told;
  std::vector<std::string> envelopes;
  CommandRouter router{f.registry, f.context, f.host, f.capability, "main",
                       [&](const std::string& name, const nlohmann::json& args, bool ok) {
                         // `envelopes.size()` is read at the moment of the notice, so a count of 1
                         // for the first command proves that its envelope had already been sent.
                         told.emplace_back(name, args, ok, envelopes.size());
                       }};
  const nlohmann::json opened = {{"workspacePath", dir.path().string()}};
  const nlohmann::json missing = {{"workspacePath", (dir.path() / "no/such").string()}};
  // The loop variable is a copy that can be changed, since `route_message` needs a string it may
  // clear.
  for (std::string message : {nlohmann::json{{"cmd", "init_db"}, {"args", opened}}.dump(),
                              nlohmann::json{{"cmd", "init_db"}, {"args", missing}}.dump(),
                              std::string(R"({"cmd":"ext:dialog|message","args":{"message":"hi"}})"),
                              std::string(R"({"cmd":"get_window_drag_region"})")}) {
    route_message(router, message, [&](const std::string& envelope) { envelopes.push_back(envelope); });
  }
  // The dialog message is the third answer but brings no notice, so the counts go 1, 2, 4. A
  // failed command is told with false, and missing arguments are told as an empty object.
  EXPECT_EQ(told, (std::vector<Told>{{"init_db", opened, true, 1},
                                     {"init_db", missing, false, 2},
                                     {"get_window_drag_region", nlohmann::json::object(), true, 4}}));
}

TEST(CallQueue, ReentrantCallsWaitForTheRunningOne) {
  CallQueue queue;
  std::vector<std::string> events;
  // With nothing running, `push` runs the job at once and then those queued meanwhile, so "second"
  // and "third" are done before "fourth" is pushed.
  queue.push([&] {
    events.push_back("first starts");
    // As a nested main loop would: another call arrives while this one runs.
    queue.push([&] { events.push_back("second"); });
    queue.push([&] { events.push_back("third"); });
    events.push_back("first ends");
  });
  queue.push([&] { events.push_back("fourth"); });
  EXPECT_EQ(events, (std::vector<std::string>{"first starts", "first ends", "second", "third", "fourth"}));
  EXPECT_FALSE(queue.running());
}

TEST(DialogScript, AnswersInOrderAndRecordsRequests) {
  vardik_lib::test::TempDir dir;
  const auto queue = dir.path() / "queue";
  // Each line answers one request. The line that is not JSON is used up and gives null, so
  // "confirm" gets the true that follows it.
  vardik_lib::test::write_file(queue, "\"/a.zip\"\nnull\nnot json\ntrue\n");
  DialogScript script(queue);
  EXPECT_EQ(script.take("open", {{"title", "Import"}}), "/a.zip");
  EXPECT_EQ(script.take("save", nlohmann::json::object()), nullptr);
  EXPECT_EQ(script.take("save", nlohmann::json::object()), nullptr);  // a line that is not JSON
  // `record` writes to the log without using up an answer.
  script.record("alert", {{"message", "hi"}});
  EXPECT_EQ(script.take("confirm", nlohmann::json::object()), true);
  EXPECT_EQ(script.take("open", nlohmann::json::object()), nullptr);  // empty queue
  // The log lies beside the queue file and has one line per request in call order, including the
  // request that found the queue empty.
  EXPECT_EQ(vardik_lib::test::read_file(dir.path() / "queue.log"),
            "{\"kind\":\"open\",\"request\":{\"title\":\"Import\"}}\n{\"kind\":\"save\",\"request\":{}}\n"
            "{\"kind\":\"save\",\"request\":{}}\n{\"kind\":\"alert\",\"request\":{\"message\":\"hi\"}}\n"
            "{\"kind\":\"confirm\",\"request\":{}}\n{\"kind\":\"open\",\"request\":{}}\n");
}

}  // namespace
}  // namespace vardik_platform
