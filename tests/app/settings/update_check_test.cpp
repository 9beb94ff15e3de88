// The update check: the page format, the version compare, and the whole check against a
// server of the test's own (newer, same, older, missing page, closed port, stalled
// server, malformed page), with the updater launched only after documents and settings.
#include "app/settings/update_check.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/profile_store.h"
#include "platform/prompts.h"
#include "tests/support/local_http_server.h"

namespace tavlin {
namespace {

TEST(UpdateCheck, VersionCompare) {
  const struct {
    const char* latest;
    const char* running;
    bool newer;
  } cases[] = {
      {"4.10", "4.2.0.1", true},   {"4.9", "5.0", false},
      {"4.2.1", "4.2", false},     {"4.2.0.1", "4.2.0.1", false},
      {"4.3", "4.2.9", true},      {"", "4.2", false},
      {"4.2", "", false},          {"x.5", "0.4", true},
      {"10", "9.9.9", true},       {"4.2.0.2", "4.2.0.1", true},
      {"4.2.0.0", "4.2.0", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsNewerVersion(c.latest, c.running), c.newer) << c.latest << " vs " << c.running;
  EXPECT_EQ(NormaliseVersion("4, 2, 0, 1"), "4.2.0.1");
}

// A version is the first word of a line inside a block with the wanted tag. Tags match in either
// case and with spaces around them, a second block of the same name still counts, and a block
// without its closing tag is read to the end of the page. Lines in another block or after the
// closing tag are ignored, and a page without the block gives an empty string.
TEST(UpdateCheck, PageFormat) {
  const struct {
    const char* page;
    const char* latest;
  } cases[] = {
      {"<TAVLIN>\n4.1 first\n4.2\n4.3 third\n</TAVLIN>\n", "4.3"},
      {"   <tavlin>   \r\n 4.1 one\r\n  </Tavlin>\r\n", "4.1"},
      {"<OTHER>\n9.9 no\n</OTHER>\n<TAVLIN>\n4.0 a\n</TAVLIN>\n5.0 outside\n", "4.0"},
      {"<TAVLIN>\n4.0 a\n</TAVLIN>\n<TAVLIN>\n4.5 again\n</TAVLIN>", "4.5"},
      {"<TAVLIN>\n4.0 unclosed", "4.0"},
      {"4.0 no block\n", ""},
      {"", ""},
      {"<html><body>Not the page</body></html>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseUpdatePage(c.page, "TAVLIN"), c.latest) << c.page;
}

// Takes the application's place in the update command and notes the calls in order in steps, so a
// test can compare the whole sequence at once. The two flags choose what the host answers. The
// error text parameter of StartDetached is left untouched.
class RecordingHost : public UpdaterHost {
 public:
  bool CloseAllDocuments() override {
    // The call is noted before the answer is given, so a refused close still leaves "close" in
    // steps.
    steps.push_back("close");
    return closeAnswer;
  }
  void WriteSettings() override { steps.push_back("settings"); }
  bool StartDetached(const std::string& program, const std::string& argument, std::string*) override {
    steps.push_back("start " + program + " " + argument);
    return startWorks;
  }
  void Quit() override { steps.push_back("quit"); }

  bool closeAnswer = true;
  bool startWorks = true;
  std::vector<std::string> steps;
};

const char kPage[] = "<TAVLIN>\n4.1 old\n4.2.0.1 current\n4.3 newest\n</TAVLIN>\n";

// The internal name has to equal the tag in kPage, because the page is searched for that block.
// Product and file version get the same text, so the tests do not depend on which of the two is
// compared.
VersionStrings Running(const char* version) {
  VersionStrings strings;
  strings.internalName = "TAVLIN";
  strings.productVersion = version;
  strings.fileVersion = version;
  return strings;
}

struct Check {
  const char* path;
  const char* running;
  bool newer;
  const char* latest;
};

TEST(UpdateCheck, AgainstALocalServer) {
  test::LocalHttpServer server([](const std::string& path) -> test::HttpReply {
    if (path == "/update.txt") return {200, kPage};
    // The opening tag lacks its bracket, so no block begins. Were 4.9 read all the same, it would
    // count as newer than the running 1.0 and the row would fail.
    if (path == "/malformed") return {200, "<TAVLIN\n4.9\n\x01\x02 garbage <TAVLIN>>\n"};
    return {404, kPage};  // the body of an error page is not the update page
  });
  // The latest version is kept whenever the page could be read, even if it is not newer: running
  // 5.0 gives false but still reports 4.3. A missing or malformed page leaves it empty.
  const Check checks[] = {
      {"/update.txt", "4.2.0.1", true, "4.3"}, {"/update.txt", "4.3", false, "4.3"},
      {"/update.txt", "5.0", false, "4.3"},    {"/missing", "4.2", false, ""},
      {"/malformed", "1.0", false, ""},
  };
  for (const Check& check : checks) {
    // A new object for each row keeps the latest version found by one row from showing up in the
    // next.
    CVersionInfo version(Running(check.running));
    version.updateServer() = server.Url(check.path);
    EXPECT_EQ(version.CheckForUpdate(), check.newer) << check.path << " " << check.running;
    EXPECT_EQ(version.latestVersion(), check.latest) << check.path;
  }
}

TEST(UpdateCheck, UnreachableServersGiveNothingNewerInBoundedTime) {
  // The true in the reply makes this server accept the request and then stall, which a closed port
  // cannot imitate: there the connection itself fails.
  test::LocalHttpServer stalled([](const std::string&) { return test::HttpReply{200, "", true}; });
  const std::string addresses[] = {
      "http://127.0.0.1:" + std::to_string(test::ClosedLocalPort()) + "/update.txt",
      stalled.Url("/update.txt"),
  };
  for (const std::string& address : addresses) {
    CVersionInfo version(Running("1.0"));
    version.updateServer() = address;
    version.setFetchTimeoutMs(800);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(version.CheckForUpdate()) << address;
    // The limit is five times the 800 ms timeout, which leaves room for a slow machine but still
    // shows a check that ignores the timeout.
    EXPECT_LE(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  }
}

TEST(UpdateCheck, EmptyServerSkipsTheNetwork) {
  test::LocalHttpServer server([](const std::string&) { return test::HttpReply{200, kPage}; });
  CVersionInfo version(Running("1.0"));
  EXPECT_FALSE(version.CheckForUpdate());
  EXPECT_EQ(server.requests(), 0);
}

// The address set in the preferences comes back at the next start unless the shared key
// names one.
TEST(UpdateCheck, TheSharedKeyReplacesTheServerOnlyWhenItNamesOne) {
  struct Case {
    const char* keyServer;  // null: no value in the key
    const char* expected;
  } cases[] = {{nullptr, "http://set.in/preferences"}, {"", "http://set.in/preferences"}, {"http://k/u", "http://k/u"}};
  for (const Case& c : cases) {
    MemoryProfileStore key;
    // A null leaves the value out of the key, while an empty string stores it as empty. Both must
    // keep the address from the preferences.
    if (c.keyServer) key.SetString("", "Server", c.keyServer);
    CVersionInfo version(Running("1.0"));
    version.updateServer() = "http://set.in/preferences";
    version.ReadUpdateKey(key);
    EXPECT_EQ(version.updateServer(), c.expected) << (c.keyServer ? c.keyServer : "(none)");
  }
}

TEST(UpdateCheck, UpdateKeyAndQuestion) {
  MemoryProfileStore key;
  key.SetString("", "Server", "http://example.invalid/u.txt");
  CVersionInfo version(Running("4, 2, 0, 1"));
  version.ReadUpdateKey(key);
  EXPECT_EQ(version.updateServer(), "http://example.invalid/u.txt");
  // The key holds only Server, so the program path stays empty.
  EXPECT_EQ(version.updateProgramPath(), "");
  EXPECT_EQ(version.productVersion(), "4.2.0.1");
  // No check has run yet, so the line for the latest release ends after "is ".
  EXPECT_EQ(version.BuildUpdateQuestion(),
            "There is a newer version available.\n\nYou are running 4.2.0.1\nThe latest release is \n\n"
            "Would you like to update the application?");
}

// The order matters: documents close first because the user can still refuse there, settings are
// written before the updater starts, and the application quits only once the updater is running. A
// failed start therefore ends without "quit" and adds a second message.
TEST(UpdateCheck, CommandAsksThenClosesWritesStartsAndQuits) {
  test::LocalHttpServer server([](const std::string&) { return test::HttpReply{200, kPage}; });
  struct Case {
    const char* running;
    PromptAnswer answer;
    bool closes;
    bool starts;
    std::vector<std::string> steps;
    std::vector<std::string> texts;
  };
  const std::string question =
      "There is a newer version available.\n\nYou are running 4.0\nThe latest release is 4.3\n\n"
      "Would you like to update the application?";
  const std::string failed = "Unable to launch update program.\nUpdate was not performed.";
  // Columns are the running version, the answer to the question, whether documents close, whether
  // the updater starts, then the expected host steps and prompt texts. In the last row 4.3 equals
  // the page's latest, so the queued Yes has no effect and nothing is closed.
  const Case cases[] = {
      {"4.0", PromptAnswer::Yes, true, true, {"close", "settings", "start /opt/upd TAVLIN", "quit"}, {question}},
      {"4.0", PromptAnswer::No, true, true, {}, {question}},
      {"4.0", PromptAnswer::Yes, false, true, {"close"}, {question}},  // the user kept a document
      {"4.0", PromptAnswer::Yes, true, false, {"close", "settings", "start /opt/upd TAVLIN"}, {question, failed}},
      {"4.3", PromptAnswer::Yes, true, true, {}, {"Application is up-to-date."}},
  };
  for (const Case& c : cases) {
    CVersionInfo version(Running(c.running));
    version.updateServer() = server.Url("/u.txt");
    version.setUpdateProgramPath("/opt/upd");
    RecordingHost host;
    host.closeAnswer = c.closes;
    host.startWorks = c.starts;
    ScriptedPrompter prompter;
    prompter.QueueAnswer(c.answer);
    RunUpdateCheckCommand(version, host, prompter);
    EXPECT_EQ(host.steps, c.steps) << c.running;
    EXPECT_EQ(prompter.texts(), c.texts) << c.running;
  }
}

// Nothing newer is said as what it is: no address to ask, an address that does not
// answer, or a page that lists nothing newer.
TEST(UpdateCheck, CommandSaysWhyNothingNewerWasFound) {
  test::LocalHttpServer server([](const std::string&) { return test::HttpReply{200, kPage}; });
  const std::string closed = "http://127.0.0.1:" + std::to_string(test::ClosedLocalPort()) + "/update.txt";
  const struct {
    std::string address;
    std::string text;
  } cases[] = {
      {"",
       "No update server is set, so updates cannot be checked.\nEnter the address of the update page under "
       "Edit > Preferences."},
      {closed, "The update server could not be reached:\n" + closed +
                   "\n\nCheck the network connection and the address under Edit > Preferences."},
      {server.Url("/u.txt"), "Application is up-to-date."},
  };
  for (const auto& c : cases) {
    // Running 4.3 equals the latest on kPage, so the last row is truly up to date and the rows
    // differ only in their address.
    CVersionInfo version(Running("4.3"));
    version.updateServer() = c.address;
    version.setFetchTimeoutMs(800);
    RecordingHost host;
    ScriptedPrompter prompter;
    RunUpdateCheckCommand(version, host, prompter);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{c.text}) << c.address;
    // With nothing newer the command must not touch the host, whatever the reason was.
    EXPECT_TRUE(host.steps.empty());
  }
}

}  // namespace
}  // namespace tavlin
