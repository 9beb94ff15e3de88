#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "tests/support/test_support.h"

namespace tavlin {
namespace {

using namespace std::chrono_literals;

std::string ReadAll(int fd) {
  std::string text;
  char block[256];
  ssize_t n = 0;
  while ((n = ::read(fd, block, sizeof block)) > 0) text.append(block, static_cast<size_t>(n));
  return text;
}

TEST(Process, ChildGetsExactlyTheHandedDescriptorsRenumbered) {
  const int before = CountOpenDescriptors();
  {
    // A descriptor without close-on-exec, as a careless library might leave one.
    UniqueFd null(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    UniqueFd stray(::fcntl(null.get(), F_DUPFD, 50));
    ASSERT_TRUE(stray.valid());
    std::optional<PipeEnds> pipe = CreatePipe(nullptr);
    ASSERT_TRUE(pipe);
    ChildProcess child;
    // Asks for each number without opening anything, so that asking adds no descriptor.
    const std::string probe =
        "exec >&3; n=0; while [ $n -le 64 ]; do [ -e /proc/$$/fd/$n ] && echo $n; n=$((n+1)); done; true";
    ASSERT_EQ(child.Start("/bin/sh", {"-c", probe}, {pipe->write.get()}), 0);
    pipe->write.Reset();
    EXPECT_EQ(ReadAll(pipe->read.get()), "0\n1\n2\n3\n");
    EXPECT_EQ(child.Wait(10s).kind, ExitKind::kExited);
  }
  EXPECT_EQ(CountOpenDescriptors(), before);
}

TEST(Process, ReportsExitCodesAndMissingPrograms) {
  ChildProcess child;
  ASSERT_EQ(child.Start("/bin/sh", {"-c", "exit 7"}, {}), 0);
  const ExitStatus status = child.Wait(10s);
  EXPECT_EQ(status.kind, ExitKind::kExited);
  EXPECT_EQ(status.code, 7);

  ChildProcess missing;
  EXPECT_EQ(missing.Start("/no/such/program", {}, {}), ENOENT);
  EXPECT_FALSE(missing.started());
}

TEST(Process, TerminateEndsAChildWithASignalAndTheWaitIsBounded) {
  ChildProcess child;
  ASSERT_EQ(child.Start("/bin/sleep", {"30"}, {}), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(child.Wait(50ms).kind, ExitKind::kRunning);
  EXPECT_EQ(child.Wait(30s, [] { return true; }).kind, ExitKind::kRunning);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_TRUE(child.Terminate());
  const ExitStatus status = child.Wait(10s);
  EXPECT_EQ(status.kind, ExitKind::kSignalled);
  EXPECT_EQ(status.code, SIGTERM);
  EXPECT_FALSE(child.Terminate());  // reaped: its pid may belong to someone else by now
}

TEST(Process, WritingToAPipeWithoutReaderFailsInsteadOfKillingUs) {
  IgnoreBrokenPipeSignal();
  std::optional<PipeEnds> pipe = CreatePipe(nullptr);
  ASSERT_TRUE(pipe);
  pipe->read.Reset();
  errno = 0;
  EXPECT_EQ(::write(pipe->write.get(), "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
}

TEST(Process, AChildLeftRunningIsReapedAfterItEnds) {
  pid_t pid = -1;
  {
    ChildProcess child;
    ASSERT_EQ(child.Start("/bin/sleep", {"0.2"}, {}), 0);
    pid = child.pid();
  }
  // Once the reaper has waited for it, the pid is no longer our child.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_NE(::kill(pid, 0), 0);
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), -1);
}

// Gone for good: reaped by its parent, not left a zombie.
bool Gone(pid_t pid) { return test::ReadProcStat(pid).state == 0; }

// A shell that runs its command as a child rather than in its own place (the `true`
// after it keeps the shell from exec'ing it).
const std::vector<std::string> kShellWithChild = {"-c", "trap '' TERM; sleep 1000; true"};

TEST(Process, StopEndsTheChildsWholeGroupEvenWhenItIgnoresSigterm) {
  ChildProcess child;
  ASSERT_EQ(child.Start("/bin/sh", kShellWithChild, {}), 0);
  const pid_t group = child.pid();
  EXPECT_EQ(::getpgid(group), group);  // a group of its own
  // A SIGTERM before the shell's trap would end it: wait for the trap, then for its child.
  ASSERT_TRUE(test::WaitUntilIgnoring(group, SIGTERM));
  ASSERT_TRUE(test::WaitFor([group] { return !test::GroupMembersBesidesLeader(group).empty(); }));
  child.Stop();
  EXPECT_TRUE(child.WaitSettled(ChildProcess::kStopGrace + 3s));
  EXPECT_EQ(child.status().kind, ExitKind::kSignalled);
  EXPECT_EQ(child.status().code, SIGKILL);
  EXPECT_FALSE(ProcessGroupRunning(group));
  // The shell's command, whose parent was killed, is reaped too: no zombie is left.
  EXPECT_TRUE(test::WaitFor([group] { return test::GroupGone(group); }, 5s));
}

TEST(Process, AChildThatGoesTakesWhatItStartedWithIt) {
  pid_t group = -1;
  {
    ChildProcess child;
    ASSERT_EQ(child.Start("/bin/sh", kShellWithChild, {}), 0);
    group = child.pid();
    ASSERT_TRUE(test::WaitFor([group] { return !test::GroupMembersBesidesLeader(group).empty(); }));
    EXPECT_TRUE(ProcessGroupRunning(group));
  }
  EXPECT_TRUE(test::WaitFor([group] { return !ProcessGroupRunning(group); }, 5s));
}

// A child that starts a process in a session of its own (setsid: out of the child's group),
// also one with an empty environment (env -i: without the child's mark), and then goes, or
// is stopped: that process goes too, within seconds, and is reaped, not left a zombie,
// however its own parent went.
TEST(Process, WhatAChildStartedInASessionOfItsOwnGoesWithIt) {
  struct Case {
    const char* name;
    const char* script;  // writes the escaped process's pid to descriptor 3
    bool stop;           // else the child ends by itself
  };
  const Case cases[] = {
      {"child ends", "setsid sleep 1000 3>&- & echo $! >&3; exec 3>&-; true", false},
      {"child stopped", "setsid sleep 1000 3>&- & echo $! >&3; exec 3>&-; sleep 1000; true", true},
      {"child ends, environment cleared", "setsid env -i sleep 1000 3>&- & echo $! >&3; exec 3>&-; true", false},
      {"child stopped, environment cleared", "setsid env -i sleep 1000 3>&- & echo $! >&3; exec 3>&-; sleep 1000; true",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<PipeEnds> pipe = CreatePipe(nullptr);
    ASSERT_TRUE(pipe);
    ChildProcess child;
    ASSERT_EQ(child.Start("/bin/sh", {"-c", c.script}, {pipe->write.get()}), 0);
    pipe->write.Reset();
    const std::string text = ReadAll(pipe->read.get());
    ASSERT_FALSE(text.empty());
    const pid_t escaped = static_cast<pid_t>(std::stol(text));
    // Out of the child's group once setsid has made it a session (and group) of its own.
    ASSERT_TRUE(test::WaitFor([escaped] { return test::ReadProcStat(escaped).group == escaped; }));
    if (c.stop) child.Stop();
    EXPECT_TRUE(child.WaitSettled(5s));
    EXPECT_TRUE(test::WaitFor([escaped] { return Gone(escaped); }, 5s))
        << "state " << test::ReadProcStat(escaped).state;
  }
}

// While a child is watched, a process it started whose parent has gone is the program's:
// adopted, not init's, so the program can end and reap it.
TEST(Process, TheProgramAdoptsWhatAChildLeavesBehind) {
  std::optional<PipeEnds> pipe = CreatePipe(nullptr);
  ASSERT_TRUE(pipe);
  ChildProcess child;
  ASSERT_EQ(child.Start("/bin/sh", {"-c", "sh -c 'setsid sleep 1000 3>&- & echo $! >&3'; exec 3>&-; sleep 1000; true"},
                        {pipe->write.get()}),
            0);
  pipe->write.Reset();
  const pid_t escaped = static_cast<pid_t>(std::stol(ReadAll(pipe->read.get())));
  // Its parent, the inner shell, has ended once the pipe is closed: the process is ours now.
  EXPECT_TRUE(test::WaitFor([escaped] { return test::ReadProcStat(escaped).parent == ::getpid(); }));
  child.Stop();
  EXPECT_TRUE(child.WaitSettled(5s));
  EXPECT_TRUE(test::WaitFor([escaped] { return Gone(escaped); }, 5s));
}

TEST(Process, ACancelSignalEndsAWaitOnADescriptorNobodyServes) {
  std::optional<PipeEnds> pipe = CreatePipe(nullptr);
  ASSERT_TRUE(pipe);
  CancelSignal cancel;
  EXPECT_FALSE(cancel.raised());
  // Raised once this thread sleeps in the wait.
  const pid_t waiter = ::gettid();
  std::thread raiser([&] {
    test::WaitFor([waiter] { return test::ReadProcStat(waiter).state == 'S'; });
    cancel.Raise();
  });
  EXPECT_FALSE(WaitForDescriptor(pipe->read.get(), POLLIN, cancel.fd()));
  raiser.join();
  EXPECT_TRUE(cancel.raised());
  EXPECT_TRUE(WaitForDescriptor(pipe->write.get(), POLLOUT, -1));
}

}  // namespace
}  // namespace tavlin
