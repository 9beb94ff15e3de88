#pragma once
// Runs a load whose regression could take all of memory inside a bound: in a forked child
// whose address space may grow by at most a given number of bytes. Under AddressSanitizer,
// which reserves terabytes of address space for itself, no address-space limit can be set;
// there the loads' own refusal of buffers beyond the machine's memory, made before they
// allocate, is the bound, and the load runs in this process.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace tavlin::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// The address space in use now, in bytes; 0 when unknown.
inline long long AddressSpaceInUse() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  long long pages = 0;
  if (std::fscanf(statm, "%lld", &pages) != 1) pages = 0;
  std::fclose(statm);
  return pages * sysconf(_SC_PAGESIZE);
}

// The result of run() (0 to 255), run where at most `extraBytes` more address space can be
// had; 255 when the child died.
inline int RunWithMemoryLimit(long long extraBytes, const std::function<int()>& run) {
  if (kAddressSanitizer) return run();
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const rlimit limit{static_cast<rlim_t>(AddressSpaceInUse() + extraBytes),
                       static_cast<rlim_t>(AddressSpaceInUse() + extraBytes)};
    setrlimit(RLIMIT_AS, &limit);
    _exit(run());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 255;
  return WEXITSTATUS(status);
}

}  // namespace tavlin::test
