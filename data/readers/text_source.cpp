#include "data/readers/text_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

#include "core/strutil/strutil.h"
#include "data/parallel_rounds.h"
#include "data/readers/record_load.h"
#include "data/tavlin_data.h"

namespace tavlin {

namespace {

// A block no larger than the file (plus one byte to see its end): small files are common
// and a large block would be mostly cleared for nothing.
size_t BlockBytesFor(const std::filesystem::path& path, size_t blockBytes) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (!error && size < blockBytes) blockBytes = static_cast<size_t>(size) + 1;
  return std::max<size_t>(blockBytes, 1);
}

// Only a regular file is a text file: a folder opens on Linux but reads nothing, and a
// device or a pipe may never end.
std::FILE* OpenRegularFile(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return nullptr;
  return std::fopen(path.c_str(), "rb");
}

// Moves past the UTF-8 byte-order mark that some programs (spreadsheets among them) write
// at the start of a text file: it is not part of the first column's name.
void SkipByteOrderMark(std::FILE* file) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  std::array<char, 3> head{};
  const size_t got = std::fread(head.data(), 1, head.size(), file);
  if (std::string_view(head.data(), got) != kMark) std::rewind(file);
}

}  // namespace

LineBlocks::LineBlocks(const std::filesystem::path& path, size_t blockBytes)
    : file_(OpenRegularFile(path)), largestBlock_(file_ ? BlockBytesFor(path, blockBytes) : 0) {
  if (!file_) return;
  // Reading a file's header took a whole large block, cleared first: milliseconds on a
  // large file, twice per file opened.
  block_.resize(std::min(largestBlock_, kFirstBlockBytes));
  SkipByteOrderMark(file_.get());
}

bool LineBlocks::Next(std::string_view& lines) {
  if (!file_) return false;
  if (nextStart_ > 0 && block_.size() < largestBlock_) block_.resize(std::min(block_.size() * 2, largestBlock_));
  // The part after the block handed out last starts the new one.
  std::memmove(block_.data(), block_.data() + nextStart_, filled_ - nextStart_);
  filled_ -= nextStart_;
  nextStart_ = 0;
  size_t searched = 0;
  for (;;) {
    if (!atEnd_) {
      const size_t got = std::fread(block_.data() + filled_, 1, block_.size() - filled_, file_.get());
      filled_ += got;
      atEnd_ = got == 0;
    }
    const auto* first = block_.data();
    const char* lastFeed = static_cast<const char*>(memrchr(first + searched, '\n', filled_ - searched));
    if (lastFeed != nullptr) {
      lines = std::string_view(first, static_cast<size_t>(lastFeed - first));
      nextStart_ = lines.size() + 1;
      return true;
    }
    if (atEnd_) {
      if (filled_ == 0) return false;
      lines = std::string_view(first, filled_);
      nextStart_ = filled_;
      return true;
    }
    searched = filled_;
    // A line longer than the block: the block grows until the line fits.
    if (filled_ == block_.size()) block_.resize(block_.size() * 2);
  }
}

void LineBlocks::Rewind() {
  if (!file_) return;
  std::rewind(file_.get());
  SkipByteOrderMark(file_.get());
  filled_ = nextStart_ = 0;
  atEnd_ = false;
}

LinePieces::LinePieces(const std::filesystem::path& path, size_t pieceBytes)
    : pieceBytes_(static_cast<int64_t>(std::max<size_t>(pieceBytes, 1))) {
  file_ = OpenedFile::Open(path);
  if (!file_) return;
  size_ = file_->Size();
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  std::array<char, 3> head{};
  if (std::string_view(head.data(), file_->ReadAt(0, head.size(), head.data())) == kMark) begin_ = 3;
}

int64_t LinePieces::Count() const { return file_ ? (size_ - begin_ + pieceBytes_ - 1) / pieceBytes_ : 0; }

bool LinePieces::Read(int64_t index, std::vector<char>& buffer, std::string_view& lines, bool* unended) const {
  if (unended) *unended = false;
  const int64_t start = begin_ + index * pieceBytes_;
  const int64_t stop = std::min(start + pieceBytes_, size_);
  if (!file_ || index < 0 || start >= stop) return false;
  // From the byte before the piece, to see whether a line begins at its first byte; and a
  // little past it, where the last line mostly ends.
  const int64_t from = index == 0 ? start : start - 1;
  constexpr int64_t kPastEnd = 4096;
  size_t filled = 0;
  auto readUpTo = [&](int64_t end) {
    end = std::min(end, size_);
    const auto want = static_cast<size_t>(end - from);
    if (buffer.size() < want) buffer.resize(want);
    if (want > filled)
      filled += file_->ReadAt(from + static_cast<int64_t>(filled), want - filled, buffer.data() + filled);
  };
  readUpTo(stop + kPastEnd);
  const auto pieceEnd = static_cast<size_t>(stop - from);  // the piece's bytes within the buffer
  if (filled < pieceEnd) return false;                     // the file shrank
  size_t first = 0;
  if (index > 0) {
    // A line begins after the first line feed at or after the byte before the piece; one
    // that ends at the piece's last byte begins the next piece's first line.
    const auto* feed = static_cast<const char*>(std::memchr(buffer.data(), '\n', pieceEnd - 1));
    if (feed == nullptr) return false;
    first = static_cast<size_t>(feed - buffer.data()) + 1;
  }
  // The last line ends at the first line feed at or after the piece's last byte, else at
  // the end of the file.
  size_t searched = pieceEnd - 1;
  for (;;) {
    const auto* feed = static_cast<const char*>(std::memchr(buffer.data() + searched, '\n', filled - searched));
    if (feed != nullptr) {
      lines = std::string_view(buffer.data() + first, static_cast<size_t>(feed - buffer.data()) - first);
      return true;
    }
    const size_t before = filled;
    searched = filled;
    readUpTo(from + static_cast<int64_t>(std::max<size_t>(filled * 2, 1)));
    if (filled == before) break;
  }
  lines = std::string_view(buffer.data() + first, filled - first);
  if (unended) *unended = true;
  return true;
}

bool TextFileBuffer::NextLine(std::string_view& line) {
  if (!inBlock_) {
    if (!blocks_.Next(rest_)) return false;
    inBlock_ = true;
  }
  const size_t end = rest_.find('\n');
  if (end == std::string_view::npos) {
    line = rest_;
    inBlock_ = false;
  } else {
    line = rest_.substr(0, end);
    rest_.remove_prefix(end + 1);
  }
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

void TextFileBuffer::Rewind() {
  blocks_.Rewind();
  inBlock_ = false;
}

namespace {

bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The bytes among [at, at + 64) of `bytes` that are neither blank, tab, \r nor line feed,
// as the bits of a mask (bit k for byte at + k).
uint64_t ContentMask(const char* bytes, size_t at) {
#if defined(__SSE2__)
  const __m128i blank = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t'), cr = _mm_set1_epi8('\r');
  const __m128i feed = _mm_set1_epi8('\n');
  uint64_t mask = 0;
  for (size_t k = 0; k < 4; ++k) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 16 * k));
    const __m128i space = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, blank), _mm_cmpeq_epi8(chunk, tab)),
                                       _mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, feed)));
    mask |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(space))) << (16 * k);
  }
  return ~mask;
#else
  uint64_t mask = 0;
  for (size_t k = 0; k < 64; ++k) {
    const char c = bytes[at + k];
    mask |= static_cast<uint64_t>(!IsBlankByte(c) && c != '\n') << k;
  }
  return mask;
#endif
}

// Counts the line feeds of a stretch of a file read piece by piece, and those that end a
// line holding more than blanks, tabs and \r. A line begun before the stretch counts as
// holding something, so that lines that can be records are never undercounted.
class FeedCounter {
 public:
  explicit FeedCounter(bool startsInsideALine) : contentSinceFeed_(startsInsideALine) {}

  void Count(const char* bytes, size_t size) {
    size_t at = 0;
    // 64 bytes at a time, as masks: the line feeds, then for each of them whether a byte
    // with content lies between it and the one before.
    for (; at + 64 <= size; at += 64) {
      const uint64_t feeds = LineFeedMask(bytes, at);
      uint64_t content = ContentMask(bytes, at);
      feeds_ += std::popcount(feeds);
      for (uint64_t rest = feeds; rest != 0; rest &= rest - 1) {
        const uint64_t before = (rest & -rest) - 1;  // the bits below this line feed
        EndLine((content & before) != 0);
        content &= ~before;
      }
      contentSinceFeed_ = contentSinceFeed_ || content != 0;
    }
    for (; at < size; ++at) {
      if (bytes[at] == '\n') {
        ++feeds_;
        EndLine(false);
      } else if (!IsBlankByte(bytes[at])) {
        contentSinceFeed_ = true;
      }
    }
  }
  int64_t Feeds() const { return feeds_; }
  int64_t FeedsAfterContent() const { return withContent_; }

 private:
  void EndLine(bool contentInBlock) {
    withContent_ += contentSinceFeed_ || contentInBlock;
    contentSinceFeed_ = false;
  }
  int64_t feeds_ = 0, withContent_ = 0;
  bool contentSinceFeed_;
};

// The lines of bytes [0, bytes) of an open file, and those that hold anything. Counting
// line feeds is the row indexer's whole job; a large file is split into pieces counted on
// several threads, each reading its own with pread.
TextLineCounts CountLineKindsOf(int fd, int64_t bytes) {
  if (bytes <= 0) return {0, 0};
  constexpr size_t kReadBytes = size_t{1} << 20;
  std::vector<int64_t> feeds(ParallelRounds::kMaxWorkers, 0);
  std::vector<int64_t> withContent(ParallelRounds::kMaxWorkers, 0);
  std::vector<std::vector<char>> buffers(ParallelRounds::kMaxWorkers);
  ParallelRounds rounds(ParallelRounds::WorkersFor(bytes / 16), [&](int64_t begin, int64_t end, size_t worker) {
    std::vector<char>& buffer = buffers[worker];
    buffer.resize(static_cast<size_t>(std::min<int64_t>(end - begin, kReadBytes)));
    FeedCounter counter(begin > 0);
    for (int64_t at = begin; at < end;) {
      const ssize_t got = ::pread(fd, buffer.data(), static_cast<size_t>(std::min<int64_t>(end - at, kReadBytes)), at);
      if (got <= 0) break;
      counter.Count(buffer.data(), static_cast<size_t>(got));
      at += got;
    }
    feeds[worker] += counter.Feeds();
    withContent[worker] += counter.FeedsAfterContent();
  });
  rounds.Run(0, bytes);
  char last = '\n';
  const bool readLast = ::pread(fd, &last, 1, bytes - 1) == 1;
  const int64_t feedCount = std::accumulate(feeds.begin(), feeds.end(), int64_t{0});
  const int64_t contentCount = std::accumulate(withContent.begin(), withContent.end(), int64_t{0});
  const int64_t unended = readLast && last != '\n' ? 1 : 0;
  return {feedCount + unended, contentCount + unended};
}

}  // namespace

TextLineCounts CountTextLineKinds(const std::filesystem::path& path) {
  const LinePieces file(path);
  return file.IsOpen() ? file.CountLines() : TextLineCounts{-1, -1};
}

TextLineCounts LinePieces::CountLines() const {
  return file_ ? CountLineKindsOf(file_->Descriptor(), size_) : TextLineCounts{-1, -1};
}

int64_t CountTextLines(const std::filesystem::path& path) { return CountTextLineKinds(path).lines; }

bool IsBlankLine(std::string_view line) { return std::ranges::all_of(line, IsBlankByte); }

DelimiterSet::DelimiterSet(std::string_view delimiterText) {
  for (size_t i = 0; i < delimiterText.size(); ++i) {
    char c = delimiterText[i];
    if (c == '\\' && i + 1 < delimiterText.size()) {
      const char next = delimiterText[i + 1];
      const char stands = next == 'n' ? '\n' : next == 's' ? ' ' : next == 't' ? '\t' : 0;
      if (stands != 0) {
        c = stands;
        ++i;
      }
    }
    table_[static_cast<unsigned char>(c)] = true;
  }
}

size_t SplitItems(std::string_view line, const DelimiterSet& delimiters, std::vector<TextItem>& items) {
  items.clear();
  size_t at = 0;
  const size_t size = line.size();
  // The first run of delimiters all become blanks; later runs lose the one delimiter that
  // ends the item before them.
  size_t runStart = at;
  while (at < size && delimiters.Contains(line[at])) ++at;
  size_t blanks = at - runStart;
  while (at < size) {
    const size_t tokenStart = at;
    while (at < size && !delimiters.Contains(line[at])) ++at;
    items.push_back({line.substr(tokenStart, at - tokenStart), blanks});
    if (at == size) break;
    runStart = ++at;
    while (at < size && delimiters.Contains(line[at])) ++at;
    blanks = at - runStart;
  }
  return items.size();
}

namespace {

constexpr size_t kMaxSpan = size_t{1} << 20;

size_t SpanOf(const CTavlinField& field) {
  return field.Span < 1 ? 1 : std::min(static_cast<size_t>(field.Span), kMaxSpan);
}

}  // namespace

TextRecordLayout::TextRecordLayout(const std::vector<std::unique_ptr<CTavlinField>>& fields,
                                   const TextColumnPlacement* placement) {
  size_t item = 0;
  for (size_t f = 0; f < fields.size(); ++f) {
    const CTavlinField& field = *fields[f];
    Column column;
    column.skip = field.Skip != 0;
    column.isTime = field.Type == 0;
    column.span = SpanOf(field);
    column.timeFormat = field.TimeFormat;
    column.customTime = column.isTime && field.TimeFormatStyle != 0;
    if (column.customTime) time_compile_custom_format(field.TimeMask, column.custom);
    // Skipped fields take no item but still count in the expected items, so a good record
    // has enough.
    expectedItems_ += column.span;
    if (placement) {
      const int64_t placed = f < placement->firstItem.size() ? placement->firstItem[f] : -1;
      column.gone = placed < 0;
      column.item = column.gone ? 0 : static_cast<size_t>(placed);
    } else if (!column.skip) {
      column.item = item;
      item += column.span;
    }
    columns_.push_back(std::move(column));
  }
  if (placement) expectedItems_ = placement->items;
}

void TextRecordLayout::Convert(const std::vector<TextItem>& items, double* row, const std::vector<double>& flags,
                               std::string& scratch) const {
  for (size_t f = 0; f < columns_.size(); ++f) {
    const Column& column = columns_[f];
    if (column.skip) continue;
    if (column.gone || column.item + column.span > items.size()) {
      row[f] = kUndefinedValue;
      continue;
    }
    const TextItem* first = &items[column.item];
    row[f] = column.isTime ? TimeValue(column, first, scratch) : NumberValue(column, first, flags);
  }
}

void TextRecordLayout::StoreRow(const double* row, const std::vector<double*>& buffers, int64_t index) const {
  for (size_t f = 0; f < columns_.size(); ++f) {
    if (!columns_[f].skip && buffers[f]) buffers[f][index] = row[f];
  }
}

double TextRecordLayout::TimeValue(const Column& column, const TextItem* items, std::string& scratch) {
  std::string_view text = items[0].token;
  if (column.span > 1 || items[0].leadingBlanks > 0) {
    scratch = items[0].Text();
    for (size_t i = 1; i < column.span; ++i) scratch.append(1, ' ').append(items[i].Text());
    text = scratch;
  }
  return column.customTime ? text_to_time_custom(text, column.custom) : text_to_time(text, column.timeFormat);
}

namespace {

// Reads an item that is nothing but a plain decimal of at most 15 digits, such as "-10.25"
// or "42", the way most data files write their values: the digits as an integer (exact in
// a double) divided by a power of ten (exact too) is rounded once, as the general reader
// rounds it. False for anything else, which the general reader takes.
bool ReadPlainDecimal(std::string_view text, double& value) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  constexpr int kMostDigits = 15;
  size_t i = !text.empty() && text.front() == '-' ? 1 : 0;
  const bool negative = i == 1;
  uint64_t digits = 0;
  int count = 0, afterPoint = -1;  // -1: no point yet
  for (; i < text.size(); ++i) {
    const auto digit = static_cast<unsigned>(text[i] - '0');
    if (digit < 10) {
      digits = digits * 10 + digit;
      ++count;
      if (afterPoint >= 0) ++afterPoint;
    } else if (text[i] == '.' && afterPoint < 0 && count > 0) {
      afterPoint = 0;
    } else {
      return false;
    }
    if (count > kMostDigits) return false;
  }
  if (count == 0 || afterPoint == 0) return false;
  value = static_cast<double>(digits) / kPowersOfTen[std::max(afterPoint, 0)];
  if (negative) value = -value;
  return true;
}

}  // namespace

double TextRecordLayout::NumberValue(const Column& column, const TextItem* items, const std::vector<double>& flags) {
  double plain = 0;
  if (ReadPlainDecimal(items[0].token, plain)) return FlaggedValue(plain, flags);
  // Only the first item can hold the number: a joined text is read up to its first blank.
  constexpr std::string_view kInfinity = "Infinity";
  if (column.span == 1 && items[0].token.size() >= kInfinity.size() && trimmed_view(items[0].token) == kInfinity) {
    return kUndefinedValue;
  }
  return FlaggedValue(parse_leading_double(items[0].token, kUndefinedValue), flags);
}

}  // namespace tavlin
