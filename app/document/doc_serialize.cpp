// The document file in the tag text format, and theme files. See docs/document.md.
#include <string>

#include "app/document/tavlin_doc.h"
#include "core/strutil/strutil.h"
#include "data/markup.h"

namespace tavlin {
namespace {

constexpr std::string_view kProgramWord = "Tavlin";
// Goes into the header only. Loading skips the first line and takes the format version from the
// Version attribute instead.
constexpr std::string_view kProgramVersion = "1.0";

// Each value is the position of its word in DocumentTags(), which is what FindKeyword's result is
// compared with. Adding or moving one means changing both in step.
enum DocumentTag { kDocumentTag, kDocumentEndTag, kDataTag, kPageTag, kEigenTag, kApplyTag, kProgramTag, kFieldTag };

// Positions in DocumentKeys(): EigenVector11 is the fifth word there, hence 4. A word inserted in
// the middle of that list shifts every value after it.
enum DocumentKey {
  kLastMarkerName = 0,
  kEigenVector11 = 4,
  kEigenValue1 = 13,
  kInternalData = 22,
  kTrackVertical = 26,
  kTrackHorizontal = 27,
  kVersion = 28,
};

const CTokenList& DocumentTags() {
  static const CTokenList tags =
      MakeTokenList({"Document", "/Document", "Data", "Page", "Eigen", "Apply", "Program", "Field"});
  return tags;
}

// Words that loading no longer uses, such as RotateBase, stay in the list: they keep the later
// positions right, and files that contain them load without a complaint about a nonsupported
// attribute.
const CTokenList& DocumentKeys() {
  static const CTokenList keys = MakeTokenList(
      {"LastMarkerName", "EigenApplied",  "EigenTimes1",   "EigenTimes2",     "EigenVector11", "EigenVector12",
       "EigenVector13",  "EigenVector21", "EigenVector22", "EigenVector23",   "EigenVector31", "EigenVector32",
       "EigenVector33",  "EigenValue1",   "EigenValue2",   "EigenValue3",     "RotateEndPt1",  "RotateEndPt2",
       "RotateBase",     "RotateX",       "RotateY",       "RotateZ",         "InternalData",  "MinVarL",
       "MinVarM",        "MinVarN",       "TrackVertical", "TrackHorizontal", "Version"});
  return keys;
}

// Turns an index of 0 to 8 into row and column, both counted from 1: 5 gives 5 / 3 + 1 = 2 and 5 %
// 3 + 1 = 3, so "EigenVector23".
std::string EigenVectorKey(int index) {
  return "EigenVector" + std::to_string(index / 3 + 1) + std::to_string(index % 3 + 1);
}

// Skips the first line, whatever it holds (the header, or the Document start tag).
void SkipFirstLine(CArchive& ar) {
  std::string_view line;
  ar.ReadLine(line);
  // One line is consumed; the reading loop counts up before each read, so the next line is number
  // 2.
  ar.DocumentLineCounter = 1;
}

// The loop of the Document block and of the theme file: tags go to onTag, which returns
// false to stop; known attributes to onAttribute; the rest is reported.
template <typename OnTag, typename OnAttribute>
void ReadDocumentLines(CArchive& ar, const CTokenList& keys, OnTag onTag, OnAttribute onAttribute) {
  const CMarkup markup("Document");
  bool sawDocument = false;
  std::string line;
  for (;;) {
    ++ar.DocumentLineCounter;
    const LineKind kind = CMarkup::ReadNextLine(ar, line);
    if (kind == kEndOfFile) {
      NoteEndOfFileInside(ar, markup.GetTagName());
      return;
    }
    if (kind == kTagLine) {
      const int tag = CMarkup::FindKeyword(line, DocumentTags());
      // The start tag may already be gone with the skipped first line, so its absence is no error;
      // only a second one seen here ends the reading.
      if (tag == kDocumentTag) {
        if (sawDocument) {
          markup.ReportError(ar, "Extra <%s> tag.", line);
          return;
        }
        sawDocument = true;
        continue;
      }
      if (tag == kDocumentEndTag) return;
      // The handler reads a nested block from the same archive, so the loop goes on with whatever
      // follows it.
      if (!onTag(tag)) {
        markup.ReportError(ar, "Misplaced tag <%s>.", line);
        return;
      }
      continue;
    }
    const int key = CMarkup::FindKeyword(CMarkup::GetKey(line), keys);
    // A bad attribute is reported and reading goes on, whereas a misplaced tag ends it. The test
    // for a negative key comes first, so handlers only get valid positions.
    if (key < 0 || !onAttribute(key, line)) markup.ReportError(ar, "Nonsupported attribute: %s.", line);
  }
}

template <typename Item>
void ReadItem(CArchive& ar, std::vector<std::unique_ptr<Item>>& list, double version) {
  list.push_back(std::make_unique<Item>());
  list.back()->SerializeTags(ar, {}, version);
}

}  // namespace

// Judges by the first line alone, or by the whole text when it has no line break. An empty or
// blank first line is refused.
bool CTavlinDoc::IsTagText(std::string_view bytes) {
  const size_t end = bytes.find('\n');
  const std::string_view line = trimmed_view(bytes.substr(0, end));
  if (line.empty()) return false;
  // The cast lets bytes from 0x80 up pass; as a signed char they would be negative and count as
  // control characters.
  const bool printable =
      std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x20 || c == '\t'; });
  if (!printable) return false;
  if (line.front() == '!') return line.find(" version=\"") != std::string_view::npos;
  return line.front() == '<' && line.back() == '>';
}

// Loading dispatches on each tag, so blocks may come in any order, and it appends to the lists
// without clearing what they already hold. Saving passes pathName_ to the data sets, so it must
// name the target file by then.
void CTavlinDoc::Serialize(CArchive& ar) {
  if (ar.IsLoading()) {
    SkipFirstLine(ar);
    // Holds until a Version line replaces it. Blocks read before that line are taken as the
    // current format, which is why saving writes Version ahead of them.
    double version = kTagFormatVersion;
    const auto onTag = [&](int tag) {
      switch (tag) {
        case kDataTag: {
          auto data = std::make_unique<CTavlinData>(Services().Options());
          data->SerializeTags(ar, pathName_, version);
          Data.Data.push_back(std::move(data));
          // Numbers count from 1: the set is already in the list, so the first one gets 1.
          Data.Data.back()->DataNumber = static_cast<int>(Data.Data.size());
          return true;
        }
        case kPageTag: Page.SerializeTags(ar, version); return true;
        // No reader is started here, so the attribute lines after this tag come back to the same
        // loop, which knows the Eigen keys.
        case kEigenTag: return true;
        case kApplyTag: ReadItem(ar, ApplyItems, version); return true;
        case kProgramTag: ReadItem(ar, ProgramItems, version); return true;
        case kFieldTag: ReadItem(ar, FieldItems, version); return true;
        default: return false;
      }
    };
    const auto onAttribute = [&](int key, std::string_view line) {
      if (key == kLastMarkerName) return CMarkup::GetValue(line, Page.LastMarkerName, true);
      // Nine consecutive keys fill Rotation[0] to [8] row by row: EigenVector23 is key 9, so 9 - 4
      // = 5.
      if (key >= kEigenVector11 && key < kEigenVector11 + 9) {
        return CMarkup::GetDoubleValue(line, Rotation[static_cast<size_t>(key - kEigenVector11)]);
      }
      if (key >= kEigenValue1 && key < kEigenValue1 + 3) {
        // The three values follow the matrix: EigenValue2 is key 14, so 9 + 14 - 13 = 10.
        return CMarkup::GetDoubleValue(line, Rotation[static_cast<size_t>(9 + key - kEigenValue1)]);
      }
      if (key == kTrackVertical) return CMarkup::GetIntValue(line, TrackVertical);
      if (key == kTrackHorizontal) return CMarkup::GetIntValue(line, TrackHorizontal);
      if (key == kVersion) return CMarkup::GetDoubleValue(line, version);
      return true;  // kept by older versions, read and ignored (InternalData among them)
    };
    ReadDocumentLines(ar, DocumentKeys(), onTag, onAttribute);
    return;
  }
  const CMarkup markup("Document");
  ar.WriteString(CMarkup::WriteHeader(kProgramWord, kProgramVersion));
  ar.WriteString(markup.FormatStartTag());
  ar.WriteString(markup.FormatVersion("Version", kTagFormatVersion));
  ar.WriteString(markup.FormatInt("TrackVertical", TrackVertical));
  ar.WriteString(markup.FormatInt("TrackHorizontal", TrackHorizontal));
  for (const auto& data : Data.Data) data->SerializeTags(ar, pathName_, kTagFormatVersion);
  for (int i = 0; i < 9; ++i) ar.WriteString(markup.FormatDouble(EigenVectorKey(i), Rotation[static_cast<size_t>(i)]));
  for (int i = 0; i < 3; ++i) {
    ar.WriteString(markup.FormatDouble("EigenValue" + std::to_string(i + 1), Rotation[static_cast<size_t>(9 + i)]));
  }
  ar.WriteString(markup.FormatInt("InternalData", InternalData));
  for (const auto& item : ApplyItems) item->SerializeTags(ar, pathName_, kTagFormatVersion);
  for (const auto& item : FieldItems) item->SerializeTags(ar, pathName_, kTagFormatVersion);
  for (const auto& item : ProgramItems) item->SerializeTags(ar, pathName_, kTagFormatVersion);
  Page.SerializeTags(ar, kTagFormatVersion);
  ar.WriteString(markup.FormatEndTag());
}

// Reads or writes only the page's theme, within the same Document frame as a whole document.
void CTavlinDoc::SerializeTheme(CArchive& ar) {
  if (ar.IsLoading()) {
    SkipFirstLine(ar);
    // Unlike a document, a theme without a Version line is read as version 0.
    double version = 0.0;
    static const CTokenList keys = MakeTokenList({"Version"});
    const auto onTag = [&](int tag) {
      // Any other block ends the reading as misplaced, so a document opened as a theme stops at
      // its first Data block.
      if (tag != kPageTag) return false;
      Page.SerializeTheme(ar, version);
      return true;
    };
    // The list has a single key, so its position need not be checked.
    const auto onAttribute = [&](int, std::string_view line) { return CMarkup::GetDoubleValue(line, version); };
    ReadDocumentLines(ar, keys, onTag, onAttribute);
    return;
  }
  const CMarkup markup("Document");
  ar.WriteString(CMarkup::WriteHeader(kProgramWord, kProgramVersion));
  ar.WriteString(markup.FormatStartTag());
  ar.WriteString(markup.FormatVersion("Version", kTagFormatVersion));
  Page.SerializeTheme(ar, kTagFormatVersion);
  ar.WriteString(markup.FormatEndTag());
}

}  // namespace tavlin
