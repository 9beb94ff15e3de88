/*
 * Gives data code its prompter, options, import dialogs and progress display through plain
 * pointers, which point either at defaults the object owns or at objects the caller keeps.
 */
#include "data/services.h"

#include "data/tavlin_data.h"

namespace tavlin {

COptions::COptions() = default;
COptions::~COptions() = default;
COptions::COptions(COptions&&) noexcept = default;
COptions& COptions::operator=(COptions&&) noexcept = default;

// Out of line, where a field is a complete type.
COptions::COptions(const COptions&) = default;
COptions& COptions::operator=(const COptions&) = default;

std::string GetFileTypeExtension(int index) {
  // Index 1 gives "ffh"; -1 or 6 gives an empty string.
  static const char* const kExtensions[] = {"des", "ffh", "lbl", "txt", "asc", "all"};
  if (index < 0 || index >= static_cast<int>(std::size(kExtensions))) return "";
  return kExtensions[index];
}

// The raw pointers are taken from the owning members, so those must be declared, and thus
// initialized, first.
DataServices::DataServices()
    : silent_(std::make_shared<SilentPrompter>()),
      defaultOptions_(std::make_shared<COptions>()),
      prompter_(silent_.get()),
      options_(defaultOptions_.get()),
      defaultDialogs_(std::make_shared<UnchangedImportDialogs>()),
      dialogs_(defaultDialogs_.get()) {}

// Prompter and options are borrowed and must outlive this object; only the dialogs fall back to an
// owned default.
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
