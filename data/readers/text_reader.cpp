// Delimited text and Tecplot text: the records (ReadAsciiData) and the line splitter.
#include <algorithm>
#include <optional>

#include "core/strutil/strutil.h"
#include "data/parallel_rounds.h"
#include "data/readers/record_load.h"
#include "data/readers/text_discovery.h"
#include "data/readers/text_source.h"
#include "data/services.h"
#include "data/tavlin_data.h"

namespace tavlin {

namespace {

std::string LineMessage(const char* format, int64_t line) { return format_text(format, static_cast<long long>(line)); }

// Counts bad records and says what the user is told about them.
class BadRecordReport {
 public:
  BadRecordReport(const COptions& options, Prompter& prompter)
      : maxWarnings_(options.MaxWarnings), maxErrors_(options.MaxErrors), prompter_(prompter) {}
  // False when the read must stop. `cutText` is what was read of a last line the file ends
  // inside (empty for any other bad record): it is said along with the line number.
  bool Count(int64_t line, std::string_view cutText = {}) {
    ++count_;
    if (count_ <= maxWarnings_) {
      std::string message = LineMessage("Bad record at line: %lld", line);
      if (!cutText.empty()) message += "\nThe file ends inside this line, which reads: " + std::string(cutText);
      prompter_.Warn(message);
      if (count_ == maxWarnings_) {
        prompter_.Warn("Maximum number of warning messages has been reached.\nNo more will be given");
      }
    }
    if (count_ >= maxErrors_) {
      prompter_.Warn("Maximum number of errors has been reached. Aborting.");
      return false;
    }
    return true;
  }

 private:
  int64_t count_ = 0;
  int64_t maxWarnings_, maxErrors_;
  Prompter& prompter_;
};

void SetUndefined(const std::vector<double*>& buffers, int64_t index) {
  for (double* buffer : buffers) {
    if (buffer) buffer[index] = kUndefinedValue;
  }
}

// Cuts the lines of a text, in order, where the comment marker begins. The marker is
// looked for in the whole text up to its next place, not line by line: in a file with
// few comments one search runs over many lines at once.
class CommentCutter {
 public:
  CommentCutter(std::string_view text, std::string_view comment)
      : text_(text), comment_(comment), next_(comment.empty() ? std::string_view::npos : text.find(comment)) {}

  // A line of the text as the reader takes it: without its \r, cut at the comment marker.
  std::string_view Cut(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (next_ == std::string_view::npos) return line;
    const auto begin = static_cast<size_t>(line.data() - text_.data());
    if (next_ < begin) next_ = text_.find(comment_, begin);
    // A marker that does not end inside the line is not in it, nor is any after it.
    if (next_ == std::string_view::npos || next_ + comment_.size() > begin + line.size()) return line;
    return line.substr(0, next_ - begin);
  }

 private:
  std::string_view text_, comment_;
  size_t next_;
};

// What a line is, in the low bits, whether its values were read (kConverted) and whether
// the file ends inside it (kCut: a bad record, whatever its items).
enum LineKind : uint8_t { kPassOver = 0, kGood = 1, kBad = 2, kKindBits = 3, kConverted = 4, kCut = 8 };

// The most of a cut line that its message shows.
constexpr size_t kCutTextShown = 80;

// The size of a cache line. The state each worker rewrites for every line (a run's line
// kinds and rows, a worker's item list) starts on a line of its own: two workers that
// write into one cache line hand it back and forth between their cores on every write.
constexpr size_t kCacheLine = 64;

// A piece of the file in flight: its line kinds and the rows of its good lines, which its
// worker rewrites at every line.
struct alignas(kCacheLine) LineChunk {
  std::vector<uint8_t> kinds;
  std::vector<double> rows;  // the values of its good lines, one row each
  int64_t firstRecord = 0;   // the record index of its first record
  size_t linesToRead = 0;    // its lines before the end of the reading
  std::string cutText;       // what was read of a last line the file ends inside
  bool intact = true;        // the file was not written to before it was read
};

// What a worker reuses from line to line and from piece to piece.
struct alignas(kCacheLine) WorkerScratch {
  std::vector<TextItem> items;  // the items of the line being read
  std::string timeText;         // a time joined from several items
  std::vector<char> text;       // the piece being read
};

// Reads the records of a file in pieces of whole lines (LinePieces), several in flight at
// once (OrderedPieces). A worker reads a piece from the file and reads its lines: each
// line is cut at the comment marker and split into items, and a line with the expected
// number of items is a good record whose values are read into a row of the piece. Then
// the calling thread takes the pieces in order and numbers their lines, doing all that
// must happen in order: header lines, the progress checks and Cancel, the bad-record
// messages and their limits, and the record index of every line. Last a worker copies
// the piece's rows to the records' places. So the messages, the record indices and what a
// cancel keeps are those of a line-by-line read, while everything that looks at the
// characters runs on all cores, and only once.
class TextRecordPass {
 public:
  // Pieces in flight per worker: enough that the reading runs well ahead of the
  // numbering, few enough that their rows stay a small part of the memory.
  static constexpr size_t kPiecesPerWorker = 4;
  static constexpr size_t kReservedItems = 256;

  // The fields take their items where `placement` puts them (null: one after another).
  // At most `dataLines` lines that are not header lines, empty or commented out are read
  // (-1: all).
  // Progress checks come every hundredth of the `lines` of the file past its header: a
  // file of few records among many empty lines still moves the bar a hundred times.
  TextRecordPass(CTavlinData& data, RecordLoad& load, const DataServices& services, int64_t first, int64_t records,
                 int64_t estimate, int64_t lines, int64_t dataLines, const TextColumnPlacement* placement)
      : layout_(data.Fields, placement),
        delimiters_(data.AsciiFieldDelim),
        comment_(data.AsciiComment),
        buffers_(load.Buffers()),
        flags_(load.FlagValues()),
        load_(load),
        badRecords_(services.Options(), services.Prompts()),
        omitBad_(services.Options().OmitBadRecords != 0),
        headerLines_(std::max(data.AsciiHeaderLines, 0)),
        first_(first),
        records_(records),
        lines_(std::max<int64_t>(lines, 1)),
        lineStep_(std::max<int64_t>(lines / 100, 1)),
        dataLines_(dataLines),
        nextCheck_(lineStep_),
        pieces_(ParallelRounds::WorkersFor(std::max(estimate, lines / 16)), kPiecesPerWorker),
        chunks_(pieces_.Slots()),
        workers_(pieces_.Workers()) {
    // Room for far more items than a line has: the items a line uses, rewritten at every
    // line, then share no cache line with those of the worker whose list comes next.
    for (WorkerScratch& scratch : workers_) scratch.items.reserve(kReservedItems);
  }

  // Reads every piece of the file; false when too many bad records end the read.
  bool ReadPieces(const LinePieces& file) {
    const OrderedPieces::Steps steps{
        [&](int64_t piece, size_t slot, size_t worker) { Read(file, piece, chunks_[slot], workers_[worker]); },
        [&](int64_t, size_t slot) { return NumberLines(chunks_[slot]); },
        [&](int64_t, size_t slot, size_t) { Store(chunks_[slot]); }};
    pieces_.Run(file.Count(), steps);
    return !failed_;
  }
  int64_t Records() const { return r_; }
  // Whether the reading ended at a piece read after the file was written to: the records
  // are those of the pieces before it, all read before the change.
  bool CutByChange() const { return cutByChange_; }

 private:
  void Read(const LinePieces& file, int64_t piece, LineChunk& chunk, WorkerScratch& scratch) const {
    chunk.kinds.clear();
    chunk.rows.clear();
    chunk.cutText.clear();
    std::string_view lines;
    bool unended = false;
    const bool read = file.Read(piece, scratch.text, lines, &unended);
    // Looked at once the bytes are read: a file written to since it was opened (its size
    // or time changed) may have handed out some of its new bytes, or fewer than it had.
    chunk.intact = file.Unchanged();
    if (!read) return;
    const size_t rowSize = layout_.RowSize();
    CommentCutter comments(lines, comment_);
    std::string_view last;
    ForEachLine(lines, [&](std::string_view line) {
      line = comments.Cut(line);
      last = line;
      uint8_t kind = kPassOver;
      if (!IsBlankLine(line)) {
        kind = SplitItems(line, delimiters_, scratch.items) == layout_.ExpectedItems() ? kGood | kConverted : kBad;
      }
      if (kind & kConverted) {
        chunk.rows.resize(chunk.rows.size() + rowSize);
        layout_.Convert(scratch.items, chunk.rows.data() + chunk.rows.size() - rowSize, flags_, scratch.timeText);
      }
      chunk.kinds.push_back(kind);
      return true;
    });
    if (unended) MarkCut(chunk, last);
  }

  // The file ends inside its last line, without a line feed: the line was most likely cut
  // while the file was written or copied (1072 would read as 107), so it is a bad record.
  void MarkCut(LineChunk& chunk, std::string_view line) const {
    uint8_t& kind = chunk.kinds.back();
    if ((kind & kKindBits) == kPassOver) return;
    if (kind & kConverted) chunk.rows.resize(chunk.rows.size() - layout_.RowSize());
    kind = kBad | kCut;
    chunk.cutText = line.substr(0, kCutTextShown);
  }

  // The serial pass over the lines of a piece read; false when the reading ends.
  bool NumberLines(LineChunk& chunk) {
    chunk.firstRecord = r_;
    chunk.linesToRead = 0;
    if (!chunk.intact) {
      cutByChange_ = true;
      return false;
    }
    for (uint8_t& line : chunk.kinds) {
      if (++lineNumber_ == nextCheck_) {
        nextCheck_ += lineStep_;
        if (!load_.Advance(lineNumber_, lines_)) return false;
      }
      uint8_t kind = line & kKindBits;
      if (lineNumber_ <= headerLines_) kind = kPassOver;
      if (kind != kPassOver && dataLines_ >= 0 && dataLinesSeen_++ >= dataLines_) return false;
      if (kind == kBad) {
        if (!badRecords_.Count(lineNumber_, line & kCut ? std::string_view(chunk.cutText) : std::string_view())) {
          failed_ = true;
          return false;
        }
        if (omitBad_) kind = kPassOver;
      }
      if (kind != kPassOver && r_ >= records_) return false;
      line = static_cast<uint8_t>((line & kConverted) | kind);
      ++chunk.linesToRead;
      if (kind != kPassOver) ++r_;
    }
    return true;
  }

  void Store(const LineChunk& chunk) const {
    int64_t r = chunk.firstRecord;
    const double* row = chunk.rows.data();
    for (size_t j = 0; j < chunk.linesToRead; ++j) {
      const uint8_t line = chunk.kinds[j];
      const uint8_t kind = line & kKindBits;
      if (kind != kPassOver && r >= first_) {
        if (kind == kGood) {
          layout_.StoreRow(row, buffers_, r);
        } else {
          SetUndefined(buffers_, r);
        }
      }
      if (kind != kPassOver) ++r;
      if (line & kConverted) row += layout_.RowSize();
    }
    load_.Written(std::max(chunk.firstRecord, first_), std::max(r, first_));
  }

  const TextRecordLayout layout_;
  const DelimiterSet delimiters_;
  const std::string comment_;
  const std::vector<double*> buffers_;
  const std::vector<double> flags_;  // a copy: the load's own sits among what its thread rewrites
  RecordLoad& load_;
  BadRecordReport badRecords_;
  const bool omitBad_;
  const int64_t headerLines_, first_, records_, lines_, lineStep_, dataLines_;
  // What the numbering rewrites at every line, on cache lines of its own: the workers read
  // the fields above at every line.
  alignas(kCacheLine) int64_t lineNumber_ = 0;
  int64_t r_ = 0, dataLinesSeen_ = 0, nextCheck_;
  bool failed_ = false;
  bool cutByChange_ = false;
  alignas(kCacheLine) OrderedPieces pieces_;
  std::vector<LineChunk> chunks_;
  std::vector<WorkerScratch> workers_;
};

// The fields that read no column of the file, other than those that never read one.
std::vector<size_t> GoneFields(const TextColumnPlacement& placement,
                               const std::vector<std::unique_ptr<CTavlinField>>& fields) {
  std::vector<size_t> gone;
  for (size_t k = 0; k < placement.firstItem.size() && k < fields.size(); ++k) {
    if (placement.firstItem[k] < 0 && fields[k]->Skip == 0) gone.push_back(k);
  }
  return gone;
}

// What the read of the records needs to know of the file before it starts.
struct TextFileSurvey {
  TextLineCounts lineCount;
  // A newer version of the file whose columns moved: each field reads the column of its name.
  std::optional<TextColumnPlacement> placement;
  // The node lines of a finite-element zone are its records; the connectivity lines after
  // them are not data (-1: no such zone).
  int64_t dataLines = -1;
  // The records the file may hold: empty lines hold none, so a file of few records among
  // many empty lines gets buffers for the records only.
  int64_t estimate = 0;
  // A full load's buffers, made right after the count (the progress window may still be
  // painting for the first time).
  RecordLoad::FreshBuffers buffers;
};

TextFileSurvey SurveyTextFile(const CTavlinData& data, const LinePieces& file, const RecordLoad& load, bool fullLoad) {
  TextFileSurvey survey;
  survey.placement = PlaceMovedTextColumns(data);
  if (data.AsciiFormat == 1) survey.dataLines = TecplotFiniteElementNodes(data.DataPath);
  survey.lineCount = file.IsOpen() ? file.CountLines() : TextLineCounts{-1, -1};
  if (survey.lineCount.lines < 0) return survey;
  const int64_t headerLines = std::max(data.AsciiHeaderLines, 0);
  survey.estimate = std::clamp<int64_t>(survey.lineCount.lines - headerLines, 0, survey.lineCount.withContent);
  if (survey.dataLines >= 0) survey.estimate = std::min(survey.estimate, survey.dataLines);
  if (fullLoad && survey.estimate > 0) survey.buffers = load.MakeFreshBuffers(survey.estimate);
  return survey;
}

}  // namespace

int CTavlinData::SplitLine(std::string_view line, std::vector<std::string>& items, std::string_view delimiters) {
  std::vector<TextItem> pieces;
  SplitItems(line, DelimiterSet(delimiters), pieces);
  items.clear();
  for (const TextItem& piece : pieces) items.push_back(piece.Text());
  return static_cast<int>(items.size());
}

int CTavlinData::ReadAsciiData(const DataServices& services, Progress& progress, std::string_view caption,
                               int64_t first, int64_t last) {
  // The file as the load finds it: every line is counted and read from this one file, and
  // a change to it before the end of the load is told, with what was kept.
  const DiskStamp found = StampOf(DataPath);
  RecordLoad load(*this, services, progress, caption);
  load.Initialize();
  const LinePieces file(DataPath);
  TextFileSurvey survey =
      load.WhileResponsive([this, &file, &load, last] { return SurveyTextFile(*this, file, load, last == -1); });
  const TextLineCounts& lineCount = survey.lineCount;
  const std::optional<TextColumnPlacement>& placement = survey.placement;
  const int64_t dataLines = survey.dataLines;
  const int64_t estimate = survey.estimate;
  if (lineCount.lines < 0 || !file.IsOpen()) {
    services.Prompts().Warn("Unable to open file: " + GetFileName());
    return 0;
  }
  // The lines counted and the names placed must be of the file whose records are read:
  // the one the load found, neither written to in place nor replaced under its name.
  FileChangeCheck files;
  files.WatchName(DataPath, found);
  files.Watch(file.Opened());
  if (!StillAsOpened(files, services.Prompts())) return 0;
  const int64_t headerLines = std::max(AsciiHeaderLines, 0);
  if (last == -1) {
    // Fresh buffers come with their pages present (NewValueBuffer).
    if (estimate > 0 && !load.TakeFreshBuffers(std::move(survey.buffers))) return 0;
    last = estimate;
  }
  if (first < 0) first = 0;
  const int64_t records = load.Begin(estimate, last);
  const int64_t linesPastHeader = std::max<int64_t>(lineCount.lines - headerLines, 0);
  TextRecordPass pass(*this, load, services, first, records, estimate, linesPastHeader, dataLines,
                      placement ? &*placement : nullptr);
  if (!pass.ReadPieces(file)) return 0;
  const bool changed = pass.CutByChange() || files.Check().change != FileChange::kNone;
  if (pass.Records() == 0) {
    if (changed) {
      ReportChangedFile(services.Prompts(), GetFileName(), 0, true);
    } else {
      services.Prompts().Warn("File contains no data records.");
    }
    return 0;
  }
  if (placement) ReportFieldsGone(services.Prompts(), Fields, GoneFields(*placement, Fields), GetFileName());
  load.Finish(pass.Records());
  if (changed) ReportChangedFile(services.Prompts(), GetFileName(), pass.Records(), pass.CutByChange());
  return 1;
}

}  // namespace tavlin
