#include "dataflow/fittings/fitting.h"

#include <unistd.h>

#include "core/strutil/strutil.h"

namespace tavlin::fitting {
namespace {

// A value in double quotes loses them, and a quote doubled inside stands for one (as the
// host writes a value holding a quote); otherwise its first and last quote go.
std::string UnquotedValue(std::string value) {
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
    StripQuotes(value, kDoubleQuote);
    return value;
  }
  std::string unquoted;
  for (size_t k = 1; k + 1 < value.size(); ++k) {
    unquoted += value[k];
    if (value[k] == '"' && value[k + 1] == '"') ++k;
  }
  return unquoted;
}

}  // namespace

Fitting::Fitting(std::string name, int argc, char** argv) : name_(std::move(name)) {
  // Item by item: a quote left open in one argument must not take the items after it
  // (the connection's among them) into itself.
  for (int k = 1; k < argc; ++k) stream_.ParseArguments(argv[k]);
  for (const std::string& item : stream_.arguments()) {
    argument_text_ += (argument_text_.empty() ? "" : " ") + item;
  }
}

std::optional<std::string> Fitting::Argument(std::string_view key) const {
  for (const std::string& item : stream_.arguments()) {
    const size_t equals = item.find('=');
    if (equals == std::string::npos) continue;
    std::string item_key = item.substr(0, equals);
    std::string value = item.substr(equals + 1);
    TrimText(item_key);
    TrimText(value);
    if (item_key.size() == key.size() && starts_with_ignoring_case(item_key, key)) return UnquotedValue(value);
  }
  return std::nullopt;
}

std::string Fitting::ArgumentText() const { return argument_text_; }

void Fitting::Log(std::string_view text) const {
  const int fd = stream_.message_log() >= 0 ? stream_.message_log() : 2;
  const std::string line = name_ + ": " + std::string(text) + "\n";
  if (::write(fd, line.data(), line.size()) < 0) return;
}

bool Fitting::ReadHeader() {
  if (stream_.input_handle() < 0) return true;
  if (stream_.ReadHeader()) return true;
  Log("cannot read the header: " + stream_.error());
  return false;
}

bool Fitting::WriteHeader() {
  stream_.AddBluePrintLine(name_ + " " + argument_text_);
  if (stream_.WriteHeader()) return true;
  Log("cannot write the header: " + stream_.error());
  return false;
}

bool Fitting::PassRecords(const std::function<void(CRVNStream&)>& change) {
  if (stream_.run_mode() != kRunActive || stream_.input_handle() < 0) return true;
  for (;;) {
    switch (stream_.ReadRecord()) {
      case CRVNStream::ReadResult::kEnd: return true;
      case CRVNStream::ReadResult::kFailed: Log("cannot read a record: " + stream_.error()); return false;
      case CRVNStream::ReadResult::kRecord: break;
    }
    if (change) change(stream_);
    if (stream_.output_handle() >= 0 && stream_.output_record_length() > 0 && !stream_.WriteRecord()) {
      Log("cannot write a record: " + stream_.error());
      return false;
    }
  }
}

int Fitting::Run(const std::function<void(CRVNStream&)>& change) {
  if (!ReadHeader() || !WriteHeader()) return 1;
  const bool passed = PassRecords(change);
  return stream_.EndData() && passed ? 0 : 1;
}

}  // namespace tavlin::fitting
