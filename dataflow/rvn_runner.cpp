// The process runner of CRVNDataFlow: a blue print started as a chain of processes, the
// edit exchange with one fitting, polling, reaping and terminating.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "core/strutil/strutil.h"
#include "dataflow/rvn_dataflow.h"
#include "dataflow/rvn_stream.h"
#include "dataflow/stream_feeder.h"
#include "platform/progress.h"
#include "platform/prompts.h"

namespace tavlin {
namespace {

constexpr const char* kRunModeNames[] = {"ACTIVE", "PASSIVE", "EDIT"};
constexpr const char* kRunStoppedNote = "\nThe blue print was stopped.";
constexpr auto kEditPollStep = std::chrono::milliseconds(20);
// How much of a fitting's standard error is kept, how many of its lines a failure shows,
// and how long the end of it may take to arrive once the fitting has gone.
constexpr size_t kMessageTailBytes = 4096;
constexpr size_t kMessageLinesShown = 8;
constexpr auto kMessageTailWait = std::chrono::milliseconds(500);

// Why a fitting did not start, in the system's words.
std::string StartFailureReason(int error) {
  if (error == ENOENT) return "The specified file or directory does not exist or cannot be found.";
  return std::string(std::strerror(error)) + ".";
}

// A failure that every later start of the run would meet too: the program is out of
// descriptors, memory or processes (a long blue print at the descriptor limit). The run
// stops at the first, with one message, instead of one per fitting.
bool FailsEveryStart(int error) { return error == EMFILE || error == ENFILE || error == ENOMEM || error == EAGAIN; }

std::string PipeFailure(int error) { return "System unable to create pipes!\nReason: " + StartFailureReason(error); }

// The items of a command-line text: split at blanks outside double quotes.
CStringList SplitArguments(std::string_view text) {
  CStringList items;
  SplitOutsideQuotes(text, items, ' ', 0);
  RemoveEmptyItems(items);
  return items;
}

// A pipe for the fitting's standard error, its far end read by a tail of its own; the
// write end goes to the child. Without a pipe the fitting keeps the program's own.
UniqueFd StartMessageTail(CRVNProcess& process) {
  std::optional<PipeEnds> pipe = CreatePipe(nullptr);
  if (!pipe) return UniqueFd();
  process.messages = std::make_unique<OutputTail>(std::move(pipe->read), kMessageTailBytes);
  return std::move(pipe->write);
}

// The last lines the fitting wrote to its standard error, once the end of it has come (or
// the wait for it has passed).
std::string LastMessagesOf(CRVNProcess& process) {
  if (!process.messages) return std::string();
  return LastLines(process.messages->Finish(kMessageTailWait), kMessageLinesShown);
}

}  // namespace

std::string LastLines(std::string_view text, size_t count) {
  std::vector<std::string_view> lines;
  size_t begin = 0;
  while (begin < text.size()) {
    const size_t end = std::min(text.find('\n', begin), text.size());
    std::string_view line = text.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" \t") != std::string_view::npos) lines.push_back(line);
    begin = end + 1;
  }
  std::string last;
  for (size_t k = lines.size() > count ? lines.size() - count : 0; k < lines.size(); ++k) {
    for (const char c : lines[k]) last += static_cast<unsigned char>(c) < 0x20 && c != '\t' ? '?' : c;
    last += '\n';
  }
  return last;
}

void CRVNDataFlow::ResetRun() {
  fitting_id_ = 0;
  blue_print_line_ = 0;
}

std::unique_ptr<CRVNProcess> CRVNDataFlow::StartFitting(const CRVNFitting& fitting, UniqueFd input, RVNPipeKind kind,
                                                        int run_mode, UniqueFd* next_input) {
  if (fitting.name.empty()) return nullptr;
  ++fitting_id_;
  // A run (not an edit exchange) stops at a failure that every later start would meet.
  const bool in_run = run_mode == kRunActive;
  UniqueFd output;
  if (kind == RVNPipeKind::kChained) {
    if (std::optional<PipeEnds> pipe = CreatePipe(nullptr)) {
      output = std::move(pipe->write);
      if (next_input) *next_input = std::move(pipe->read);
    } else {
      prompter_.Error(PipeFailure(errno) + (in_run ? kRunStoppedNote : ""));
      run_stopped_ = in_run;
      return nullptr;
    }
  }
  // The child gets its input and output as descriptors 3 and 4 (or 3 alone) and nothing
  // else of ours, so it has nothing to close: both _CLOSE items say none.
  std::vector<int> handed;
  int child_input = -1, child_output = -1;
  if (input.valid()) {
    child_input = ChildDescriptorNumber(handed.size());
    handed.push_back(input.get());
  }
  if (output.valid()) {
    child_output = ChildDescriptorNumber(handed.size());
    handed.push_back(output.get());
  }
  // The arguments and the protocol items become the argument vector; the name is never
  // split, so a blank in it does not turn its tail into an argument.
  const std::string protocol =
      format_text("_DATAIN=%d _DATAOUT=%d _MSGLOG=%d _CLOSE=-1 _CLOSE=-1", child_input, child_output, 2) +
      format_text(" _FITTING_ID=%d _BP_LINE=%d _RUN_MODE=", fitting_id_, blue_print_line_) + kRunModeNames[run_mode];
  const std::string command = BluePrintLine(fitting.name, fitting.arguments) + " " + protocol;
  const auto refuse = [&](const std::string& reason, bool stops_run = false) {
    prompter_.Warn("Unable to start '" + fitting.executable + "\nUsing the command: " + command +
                   "'\nReason: " + reason + (stops_run ? kRunStoppedNote : ""));
    run_stopped_ = run_stopped_ || stops_run;
    return nullptr;
  };
  // The arguments are split apart from the protocol items, so that a quote left open in
  // them could not take those in; and such a fitting is not started, since a fitting that
  // reads its arguments as one text would still see them taken.
  if (HasUnterminatedQuote(fitting.arguments)) return refuse("Its arguments leave a quote (\") open.");
  CStringList items = SplitArguments(fitting.arguments);
  for (std::string& item : SplitArguments(protocol)) items.push_back(std::move(item));

  auto process = std::make_unique<CRVNProcess>();
  process->fitting_name = fitting.name;
  const UniqueFd message_log = StartMessageTail(*process);
  const int error = process->child.Start(fitting.executable, items, handed, message_log.get());
  if (error != 0) return refuse(StartFailureReason(error), in_run && FailsEveryStart(error));
  run_state_ = RVNRunState::kRunning;
  return process;
}

UniqueFd CRVNDataFlow::RunBluePrintWithHostInput() {
  IgnoreBrokenPipeSignal();  // the host's writes into a chain that ended must fail, not kill it
  ResetRun();
  run_stopped_ = false;
  std::optional<PipeEnds> first = CreatePipe(nullptr);
  if (!first) {
    prompter_.Error(PipeFailure(errno));
    run_stopped_ = true;
    return UniqueFd();
  }
  UniqueFd input = std::move(first->read);
  for (size_t k = 0; k < blue_print_.size() && !run_stopped_; ++k) {
    const RVNPipeKind kind = k + 1 == blue_print_.size() ? RVNPipeKind::kLast : RVNPipeKind::kChained;
    UniqueFd next;
    if (auto process = StartFitting(*blue_print_[k], std::move(input), kind, kRunActive, &next)) {
      processes_.push_back(std::move(process));
    }
    input = std::move(next);
  }
  // Stopped: the host's end of the first pipe closes here, so the fittings already
  // started see the end of their input at once and end.
  return run_stopped_ ? UniqueFd() : std::move(first->write);
}

RVNEditResult CRVNDataFlow::ExchangeWithFitting(CRVNFitting& fitting, int run_mode, std::chrono::milliseconds bound,
                                                Progress* progress) {
  edit_failure_ = {fitting.name, {}, {}};
  std::optional<PipeEnds> feed = CreatePipe(nullptr);
  if (!feed) {
    prompter_.Error(PipeFailure(errno));
    return RVNEditResult::kFailed;
  }
  UniqueFd reply;
  std::unique_ptr<CRVNProcess> process =
      StartFitting(fitting, std::move(feed->read), RVNPipeKind::kChained, run_mode, &reply);
  if (!process) return RVNEditResult::kFailed;

  StreamFeeder feeder(std::move(feed->write), [this](CRVNStream& stream) {
    return stream.WriteBluePrint(edit_blue_print_) && stream.WriteHeader(edit_header_);
  });
  CancelSignal stop_reading;
  std::atomic<bool> read_done = false;
  bool read_ok = false;
  std::vector<std::string> blue_print, header;
  std::thread reader([&, fd = reply.Release()] {
    CRVNStream stream;
    stream.ParseArguments("_DATAIN=" + std::to_string(fd) + " _DATAOUT=-1 _MSGLOG=-1");
    stream.SetCancelHandle(stop_reading.fd());
    read_ok = stream.ReadHeader();
    stream.Drain();
    blue_print = stream.blue_print();
    header = stream.OutputHeaderLines();
    read_done = true;
  });

  // When the bound passes or the user cancels, the fitting's group is asked to end (and
  // killed after a grace period, or at a second cancel), and both threads stop waiting on
  // pipes that something the fitting started may still hold open.
  RVNEditResult result = RVNEditResult::kEdited;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    // Settled on every round, not only once the reply has ended: a fitting that has ended
    // has its family stopped there, and what it started may be what holds the reply open.
    const bool settled = process->child.Settled();
    if (read_done && settled) break;
    const bool cancelled = progress && progress->CheckCancel();
    if (result == RVNEditResult::kEdited) {
      if (cancelled) {
        result = RVNEditResult::kCancelled;
      } else if (std::chrono::steady_clock::now() >= deadline) {
        result = RVNEditResult::kTimedOut;
      }
      if (result != RVNEditResult::kEdited) {
        process->child.Stop();
        feeder.Cancel();
        stop_reading.Raise();
      }
    } else if (cancelled) {
      process->child.Stop();  // a second cancel kills at once
    }
    std::this_thread::sleep_for(kEditPollStep);
  }
  reader.join();
  feeder.Finish();
  edit_failure_ = {fitting.name, process->child.status(), LastMessagesOf(*process)};
  if (result != RVNEditResult::kEdited) return result;
  if (!read_ok) return RVNEditResult::kFailed;
  edit_blue_print_ = std::move(blue_print);
  edit_header_ = std::move(header);
  if (!edit_blue_print_.empty()) fitting.arguments = SplitBluePrintLine(edit_blue_print_.back()).second;
  return RVNEditResult::kEdited;
}

RVNEditResult CRVNDataFlow::EditFitting(size_t index, std::chrono::milliseconds bound, Progress* progress) {
  if (index >= blue_print_.size()) return RVNEditResult::kFailed;
  ResetRun();
  for (size_t k = 0; k <= index; ++k) {
    const RVNEditResult result =
        ExchangeWithFitting(*blue_print_[k], k == index ? kRunEdit : kRunPassive, bound, progress);
    if (result != RVNEditResult::kEdited) return result;
  }
  return RVNEditResult::kEdited;
}

bool CRVNDataFlow::Poll() {
  if (processes_.empty()) return false;
  const size_t before = processes_.size();
  std::erase_if(processes_, [this](const auto& process) {
    if (!process->child.Settled()) return false;
    const ExitStatus status = process->child.status();
    std::string messages = LastMessagesOf(*process);
    if (status.kind == ExitKind::kSignalled || (status.kind == ExitKind::kExited && status.code != 0)) {
      failed_exits_.push_back({process->fitting_name, status, std::move(messages)});
    }
    return true;
  });
  if (processes_.size() < before && processes_.empty()) run_state_ = RVNRunState::kFinished;
  return !processes_.empty();
}

void CRVNDataFlow::TerminateAll() {
  for (auto& process : processes_) {
    process->child.Stop();  // asked once more, it kills
    process->running = false;
  }
}

}  // namespace tavlin
