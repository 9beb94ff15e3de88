#pragma once
// The application's settings block as plain data: what the data, reader and plot code
// read of the settings. The application object loads it from and saves it to the
// profile store; engine code only ever sees this struct.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin {

class CTavlinField;

// A list of owned objects that copies the objects when it is copied, so that a struct
// holding one copies with its default copy operations. T must be complete where the
// list is copied.
template <typename T>
class DeepCopiedList : public std::vector<std::unique_ptr<T>> {
 public:
  DeepCopiedList() = default;
  DeepCopiedList(const DeepCopiedList& other) : std::vector<std::unique_ptr<T>>() {
    this->reserve(other.size());
    for (const auto& item : other) this->push_back(std::make_unique<T>(*item));
  }
  DeepCopiedList& operator=(const DeepCopiedList& other) {
    DeepCopiedList copy(other);
    this->swap(copy);
    return *this;
  }
  DeepCopiedList(DeepCopiedList&&) noexcept = default;
  DeepCopiedList& operator=(DeepCopiedList&&) noexcept = default;
};

// The default delimiter text: blank, tab, comma, bar, slash and ! @ # $ % ^ & ( ).
inline constexpr std::string_view kDefaultFieldDelimiters = "\\s\\t,|/!@#$%^&()";

struct COptions {
  COptions();
  ~COptions();
  COptions(const COptions& other);
  COptions& operator=(const COptions& other);
  COptions(COptions&&) noexcept;
  COptions& operator=(COptions&&) noexcept;

  // Text reading ("Ascii" section).
  int MaxWarnings = 5;
  int MaxErrors = 100;
  int HeaderLines = 0;
  std::string FieldDelim{kDefaultFieldDelimiters};
  std::string CommentStr = "/*";
  int AsciiFormat = 0;  // default layout of new text data sets: 0 delimited, 1 Tecplot
  int OmitBadRecords = 1;
  std::string FlagValues;
  std::string TimeFormatStyle = "758979930.234";

  // The column list last confirmed in the data-type dialog, reused for similar files.
  DeepCopiedList<CTavlinField> RememberedColumns;
  int RememberedColumnCounter = 0;

  // Virtual-observatory downloads ("SPASE" section).
  std::string mBrowseRootURL;

  // "Settings" section.
  int SaveRelPaths = 1;
  int DefaultFFType = 0;
  int DefaultYLabelMargin = 30;
  int DefaultXLabelMargin = 10;
  double DefaultPanelThickness = 1.0;
  int DefaultGutterWidth = 50;
  int DefaultDisplayGutter = 0;
  int DefaultAltGutter = 0;
  int DefaultEvenPage = 0;
  int DefaultProportional = 0;
  std::string GapUnits = "hours";  // "Units"/"Gap"
};

// Extension of the default data-file type of the open-data chooser: 0 "des", 1 "ffh",
// 2 "lbl", 3 "txt", 4 "asc", 5 "all"; any other index gives "".
std::string GetFileTypeExtension(int index);

}  // namespace tavlin
