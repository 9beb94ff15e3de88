// Test fitting: writes bytes that are no stream to its output and ends.
#include <unistd.h>

#include <string>

#include "dataflow/fittings/fitting.h"

int main(int argc, char** argv) {
  tavlin::fitting::Fitting fitting("garbage", argc, argv);
  std::string bytes;
  for (int k = 0; k < 5000; ++k) bytes += static_cast<char>((k * 7919 + 13) % 251);
  const int fd = fitting.stream().output_handle();
  if (fd >= 0 && ::write(fd, bytes.data(), bytes.size()) < 0) return 1;
  return 0;
}
