#pragma once
// A binary data file of fixed-length records with its own block buffer, so that reading
// or writing one small record costs a memcpy rather than a stdio call. Offsets are 64-bit.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "platform/file_change_check.h"

namespace tavlin {

class RecordFile {
 public:
  enum class Mode { kRead, kWrite, kAppend, kUpdate };
  // The most bytes written that the buffer holds before they go to the file: when a write
  // fails, the records of up to this many bytes (and the one being written) are not on disk.
  static constexpr size_t kBlockSize = size_t{1} << 20;

  RecordFile() = default;
  ~RecordFile() { Close(); }
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;

  // kWrite creates or truncates; kAppend and kUpdate open an existing file for reading and
  // writing at its start (the caller positions it); kRead opens an existing file.
  bool Open(const std::filesystem::path& path, Mode mode);
  // Reads a file already open, through its descriptor, from its start: several record
  // files (one per thread) may read one file so, and a file replaced under its name
  // meanwhile does not touch what they read.
  bool OpenShared(std::shared_ptr<const OpenedFile> file);
  // Writes what is buffered and closes; false when a buffered write failed.
  bool Close();
  bool is_open() const { return fd_ >= 0; }

  int64_t Size() const;
  int64_t Position() const { return buffer_offset_ + static_cast<int64_t>(pos_); }
  bool Seek(int64_t offset);

  // Reads exactly `size` bytes into `out`; at the end of the file (fewer bytes left) it
  // reads nothing, keeps the position and returns false.
  bool Read(void* out, size_t size) {
    if (reading_ && end_ - pos_ >= size) {
      std::memcpy(out, buffer_.data() + pos_, size);
      pos_ += size;
      return true;
    }
    return ReadSlow(out, size);
  }
  // Whole records of `record_size` bytes, at most `max_records`, straight from the buffer;
  // valid until the next call. Empty at the end of the file.
  std::span<const unsigned char> ReadRecords(size_t record_size, size_t max_records);
  bool Write(const void* data, size_t size);

 private:
  bool ReadSlow(void* out, size_t size);
  // Makes at least `size` bytes available from pos_ when the file holds them, reading no
  // more than `wanted` bytes from pos_ on (a whole block when none is given).
  bool Fill(size_t size, size_t wanted = SIZE_MAX);
  bool FlushWrites();
  void StartReading();

  int fd_ = -1;
  std::shared_ptr<const OpenedFile> shared_;  // the owner of fd_ when opened shared
  bool reading_ = false;                      // the buffer holds file bytes from buffer_offset_ on
  int64_t buffer_offset_ = 0;                 // file offset of buffer_[0]
  size_t pos_ = 0;                            // read or write position in the buffer
  size_t end_ = 0;                            // valid bytes in the buffer
  std::vector<unsigned char> buffer_;
};

}  // namespace tavlin
