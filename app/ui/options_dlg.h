#pragma once
// "Edit > Preferences": seven pages over a copy of the settings block and the update
// address. The caller copies the result back only when the sheet ends with OK.
#include "app/settings/app_settings.h"
#include "app/ui/property_sheet.h"

namespace tavlin {

class COptionsDlg : public PropertySheet {
  Q_OBJECT
 public:
  // Works on a copy of `settings`; `edited()` holds the result after OK.
  explicit COptionsDlg(const ApplicationSettings& settings, QWidget* parent = nullptr, Prompter* prompter = nullptr);
  const ApplicationSettings& edited() const { return edited_; }

 private:
  ApplicationSettings edited_;
};

// Runs the sheet modally and on OK copies the edited settings back (the epoch excepted).
void RunPreferences(ApplicationSettings& settings, QWidget* parent);

}  // namespace tavlin
