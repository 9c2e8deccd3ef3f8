// The door through a real OpenSSH server on 127.0.0.1, called by real ssh
// clients in pseudo-terminals: a whole request lands in the spool as the
// scripted run writes it; a session cut short anywhere leaves no half file
// and no process; the limits and the refusals say so in the door's log.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <sstream>

#include "door/request_mail.h"
#include "door/request_text.h"
#include "platform/video.h"
#include "requester/request_form.h"
#include "requester/texts.h"
#include "tests/door/caller.h"
#include "tests/door/door_server.h"
#include "tests/door/mail_server.h"
#include "tests/door/request_script.h"
#include "tests/support/files.h"

namespace door_test {
namespace {

using std::chrono::milliseconds;

class Door : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = DoorServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  }
};

// Types with the typist until done says so.
bool TypeUntil(Caller& caller, Typist& typist, const std::function<bool()>& done,
               int seconds = 120) {
  return caller.PumpUntil(
      [&] {
        typist.Step();
        return done();
      },
      seconds);
}

// After every way a session ends: nothing half in the spool, the session's
// directory gone, no process of the door's user, the server still serving.
void ExpectCleanEnd(const DoorServer& server) {
  EXPECT_TRUE(server.WaitForNoProcesses()) << server.UserProcesses().size() << " processes left";
  EXPECT_EQ(server.Files("tmp"), std::vector<std::string>{});
  EXPECT_EQ(server.SessionLeftovers(), std::vector<std::string>{});
  // new/ holds requests and their side files in pairs only.
  const auto files = server.Files("new");
  ASSERT_EQ(files.size() % 2, 0u);
  for (std::size_t i = 0; i < files.size(); i += 2) {
    EXPECT_TRUE(files[i].ends_with(".info") && files[i + 1].ends_with(".req")) << files[i];
    EXPECT_EQ(files[i].substr(0, files[i].size() - 5),
              files[i + 1].substr(0, files[i + 1].size() - 4));
  }
}

TEST_F(Door, AWholeRequestLandsInTheSpoolAsTheScriptedRunWritesIt) {
  const TypedAnswers answers = AnswersFor(1);
  const std::string expected = ScriptedRequestFile(answers);
  ASSERT_NE(expected.find("alias : caller1\r\n"), std::string::npos) << expected;
  DoorServer server;
  ASSERT_TRUE(server.Running()) << server.SshdLog();
  Caller caller(server);
  Typist typist(caller, answers, milliseconds(30));
  ASSERT_TRUE(TypeUntil(caller, typist, [&] { return caller.Ended(); })) << caller.Received();
  EXPECT_EQ(caller.Status(), 0);
  ASSERT_TRUE(server.WaitForLog("zolty ended (exit status 0); request spooled as "))
      << server.DoorLog();
  const auto files = server.Files("new");
  ASSERT_EQ(files.size(), 2u);
  const std::string name = files[0].substr(0, files[0].size() - 5);
  // The caller's last screen is zolty's own, cell for cell, and under it the
  // door's one line: the request's name in the spool.
  pc::Snapshot end = ScriptedEndScreen(answers);
  // Everything before the door's row as zolty left it, colours too...
  EXPECT_TRUE(caller.terminal()
                  .DifferenceFrom(end.cells, end.cursor)
                  .starts_with("row " + std::to_string(end.cursor.row + 1) + " column 1: "))
      << caller.terminal().DifferenceFrom(end.cells, end.cursor);
  // ...and on that row, in the terminal's own colours, the door's line.
  const std::string word = "Your request was kept as " + name + ".";
  EXPECT_EQ(caller.terminal().RowText(end.cursor.row), word + std::string(80 - word.size(), ' '));
  EXPECT_EQ(caller.terminal().CursorRow(), end.cursor.row + 1);
  EXPECT_EQ(caller.terminal().CursorColumn(), 0);
  EXPECT_TRUE(caller.Shows(requester::CreditLine));

  ASSERT_EQ(server.Requests(), std::vector<std::string>{expected});
  std::ifstream info(server.Spool() + "/new/" + files[0]);
  std::string time_line, peer_line;
  std::getline(info, time_line);
  std::getline(info, peer_line);
  EXPECT_TRUE(time_line.starts_with("time: 20") && time_line.ends_with("Z")) << time_line;
  EXPECT_TRUE(peer_line.starts_with("peer: 127.0.0.1 port ")) << peer_line;
  ExpectCleanEnd(server);
}

// The faults, each at its moment of the session, and what the spool holds
// after it.
struct Fault {
  const char* name;
  // Where the typist stops and the fault strikes.
  std::function<bool(const Typist&)> at;
  std::function<void(DoorServer&, Caller&)> strike;
  const char* logged;  // in the door's log line for the session
  int requests;        // in the spool after it; -1: none or the whole one
};

void KillCaller(DoorServer&, Caller& caller) {
  caller.Kill(SIGKILL);
}
void StopServer(DoorServer& server, Caller&) {
  server.StopServer(SIGTERM);
}

bool InThirdQuestion(const Typist& typist) {
  return typist.stage() == Typist::Stage::Answering && typist.question() == 2 && typist.keys() == 3;
}
bool InLongPause(const Typist& typist) {
  return typist.stage() == Typist::Stage::Pause;
}
bool AfterLastEnter(const Typist& typist) {
  return typist.stage() == Typist::Stage::Answering && typist.question() == 9 &&
         typist.answer_sent();
}

const Fault Faults[] = {
    {"caller killed in a question", InThirdQuestion, KillCaller,
     "the caller hung up; no complete request, nothing spooled", 0},
    {"caller killed in the long pause", InLongPause, KillCaller,
     "the caller hung up; request spooled as ", 1},
    {"caller killed as the file is written", AfterLastEnter, KillCaller, "the caller hung up", -1},
    {"server stopped in a question", InThirdQuestion, StopServer,
     "; no complete request, nothing spooled", 0},
    {"server stopped in the long pause", InLongPause, StopServer, "; request spooled as ", 1},
};

TEST_F(Door, ASessionCutShortLeavesNoHalfFileAndNoProcess) {
  const TypedAnswers answers = AnswersFor(2);
  const std::string expected = ScriptedRequestFile(answers);
  for (const Fault& fault : Faults) {
    SCOPED_TRACE(fault.name);
    DoorServer server;
    ASSERT_TRUE(server.Running()) << server.SshdLog();
    Caller caller(server);
    Typist typist(caller, answers, milliseconds(20));
    typist.HoldWhile([&] { return fault.at(typist); });
    ASSERT_TRUE(TypeUntil(caller, typist, [&] { return fault.at(typist); })) << caller.Received();
    fault.strike(server, caller);
    EXPECT_TRUE(caller.WaitForEnd());
    ASSERT_TRUE(server.WaitForLog(fault.logged)) << server.DoorLog();
    ExpectCleanEnd(server);
    const auto requests = server.Requests();
    if (fault.requests >= 0) {
      EXPECT_EQ(requests.size(), static_cast<std::size_t>(fault.requests)) << server.DoorLog();
    } else {
      EXPECT_LE(requests.size(), 1u);
    }
    for (const std::string& request : requests) EXPECT_EQ(request, expected);
    std::printf("[ fault    ] %-40s spool: %zu request(s), %zu file(s) in tmp/\n", fault.name,
                requests.size(), server.Files("tmp").size());
  }
}

// A spool that cannot take the request: the request is not half there, the
// caller is told, the log says why.
struct BadSpool {
  const char* name;
  const char* prepare;  // shell command run as root; SPOOL is the spool
  const char* logged;
  const char* told;  // to the caller
};

const BadSpool BadSpools[] = {
    {"full",
     "mount -t tmpfs -o size=64k,mode=2770 tmpfs SPOOL && mkdir SPOOL/tmp SPOOL/new "
     "SPOOL/done && chown -R USER: SPOOL && (cat /dev/zero > SPOOL/filler 2>/dev/null; true)",
     "No space left on device", "Your request could not be kept: the door's disk is full."},
    {"read-only file system",
     "mount -t tmpfs -o size=1m,mode=2770 tmpfs SPOOL && mkdir SPOOL/tmp SPOOL/new SPOOL/done && "
     "chown -R USER: SPOOL && mount -o remount,ro SPOOL",
     "Read-only file system",
     "Your request could not be kept: the door's spool is closed for now."},
    {"no write permission",
     "mkdir SPOOL/tmp SPOOL/new SPOOL/done && chown -R USER: SPOOL && "
     "chmod 0550 SPOOL/new",
     "Permission denied", "Your request could not be kept: the door's spool is closed for now."},
};

TEST_F(Door, ASpoolThatCannotTakeTheRequestLeavesNothingHalf) {
  std::string not_made;  // rows this machine cannot set up (no tmpfs mounts, say)
  for (const BadSpool& bad : BadSpools) {
    SCOPED_TRACE(bad.name);
    DoorServer server;
    ASSERT_TRUE(server.Running()) << server.SshdLog();
    std::string command = bad.prepare;
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"SPOOL", server.Spool()}, {"USER", server.User()}})
      for (auto at = command.find(from); at != std::string::npos; at = command.find(from, at))
        command.replace(at, from.size(), to);
    if (std::system(command.c_str()) != 0) {
      not_made += std::string(not_made.empty() ? "" : ", ") + bad.name;
      continue;
    }
    Caller caller(server);
    Typist typist(caller, AnswersFor(3), milliseconds(20));
    ASSERT_TRUE(TypeUntil(caller, typist, [&] { return caller.Ended(); })) << caller.Received();
    ASSERT_TRUE(server.WaitForLog("the request could not be spooled: ")) << server.DoorLog();
    EXPECT_NE(server.DoorLog().find(bad.logged), std::string::npos) << server.DoorLog();
    EXPECT_NE(caller.Received().find(bad.told), std::string::npos) << caller.Received();
    EXPECT_EQ(server.Requests().size(), 0u);
    EXPECT_TRUE(server.WaitForNoProcesses());
    EXPECT_EQ(server.SessionLeftovers(), std::vector<std::string>{});
    EXPECT_EQ(server.Files("tmp"), std::vector<std::string>{});
    EXPECT_EQ(server.Files("new"), std::vector<std::string>{});
    std::printf("[ fault    ] spool %-34s spool: 0 requests, tmp/ and new/ empty\n", bad.name);
  }
  // Shown as a skip, so that a machine that tests less says so.
  if (!not_made.empty()) GTEST_SKIP() << "spools that cannot be made here: " << not_made;
}

TEST_F(Door, ASessionOverItsTimeIsEndedAsZoltyEnds) {
  DoorServer server({"wall_time_s = 3\n", "", false, "", false, false});
  ASSERT_TRUE(server.Running()) << server.SshdLog();
  Caller caller(server);
  // The caller sits in the menu, or still waits for it on a slow machine.
  ASSERT_TRUE(caller.WaitForEnd(60)) << caller.Received();
  EXPECT_NE(caller.Received().find("The door's time limit of 3 s is up."), std::string::npos);
  EXPECT_TRUE(server.WaitForLog("over its time limit of 3 s, ended; no complete request"))
      << server.DoorLog();
  ExpectCleanEnd(server);
  EXPECT_EQ(server.Requests().size(), 0u);
}

TEST_F(Door, AFullDoorSaysSoAndAFreedPlaceTakesTheNextCaller) {
  DoorServer server({"sessions = 1\n", "", false, "", false, false});
  ASSERT_TRUE(server.Running()) << server.SshdLog();
  auto first = std::make_unique<Caller>(server);
  ASSERT_TRUE(first->PumpUntil([&] { return first->RowStartsWith(15, "Hit Enter For..."); }));
  Caller second(server);
  ASSERT_TRUE(second.WaitForEnd());
  EXPECT_EQ(second.Status(), 1);
  EXPECT_NE(second.Received().find("The door is full: all 1 places are taken."), std::string::npos)
      << second.Received();
  EXPECT_TRUE(server.WaitForLog("refused: all 1 places are taken")) << server.DoorLog();
  first.reset();
  ASSERT_TRUE(server.WaitForLog("the caller hung up")) << server.DoorLog();
  Caller third(server);
  EXPECT_TRUE(third.PumpUntil([&] { return third.RowStartsWith(15, "Hit Enter For..."); }))
      << third.Received();
}

// One address fills no more than its share of the places (3 unless set);
// a caller from another address still gets in.
TEST_F(Door, OneAddressTakesNoMoreThanItsPlaces) {
  DoorServer server;
  ASSERT_TRUE(server.Running()) << server.SshdLog();
  // One after another, so that the server's own limit on logins under way
  // from one address never comes into it.
  std::vector<std::unique_ptr<Caller>> callers;
  const auto in_menu = [](Caller& caller) { return caller.RowStartsWith(15, "Hit Enter For..."); };
  for (int n = 0; n < 8; ++n) {
    callers.push_back(std::make_unique<Caller>(server));
    Caller& caller = *callers.back();
    ASSERT_TRUE(caller.PumpUntil([&] { return caller.Ended() || in_menu(caller); }))
        << caller.Received();
  }
  int inside = 0;
  for (const auto& caller : callers) {
    if (caller->Ended()) {
      EXPECT_EQ(caller->Status(), 1);
      EXPECT_NE(caller->Received().find("Your address already holds 3 of the door's places"),
                std::string::npos)
          << caller->Received();
    } else {
      ++inside;
    }
  }
  EXPECT_EQ(inside, 3);
  EXPECT_TRUE(server.WaitForLog("refused: the address already holds 3 places")) << server.DoorLog();
  Caller other(server, {"-b", "127.0.0.2"});
  EXPECT_TRUE(other.PumpUntil([&] { return in_menu(other); })) << other.Received();
  // A place given back is one the address may take again.
  for (auto& caller : callers)
    if (!caller->Ended()) {
      caller.reset();
      break;
    }
  ASSERT_TRUE(server.WaitForLog("the caller hung up")) << server.DoorLog();
  Caller again(server);
  EXPECT_TRUE(again.PumpUntil([&] { return in_menu(again); })) << again.Received();
}

// A caller who sends no key for the idle time is ended as zolty's own end
// would end it: in the menu with nothing, in the long pause with the whole
// request, which is spooled. Typing keeps a session going past it.
TEST_F(Door, ASessionWithNoKeyForTheIdleTimeEnds) {
  DoorServer server({"idle_s = 4\n", "", false, "", false, false});
  ASSERT_TRUE(server.Running()) << server.SshdLog();
  {
    Caller sitting(server);
    ASSERT_TRUE(sitting.WaitForEnd(60)) << sitting.Received();
    EXPECT_NE(sitting.Received().find("No key for 4 s: the door has ended the session."),
              std::string::npos);
    EXPECT_TRUE(server.WaitForLog("no key for 4 s, ended; no complete request"))
        << server.DoorLog();
  }
  const TypedAnswers answers = AnswersFor(5);
  Caller typing(server);
  Typist typist(typing, answers, milliseconds(20));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(TypeUntil(typing, typist, [&] { return typist.stage() == Typist::Stage::Pause; }))
      << typing.Received();
  EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4))
      << "typing went on past the idle time";
  typist.HoldWhile([] { return true; });
  ASSERT_TRUE(typing.WaitForEnd(60));
  ASSERT_TRUE(server.WaitForLog("no key for 4 s, ended; request spooled as ")) << server.DoorLog();
  EXPECT_EQ(server.Requests(), std::vector<std::string>{ScriptedRequestFile(answers)});
  ExpectCleanEnd(server);
}

// A caller whose ssh is frozen (the process stopped, its machine still
// taking the bytes) is let go by the server's keep-alive within a minute,
// in the menu and in a question, and its place is free again; a caller who
// only sits in a question, reading, keeps its session.
TEST_F(Door, AFrozenCallerIsLetGoWithinAMinuteAndAnIdleOneStays) {
  DoorServer server;
  ASSERT_TRUE(server.Running()) << server.SshdLog();
  const auto in_menu = [](Caller& caller) { return caller.RowStartsWith(15, "Hit Enter For..."); };
  Caller frozen_in_menu(server);
  ASSERT_TRUE(frozen_in_menu.PumpUntil([&] { return in_menu(frozen_in_menu); }))
      << frozen_in_menu.Received();
  const TypedAnswers answers = AnswersFor(3);
  Caller frozen_asked(server);
  Caller sitting(server);
  for (Caller* caller : {&frozen_asked, &sitting}) {
    Typist typist(*caller, answers, milliseconds(20));
    typist.HoldWhile([&] { return InThirdQuestion(typist); });
    ASSERT_TRUE(TypeUntil(*caller, typist, [&] { return InThirdQuestion(typist); }))
        << caller->Received();
  }
  frozen_in_menu.Kill(SIGSTOP);
  frozen_asked.Kill(SIGSTOP);
  const auto let_go = [&] {
    std::size_t lines = 0;
    const std::string log = server.DoorLog();
    for (auto at = log.find("the caller hung up"); at != std::string::npos;
         at = log.find("the caller hung up", at + 1))
      ++lines;
    return lines;
  };
  const auto frozen_at = std::chrono::steady_clock::now();
  EXPECT_TRUE(PumpAll(
      {&sitting}, [&] { return let_go() == 2; }, 60))
      << let_go() << " of 2 frozen callers let go in 60 s\n"
      << server.DoorLog() << server.SshdLog();
  std::printf("[ frozen   ] both let go %lld s after they froze\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(
                                         std::chrono::steady_clock::now() - frozen_at)
                                         .count()));
  EXPECT_NE(server.SshdLog().find("Timeout, client not responding"), std::string::npos)
      << server.SshdLog();
  // The caller who sat there all the while is still in its question and
  // types on.
  ASSERT_FALSE(sitting.Ended()) << sitting.Received();
  const std::string question = sitting.terminal().RowText(sitting.terminal().CursorRow());
  sitting.Send("x");
  EXPECT_TRUE(sitting.PumpUntil([&] {
    return sitting.terminal().RowText(sitting.terminal().CursorRow()) != question;
  })) << sitting.Received();
  // The address holds one place now: two more callers from it get in.
  Caller next(server), after(server);
  EXPECT_TRUE(PumpAll(
      {&next, &after}, [&] { return in_menu(next) && in_menu(after); }, 30))
      << next.Received() << after.Received();
}

// What zolty gets from the door, seen by programs put in its place: its
// limits (prlimit prints its own) and its environment (env prints it).
TEST_F(Door, ZoltyRunsWithinTheLimitsAndGetsNothingOfTheServer) {
  const struct {
    const char* program;
    std::vector<std::string> shown;   // each a row of the screen holds
    std::vector<std::string> absent;  // no row holds
  } cases[] = {
      {"/usr/bin/prlimit", {"AS ", "CORE ", "CPU ", "FSIZE ", "NOFILE ", "NPROC "}, {}},
      {"/usr/bin/env",
       {"TERM=xterm-256color", "HOME=", "ALSA_CONFIG_PATH=/dev/null", "LC_ALL=C.UTF-8",
        "LANG=C.UTF-8"},
       {"SSH_", "USER=", "MAIL="}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    DoorServer server({std::string("zolty = ") + c.program +
                           "\nfile_size_bytes = 8192\ncpu_time_s = 7\nprocesses = 50\n"
                           "memory_bytes = 33554432\n",
                       "", false, "", false, false});
    ASSERT_TRUE(server.Running()) << server.SshdLog();
    Caller caller(server);
    ASSERT_TRUE(caller.WaitForEnd()) << caller.Received();
    const std::string& shown = caller.Received();
    for (const std::string& text : c.shown) EXPECT_NE(shown.find(text), std::string::npos) << text;
    for (const std::string& text : c.absent) EXPECT_EQ(shown.find(text), std::string::npos) << text;
    if (std::string(c.program).ends_with("prlimit")) {
      // RESOURCE DESCRIPTION SOFT HARD UNITS, the description's words between.
      const auto limits = [&](const std::string& resource) {
        const auto at = shown.find("\n" + resource + " ");
        const std::string line = shown.substr(at + 1, shown.find('\r', at + 1) - at - 1);
        std::istringstream words(line);
        std::vector<std::string> all;
        for (std::string word; words >> word;) all.push_back(word);
        return all.size() >= 3 ? all[all.size() - 3] + " " + all[all.size() - 2] : line;
      };
      EXPECT_EQ(limits("FSIZE"), "8192 8192");
      EXPECT_EQ(limits("CPU"), "7 12");
      EXPECT_EQ(limits("NPROC"), "50 50");
      EXPECT_EQ(limits("CORE"), "0 0");
      EXPECT_EQ(limits("NOFILE"), "64 64");
      EXPECT_EQ(limits("AS"), "33554432 33554432");
    }
    EXPECT_TRUE(server.WaitForLog("zolty ended (exit status 0); no complete request"))
        << server.DoorLog();
    ExpectCleanEnd(server);
  }
}

// This kernel's Landlock version; 0 for none.
long LandlockVersion() {
  return std::max(0L, syscall(__NR_landlock_create_ruleset, nullptr, 0, 1U /* the version */));
}

// A program in zolty's place tries what a zolty taken over by a caller
// might: its own folder is all it may write, the spool and the door are out
// of its reach, and a second session's cannot read the first's.
TEST_F(Door, ZoltyIsConfinedToItsFolder) {
  DoorServer server({"zolty = ROOT/bin/zolty\n", "", false, "", false, false});
  ASSERT_TRUE(server.Running()) << server.SshdLog();
  const std::string spool = server.Spool();
  // The first session sleeps; the second looks for it among its own user's processes.
  server.PutProgram("bin/zolty",
                    "#!/bin/sh\n"
                    "for p in /proc/[0-9]*; do\n"
                    "  [ -O $p ] && [ \"$(cat $p/comm 2>/dev/null)\" = sleep ] && other=$p\n"
                    "done\n"
                    "[ -z \"$other\" ] && exec sleep 60\n"
                    "grep NoNewPrivs /proc/self/status | tr -d ' \\t'\n"
                    "touch own && echo 'own folder: written'\n"
                    "touch " +
                        spool +
                        "/new/x 2>/dev/null && echo 'spool: written'\n"
                        "ls " +
                        spool +
                        "/new >/dev/null 2>&1 && echo 'spool: listed'\n"
                        "cat /proc/$PPID/environ >/dev/null 2>&1 && echo 'door: read'\n"
                        "cat $other/environ >/dev/null 2>&1 && echo 'other session: read'\n"
                        "kill -0 ${other#/proc/} 2>/dev/null && echo 'other session: signalled'\n"
                        "echo done\n");
  Caller first(server);
  ASSERT_TRUE(first.PumpUntil([&] {
    for (const pid_t pid : server.UserProcesses()) {
      std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
      std::string name;
      std::getline(comm, name);
      if (name == "sleep") return true;
    }
    return false;
  }));
  Caller second(server);
  ASSERT_TRUE(second.WaitForEnd()) << second.Received();
  const std::string& said = second.Received();
  EXPECT_NE(said.find("NoNewPrivs:1"), std::string::npos) << said;
  EXPECT_NE(said.find("own folder: written"), std::string::npos) << said;
  EXPECT_NE(said.find("done"), std::string::npos) << said;
  EXPECT_TRUE(server.WaitForLog("zolty started with no new privileges")) << server.DoorLog();
  if (LandlockVersion() < 1) GTEST_SKIP() << "no Landlock in this kernel: the limits alone hold";
  for (const char* reached :
       {"spool: written", "spool: listed", "door: read", "other session: read"})
    EXPECT_EQ(said.find(reached), std::string::npos) << reached;
  // Signals kept within the session where the kernel can (Landlock 6 on).
  if (LandlockVersion() >= 6) {
    EXPECT_EQ(said.find("other session: signalled"), std::string::npos);
  }
  EXPECT_EQ(server.Files("new"), std::vector<std::string>{});
  EXPECT_TRUE(server.WaitForLog("Landlock ")) << server.DoorLog();
}

TEST_F(Door, AZoltyThatCannotStartClosesTheDoorWithAWord) {
  DoorServer server({"zolty = /nonexistent/zolty\n", "", false, "", false, false});
  ASSERT_TRUE(server.Running()) << server.SshdLog();
  Caller caller(server);
  ASSERT_TRUE(caller.WaitForEnd());
  EXPECT_EQ(caller.Status(), 1);
  EXPECT_NE(caller.Received().find("The door is closed for now."), std::string::npos)
      << caller.Received();
  EXPECT_TRUE(server.WaitForLog(
      "zolty could not be started: /nonexistent/zolty: No such file or directory"))
      << server.DoorLog();
  ExpectCleanEnd(server);
}

// The block as shipped opens the door to anyone when the user's password is
// empty; with a password set, a caller without a key stays out.
TEST_F(Door, AnOpenDoorLetsInACallerWithoutAKey) {
  for (const bool open : {true, false}) {
    SCOPED_TRACE(open ? "open door" : "keys only");
    DoorServer server({"", "", open, "", false, false});
    ASSERT_TRUE(server.Running()) << server.SshdLog();
    Caller caller(server, {"-o", "PubkeyAuthentication=no"});
    if (open) {
      EXPECT_TRUE(caller.PumpUntil([&] { return caller.RowStartsWith(15, "Hit Enter For..."); }))
          << caller.Received();
    } else {
      ASSERT_TRUE(caller.WaitForEnd());
      EXPECT_EQ(caller.Status(), 255) << caller.Received();
      EXPECT_EQ(server.DoorLog(), "");
    }
  }
}

// Whatever the caller asks for, the door is all there is: on the door's own
// server as shipped, and on a host's server with the block appended.
TEST_F(Door, NoShellNoSftpNoForwarding) {
  for (const bool appended : {false, true}) {
    SCOPED_TRACE(appended ? "the block appended" : "the door's own server");
    DoorServer server({"", "", false, "", appended, false});
    ASSERT_TRUE(server.Running()) << server.SshdLog();
    {
      Caller command(server, {}, {"/bin/sh", "-c", "'echo shell'"});
      EXPECT_TRUE(command.PumpUntil([&] { return command.RowStartsWith(15, "Hit Enter For..."); }))
          << "a command runs the door: " << command.Received();
      EXPECT_EQ(command.Received().find("shell\r\n"), std::string::npos);
    }
    // No terminal: the door, which refuses.
    Caller bare(server, {"-T"});
    ASSERT_TRUE(bare.WaitForEnd());
    EXPECT_EQ(bare.Status(), 1);
    EXPECT_NE(bare.Received().find("The door needs a terminal"), std::string::npos)
        << bare.Received();
    EXPECT_TRUE(server.WaitForLog("refused: no terminal")) << server.DoorLog();
    // The file transfer subsystem: none on the door's own server; the
    // door, which refuses, behind the block.
    Caller sftp(server, {"-T", "-s"}, {"sftp"});
    ASSERT_TRUE(sftp.WaitForEnd());
    EXPECT_NE(sftp.Status(), 0);
    EXPECT_EQ(sftp.Received().find("sftp"), std::string::npos) << sftp.Received();
    if (appended) {
      EXPECT_NE(sftp.Received().find("The door needs a terminal"), std::string::npos)
          << sftp.Received();
    }
    {
      Caller forward(server, {"-W", "127.0.0.1:" + std::to_string(server.Port())});
      ASSERT_TRUE(forward.WaitForEnd());
      EXPECT_NE(forward.Status(), 0) << "forwarding is refused";
      EXPECT_EQ(forward.Received().find("SSH-2.0"), std::string::npos) << forward.Received();
    }
    ExpectCleanEnd(server);
  }
}

// A zolty that leaves, in place of its request, a link named zolty.req to a
// whole request elsewhere: the door takes only the file itself.
TEST_F(Door, ALinkNamedLikeTheRequestIsNeverFollowed) {
  const std::string request = ScriptedRequestFile(AnswersFor(4));
  DoorServer server({"zolty = ROOT/bin/fake_zolty\n", "", false, "", false, false});
  ASSERT_TRUE(server.Running()) << server.SshdLog();
  const std::string elsewhere = server.Root() + "/elsewhere.req";
  std::ofstream(elsewhere, std::ios::binary) << request;
  chmod(elsewhere.c_str(), 0644);
  server.PutProgram("bin/fake_zolty", "#!/bin/sh\nln -s " + elsewhere + " zolty.req\n");
  Caller caller(server);
  ASSERT_TRUE(caller.WaitForEnd()) << caller.Received();
  EXPECT_TRUE(
      server.WaitForLog("zolty ended (exit status 0); no complete request, nothing spooled"))
      << server.DoorLog();
  EXPECT_EQ(server.Requests(), std::vector<std::string>{});
  ExpectCleanEnd(server);
}

// Runs a shell command; its exit status and output.
std::pair<int, std::string> Shell(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) out += line;
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// A side file's field ("peer", "mailed"), "" when it has none.
std::string InfoField(const DoorServer& server, const std::string& name, const std::string& field) {
  std::ifstream info(server.Spool() + "/new/" + name + ".info");
  for (std::string line; std::getline(info, line);)
    if (line.starts_with(field + ": ")) return line.substr(field.size() + 2);
  return "";
}

// The name of the one request in new/.
std::string OnlyRequestName(const DoorServer& server) {
  const auto files = server.Files("new");
  return files.size() == 2 ? files[0].substr(0, files[0].size() - 5) : "";
}

// The mail as the artist's mail reader gets it, against the spool's record.
void ExpectMailOf(const DoorServer& server, const std::string& name, const std::string& message,
                  const std::string& request) {
  const ReadMessage mail = ReadWithPython(message);
  ASSERT_EQ(mail.error, "");
  EXPECT_EQ(mail.from, "door@door.test");
  EXPECT_EQ(mail.to, "artist@example.org");
  EXPECT_EQ(mail.subject, "ascii request from " + door::AnswerText(request, 0));
  EXPECT_TRUE(mail.date.ends_with(" +0000")) << mail.date;
  EXPECT_TRUE(mail.message_id.starts_with("<" + name + "@")) << mail.message_id;
  EXPECT_EQ(mail.body_type, "text/plain; charset=utf-8");
  // The body as zolty-spool read shows it, the file as it is, byte for byte.
  EXPECT_EQ(mail.body, "request: " + name + "\ntime: " + InfoField(server, name, "time") +
                           "\npeer: " + InfoField(server, name, "peer") + "\n\n" +
                           door::RequestAsText(request));
  EXPECT_EQ(mail.attachment, request);
  EXPECT_EQ(mail.attachment_type, "application/octet-stream");
  EXPECT_EQ(mail.attachment_name, "zolty.req");
}

constexpr const char* MailSettings =
    "mail_to = artist@example.org\nmail_from = door@door.test\n"
    "sendmail = /usr/bin/msmtp -C ROOT/mail/msmtprc -i -t\n";

// The alias in the subject: its characters as UTF-8, control codes left
// out, one header however long or odd, as a mail reader decodes it.
TEST(DoorMail, TheSubjectIsTheAliasInOneHeader) {
  const struct {
    const char* name;
    std::string alias;  // the request's bytes, code page 437
    std::string subject;
  } cases[] = {
      {"plain", "caller1", "ascii request from caller1"},
      {"accents and PC symbols", "caf\x82 \x01\x02 \xdb\xb0",
       "ascii request from caf\u00e9  \u2588\u2591"},
      {"a line break and an escape", "a\nb\rc\x1b[31md", "ascii request from abc[31md"},
      {"long and plain", std::string(200, 'x') + " y",
       "ascii request from " + std::string(200, 'x') + " y"},
      {"an encoded-word typed in", "=?UTF-8?B?SGk=?=", "ascii request from =?UTF-8?B?SGk=?="},
      {"the longest, all accents", std::string(255, '\x82'),
       "ascii request from " +
           [] {
             std::string text;
             for (int i = 0; i < 255; ++i) text += "\u00e9";
             return text;
           }()},
  };
  char pattern[] = "/tmp/zolty_mail_XXXXXX";
  const std::string folder = mkdtemp(pattern);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    door::MailOf of;
    of.from = "door@door.test";
    of.to = "artist@example.org";
    of.name = "20261222T185903.000000Z-00000000";
    of.request = "alias : " + c.alias + "\r\n";
    of.shown = door::RequestAsText(of.request);
    of.host = "door.test";
    const std::string message = door::ComposeMail(of);
    const std::string headers = message.substr(0, message.find("\n\n"));
    std::size_t line_start = 0;
    for (std::size_t at = 0; at <= headers.size(); ++at) {
      if (at < headers.size() && headers[at] != '\n') {
        const auto byte = static_cast<unsigned char>(headers[at]);
        EXPECT_TRUE(byte >= ' ' && byte < 0x7f) << "byte " << int{byte} << " in a header";
        continue;
      }
      EXPECT_LE(at - line_start, 78u) << headers.substr(line_start, at - line_start);
      line_start = at + 1;
    }
    const std::string file = folder + "/message";
    std::ofstream(file, std::ios::binary) << message;
    const ReadMessage read = ReadWithPython(file);
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.subject, c.subject);
    EXPECT_EQ(read.attachment, of.request);
    EXPECT_EQ(read.body, of.shown);
  }
  std::filesystem::remove_all(folder);
}

// A request typed through ssh reaches the artist's mailbox through a real
// mail system; the caller is told, and zolty's closing line names the
// address that the door mails to.
TEST_F(Door, ARequestReachesTheArtistsMailAsItIs) {
  if (const std::string why = MailServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  DoorServer server({MailSettings, "", false, "", false, false});
  ASSERT_TRUE(server.Running()) << server.SshdLog();
  MailServer mail(server.Root() + "/mail", server.User());
  ASSERT_TRUE(mail.Running()) << mail.Log();
  const TypedAnswers answers = AnswersFor(6);
  const std::string request = ScriptedRequestFile(answers);
  Caller caller(server);
  Typist typist(caller, answers, milliseconds(20));
  ASSERT_TRUE(TypeUntil(caller, typist, [&] { return caller.Ended(); })) << caller.Received();
  ASSERT_TRUE(server.WaitForLog(" mailed to artist@example.org")) << server.DoorLog();
  const std::string name = OnlyRequestName(server);
  ASSERT_NE(name, "");
  EXPECT_NE(caller.Received().find("email this to artist@example.org, or some shit"),
            std::string::npos);
  EXPECT_NE(caller.Received().find("Your request was kept and mailed as " + name + "."),
            std::string::npos)
      << caller.Received();
  EXPECT_EQ(InfoField(server, name, "mailed"), "yes");
  ASSERT_TRUE(mail.WaitForMessages(1)) << mail.Log();
  ExpectMailOf(server, name, mail.Delivered().front(), request);
  std::printf("[ mail     ] as delivered:\n%s\n",
              testing_support::ReadWholeFile(mail.Delivered().front()).c_str());
  ExpectCleanEnd(server);
}

// A mail that fails leaves the request kept and noted so; the artist's
// zolty-spool mail sends it again.
TEST_F(Door, AMailThatFailsIsNotedAndSentAgainByTheArtist) {
  if (const std::string why = MailServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  DoorServer server(
      {"mail_to = artist@example.org\nsendmail = /bin/false\n", "", false, "", false, false});
  ASSERT_TRUE(server.Running()) << server.SshdLog();
  MailServer mail(server.Root() + "/mail", server.User());
  ASSERT_TRUE(mail.Running()) << mail.Log();
  const TypedAnswers answers = AnswersFor(7);
  Caller caller(server);
  Typist typist(caller, answers, milliseconds(20));
  ASSERT_TRUE(TypeUntil(caller, typist, [&] { return caller.Ended(); })) << caller.Received();
  ASSERT_TRUE(
      server.WaitForLog(" could not be mailed to artist@example.org: /bin/false failed "
                        "(exit status 1) (zolty-spool mail "))
      << server.DoorLog();
  const std::string name = OnlyRequestName(server);
  ASSERT_NE(name, "");
  EXPECT_NE(caller.Received().find("Your request was kept as " + name + "."), std::string::npos)
      << caller.Received();
  EXPECT_EQ(InfoField(server, name, "mailed"), "no");

  std::ofstream(server.Root() + "/artist.conf")
      << "spool = " << server.Spool() << "\n"
      << std::string(MailSettings)
             .replace(std::string(MailSettings).find("ROOT"), 4, server.Root());
  const auto [status, out] =
      Shell("runuser -u " + server.User() + " -- " + server.SpoolTool() + " --config " +
            server.Root() + "/artist.conf mail " + name.substr(0, 20) + " 2>&1");
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "mailed: " + name + " to artist@example.org\n");
  ASSERT_TRUE(mail.WaitForMessages(1)) << mail.Log();
  ExpectMailOf(server, name, mail.Delivered().front(), ScriptedRequestFile(answers));
  EXPECT_EQ(InfoField(server, name, "mailed"), "yes");
}

// The door killed in the long pause leaves the whole request in its
// session's folder: the next session in that place, or zolty-door --recover
// at the server's start, spools it for its caller, with a line in the log.
TEST_F(Door, AWholeRequestLeftByAKilledDoorIsSpooled) {
  const TypedAnswers answers = AnswersFor(8);
  const std::string expected = ScriptedRequestFile(answers);
  for (const bool by_recover : {false, true}) {
    SCOPED_TRACE(by_recover ? "zolty-door --recover" : "the next session");
    DoorServer server({"sessions = 1\n", "", false, "", false, false});
    ASSERT_TRUE(server.Running()) << server.SshdLog();
    std::string peer;
    {
      Caller caller(server);
      Typist typist(caller, answers, milliseconds(20));
      ASSERT_TRUE(TypeUntil(caller, typist, [&] { return typist.stage() == Typist::Stage::Pause; }))
          << caller.Received();
      for (const pid_t pid : server.UserProcesses()) {
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name == "zolty-door") kill(pid, SIGKILL);
      }
      ASSERT_TRUE(caller.WaitForEnd());
    }
    ASSERT_TRUE(server.WaitForNoProcesses());
    ASSERT_EQ(server.SessionLeftovers().size(), 1u) << "the killed session's folder";
    EXPECT_EQ(server.Requests(), std::vector<std::string>{});
    if (by_recover) {
      const auto [status, out] = Shell("runuser -u " + server.User() + " -- " + server.Door() +
                                       " --recover --config " + server.DoorConfig() + " 2>&1");
      EXPECT_EQ(status, 0) << out;
      EXPECT_EQ(out, "");
    } else {
      Caller next(server);
      ASSERT_TRUE(next.PumpUntil([&] { return next.RowStartsWith(15, "Hit Enter For..."); }));
    }
    ASSERT_TRUE(
        server.WaitForLog("the request of a session cut short in place 0 (a caller from "
                          "127.0.0.1 port "))
        << server.DoorLog();
    EXPECT_TRUE(server.WaitForLog(") recovered; request spooled as ")) << server.DoorLog();
    EXPECT_EQ(server.Requests(), std::vector<std::string>{expected});
    EXPECT_TRUE(InfoField(server, OnlyRequestName(server), "peer").starts_with("127.0.0.1 port "));
    if (by_recover) {
      EXPECT_EQ(server.SessionLeftovers(), std::vector<std::string>{});
    }
  }
}

// The door as the user's login shell, as set up by hand: the server runs it
// with "-c" and the forced command, and it reads /etc/zolty-door.conf.
TEST_F(Door, TheLoginShellReadsTheSettingsInEtc) {
  DoorServer server({"", "", false, "DOOR", false, true});
  ASSERT_TRUE(server.Running()) << server.SshdLog();
  const TypedAnswers answers = AnswersFor(10);
  Caller caller(server);
  Typist typist(caller, answers, milliseconds(20));
  ASSERT_TRUE(TypeUntil(caller, typist, [&] { return caller.Ended(); })) << caller.Received();
  EXPECT_EQ(caller.Status(), 0);
  ASSERT_TRUE(server.WaitForLog("request spooled as ")) << server.DoorLog();
  EXPECT_EQ(server.Requests(), std::vector<std::string>{ScriptedRequestFile(answers)});
  ExpectCleanEnd(server);
}

// The door as the user's login shell, reached by su from a local user with
// an address of its choosing: refused in one line, nothing recorded.
TEST_F(Door, OnlyTheServerStartsTheDoor) {
  DoorServer server({"", "", true, "DOOR", false, false});
  ASSERT_TRUE(server.Running()) << server.SshdLog();
  for (const std::string& way :
       {std::string("su ") + server.User(), "su -l " + server.User() + " -c /bin/sh",
        "script -qec 'su " + server.User() + "' /dev/null"}) {
    SCOPED_TRACE(way);
    const auto [status, out] =
        Shell("env SSH_CONNECTION='203.0.113.9 4444 127.0.0.1 22' " + way + " </dev/null 2>&1");
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("The door opens only to callers of its SSH server.\r"), std::string::npos)
        << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  }
  EXPECT_EQ(server.Files("new"), std::vector<std::string>{});
  EXPECT_EQ(server.DoorLog().find("203.0.113.9"), std::string::npos) << server.DoorLog();
}

// Runs zolty-door --check; its exit status and report.
std::pair<int, std::string> Check(const DoorServer& server, const std::string& sshd_config,
                                  const std::string& config = "") {
  const std::string command = server.Door() + " --check --config " +
                              (config.empty() ? server.DoorConfig() : config) + " --user " +
                              server.User() + " --sshd-config " + sshd_config;
  FILE* pipe = popen(command.c_str(), "r");
  std::string report;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) report += line;
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, report};
}

TEST_F(Door, CheckReportsWhatTheSetUpLacks) {
  DoorServer server;
  ASSERT_TRUE(server.Running()) << server.SshdLog();
  // The door makes the spool's folders at its first session.
  for (const char* folder : {"/tmp", "/new", "/done"}) {
    mkdir((server.Spool() + folder).c_str(), 02770);
    std::system(("chown " + server.User() + ": " + server.Spool() + folder).c_str());
  }
  const auto [status, report] = Check(server, server.SshdConfig());
  EXPECT_EQ(status, 0) << report;
  EXPECT_EQ(report.find("missing"), std::string::npos) << report;
  EXPECT_NE(report.find("ok       the door as the only command"), std::string::npos) << report;
  // The door's own server as shipped: each of its limits read back from the server.
  const char* sized[] = {
      "MaxStartups 100:30:200: room for 100 callers",
      "PerSourceMaxStartups 3: ",
      "LoginGraceTime 20: ",
      "UnusedConnectionTimeout 30: ",
      "ClientAliveInterval 5, ClientAliveCountMax 3: a frozen client let go within 40 s",
      "host keys of its own (",
  };
  for (const char* item : sized)
    EXPECT_NE(report.find(std::string("ok       ") + item), std::string::npos) << item << report;
  // A host's server with only the block appended lacks them (its host key
  // here is the test's, not the host's own); the block's user has the
  // block's keep-alive.
  {
    DoorServer host({"", "", false, "", true});
    ASSERT_TRUE(host.Running()) << host.SshdLog();
    const auto [host_status, host_report] = Check(server, host.SshdConfig());
    EXPECT_EQ(host_status, 1);
    for (const char* item : std::span(sized).first(4))
      EXPECT_NE(host_report.find(std::string("missing  ") + std::string(item).substr(0, 12)),
                std::string::npos)
          << item << host_report;
    // The block's own keep-alive, for the door's callers alone.
    const std::string own_report = Check(host, host.SshdConfig()).second;
    EXPECT_NE(own_report.find(std::string("ok       ") + sized[4]), std::string::npos)
        << own_report;
  }

  // A keep-alive of 15 s x 3 looks like a minute, but a server that asks only
  // at every second quiet interval lets a frozen client go after two.
  {
    std::string slow = testing_support::ReadWholeFile(server.SshdConfig());
    const auto at = slow.find("ClientAliveInterval 5\n");
    ASSERT_NE(at, std::string::npos) << slow;
    slow.replace(at, 21, "ClientAliveInterval 15");
    const std::string path = server.Root() + "/sshd_config.slow";
    std::ofstream(path) << slow;
    const auto [slow_status, slow_report] = Check(server, path);
    EXPECT_EQ(slow_status, 1);
    EXPECT_NE(slow_report.find("missing  ClientAliveInterval 15, ClientAliveCountMax 3: a frozen "
                               "client let go within 120 s"),
              std::string::npos)
        << slow_report;
  }

  // The same server without the door's Match block, and a spool others may read.
  std::ifstream full(server.SshdConfig());
  std::string without, line;
  while (std::getline(full, line) && !line.starts_with("Match")) without += line + "\n";
  const std::string bare = server.Root() + "/sshd_config.bare";
  std::ofstream(bare) << without;
  chmod(server.Spool().c_str(), 02775);
  const auto [bare_status, bare_report] = Check(server, bare);
  EXPECT_EQ(bare_status, 1);
  for (const char* lack : {"missing  the door as the only command", "missing  no forwarding",
                           "missing  no ~/.ssh/rc", "missing  spool " /* readable by others */})
    EXPECT_NE(bare_report.find(lack), std::string::npos) << lack << "\n" << bare_report;
}

// The door's log as the door's user would write it: a file it cannot open,
// or no system log, is reported with where the lines go instead (never the
// caller's terminal); settings named that do not exist are an error.
TEST_F(Door, CheckReportsALogThatCannotBeWrittenAndMissingSettings) {
  DoorServer server({"", "", false, "", false, false});
  ASSERT_TRUE(server.Running()) << server.SshdLog();
  const std::string settings = testing_support::ReadWholeFile(server.DoorConfig());
  const std::string fallback = "the lines go to ";
  const struct {
    const char* name;
    std::string log;
    std::string reported;
  } cases[] = {
      {"a file in a folder that is not there", "/nonexistent/door.log",
       "missing  the log: the log /nonexistent/door.log cannot be opened: No such file or "
       "directory; " +
           fallback},
      {"a file the door's user may not write", server.Root() + "/root_only.log",
       "missing  the log: the log " + server.Root() +
           "/root_only.log cannot be opened: Permission denied; " + fallback},
      {"the system log", "",
       access("/dev/log", F_OK) == 0 ? "ok       the log: the system log (/dev/log)"
                                     : "missing  the log: no system log (/dev/log); " + fallback},
  };
  std::ofstream(server.Root() + "/root_only.log") << "";
  chmod((server.Root() + "/root_only.log").c_str(), 0600);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string config = server.Root() + "/log_case.conf";
    std::ofstream(config) << settings << "log = " << c.log << "\n";
    const auto [status, report] = Check(server, server.SshdConfig(), config);
    EXPECT_NE(report.find(c.reported), std::string::npos) << report;
    EXPECT_EQ(status, c.reported.starts_with("ok") ? status : 1);
  }
  // A session with a log it cannot open: the caller sees none of it.
  std::ofstream(server.DoorConfig(), std::ios::app) << "log = /nonexistent/door.log\n";
  Caller caller(server);
  ASSERT_TRUE(caller.PumpUntil([&] { return caller.RowStartsWith(15, "Hit Enter For..."); }))
      << caller.Received();
  EXPECT_EQ(caller.Received().find("cannot be opened"), std::string::npos);
  EXPECT_EQ(caller.Received().find("logging here"), std::string::npos);

  const auto [status, report] = Check(server, server.SshdConfig(), "/nonexistent/zolty-door.conf");
  EXPECT_EQ(status, 2) << report;
  EXPECT_NE(report.find("missing  settings: /nonexistent/zolty-door.conf: No such file"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find("the defaults hold"), std::string::npos) << report;
}

}  // namespace
}  // namespace door_test
