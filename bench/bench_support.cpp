#include "bench/bench_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace tavlin::bench {

std::filesystem::path DataDir() {
  const char* configured = std::getenv("TAVLIN_BENCH_DATA");
  std::filesystem::path dir = configured && *configured ? configured : "bench-data";
  std::filesystem::create_directories(dir);
  return dir;
}

double TimedCommand(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  double reported = -1;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    double value = 0;
    if (std::sscanf(line, "seconds=%lf", &value) == 1) reported = value;
  }
  const int status = pclose(pipe);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (status != 0) throw std::runtime_error("failed: " + command);
  return reported >= 0 ? reported : elapsed;
}

void ReadWholeFile(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) throw std::runtime_error("cannot open " + path.string());
  std::vector<char> block(1 << 20);
  size_t total = 0;
  while (size_t got = std::fread(block.data(), 1, block.size(), file)) total += got;
  std::fclose(file);
  benchmark::DoNotOptimize(total);
}

std::string SystemPython() { return "/usr/bin/python3"; }

}  // namespace tavlin::bench
