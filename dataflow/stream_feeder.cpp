/*
 * Runs the caller's write function over a stream on a worker thread, then ends the data and keeps
 * whether both succeeded; Finish joins the thread before it reads that result.
 */
#include "dataflow/stream_feeder.h"

#include <string>

namespace tavlin {

StreamFeeder::StreamFeeder(UniqueFd output, std::function<bool(CRVNStream&)> write) {
  IgnoreBrokenPipeSignal();
  if (output.valid()) SetNonBlocking(output.get());
  thread_ = std::thread([this, fd = output.Release(), write = std::move(write)] {
    CRVNStream stream;
    stream.ParseArguments("_DATAIN=-1 _DATAOUT=" + std::to_string(fd) + " _MSGLOG=-1");
    stream.SetCancelHandle(cancel_.fd());
    const bool wrote = write(stream);
    // EndData stands first so that it runs even when the write has failed.
    succeeded_ = stream.EndData() && wrote;
    done_.store(true, std::memory_order_release);
  });
}

StreamFeeder::~StreamFeeder() { Finish(); }

bool StreamFeeder::Finish() {
  if (thread_.joinable()) thread_.join();
  return succeeded_;
}

}  // namespace tavlin
