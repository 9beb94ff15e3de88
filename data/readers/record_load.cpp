#include "data/readers/record_load.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <limits>

#include "core/strutil/strutil.h"
#include "data/services.h"
#include "data/value_buffer.h"

namespace tavlin {

namespace {

std::string Formatted(const char* format, int64_t a, int64_t b) {
  return format_text(format, static_cast<long long>(a), static_cast<long long>(b));
}

}  // namespace

RecordLoad::RecordLoad(CTavlinData& data, const DataServices& services, Progress& progress, std::string_view caption)
    : data_(data),
      services_(services),
      progress_(progress),
      caption_(caption),
      flags_(ParseFlagValues(services.Options().FlagValues)) {}

void RecordLoad::Initialize(int lower) {
  progress_.SetRange(lower, 100);
  progress_.SetPos(lower);
  progress_.SetStatus(caption_ + "\nInitializing...");
}

bool RecordLoad::AllocateFor(int64_t records, int64_t last) {
  if (last != -1) return true;
  return TakeFreshBuffers(WhileResponsive([this, records] { return MakeFreshBuffers(records); }));
}

RecordLoad::FreshBuffers RecordLoad::MakeFreshBuffers(int64_t records) const {
  // Refused before any buffer is touched: a file can name far more records than it holds.
  FreshBuffers fresh;
  double bytes = 0;
  bool addressable = true;
  for (const auto& field : data_.Fields) {
    const int64_t elements = std::max<int64_t>(field->DataElements, 1);
    addressable = addressable && records <= std::numeric_limits<int64_t>::max() / 8 / elements;
    bytes += static_cast<double>(records) * static_cast<double>(elements) * sizeof(double);
  }
  fresh.refusal = addressable ? MemoryRefusal(bytes, MemoryCeiling()) : std::string();
  if (!fresh.refusal.empty()) return fresh;
  // All buffers at once: their pages are made present in one round on every core.
  for (const auto& field : data_.Fields) {
    fresh.counts.push_back(addressable ? records * std::max<int64_t>(field->DataElements, 1) : -1);
  }
  fresh.values = NewValueBuffers(fresh.counts);
  if (fresh.values.size() != fresh.counts.size()) fresh.refusal = "Unable to allocate memory for data.";
  return fresh;
}

bool RecordLoad::TakeFreshBuffers(FreshBuffers fresh) {
  if (!fresh.refusal.empty()) {
    Prompts().Warn(fresh.refusal);
    return false;
  }
  std::vector<Staged> staged(data_.Fields.size());
  std::vector<LoadedBuffer> followed;
  for (size_t k = 0; k < staged.size(); ++k) {
    staged[k] = {std::move(fresh.values[k]), fresh.counts[k], std::max<int64_t>(data_.Fields[k]->DataElements, 1)};
    if (staged[k].elements == 1) followed.push_back({data_.Fields[k].get(), staged[k].values.get(), staged[k].count});
  }
  staged_ = std::move(staged);
  follower_ = services_.FollowLoad(std::move(followed));
  return true;
}

int64_t RecordLoad::Begin(int64_t recordCount, int64_t last) {
  int64_t records = last < 0 ? recordCount : std::min(recordCount, last);
  // A reload writes into the buffers as they are: never past the smallest of them.
  const std::vector<std::span<double>> spans = BufferSpans();
  for (size_t k = 0; k < spans.size(); ++k) {
    const int64_t elements = staged_.empty() ? data_.Fields[k]->DataElements : staged_[k].elements;
    if (spans[k].data())
      records = std::min(records, static_cast<int64_t>(spans[k].size()) / std::max<int64_t>(elements, 1));
  }
  step_ = std::max<int64_t>(records / 100, 1);
  progress_.SetStep(1);
  progress_.SetStatus(caption_ + Formatted("\nReading %lld records...", records, 0));
  return records;
}

bool RecordLoad::Advance(int64_t n, int64_t total) {
  progress_.StepIt();
  progress_.SetStatus(caption_ + Formatted("\nReading record %lld of %lld...", n, total));
  if (!progress_.CheckCancel()) return true;
  return !Prompts().AskYesNo("Cancel data read?");
}

int64_t RecordLoad::ReadInRounds(int64_t first, int64_t records, int64_t total, const ParallelRounds::Job& decode) {
  // A round spans a few progress steps, which keeps the threads busy between two waits;
  // the checks of its steps follow it in order, and a cancel keeps the records up to the
  // check at which it was confirmed, as a read from one thread would. Rounds grow while
  // they are quick: each costs a wake-up of every worker and a wait for the last one, more
  // than the work of a step on a fast disk, while the bar and Cancel still want an answer
  // several times a second on a slow one.
  constexpr auto kQuickRound = std::chrono::milliseconds(20);
  constexpr auto kSlowRound = std::chrono::milliseconds(100);
  int64_t steps = 4;
  ParallelRounds rounds(ParallelRounds::WorkersFor(records - first), [&](int64_t begin, int64_t end, size_t worker) {
    decode(begin, end, worker);
    Written(begin, end);
  });
  int64_t r = first;
  while (r < records) {
    const int64_t stop = std::min(records, (r / step_ + steps) * step_);
    const auto start = std::chrono::steady_clock::now();
    rounds.Run(r, stop);
    const auto took = std::chrono::steady_clock::now() - start;
    if (took < kQuickRound) steps *= 2;
    if (took > kSlowRound && steps > 1) steps /= 2;
    for (int64_t check = (r / step_ + 1) * step_; check <= stop && check < records; check += step_) {
      if (!Advance(check, total)) return check;
    }
    r = stop;
  }
  return r;
}

std::vector<std::span<double>> RecordLoad::BufferSpans() const {
  std::vector<std::span<double>> spans;
  spans.reserve(data_.Fields.size());
  for (size_t k = 0; k < data_.Fields.size(); ++k) {
    if (!staged_.empty()) {
      spans.emplace_back(staged_[k].values.get(), static_cast<size_t>(staged_[k].count));
    } else {
      CTavlinField& field = *data_.Fields[k];
      spans.emplace_back(field.Values(), static_cast<size_t>(field.ValueCount()));
    }
  }
  return spans;
}

std::vector<double*> RecordLoad::Buffers() const {
  std::vector<double*> buffers;
  for (const std::span<double> values : BufferSpans()) buffers.push_back(values.data());
  return buffers;
}

void RecordLoad::Finish(int64_t records) {
  for (size_t k = 0; k < staged_.size(); ++k) {
    CTavlinField& field = *data_.Fields[k];
    field.AdoptValues(std::move(staged_[k].values), staged_[k].count);
    field.DataElements = staged_[k].elements;
  }
  staged_.clear();
  data_.RecordCount = records;
  // A field never claims more points than its buffer holds (one without a buffer, none),
  // and holds no value past its points: a buffer made for an estimate of the records
  // (lines that were comments or bad records, a cancel, a file that shrank) keeps only
  // the records stored, so whatever walks a field's values never reads one that was never
  // written. The window may have drawn the buffers half filled while the load let it
  // repaint, so every field is marked changed.
  for (const auto& field : data_.Fields) {
    const int64_t elements = std::max<int64_t>(field->DataElements, 1);
    field->DataPoints = std::min(records, field->ValueCount() / elements);
    field->KeepValues(field->DataPoints * elements);
    field->ValuesChanged();
  }
  if (follower_) follower_->Finish();
  follower_.reset();
}

int RecordLoad::FinishWhole(const FileChangeCheck::Result& seen, int64_t first, int64_t records) {
  const std::string name = seen.path.filename().string();
  if (seen.change == FileChange::kWritten) {
    if (staged_.empty()) Finish(std::clamp<int64_t>(first, 0, data_.RecordCount));
    ReportChangedFile(Prompts(), name, 0, true);
    return 0;
  }
  Finish(records);
  if (seen.change == FileChange::kReplaced) ReportChangedFile(Prompts(), name, records, false);
  return 1;
}

Prompter& RecordLoad::Prompts() const { return services_.Prompts(); }
const COptions& RecordLoad::Options() const { return services_.Options(); }

int64_t MemoryCeiling() {
  const double physical = static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGESIZE));
  // A quarter, at least 1 GiB, stays for the system and for what the program holds already.
  constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;
  double ceiling = std::max(physical - std::max(physical / 4, kGiB), 0.0);
  struct rlimit limit {};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    ceiling = std::min(ceiling, static_cast<double>(limit.rlim_cur) / 2);
  }
  return static_cast<int64_t>(std::min(ceiling, 9.0e18));
}

std::string MemoryRefusal(double bytes, int64_t ceiling) {
  if (bytes <= static_cast<double>(ceiling)) return {};
  constexpr double kMiB = 1024.0 * 1024.0;
  return format_text(
      "Unable to allocate memory for data.\nThe data would take %.0f MB; this machine can give at most %.0f MB.",
      bytes / kMiB, static_cast<double>(ceiling) / kMiB);
}

std::vector<double> ParseFlagValues(std::string_view text) {
  std::vector<double> flags;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    // A token without a number (an empty one between two blanks) is no flag: taking it
    // as 0 would make every zero in the data undefined.
    const double value = parse_leading_double(text.substr(start, end - start), kUndefinedValue);
    if (value != kUndefinedValue) flags.push_back(value);
    start = end + 1;
  }
  return flags;
}

void ReportChangedFile(Prompter& prompter, const std::string& fileName, int64_t kept, bool cut) {
  std::string message = fileName + " changed while it was being read.\n";
  if (kept == 0) {
    message += "Nothing was loaded from it: its records could mix the old and the new contents.";
  } else if (cut) {
    message +=
        format_text("Only its first %lld records, read before the change, were loaded.", static_cast<long long>(kept));
  } else {
    message +=
        format_text("The %lld records loaded are those it held when the load began.", static_cast<long long>(kept));
  }
  prompter.Warn(message + "\nOpen it again to read it as it is now.");
}

bool StillAsOpened(const FileChangeCheck& files, Prompter& prompter) {
  const FileChangeCheck::Result seen = files.Check();
  if (seen.change == FileChange::kNone) return true;
  ReportChangedFile(prompter, seen.path.filename().string(), 0, true);
  return false;
}

void ReportFieldsGone(Prompter& prompter, const std::vector<std::unique_ptr<CTavlinField>>& fields,
                      const std::vector<size_t>& gone, const std::string& fileName) {
  std::string names;
  for (const size_t k : gone) {
    if (fields[k]->DataFormula.empty() && fields[k]->IsInternal == 0) names += "\n" + fields[k]->Name;
  }
  if (!names.empty()) prompter.Warn(fileName + " no longer has these fields; they load as undefined:" + names);
}

}  // namespace tavlin
