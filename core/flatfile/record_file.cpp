/*
 * Reads and writes a file at explicit offsets through one buffer that serves both directions.
 * While reading, the buffer starts at file offset buffer_offset_ and its bytes from pos_ to end_
 * are unread; otherwise its first pos_ bytes wait to be written at buffer_offset_. A change of
 * direction settles the buffer first: StartReading flushes it, Write drops what was read ahead.
 * pread and pwrite leave the descriptor's own position alone, so several readers can share one
 * OpenedFile.
 */
#include "core/flatfile/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace tavlin {
namespace {

int OpenFlags(RecordFile::Mode mode) {
  switch (mode) {
    case RecordFile::Mode::kRead: return O_RDONLY;
    case RecordFile::Mode::kWrite: return O_RDWR | O_CREAT | O_TRUNC;
    // Neither mode creates the file or sets O_APPEND: writing starts at offset 0 unless Seek moves
    // it.
    case RecordFile::Mode::kAppend:
    case RecordFile::Mode::kUpdate: return O_RDWR;
  }
  return O_RDONLY;
}

}  // namespace

RecordFile::RecordFile(RecordFile&& other) noexcept { *this = std::move(other); }

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    shared_ = std::move(other.shared_);
    reading_ = other.reading_;
    buffer_offset_ = other.buffer_offset_;
    pos_ = std::exchange(other.pos_, 0);
    end_ = std::exchange(other.end_, 0);
    buffer_ = std::move(other.buffer_);
  }
  return *this;
}

bool RecordFile::Open(const std::filesystem::path& path, Mode mode) {
  Close();
  fd_ = ::open(path.c_str(), OpenFlags(mode) | O_CLOEXEC, 0666);
  if (fd_ < 0) return false;
  struct stat info {};
  // Opening a directory with O_RDONLY succeeds, so it has to be ruled out here.
  if (::fstat(fd_, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  reading_ = false;
  buffer_offset_ = 0;
  pos_ = end_ = 0;
  return true;
}

bool RecordFile::OpenShared(std::shared_ptr<const OpenedFile> file) {
  Close();
  if (!file) return false;
  fd_ = file->Descriptor();
  // Holding the pointer keeps the descriptor open while this object uses it.
  shared_ = std::move(file);
  return true;
}

bool RecordFile::Close() {
  if (fd_ < 0) return true;
  // Pending bytes must go out while the descriptor is still open. A shared descriptor belongs to
  // its OpenedFile and is let go, not closed.
  const bool flushed = FlushWrites();
  if (shared_) {
    shared_.reset();
  } else {
    ::close(fd_);
  }
  fd_ = -1;
  pos_ = end_ = 0;
  buffer_offset_ = 0;
  reading_ = false;
  return flushed;
}

int64_t RecordFile::Size() const {
  struct stat info {};
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) return 0;
  int64_t size = info.st_size;
  // Counts bytes still in the buffer: a file of 100 bytes with 20 more waiting at offset 100 has
  // size 120.
  if (!reading_) size = std::max(size, buffer_offset_ + static_cast<int64_t>(pos_));
  return size;
}

bool RecordFile::Seek(int64_t offset) {
  if (fd_ < 0 || offset < 0) return false;
  if (!FlushWrites()) return false;
  reading_ = false;
  buffer_offset_ = offset;
  pos_ = end_ = 0;
  return true;
}

void RecordFile::StartReading() {
  if (reading_) return;
  // Flushing moves buffer_offset_ behind the written bytes, so reading goes on where writing
  // stopped.
  FlushWrites();
  reading_ = true;
  pos_ = end_ = 0;
}

bool RecordFile::Fill(size_t size, size_t wanted) {
  if (fd_ < 0) return false;
  StartReading();
  if (end_ - pos_ >= size) return true;
  // Keep the unread tail and read behind it.
  if (end_ > pos_) std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
  // With pos_ 200, end_ 250 and size 100, the 50 unread bytes move to the front, the offset grows
  // by 200 and reading continues 50 bytes behind it.
  buffer_offset_ += static_cast<int64_t>(pos_);
  end_ -= pos_;
  pos_ = 0;
  // A block, or less when no more is wanted: a reader of a slice of a file (one of several
  // threads) then fills no more fresh memory than it uses.
  const size_t block = std::max(size, std::min(wanted, kBlockSize));
  if (buffer_.size() < block) buffer_.resize(block);
  const size_t limit = std::clamp(wanted, size, buffer_.size());
  while (end_ < size) {
    const ssize_t got = ::pread(fd_, buffer_.data() + end_, limit - end_,
                                static_cast<off_t>(buffer_offset_ + static_cast<int64_t>(end_)));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    end_ += static_cast<size_t>(got);
  }
  // At the end of the file the short tail stays in the buffer, unread.
  return end_ >= size;
}

bool RecordFile::ReadSlow(void* out, size_t size) {
  if (!Fill(size)) return false;
  std::memcpy(out, buffer_.data() + pos_, size);
  pos_ += size;
  return true;
}

// The span points into the buffer and holds until the next call that refills, writes or moves it.
// It may have fewer records than asked for, so callers repeat.
std::span<const unsigned char> RecordFile::ReadRecords(size_t record_size, size_t max_records) {
  if (record_size == 0 || max_records == 0) return {};
  // Filling reads a whole block when the file has it, but not beyond the records asked
  // for (a reader of a slice of the file would read the next slice too); one record is
  // all that must come.
  const size_t wanted = max_records > SIZE_MAX / record_size ? SIZE_MAX : max_records * record_size;
  if ((!reading_ || end_ - pos_ < record_size) && !Fill(record_size, wanted)) return {};
  // Whole records only: 250 unread bytes at 100 a record give 2, and the other 50 wait for the
  // next Fill.
  const size_t records = std::min((end_ - pos_) / record_size, max_records);
  const std::span<const unsigned char> result(buffer_.data() + pos_, records * record_size);
  pos_ += result.size();
  return result;
}

bool RecordFile::Write(const void* data, size_t size) {
  if (fd_ < 0) return false;
  if (reading_) {
    // Writing goes on at the last byte consumed, not at the end of what was read ahead.
    buffer_offset_ += static_cast<int64_t>(pos_);
    reading_ = false;
    pos_ = end_ = 0;
  }
  if (buffer_.size() < kBlockSize) buffer_.resize(kBlockSize);
  if (pos_ + size > buffer_.size() && !FlushWrites()) return false;
  // Data larger than the buffer gets here with pos_ 0, after the flush, so growing is enough to
  // hold it.
  if (size > buffer_.size()) buffer_.resize(size);
  std::memcpy(buffer_.data() + pos_, data, size);
  pos_ += size;
  return true;
}

bool RecordFile::FlushWrites() {
  if (fd_ < 0 || reading_) return true;
  size_t done = 0;
  while (done < pos_) {
    const ssize_t put = ::pwrite(fd_, buffer_.data() + done, pos_ - done,
                                 static_cast<off_t>(buffer_offset_ + static_cast<int64_t>(done)));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // The pending bytes are dropped on failure; a later flush does not try them again.
      pos_ = 0;
      return false;
    }
    done += static_cast<size_t>(put);
  }
  buffer_offset_ += static_cast<int64_t>(pos_);
  pos_ = 0;
  return true;
}

}  // namespace tavlin
