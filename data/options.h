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

  // Documents and the main window ("Settings" section).
  int DeleteOriginal = 0;  // delete a converted .cda file
  int SavePosition = 1;    // keep the main window's place between runs
  int PositionTop = 50;
  int PositionBottom = 350;
  int PositionLeft = 50;
  int PositionRight = 350;
  int Zoomed = 0;
  std::string FlagText = "Flag";
  std::string ThemePath;  // read, never written back
  int GroupTrace = 0;     // metafile export: one group per trace
  int DataSave = 0;       // save-with-data choice

  int MarkerTitle = 1;  // "Prompt": ask for a label for a new marker

  // Dynamic spectra ("FFT" and "Spectra" sections).
  int FFTPer = 128;
  int FFTShift = 1;
  int FFTAverage = 7;
  int SpectraIncludeOriginal = 0;
  int SpectraClip = 1;

  int UpdateOnLoad = 1;  // "Update"/"OnLoad": check for a newer version at start

  // THEMIS downloads ("Themis" section). A leading "~/" stands for the home folder.
  std::string ThemisLocalDir = "~/data/themis/";
  std::string ThemisRemoteDir = "http://themis.ssl.berkeley.edu/data/themis/";
  std::string ThemisLoadStopTime = "20080219";
  std::string ThemisLoadStartTime = "20080219";
  int ThemisLoadDataA = 0;
  int ThemisLoadDataB = 0;
  int ThemisLoadDataC = 0;
  int ThemisLoadDataD = 0;
  int ThemisLoadDataE = 0;
  int ThemisLoadDataAll = 0;
  int ThemisLoadDataFGM = 0;
  int ThemisLoadDataState = 0;
  int ThemisLoadDataESA = 0;
  int ThemisLoadDataMOM = 0;

  // URL downloads ("SPASE" section; the browse root is above).
  std::string SpaseStart;
  std::string SpaseStop;
  std::string URLSPASE;
  // The virtual-observatory resolver ("http://host[:port]"); its path is appended.
  std::string SpaseResolver;

  std::string EpochName = "CTime";  // shown by the preferences, never stored

  // Data flow: the fitting tool's search paths, the recent blue prints (newest first)
  // and the dialog's two options ("RVN" section).
  std::vector<std::string> FittingPaths;
  std::vector<std::string> BluePrintRecent;
  int BluePrintTemplate = 1;
  int BluePrintCapture = 1;
};

// Extension of the default data-file type of the open-data chooser: 0 "des", 1 "ffh",
// 2 "lbl", 3 "txt", 4 "asc", 5 "all"; any other index gives "".
std::string GetFileTypeExtension(int index);

}  // namespace tavlin
