// Test fitting: never reads, never writes, never ends on its own.
#include <unistd.h>

int main() {
  for (;;) pause();
}
