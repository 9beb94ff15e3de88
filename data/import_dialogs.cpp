#include "data/import_dialogs.h"

#include <algorithm>
#include <iterator>

#include "data/options.h"
#include "data/tavlin_data.h"
#include "platform/prompts.h"

namespace tavlin {

namespace {

// The delimiter text each single-delimiter choice stands for (the escapes stay two characters).
constexpr std::string_view kChoiceTexts[] = {"", "\\t", "\\s", "|", ",", ";"};

}  // namespace

DelimiterEditor::DelimiterEditor(DelimiterSettings settings)
    : settings_(std::move(settings)), choice_(ChoiceFor(settings_.delimiters)) {
  SetHeaderLines(settings_.headerLines);
}

int DelimiterEditor::ChoiceFor(std::string_view delimiters) {
  for (int choice = kTab; choice <= kSemicolon; ++choice) {
    if (delimiters == kChoiceTexts[choice]) return choice;
  }
  return kAny;
}

void DelimiterEditor::Choose(int choice) {
  if (choice < kAny || choice > kSemicolon) return;
  choice_ = choice;
  if (choice != kAny) settings_.delimiters = kChoiceTexts[choice];
}

void DelimiterEditor::SetDelimiters(std::string_view text) {
  if (DelimiterEditable()) settings_.delimiters = text;
}

void DelimiterEditor::SetHeaderLines(int lines) { settings_.headerLines = std::clamp(lines, 0, kMaxHeaderLines); }

DataTypeEditor::DataTypeEditor(std::vector<std::unique_ptr<CTavlinField>> fields, const COptions& options)
    : fields_(std::move(fields)), checked_(fields_.size(), false) {
  for (int code = 0; code < static_cast<int>(std::size(kTimeFormatSamples)); ++code) {
    if (kTimeFormatSamples[code] == options.TimeFormatStyle) {
      defaultFormat_ = code;
      break;
    }
  }
  formatIndex_ = defaultFormat_ < 0 ? 0 : defaultFormat_;
  Select(-1);
  style_ = -1;
}

void DataTypeEditor::StoreShown() {
  if (shown_ < 0 || shown_ >= static_cast<int>(fields_.size())) return;
  CTavlinField& field = *fields_[static_cast<size_t>(shown_)];
  if (formatIndex_ >= 0) field.TimeFormat = formatIndex_;  // with no entry chosen it keeps its own
  field.TimeMask = mask_;
  field.TimeFormatStyle = style_ == kMask ? 1 : 0;
}

void DataTypeEditor::Select(int index) {
  StoreShown();
  if (index < 0 || index >= static_cast<int>(fields_.size())) {
    selected_ = shown_ = -1;
    style_ = kMask;
    sample_.clear();
    mask_.clear();
    return;
  }
  const CTavlinField& field = *fields_[static_cast<size_t>(index)];
  selected_ = shown_ = index;
  sample_ = field.Comment;
  // Every field shown, for the first time or again, offers the settings' default format
  // (none when no sample equals it); the field keeps the one chosen until it is left.
  formatIndex_ = defaultFormat_;
  mask_ = field.TimeMask;
  style_ = field.TimeFormatStyle != 0 ? kMask : kFixed;
}

bool DataTypeEditor::SelectedChecked() const { return selected_ >= 0 && checked_[static_cast<size_t>(selected_)]; }
bool DataTypeEditor::FormatListEnabled() const { return style_ == kFixed && SelectedChecked(); }
bool DataTypeEditor::MaskEnabled() const { return style_ == kMask && SelectedChecked(); }
bool DataTypeEditor::JoinEnabled() const { return shown_ >= 0 && static_cast<size_t>(shown_) + 1 < fields_.size(); }

void DataTypeEditor::JoinWithNext() {
  if (!JoinEnabled()) return;
  const auto index = static_cast<size_t>(shown_);
  StoreShown();
  CTavlinField& field = *fields_[index];
  const CTavlinField& next = *fields_[index + 1];
  field.Name += " " + next.Name;
  field.Comment += " " + next.Comment;
  ++field.Span;
  fields_.erase(fields_.begin() + static_cast<std::ptrdiff_t>(index) + 1);
  checked_.erase(checked_.begin() + static_cast<std::ptrdiff_t>(index) + 1);
  checked_[index] = false;
  shown_ = -1;
  Select(static_cast<int>(index));
}

void DataTypeEditor::Accept() {
  Select(selected_);
  for (size_t i = 0; i < fields_.size(); ++i) fields_[i]->Type = checked_[i] ? 0 : 1;
}

std::vector<std::unique_ptr<CTavlinField>> DataTypeEditor::TakeFields() { return std::move(fields_); }

AssignFieldEditor::AssignFieldEditor(std::vector<std::string> expected, std::vector<std::string> columns)
    : columns_(std::move(columns)) {
  for (const std::string& name : expected) {
    const bool present = std::find(columns_.begin(), columns_.end(), name) != columns_.end();
    entries_.push_back(name + std::string(kArrow) + (present ? name : std::string()));
  }
}

void AssignFieldEditor::Assign(size_t entry, size_t column) {
  if (entry >= entries_.size() || column >= columns_.size()) return;
  std::string& text = entries_[entry];
  const size_t arrow = text.find(kArrow);
  if (arrow == std::string::npos) return;
  text = text.substr(0, arrow + kArrow.size()) + columns_[column];
}

bool AssignFieldEditor::Accept(Prompter& prompter, std::vector<std::string>& expected) const {
  for (const std::string& entry : entries_) {
    if (entry.ends_with(kArrow)) {
      prompter.Warn("Not all column names assigned");
      return false;
    }
  }
  expected = entries_;
  return true;
}

}  // namespace tavlin
