// Blue-print (".bp") lines from arbitrary bytes: every line is read against a catalogue
// that knows none of the names (so each is a message, gathered, and nothing is added), and
// a name written by BluePrintLine reads back whole with its arguments, whatever it holds,
// in a line the reader accepts; a value written as an argument stays one item.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "core/strutil/strutil.h"
#include "dataflow/rvn_dataflow.h"
#include "platform/prompts.h"

namespace {

void CheckRoundTrip(std::string_view text) {
  const size_t cut = text.find('\n');
  const std::string_view first = text.substr(0, cut);
  const size_t middle = first.size() / 2;
  const std::string name(first.substr(0, middle));
  std::string arguments(first.substr(middle));
  if (name.empty()) return;  // a fitting always has a name
  const std::string line = tavlin::BluePrintLine(name, arguments);
  // The reader refuses a line that leaves a quote open: one the writer made must not.
  if (tavlin::HasUnterminatedQuote(line) && !tavlin::HasUnterminatedQuote(arguments)) std::abort();
  const auto [read_name, read_arguments] = tavlin::SplitBluePrintLine(line);
  TrimText(arguments);
  if (read_name != name || read_arguments != arguments) std::abort();
  // A value written as an argument stays one item, whatever it holds.
  CStringList items;
  SplitOutsideQuotes("KEY=" + tavlin::ArgumentValueText(name), items, ' ', 0);
  if (items.size() != 1 || tavlin::HasUnterminatedQuote(items.front())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tavlin::ScriptedPrompter prompter;
  tavlin::CRVNDataFlow flow(prompter);
  std::istringstream in{std::string(text)};
  flow.ReadBluePrintLines(in);
  if (flow.BluePrintCount() != 0) std::abort();
  if (prompter.texts().size() > tavlin::GatheringPrompter::kShownMessages + 1) std::abort();
  CheckRoundTrip(text);
  return 0;
}
