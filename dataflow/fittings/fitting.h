#pragma once
// What every fitting program does around its own work: take the command line the host
// built, read the blue print and header from _DATAIN, append its own blue-print line,
// pass the header on to _DATAOUT and, in run mode ACTIVE, the records.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "dataflow/rvn_stream.h"

namespace tavlin::fitting {

class Fitting {
 public:
  Fitting(std::string name, int argc, char** argv);

  CRVNStream& stream() { return stream_; }
  // The value of the fitting's own KEY=VALUE argument (key ignoring case).
  std::optional<std::string> Argument(std::string_view key) const;
  // The fitting's own arguments, as its blue-print line carries them.
  std::string ArgumentText() const;
  // Replaces its own arguments (an edit run hands the new ones on).
  void SetArgumentText(std::string text) { argument_text_ = std::move(text); }

  // Reads the blue print and header. False (with a message on the log) on failure.
  bool ReadHeader();
  // Appends the fitting's blue-print line and writes the header to the output.
  bool WriteHeader();
  // In run mode ACTIVE: every record read goes through `change` and is written on. True
  // when the input ended with its end mark.
  bool PassRecords(const std::function<void(CRVNStream&)>& change);
  // Writes a line to the message log (standard error when there is none).
  void Log(std::string_view text) const;
  // The usual life of a fitting: header in and out, records through `change`, end data.
  int Run(const std::function<void(CRVNStream&)>& change);

 private:
  std::string name_;
  std::string argument_text_;
  CRVNStream stream_;
};

}  // namespace tavlin::fitting
