// Test fitting: multiplies the column COLUMN by FACTOR (missing values stay missing). In
// run mode EDIT it stands for a user who doubles the factor, so that the host can see
// the new arguments come back.
#include <string>

#include "core/strutil/strutil.h"
#include "dataflow/fittings/fitting.h"

int main(int argc, char** argv) {
  tavlin::fitting::Fitting fitting("scale", argc, argv);
  const std::string column = fitting.Argument("COLUMN").value_or("");
  double factor = parse_leading_double(fitting.Argument("FACTOR").value_or("1"));
  if (fitting.stream().run_mode() == tavlin::kRunEdit) {
    factor *= 2;
    fitting.SetArgumentText("COLUMN=" + column + " FACTOR=" + format_text("%g", factor));
  }
  return fitting.Run([&](tavlin::CRVNStream& stream) {
    if (!stream.IsMissing(column)) stream.SetValue(column, stream.GetValue(column) * factor);
  });
}
