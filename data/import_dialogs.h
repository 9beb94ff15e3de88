#pragma once
// The three dialogs that tell the text readers how to read a file without type
// information, as the engine sees them: an interface the GUI implements with Qt dialogs
// and tests answer from a script, and the editors that hold each dialog's logic (what
// each choice sets on the data set and its fields) so that it runs without a window.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/options.h"

namespace tavlin {

class CTavlinField;
class Prompter;

// What the delimiter dialog edits.
struct DelimiterSettings {
  std::string delimiters;
  std::string comment;
  int headerLines = 0;
};

class ImportDialogs {
 public:
  virtual ~ImportDialogs() = default;
  // The delimiter dialog; true on OK (the settings then hold the edited values).
  virtual bool EditDelimiters(DelimiterSettings& settings) = 0;
  // The data-type dialog over freshly discovered fields; the caller takes the list back
  // (fields may have been joined) whichever way the dialog was closed.
  virtual void EditDataTypes(std::vector<std::unique_ptr<CTavlinField>>& fields, const COptions& options) = 0;
};

// Shows nothing and changes nothing (batch use and the defaults of DataServices).
class UnchangedImportDialogs : public ImportDialogs {
 public:
  bool EditDelimiters(DelimiterSettings&) override { return false; }
  void EditDataTypes(std::vector<std::unique_ptr<CTavlinField>>&, const COptions&) override {}
};

// The delimiter dialog: a choice among "Any possible delimiter" and five single
// delimiters, the delimiter text (editable only for the first choice), the comment
// marker and the number of header lines (0..32767).
class DelimiterEditor {
 public:
  enum Choice { kAny = 0, kTab = 1, kSpace = 2, kBar = 3, kComma = 4, kSemicolon = 5 };
  static constexpr int kMaxHeaderLines = 32767;

  explicit DelimiterEditor(DelimiterSettings settings);
  const DelimiterSettings& Settings() const { return settings_; }
  int Choice() const { return choice_; }
  bool DelimiterEditable() const { return choice_ == kAny; }

  void Choose(int choice);
  void Reset() { settings_.delimiters = kDefaultFieldDelimiters; }
  void SetDelimiters(std::string_view text);
  void SetComment(std::string_view text) { settings_.comment = text; }
  void SetHeaderLines(int lines);

  static int ChoiceFor(std::string_view delimiters);

 private:
  DelimiterSettings settings_;
  int choice_ = kAny;
};

// The entries of the data-type dialog's time-format list, one per format code 0..31.
inline constexpr std::string_view kTimeFormatSamples[32] = {
    "1/19/83 11:45:30.234",
    "19.1.83 11:45:30.234",
    "jan 19, 1983 11:45:30.234",
    "19 jan 1983 11:45:30.234",
    "january 19, 1983 11:45:30.234",
    "19 january 1983 11:45:30.234",
    "83.019 11:45:30.234",
    "1983 303 11:45:30.234",
    "83.1.19 11:45:30.234",
    "83.19.1 11:45:30.234",
    "83 01 19 00 11 45 30.234",
    "83 019 JAN 19 11 45 30.234",
    "1989-JAN-19 11:45:30.234",
    "1989/01/19 11:45:30.234",
    "1989-01-19T11:45:30.234Z",
    "U19890119T114530.234",
    "758979930.234",
    "79319 86399.999",
    "79319 86399999",
    "1979 319 86399.999",
    "RIM:MOD91:MOD10:MOD 8",
    "19-01-1989 11:45:30.234",
    "1989-019T11:45:30.234",
    "1989-019T11:45:30.234Z",
    "1989-019T11:45:30",
    "1989-01-19T11:45:30",
    "1989-01-19T11:45",
    "1999.3652359599",
    "1989-01-19T11:45:30.234567",
    "1989-01-19T11:45:30.234567Z",
    "1989-019T11:45:30.234567",
    "1989-019T11:45:30.234567Z",
};

// The data-type dialog: a check list of the fields (checked = time), the time format or
// custom mask of the field shown, and joining a field with the next one.
class DataTypeEditor {
 public:
  enum Style { kFixed = 0, kMask = 1 };
  static constexpr const char* kTokens[] = {"%year%", "%month%", "%day%", "%doy%",
                                            "%hour%", "%min%",   "%sec%", "%msec%"};

  // Opens on the fields with every box unchecked and nothing selected; the format shown
  // first is the one whose sample equals the settings' default sample text.
  DataTypeEditor(std::vector<std::unique_ptr<CTavlinField>> fields, const COptions& options);

  size_t Count() const { return fields_.size(); }
  const CTavlinField& Field(size_t index) const { return *fields_[index]; }
  bool Checked(size_t index) const { return checked_[index]; }
  void SetChecked(size_t index, bool checked) { checked_[index] = checked; }

  // Selects entry `index` (-1 for none): stores the controls into the field shown, then
  // shows the selected one.
  void Select(int index);
  int Selected() const { return selected_; }
  // The controls of the field shown.
  int FormatIndex() const { return formatIndex_; }
  void SetFormatIndex(int index) { formatIndex_ = index; }
  int Style() const { return style_; }
  void SetStyle(int style) { style_ = style; }
  const std::string& Mask() const { return mask_; }
  void SetMask(std::string_view mask) { mask_ = mask; }
  void AppendToken(std::string_view token) { mask_ += token; }
  const std::string& Sample() const { return sample_; }

  // What is enabled: the format list (Fixed, checked), the mask and "Token" (Mask, checked).
  bool FormatListEnabled() const;
  bool MaskEnabled() const;
  bool JoinEnabled() const;

  // Joins the selected field with the next one (names and samples joined by a blank, Span
  // one more); the joined field is selected again.
  void JoinWithNext();
  // OK: stores the field shown and gives every field Type 0 when checked, else 1.
  void Accept();
  // The fields, handed back to the caller.
  std::vector<std::unique_ptr<CTavlinField>> TakeFields();

 private:
  void StoreShown();
  bool SelectedChecked() const;

  std::vector<std::unique_ptr<CTavlinField>> fields_;
  std::vector<bool> checked_;
  int defaultFormat_ = -1;
  int selected_ = -1;
  int shown_ = -1;
  int formatIndex_ = -1;
  int style_ = -1;  // neither button until a field is shown
  std::string mask_;
  std::string sample_;
};

// The field assignment dialog: each expected name gets one of the file's column names.
class AssignFieldEditor {
 public:
  static constexpr std::string_view kArrow = "-->";

  AssignFieldEditor(std::vector<std::string> expected, std::vector<std::string> columns);
  const std::vector<std::string>& Entries() const { return entries_; }
  const std::vector<std::string>& Columns() const { return columns_; }
  // Gives entry `entry` the column `column` (indices into Entries and Columns).
  void Assign(size_t entry, size_t column);
  // OK: false (with "Not all column names assigned") while an entry has no column; else the
  // expected names become the entries.
  bool Accept(Prompter& prompter, std::vector<std::string>& expected) const;

 private:
  std::vector<std::string> columns_;
  std::vector<std::string> entries_;
};

}  // namespace tavlin
