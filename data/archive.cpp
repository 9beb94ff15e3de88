/*
 * Reads or writes one document through a single cursor, over either caller-owned memory or a C
 * file handle. When loading, line and byte reads take from window_ at pos_ and ask Fill for more;
 * Fill slides the unread tail to the front of buffer_ and appends from the file. When storing,
 * text goes to *out_, which is the caller's string or buffer_, and Flush passes buffer_ on to the
 * file. Write errors are latched in writeFailed_, so a caller learns of them only by calling Flush
 * with an error string or checking its result before destruction.
 */
#include "data/archive.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

#include "core/strutil/utf8.h"

namespace tavlin {

namespace {

// 1 MiB: the least Fill asks of the file at a time, and the buffered size at which WriteString
// flushes.
constexpr size_t kChunk = size_t{1} << 20;

// Reads errno, so it has to run straight after the failed fopen, before another call can change
// it.
std::string OpenError(const std::filesystem::path& path) {
  return "Unable to open " + path.string() + ": " + std::strerror(errno);
}

template <typename T>
T FromLittleEndian(const unsigned char* bytes) {
  using Unsigned = std::conditional_t<sizeof(T) == 8, uint64_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint16_t>>;
  Unsigned value = 0;
  // Shifting makes the result independent of the host's byte order: bytes 34 12 give 0x34 | 0x12
  // << 8 = 0x1234.
  for (size_t i = 0; i < sizeof(T); ++i) value |= static_cast<Unsigned>(bytes[i]) << (8 * i);
  return std::bit_cast<T>(value);
}

}  // namespace

CArchive::CArchive(bool loading, const DataServices& services) : loading_(loading), services_(services) {}

// Taking file_ out of the source leaves its destructor with nothing to flush or close.
CArchive::CArchive(CArchive&& other) noexcept
    : DocumentLineCounter(other.DocumentLineCounter),
      Missing(std::move(other.Missing)),
      LongestValueList(other.LongestValueList),
      loading_(other.loading_),
      services_(other.services_),
      file_(std::exchange(other.file_, nullptr)),
      window_(other.window_),
      pos_(other.pos_),
      lineStart_(other.lineStart_),
      lineCut_(other.lineCut_),
      buffer_(std::move(other.buffer_)),
      fileBytesLeft_(other.fileBytesLeft_),
      out_(other.out_),
      writeFailed_(other.writeFailed_) {
  // The copied view and pointer still refer to the source's buffer_, so they are rebound here. A
  // short string keeps its characters inside the object, so even moved text can change address.
  if (file_ != nullptr && loading_) window_ = std::string_view(buffer_).substr(0, window_.size());
  if (file_ != nullptr && !loading_) out_ = &buffer_;
}

CArchive::~CArchive() {
  if (file_ == nullptr) return;
  if (!loading_) Flush(nullptr);
  std::fclose(file_);
}

CArchive CArchive::ForLoading(std::string_view bytes, const DataServices& services) {
  CArchive archive(true, services);
  archive.window_ = bytes;
  return archive;
}

CArchive CArchive::ForStoring(std::string& out, const DataServices& services) {
  CArchive archive(false, services);
  archive.out_ = &out;
  return archive;
}

std::unique_ptr<CArchive> CArchive::OpenFile(const std::filesystem::path& path, bool loading,
                                             const DataServices& services, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), loading ? "rb" : "wb");
  if (file == nullptr) {
    if (error != nullptr) *error = OpenError(path);
    return nullptr;
  }
  auto archive = std::make_unique<CArchive>(CArchive(loading, services));
  archive->file_ = file;
  if (loading) {
    std::error_code code;
    const auto size = std::filesystem::file_size(path, code);
    // The size at opening bounds all later reads; when it cannot be had, the archive reads as
    // empty.
    archive->fileBytesLeft_ = code ? 0 : static_cast<int64_t>(size);
  } else {
    archive->out_ = &archive->buffer_;
  }
  return archive;
}

std::unique_ptr<CArchive> CArchive::OpenForLoading(const std::filesystem::path& path, const DataServices& services,
                                                   std::string* error) {
  return OpenFile(path, true, services, error);
}

std::unique_ptr<CArchive> CArchive::OpenForStoring(const std::filesystem::path& path, const DataServices& services,
                                                   std::string* error) {
  return OpenFile(path, false, services, error);
}

void CArchive::WriteString(std::string_view text) {
  out_->append(text);
  if (file_ != nullptr && buffer_.size() >= kChunk) Flush(nullptr);
}

bool CArchive::Flush(std::string* error) {
  if (file_ != nullptr && !buffer_.empty()) {
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) writeFailed_ = true;
    // Cleared even after a short write, so the same bytes are not sent twice; writeFailed_ stays
    // set and later calls return false too.
    buffer_.clear();
  }
  if (file_ != nullptr && std::fflush(file_) != 0) writeFailed_ = true;
  if (writeFailed_ && error != nullptr) *error = "Unable to write the file: " + std::string(std::strerror(errno));
  return !writeFailed_;
}

bool CArchive::Fill(size_t wanted) {
  while (window_.size() - pos_ < wanted) {
    if (file_ == nullptr || fileBytesLeft_ <= 0) return false;
    // Keep the unread tail, then append the next chunk (the buffer grows for long lines).
    buffer_.erase(0, pos_);
    pos_ = 0;
    const size_t kept = buffer_.size();
    // The loop condition gives kept < wanted, so the subtraction cannot wrap. With 10 bytes kept
    // and 11 wanted, a whole chunk is requested rather than 1 byte.
    const size_t want = std::max(kChunk, wanted - kept);
    buffer_.resize(kept + want);
    const size_t got = std::fread(buffer_.data() + kept, 1, want, file_);
    buffer_.resize(kept + got);
    // The resize may have moved the characters, so the view is taken anew, also when nothing was
    // read.
    window_ = buffer_;
    if (got == 0) {
      fileBytesLeft_ = 0;  // the file shrank under us
      return false;
    }
    fileBytesLeft_ -= static_cast<int64_t>(got);
  }
  return true;
}

bool CArchive::ReadLine(std::string_view& line) {
  // Counted from pos_, not from the window's start, so it still holds after Fill moves the tail,
  // and a long line is not scanned again from its beginning.
  size_t searched = 0;
  lineCut_ = false;
  for (;;) {
    const std::string_view rest = window_.substr(pos_);
    const size_t end = rest.find('\n', searched);
    if (end != std::string_view::npos) {
      line = rest.substr(0, end);
      lineStart_ = pos_;
      pos_ += end + 1;
      break;
    }
    searched = rest.size();
    if (!Fill(rest.size() + 1)) {
      // No more bytes: the rest is the last line, without a line end.
      const std::string_view last = window_.substr(pos_);
      if (last.empty()) return false;
      line = last;
      lineStart_ = pos_;
      pos_ = window_.size();
      // Tested before the CR is stripped below: a final "ab" counts as cut, a final "ab\r" does
      // not.
      lineCut_ = last.back() != '\r';
      break;
    }
    // Fill may have moved the unread bytes to the front of the buffer.
  }
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

// Works only while nothing has refilled the window since ReadLine, because Fill resets pos_ but
// leaves lineStart_ as it was.
void CArchive::UnreadLine() { pos_ = lineStart_; }

bool CArchive::ReadString(std::string& line) {
  std::string_view view;
  if (!ReadLine(view)) return false;
  line.assign(view);
  return true;
}

int CArchive::PeekByte() {
  if (!Fill(1)) return -1;
  // The cast keeps a 0xFF byte at 255, distinct from the -1 that means the end.
  return static_cast<unsigned char>(window_[pos_]);
}

int64_t CArchive::BytesLeft() const { return static_cast<int64_t>(window_.size() - pos_) + fileBytesLeft_; }

bool CArchive::ReadBytes(void* out, size_t count) {
  // Comparing with BytesLeft first makes an impossible count fail before Fill grows the buffer for
  // it.
  if (static_cast<int64_t>(count) > BytesLeft() || !Fill(count)) return false;
  std::memcpy(out, window_.data() + pos_, count);
  pos_ += count;
  return true;
}

template <typename T>
bool CArchive::ReadLittleEndian(T& value) {
  unsigned char bytes[sizeof(T)];
  if (!ReadBytes(bytes, sizeof bytes)) return false;
  value = FromLittleEndian<T>(bytes);
  return true;
}

bool CArchive::ReadInt32(int32_t& value) { return ReadLittleEndian(value); }
bool CArchive::ReadUInt16(uint16_t& value) { return ReadLittleEndian(value); }
bool CArchive::ReadDouble(double& value) { return ReadLittleEndian(value); }

// A string as the binary document format stores it: a length byte; 0xFF and a 16-bit length;
// 0xFFFF and a 32-bit length (0xFFFFFFFF and a 64-bit one). A 16-bit 0xFFFE first
// announces UTF-16 text, whose length follows in the same way.
bool CArchive::ReadLegacyString(std::string& text) {
  bool wide = false;
  uint64_t length = 0;
  // The second round serves only the UTF-16 mark: FF FE FF 05 sets wide, then reads length 5,
  // hence 10 bytes. A repeated 0xFFFE is taken as a plain length of 65534.
  for (int attempt = 0; attempt < 2; ++attempt) {
    unsigned char byte;
    if (!ReadBytes(&byte, 1)) return false;
    length = byte;
    if (byte < 0xFF) break;
    uint16_t word;
    if (!ReadUInt16(word)) return false;
    length = word;
    if (word == 0xFFFE && !wide) {
      wide = true;
      continue;
    }
    if (word < 0xFFFF) break;
    int32_t dword;
    if (!ReadInt32(dword)) return false;
    length = static_cast<uint32_t>(dword);
    if (length == 0xFFFFFFFFu) {
      int32_t low, high;
      if (!ReadInt32(low) || !ReadInt32(high)) return false;
      length = static_cast<uint32_t>(low) | (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32);
    }
    break;
  }
  const uint64_t bytes = wide ? length * 2 : length;
  // Checked before the allocation, so a corrupt length cannot claim huge memory. The first test is
  // needed because length * 2 can wrap: 2^63 would come out as 0 bytes.
  if (length > static_cast<uint64_t>(std::numeric_limits<int64_t>::max() / 2) ||
      bytes > static_cast<uint64_t>(BytesLeft())) {
    return false;
  }
  std::string raw(static_cast<size_t>(bytes), '\0');
  if (!ReadBytes(raw.data(), raw.size())) return false;
  text = wide ? Utf16LeToUtf8(raw) : LegacyTextToUtf8(raw);
  return true;
}

}  // namespace tavlin
