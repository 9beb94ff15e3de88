// Test fitting: reads the header, then exits without reading the records.
#include "dataflow/fittings/fitting.h"

int main(int argc, char** argv) {
  tavlin::fitting::Fitting fitting("exit_early", argc, argv);
  return fitting.ReadHeader() ? 3 : 4;
}
