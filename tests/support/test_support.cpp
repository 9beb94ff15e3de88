/*
 * Gives tests scratch folders, whole-file reads and writes, bounded waits and a view of processes
 * taken from /proc. The process queries list the numeric folders first and then read each stat
 * file, so a process may end in between; ReadProcStat then returns zeroed fields, which the
 * queries' conditions leave out. The waits poll against a steady clock, so setting the system time
 * does not move their deadlines.
 */
#include "tests/support/test_support.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tavlin::test {

TempDir::TempDir() {
  std::random_device random;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("tavlin-test-" + std::to_string(random()));
    // A name that already exists gives false and another try, so the folder kept is one this
    // object made and may remove.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  // The overload with an error code reports a failed removal without throwing, which a destructor
  // must not do.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path SourcePath(std::string_view relative) {
  return std::filesystem::path(TAVLIN_SOURCE_DIR) / relative;
}

std::filesystem::path SharedFixture(std::string_view relative) {
  return std::filesystem::path(TAVLIN_SHARED_FIXTURES) / relative;
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

namespace {

// Whether the process ignores the signal, from the mask of ignored signals in its status.
bool Ignores(int pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // Signal n is bit n - 1 of the hexadecimal mask: SIGTERM, 15, is bit 14, so a mask of 4000
    // yields 1.
    if (line.rfind("SigIgn:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
  }
  return false;
}

}  // namespace

bool WaitUntilIgnoring(int pid, int signal) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Ignores(pid, signal)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  // The condition is checked before the deadline, so even a bound of zero looks once.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

ProcStat ReadProcStat(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  ProcStat stat;
  // "pid (name) S ppid pgrp ...": the name may hold blanks and parentheses.
  if (!std::getline(in, line) || line.rfind(')') == std::string::npos) return stat;
  // Reading resumes after the last parenthesis: "12 (a) b) S 1 12" leaves " S 1 12", so the state
  // is S, the parent 1 and the group 12.
  std::istringstream fields(line.substr(line.rfind(')') + 1));
  fields >> stat.state >> stat.parent >> stat.group;
  return stat;
}

std::vector<int> AllProcesses() {
  std::vector<int> pids;
  std::error_code error;
  for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename();
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) pids.push_back(std::stoi(name));
  }
  return pids;
}

std::vector<int> ZombieChildren() {
  std::vector<int> zombies;
  for (const int pid : AllProcesses()) {
    const ProcStat stat = ReadProcStat(pid);
    if (stat.state == 'Z' && stat.parent == ::getpid()) zombies.push_back(pid);
  }
  return zombies;
}

std::vector<int> GroupMembersBesidesLeader(int group) {
  std::vector<int> members;
  for (const int pid : AllProcesses()) {
    const ProcStat stat = ReadProcStat(pid);
    // State 0 marks a process that ended after it was listed.
    if (pid != group && stat.group == group && stat.state != 'Z' && stat.state != 0) members.push_back(pid);
  }
  return members;
}

bool GroupGone(int group) {
  for (const int pid : AllProcesses()) {
    // Zombies count here, while a vanished process reads as group 0 and so does not match a
    // positive group.
    if (ReadProcStat(pid).group == group) return false;
  }
  return true;
}

}  // namespace tavlin::test
