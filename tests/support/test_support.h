#pragma once
// Small helpers shared by the test programs.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin::test {

// A fresh folder under the system temporary folder, removed when the object dies.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Path of a file below the source tree (e.g. "tests/fixtures/x.csv").
std::filesystem::path SourcePath(std::string_view relative);
// Path of a real public sample file below the shared fixtures folder.
std::filesystem::path SharedFixture(std::string_view relative);

std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);

// Waits up to 10 s for process `pid` to ignore `signal` (a script's trap is set), so that
// a test does not send the signal before the script is ready for it; false if it never does.
bool WaitUntilIgnoring(int pid, int signal);

// Waits up to `bound` for `done`, looking every few milliseconds; whether it came.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(10));

// A process (or thread) as /proc/<pid>/stat shows it; state '\0' when there is none (it has
// been reaped).
struct ProcStat {
  char state = 0;  // 'R', 'S', 'Z' (a zombie: ended, not reaped) ...
  int parent = 0;
  int group = 0;
};
ProcStat ReadProcStat(int pid);
// The pids of every process, from /proc.
std::vector<int> AllProcesses();
// This program's children that have ended and are not reaped.
std::vector<int> ZombieChildren();
// The live processes of a process group other than its leader (a script's commands).
std::vector<int> GroupMembersBesidesLeader(int group);
// Whether no process of the group is left, not even a zombie that nobody reaps.
bool GroupGone(int group);

}  // namespace tavlin::test
