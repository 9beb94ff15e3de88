#pragma once
// Writes a stream into a pipe on a thread of its own, so that the caller can read the
// other end of a chain at the same time: feeding everything before draining anything
// deadlocks as soon as the data exceed what the pipes between them buffer.
#include <atomic>
#include <functional>
#include <thread>

#include "dataflow/rvn_stream.h"
#include "platform/process.h"

namespace tavlin {

class StreamFeeder {
 public:
  // `write` fills a stream whose output is `output` (made non-blocking, so that Cancel can
  // end a write into a full pipe); the feeder then ends the data, which closes the
  // descriptor.
  StreamFeeder(UniqueFd output, std::function<bool(CRVNStream&)> write);
  ~StreamFeeder();
  StreamFeeder(const StreamFeeder&) = delete;
  StreamFeeder& operator=(const StreamFeeder&) = delete;

  // Waits for the writing to end; true when every write succeeded.
  bool Finish();
  // Ends the writing at once, even while the reader has stopped reading.
  void Cancel() { cancel_.Raise(); }
  // Whether the writing has ended (Finish then returns at once).
  bool Done() const { return done_.load(std::memory_order_acquire); }

 private:
  CancelSignal cancel_;
  std::thread thread_;
  bool succeeded_ = false;
  std::atomic<bool> done_ = false;
};

}  // namespace tavlin
