// The door's pieces alone: what counts as a whole request, what is taken of
// the caller's environment, the settings file, and the spool as the door
// fills it and the artist reads it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "door/caller_environment.h"
#include "door/request_check.h"
#include "door/request_text.h"
#include "door/settings.h"
#include "door/spool.h"
#include "requester/request_form.h"

namespace door {
namespace {

namespace fs = std::filesystem;

// Builds request bytes in the order of the form's questions: each label, its answer, then CR LF.
// Answers left out of the braces are empty strings, so RequestOf({}) still gives ten labelled
// lines. Answers are not checked, which lets the tests build malformed requests too.
std::string RequestOf(const std::array<std::string, 10>& answers) {
  std::string request;
  for (std::size_t i = 0; i < answers.size(); ++i)
    request += std::string(requester::Questions[i].label) + answers[i] + "\r\n";
  return request;
}

// The valid request that the tests cut, extend or deliver. It ends in "#x" and CR LF, so dropping
// two bytes removes the line end and dropping three also cuts into the answer. The fifth answer is
// empty on purpose: an empty answer is valid.
const std::string Whole =
    RequestOf({"zolty", "z@example.org", "hi", "pic", "", "a", "b", "c", "d", "#x"});

// Each bad row breaks a valid request in one way, so a failure points at one rule. The length
// limit is tested from both sides: 255 bytes pass, 256 do not. A control byte such as 0x01 is
// allowed in an answer, a lone line feed is not. The changed label differs in the case of one
// letter, since "Alias : " replaces the first 8 bytes.
TEST(CompleteRequest, OnlyTheTenLinesWithTheirLabelsCount) {
  const struct {
    const char* name;
    std::string bytes;
    bool complete;
  } cases[] = {
      {"whole", Whole, true},
      {"every answer empty", RequestOf({}), true},
      {"longest answers", RequestOf({std::string(255, 'x'), std::string(255, '\x01')}), true},
      {"empty file", "", false},
      {"cut in the last line", Whole.substr(0, Whole.size() - 3), false},
      {"without the last line end", Whole.substr(0, Whole.size() - 2), false},
      {"only a line feed at the end", Whole.substr(0, Whole.size() - 2) + "\n", false},
      {"nine lines", Whole.substr(0, Whole.rfind("irc")), false},
      {"a line more", Whole + "alias : x\r\n", false},
      {"a byte more", Whole + "x", false},
      {"a label changed", "Alias : " + Whole.substr(8), false},
      {"an answer too long", RequestOf({std::string(256, 'x')}), false},
      {"a lone line feed in an answer", RequestOf({"a\nb"}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsCompleteRequest(c.bytes), c.complete) << c.name;
}

TEST(CallerEnvironment, OnlyAWellFormedAddressIsTaken) {
  const struct {
    const char* connection;
    const char* client;
    const char* peer;
  } cases[] = {
      {"127.0.0.1 40222 127.0.0.1 22", nullptr, "127.0.0.1 port 40222"},
      {"::1 5000 ::1 22", nullptr, "::1 port 5000"},
      {nullptr, "10.1.2.3 600 22", "10.1.2.3 port 600"},
      {"../../etc 1 2 3", "192.0.2.7 77 22", "192.0.2.7 port 77"},
      {"127.0.0.1 99999 127.0.0.1 22", nullptr, "unknown"},
      {"127.0.0.1 4x 127.0.0.1 22", nullptr, "unknown"},
      {"$(reboot) 1", nullptr, "unknown"},
      {"127.0.0.1\n 1", nullptr, "127.0.0.1 port 1"},  // built anew: no line break in it
      {nullptr, nullptr, "unknown"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CallerPeer(c.connection, c.client), c.peer) << (c.connection ? c.connection : "-");
}

// The variables must be set before each ZoltyEnvironment call, which takes TERM and LANG from this
// process. The first call has a malformed LANG and no mail address, the second a well-formed LANG
// and an address.
TEST(CallerEnvironment, ZoltyGetsThePlainTerminalNameAndNothingOfTheServer) {
  setenv("TERM", "xterm-256color", 1);
  setenv("LANG", "../../x\x1b]", 1);
  setenv("SSH_CONNECTION", "127.0.0.1 1 127.0.0.1 22", 1);
  const auto environment = ZoltyEnvironment("/work/session-1-abc", "C.UTF-8", "");
  // Compares the whole entry, name and value, so a right name with a wrong value does not pass.
  const auto has = [&](const std::string& entry) {
    return std::find(environment.begin(), environment.end(), entry) != environment.end();
  };
  EXPECT_TRUE(has("TERM=xterm-256color"));
  EXPECT_TRUE(has("HOME=/work/session-1-abc"));
  EXPECT_TRUE(has("ALSA_CONFIG_PATH=/dev/null"));
  // The caller's LANG is no name: the door's own goes in its place.
  EXPECT_TRUE(has("LANG=C.UTF-8"));
  for (const std::string& entry : environment) {
    EXPECT_FALSE(entry.starts_with("LANG=../")) << entry;
    EXPECT_FALSE(entry.starts_with("SSH_")) << entry;
    EXPECT_FALSE(entry.starts_with("ZOLTY_REQUEST_MAIL=")) << "no mail, no address";
  }
  setenv("LANG", "de_DE.UTF-8", 1);
  const auto mailing = ZoltyEnvironment("/w", "C.UTF-8", "artist@example.org");
  EXPECT_NE(std::find(mailing.begin(), mailing.end(), "LANG=de_DE.UTF-8"), mailing.end());
  // One entry exactly: the caller's LANG must replace the door's default, not stand beside it, or
  // the value a program sees would depend on which entry it finds first.
  EXPECT_EQ(std::count_if(mailing.begin(), mailing.end(),
                          [](const std::string& entry) { return entry.starts_with("LANG="); }),
            1);
  EXPECT_NE(std::find(mailing.begin(), mailing.end(), "ZOLTY_REQUEST_MAIL=artist@example.org"),
            mailing.end());
  // The environment belongs to the whole process and is inherited by the programs later tests
  // start, so these values must not stay behind.
  unsetenv("LANG");
  unsetenv("SSH_CONNECTION");
}

// The good text covers a comment, a blank line, "=" with and without spaces, and an empty value.
// The second argument is the name that errors begin with. With 7 sessions the process limit is 4 *
// 7 + 16 = 44.
TEST(Settings, LinesOfNameAndValue) {
  const auto read = ParseSettings(
      "# comment\n\nspool = /s\nwork=/w\nsessions = 7\nwall_time_s = 60\nlog =\n", "f");
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(read.settings.spool, "/s");
  EXPECT_EQ(read.settings.work, "/w");
  EXPECT_EQ(read.settings.sessions, 7);
  EXPECT_EQ(read.settings.wall_time_s, 60);
  EXPECT_EQ(read.settings.cpu_time_s, 60) << "the default";
  EXPECT_EQ(ProcessLimit(read.settings), 4 * 7 + 16);
  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"spool /s\n", "f line 1: expected 'name = value'"},
      {"\nspool = s\n", "f line 2: 'spool' must be an absolute path"},
      {"sessions = 0\n", "f line 1: 'sessions' must be a whole number of at least 1"},
      {"sessions = 3x\n", "f line 1: 'sessions' must be a whole number of at least 1"},
      {"sessions = 8969434841406108101\n",
       "f line 1: 'sessions' must be a whole number of at most 1000000"},
      {"wall_time_s = 9223372036854775807\n",
       "f line 1: 'wall_time_s' must be a whole number of at most 31622400"},
      {"color = red\n", "f line 1: unknown setting 'color'"},
  };
  for (const auto& c : bad) EXPECT_EQ(ParseSettings(c.text, "f").error, c.error) << c.text;
  EXPECT_EQ(ReadSettings("/nonexistent/zolty-door.conf").error, "") << "missing: the defaults";
}

// As the login shell the door gets "-c" and the caller's command, which it
// never reads: here a --check that would otherwise run. Started by a shell,
// not by the SSH server, the door refuses in one line.
TEST(DoorCommandLine, TheCommandOfALoginShellIsNeverRead) {
  // Standard error is joined to the output, so the exact comparison below also fails on any extra
  // message there.
  FILE* pipe = popen(DOOR_PATH " -c '--check --config /nonexistent' </dev/null 2>&1", "r");
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  // pclose gives a wait status, not an exit code, hence WEXITSTATUS.
  const int status = pclose(pipe);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(out, "The door opens only to callers of its SSH server.\r\n");
}

// Gives each test its own empty spool. Tests fill it through the door's functions in this process
// and look at it through the artist's tool as a separate process, so both sides must agree on the
// files.
class SpoolTest : public testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp writes the chosen name over the X's.
    char pattern[] = "/tmp/zolty_spool_XXXXXX";
    spool = mkdtemp(pattern);
    // A fatal failure here keeps the test body from running on a spool without its folders.
    ASSERT_EQ(MakeSpoolFolders(spool), "");
  }
  // remove_all deletes symbolic links themselves and does not follow them, so the links to system
  // files made below are harmless to remove.
  void TearDown() override { fs::remove_all(spool); }
  // Runs the tool on this test's spool and returns its standard output. The arguments go to the
  // shell as they are, so a caller can add "2>/dev/null" or "2>&1". If the time runs out, timeout
  // exits with 124, which the checks for 0 or 1 do not accept.
  std::string Run(const std::string& arguments, int* status = nullptr) {
    // Bounded in time: a tool that waits on a pipe fails the test, not hangs it.
    FILE* pipe =
        popen(("timeout 20 " + std::string(SPOOL_TOOL_PATH) + " --spool " + spool + " " + arguments)
                  .c_str(),
              "r");
    std::string out;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    const int code = pclose(pipe);
    if (status != nullptr) *status = WEXITSTATUS(code);
    return out;
  }
  std::string spool;
};

// Fifty deliveries in quick succession must get fifty different names. After sorting, equal names
// would be neighbours, which is what adjacent_find looks for. The names start with a time of fixed
// width, so text order is time order and the greatest name must be listed first.
TEST_F(SpoolTest, ADeliveryIsWholeUnderANewNameAndNeverReplacesOne) {
  std::vector<std::string> names;
  for (int i = 0; i < 50; ++i) {
    const Delivery delivery = DeliverRequest(spool, Whole, "127.0.0.1 port 1");
    ASSERT_EQ(delivery.error, "");
    ASSERT_TRUE(IsRequestName(delivery.name)) << delivery.name;
    names.push_back(delivery.name);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  // Nothing may be left in tmp/ once a delivery is done.
  EXPECT_TRUE(fs::is_empty(spool + "/tmp"));
  const auto listed = ListRequests(spool, SpoolNew);
  ASSERT_EQ(listed.size(), 50u);
  EXPECT_EQ(listed.front().name, names.back()) << "newest first";
  EXPECT_EQ(listed.front().request, Whole);
  EXPECT_EQ(listed.front().peer, "127.0.0.1 port 1");
  EXPECT_TRUE(listed.front().time.ends_with("Z"));
}

// Names that clash: the first two tries give the name of a request there.
int clash_count = 0;
// Stands in for the door's own source of names. Calls made with the count at 0 or 1 return the
// fixed name, later ones a fresh name; a test sets the count to choose where the sequence starts.
std::string ClashingName() {
  return clash_count++ < 2 ? "20261222T185903.000000Z-00000000" : NewRequestName();
}

TEST_F(SpoolTest, ANameTakenIsNeverReplaced) {
  // Starting at 2 skips the clash, so this delivery gets a fresh name.
  clash_count = 2;
  const Delivery first = DeliverRequest(spool, Whole, "a", ClashingName);
  ASSERT_EQ(first.error, "");
  // From 0 the fixed name comes first and is still free, so this delivery takes it at its first
  // try.
  clash_count = 0;
  const Delivery first_again = DeliverRequest(spool, Whole, "a", ClashingName);
  ASSERT_EQ(first_again.name, "20261222T185903.000000Z-00000000");
  // From 0 again, but now the name is taken: tries one and two clash, and the third gets a fresh
  // name. The different text and peer would show if the earlier request had been overwritten.
  clash_count = 0;
  const Delivery second = DeliverRequest(spool, RequestOf({"other"}), "b", ClashingName);
  ASSERT_EQ(second.error, "");
  EXPECT_NE(second.name, first_again.name);
  const auto listed = ListRequests(spool, SpoolNew);
  ASSERT_EQ(listed.size(), 3u);
  for (const SpooledRequest& request : listed)
    if (request.name == first_again.name) {
      EXPECT_EQ(request.request, Whole) << "the request there stays as it was";
      EXPECT_EQ(request.peer, "a");
    }
  EXPECT_TRUE(fs::is_empty(spool + "/tmp"));
}

TEST_F(SpoolTest, TheArtistListsReadsAndMarksDone) {
  // Answers with an escape byte, a bell and byte 0x82. For display the tool turns them into the
  // code page 437 characters: a left arrow, a bullet and an e with acute accent.
  const std::string odd = RequestOf({"zolty", "\x1b]0;owned\x07", "caf\x82", "pic"});
  const Delivery older = DeliverRequest(spool, Whole, "127.0.0.1 port 1");
  const Delivery newer = DeliverRequest(spool, odd, "::1 port 2");
  ASSERT_EQ(older.error + newer.error, "");

  const std::string list = Run("list");
  // Position 0 means the newer request opens the list. The next check ties the end of its line to
  // the start of the older one's, so nothing stands between them.
  EXPECT_EQ(list.find(newer.name + "\t"), 0u) << list;
  EXPECT_NE(list.find("\t::1 port 2\tzolty\n" + older.name + "\t"), std::string::npos) << list;

  // 30 of the name's 32 characters: a beginning that fits one request is enough to name it.
  const std::string shown = Run("read " + newer.name.substr(0, 30));
  EXPECT_NE(shown.find("peer: ::1 port 2\n\nalias : zolty\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find('\x1b'), std::string::npos) << "no control code reaches the terminal";
  EXPECT_EQ(shown.find('\x07'), std::string::npos);
  EXPECT_NE(shown.find("email : \u2190]0;owned\u2022\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("should say         : caf\u00e9\n"), std::string::npos) << shown;
  // With --raw the bytes come out exactly as delivered, control codes and CR LF included.
  EXPECT_EQ(Run("read --raw " + newer.name), odd);

  int status = 0;
  EXPECT_EQ(Run("done " + older.name, &status), "done: " + older.name + "\n");
  EXPECT_EQ(status, 0);
  // Marking as done takes the request out of the plain list and into the one shown by --done.
  EXPECT_EQ(Run("list").find(older.name), std::string::npos);
  EXPECT_NE(Run("list --done").find(older.name), std::string::npos);
  Run("done " + older.name + " 2>/dev/null", &status);
  EXPECT_EQ(status, 1) << "already done";
  Run("read 1999 2>/dev/null", &status);
  EXPECT_EQ(status, 1) << "no such request";
  Run("read ../../etc/passwd 2>/dev/null", &status);
  EXPECT_EQ(status, 1);
}

// What else may lie in new/ under a request's name: a pipe, a link to a
// device, a link to a file of the system, a file too large to be a request.
// None is a request: not listed, not read, not moved.
TEST_F(SpoolTest, OnlyRegularFilesOfARequestsSizeAreRequests) {
  const Delivery real = DeliverRequest(spool, Whole, "127.0.0.1 port 1");
  ASSERT_EQ(real.error, "");
  // All five names have the form of real request names, so what sets these entries apart is the
  // kind or size of the file, not the name.
  const std::string fifo = "20261222T185903.000001Z-0000000a";
  const std::string zero = "20261222T185903.000002Z-0000000b";
  const std::string passwd = "20261222T185903.000003Z-0000000c";
  const std::string large = "20261222T185903.000004Z-0000000d";
  const std::string info_link = "20261222T185903.000005Z-0000000e";
  const std::string in_new = spool + "/new/";
  // Opening a pipe for reading normally blocks until a writer comes, and none does here.
  ASSERT_EQ(mkfifo((in_new + fifo + ".req").c_str(), 0660), 0);
  ASSERT_EQ(mkfifo((in_new + fifo + ".info").c_str(), 0660), 0);
  fs::create_symlink("/dev/zero", in_new + zero + ".req");
  fs::create_symlink("/etc/passwd", in_new + passwd + ".req");
  // A whole request followed by 1048576 more bytes, far over the 4096 allowed, so its good
  // beginning must not be enough.
  std::ofstream(in_new + large + ".req") << Whole << std::string(1 << 20, 'x');
  std::ofstream(in_new + info_link + ".req") << Whole;
  fs::create_symlink("/etc/passwd", in_new + info_link + ".info");

  int status = 0;
  const std::string list = Run("list 2>/dev/null", &status);
  EXPECT_NE(list.find(real.name + "\t"), std::string::npos) << list;
  // The request itself is a regular file and is still listed; the two fields that come from the
  // side file, time and peer, stay empty.
  EXPECT_NE(list.find(info_link + "\t\t\tzolty\n"), std::string::npos) << "no side file read";
  for (const std::string& odd : {fifo, zero, passwd})
    EXPECT_EQ(list.find(odd), std::string::npos) << odd;
  EXPECT_EQ(list.find(large), std::string::npos);
  // The text "root:" would show that the linked password file had been read.
  EXPECT_EQ(list.find("root:"), std::string::npos);
  EXPECT_EQ(status, 1) << "the file too large is named on stderr";
  EXPECT_NE(Run("list 2>&1").find(large + ".req: larger than 4096 bytes"), std::string::npos);

  for (const std::string& odd : {fifo, zero, passwd}) {
    SCOPED_TRACE(odd);
    EXPECT_EQ(Run("read " + odd + " 2>/dev/null", &status), "");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Run("read --raw " + odd + " 2>/dev/null", &status), "");
    Run("done " + odd + " 2>/dev/null", &status);
    EXPECT_EQ(status, 1);
    // symlink_status looks at the entry itself, so a moved link would be found whatever it points
    // to.
    EXPECT_FALSE(fs::exists(fs::symlink_status(spool + "/done/" + odd + ".req")));
  }
  EXPECT_EQ(Run("read --raw " + large + " 2>/dev/null", &status), "");
  EXPECT_EQ(status, 1);
  // A request beside a linked side file is moved; the link stays.
  EXPECT_EQ(Run("done " + info_link), "done: " + info_link + "\n");
  EXPECT_TRUE(fs::is_symlink(in_new + info_link + ".info"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(spool + "/done/" + info_link + ".info")));
  // Called directly, MarkDone returns the reason as text, and the link must still be in new/
  // afterwards.
  EXPECT_EQ(MarkDone(spool, passwd), in_new + passwd + ".req: not a regular file");
  EXPECT_TRUE(fs::is_symlink(in_new + passwd + ".req"));
}

}  // namespace
}  // namespace door
