#include "data/services.h"

#include "data/tavlin_data.h"

namespace tavlin {

COptions::COptions() = default;
COptions::~COptions() = default;
COptions::COptions(COptions&&) noexcept = default;
COptions& COptions::operator=(COptions&&) noexcept = default;

COptions::COptions(const COptions& other) { *this = other; }

COptions& COptions::operator=(const COptions& other) {
  if (this == &other) return *this;
  // Every member but the owned column list copies plainly.
  std::vector<std::unique_ptr<CTavlinField>> columns;
  for (const auto& field : other.RememberedColumns) columns.push_back(std::make_unique<CTavlinField>(*field));
  MaxWarnings = other.MaxWarnings;
  MaxErrors = other.MaxErrors;
  HeaderLines = other.HeaderLines;
  FieldDelim = other.FieldDelim;
  CommentStr = other.CommentStr;
  AsciiFormat = other.AsciiFormat;
  OmitBadRecords = other.OmitBadRecords;
  FlagValues = other.FlagValues;
  TimeFormatStyle = other.TimeFormatStyle;
  RememberedColumns = std::move(columns);
  RememberedColumnCounter = other.RememberedColumnCounter;
  mBrowseRootURL = other.mBrowseRootURL;
  SaveRelPaths = other.SaveRelPaths;
  DefaultFFType = other.DefaultFFType;
  DefaultYLabelMargin = other.DefaultYLabelMargin;
  DefaultXLabelMargin = other.DefaultXLabelMargin;
  DefaultPanelThickness = other.DefaultPanelThickness;
  DefaultGutterWidth = other.DefaultGutterWidth;
  DefaultDisplayGutter = other.DefaultDisplayGutter;
  DefaultAltGutter = other.DefaultAltGutter;
  DefaultEvenPage = other.DefaultEvenPage;
  DefaultProportional = other.DefaultProportional;
  GapUnits = other.GapUnits;
  return *this;
}

std::string GetFileTypeExtension(int index) {
  static const char* const kExtensions[] = {"des", "ffh", "lbl", "txt", "asc", "all"};
  if (index < 0 || index >= static_cast<int>(std::size(kExtensions))) return "";
  return kExtensions[index];
}

DataServices::DataServices()
    : silent_(std::make_shared<SilentPrompter>()),
      defaultOptions_(std::make_shared<COptions>()),
      prompter_(silent_.get()),
      options_(defaultOptions_.get()),
      defaultDialogs_(std::make_shared<UnchangedImportDialogs>()),
      dialogs_(defaultDialogs_.get()) {}

DataServices::DataServices(Prompter& prompter, COptions& options)
    : prompter_(&prompter),
      options_(&options),
      defaultDialogs_(std::make_shared<UnchangedImportDialogs>()),
      dialogs_(defaultDialogs_.get()) {}

std::unique_ptr<Progress> DataServices::MakeProgress() const {
  if (progressFactory_) return progressFactory_();
  return std::make_unique<NullProgress>();
}

void DataServices::SetDataFileText(const std::string& text) const {
  if (dataFileText_) dataFileText_(text);
}

}  // namespace tavlin
