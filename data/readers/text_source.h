#pragma once
// The parts of the delimited-text reader: the file buffer that hands out lines, the row
// indexer that counts them, the splitter that cuts a line into items and the record
// layout that turns items into field values. See docs/text-reader.md.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/time/time_lib.h"
#include "platform/file_change_check.h"

namespace tavlin {

class CTavlinField;

// Reads a text file in large blocks of whole lines: each block ends at a line feed (the
// line cut off by the end of the block starts the next one), so that the lines of a block
// can be handed to several threads. The first block is small, for the readers that look
// at a file's first lines only; each one after it is twice as large, up to `blockBytes`.
// A line longer than a block makes the block grow. Only one block is held, so memory
// stays bounded whatever the file's size.
class LineBlocks {
 public:
  static constexpr size_t kBlockBytes = size_t{4} << 20;
  static constexpr size_t kFirstBlockBytes = size_t{64} << 10;

  explicit LineBlocks(const std::filesystem::path& path, size_t blockBytes = kBlockBytes);
  bool IsOpen() const { return file_ != nullptr; }
  // The next block: one line or more, separated by line feeds, without the line feed that
  // ends the last (the last line of the file may have none). Valid until the next call;
  // false at the end of the file.
  bool Next(std::string_view& lines);
  void Rewind();

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  std::vector<char> block_;
  size_t largestBlock_;   // the size the blocks grow to
  size_t filled_ = 0;     // bytes of the block read from the file
  size_t nextStart_ = 0;  // where the part after the block handed out begins
  bool atEnd_ = false;
};

// The lines, and at most how many of them hold anything (a line of nothing but blanks,
// tabs and \r, empty ones included, cannot be a record); both -1 when the file does not
// open.
struct TextLineCounts {
  int64_t lines = 0;
  int64_t withContent = 0;
};

// The lines of a text file in numbered pieces that several threads may read at once, each
// into a buffer of its own with pread: piece k holds the lines that begin in its
// `pieceBytes` bytes of the file (after a UTF-8 byte-order mark), and so ends at the line
// feed at or after its last byte. In order, the pieces hold every line once, as
// LineBlocks hands them out. A piece inside a line longer than itself holds none. Every
// read is of the file as it was opened, up to the size it had then, so the lines can be
// counted and read from one and the same file even when another takes its name meanwhile.
class LinePieces {
 public:
  static constexpr size_t kPieceBytes = size_t{256} << 10;

  explicit LinePieces(const std::filesystem::path& path, size_t pieceBytes = kPieceBytes);

  bool IsOpen() const { return file_ != nullptr; }
  int64_t Count() const;
  // The file as it was opened (null when it did not open); and whether it is still so
  // (not written since).
  const std::shared_ptr<const OpenedFile>& Opened() const { return file_; }
  bool Unchanged() const { return file_ && file_->Unchanged(); }
  // The lines of the file (up to its size when opened), counted as CountTextLineKinds
  // counts them.
  TextLineCounts CountLines() const;
  // Reads piece `index` into `buffer` (resized as needed): `lines` are its lines, separated
  // by line feeds, without the line feed that ends the last, as LineBlocks::Next gives
  // them. False when the piece holds no line. `unended`, when given, tells whether the
  // last of the lines is the file's last and has no line feed: the file may end inside it.
  bool Read(int64_t index, std::vector<char>& buffer, std::string_view& lines, bool* unended = nullptr) const;

 private:
  std::shared_ptr<const OpenedFile> file_;
  int64_t begin_ = 0;  // past the byte-order mark
  int64_t size_ = 0;   // of the file when opened
  int64_t pieceBytes_;
};

// Hands out the lines of a text file one by one, without their line ends (a trailing \r
// removed). A line is a view into the current block, valid until the next call.
class TextFileBuffer {
 public:
  static constexpr size_t kBlockBytes = LineBlocks::kBlockBytes;

  explicit TextFileBuffer(const std::filesystem::path& path, size_t blockBytes = kBlockBytes)
      : blocks_(path, blockBytes) {}
  bool IsOpen() const { return blocks_.IsOpen(); }
  // The next line; false at the end of the file.
  bool NextLine(std::string_view& line);
  void Rewind();

 private:
  LineBlocks blocks_;
  std::string_view rest_;  // the lines of the block not handed out yet
  bool inBlock_ = false;
};

// The line feeds among bytes [at, at + 64) of `bytes` as the bits of a mask (bit k for
// byte at + k).
inline uint64_t LineFeedMask(const char* bytes, size_t at) {
#if defined(__SSE2__)
  const __m128i feed = _mm_set1_epi8('\n');
  uint64_t mask = 0;
  for (size_t k = 0; k < 4; ++k) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 16 * k));
    mask |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, feed)))) << (16 * k);
  }
  return mask;
#else
  uint64_t mask = 0;
  for (size_t k = 0; k < 64; ++k) mask |= static_cast<uint64_t>(bytes[at + k] == '\n') << k;
  return mask;
#endif
}

// Calls visit(line) for each line of a block of LineBlocks (or a piece of LinePieces), in
// order, until it returns false. The lines keep a trailing \r. The line feeds are found
// 64 bytes at a time, as the bits of a mask: a search call per line cost more than the
// search itself for lines of a few dozen bytes.
template <typename Visit>
void ForEachLine(std::string_view lines, Visit&& visit) {
  const char* const bytes = lines.data();
  size_t lineStart = 0, at = 0;
  for (; at + 64 <= lines.size(); at += 64) {
    for (uint64_t feeds = LineFeedMask(bytes, at); feeds != 0; feeds &= feeds - 1) {
      const size_t end = at + static_cast<size_t>(std::countr_zero(feeds));
      if (!visit(lines.substr(lineStart, end - lineStart))) return;
      lineStart = end + 1;
    }
  }
  for (;;) {
    const size_t end = lines.find('\n', std::max(lineStart, at));
    if (end == std::string_view::npos) {
      visit(lines.substr(lineStart));
      return;
    }
    if (!visit(lines.substr(lineStart, end - lineStart))) return;
    lineStart = end + 1;
  }
}

// Number of lines of a file as TextFileBuffer hands them out (a last line without a line
// feed counts); -1 when it does not open. Large files are counted on several threads.
int64_t CountTextLines(const std::filesystem::path& path);

// Whether a line holds nothing but blanks, tabs and \r (also when it is empty).
bool IsBlankLine(std::string_view line);

// The lines of a file and those that hold anything (TextLineCounts).
TextLineCounts CountTextLineKinds(const std::filesystem::path& path);

// The delimiter characters of a delimiter text in which the two-character sequences
// backslash-n, backslash-s and backslash-t stand for line feed, blank and tab.
class DelimiterSet {
 public:
  explicit DelimiterSet(std::string_view delimiterText);
  bool Contains(char c) const { return table_[static_cast<unsigned char>(c)]; }

 private:
  std::array<bool, 256> table_{};
};

// One item of a split line: the token and the number of blanks that stand before it (the
// surplus delimiters of the run that ended at it).
struct TextItem {
  std::string_view token;
  size_t leadingBlanks = 0;
  std::string Text() const { return std::string(leadingBlanks, ' ').append(token); }
};

// Splits a line at runs of delimiters into `items` (cleared first); returns their number.
size_t SplitItems(std::string_view line, const DelimiterSet& delimiters, std::vector<TextItem>& items);

// Where the fields of a data set find their items in a file whose columns moved since the
// fields were made: the first item of each field (-1 for a field whose name the file no
// longer has, which reads as undefined), and the items of a good record.
struct TextColumnPlacement {
  std::vector<int64_t> firstItem;
  size_t items = 0;
};

// How the items of a good record become field values: the fields' spans, skips, types
// and time formats, taken from the fields once before the records are read. The fields
// take their items one after another, or where `placement` puts them.
class TextRecordLayout {
 public:
  explicit TextRecordLayout(const std::vector<std::unique_ptr<CTavlinField>>& fields,
                            const TextColumnPlacement* placement = nullptr);
  size_t ExpectedItems() const { return expectedItems_; }
  // Values per record: one per field, skipped fields included.
  size_t RowSize() const { return columns_.size(); }
  // Reads the values of a good record's items into `row` (RowSize() values, in field
  // order; a skipped field's is left alone); `scratch` holds a joined time text. Several
  // threads may convert at once.
  void Convert(const std::vector<TextItem>& items, double* row, const std::vector<double>& flags,
               std::string& scratch) const;
  // Stores a converted row at `index` of the buffers (one per field, null for none).
  void StoreRow(const double* row, const std::vector<double*>& buffers, int64_t index) const;

 private:
  struct Column {
    bool skip = false;
    bool gone = false;  // its name is no longer in the file
    size_t item = 0;    // its first item
    bool isTime = false;
    size_t span = 1;
    int timeFormat = 16;
    bool customTime = false;
    CustomTimeFormat custom;
  };
  static double TimeValue(const Column& column, const TextItem* items, std::string& scratch);
  static double NumberValue(const Column& column, const TextItem* items, const std::vector<double>& flags);

  std::vector<Column> columns_;
  size_t expectedItems_ = 0;
};

}  // namespace tavlin
