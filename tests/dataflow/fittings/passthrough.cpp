// Test fitting: passes blue print, header and records on unchanged.
#include "dataflow/fittings/fitting.h"

int main(int argc, char** argv) { return tavlin::fitting::Fitting("passthrough", argc, argv).Run({}); }
