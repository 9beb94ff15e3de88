#pragma once
// What the calculator dialog does, without its window: it edits the document's stored
// programs in place (new, delete, store the edited text, run) and offers the field names
// and the calculator's constants to insert. Every change takes effect at once.
#include <string>
#include <string_view>
#include <vector>

namespace tavlin {

class CProgramItem;
class CTavlinDoc;

class CalculatorSession {
 public:
  struct Entry {
    std::string label;  // the number it was given; kept when entries before it go
    CProgramItem* program;
  };
  static constexpr int kNone = -1;

  explicit CalculatorSession(CTavlinDoc& doc);

  const std::vector<Entry>& Entries() const { return entries_; }
  int Selected() const { return selected_; }
  // Selects an entry (kNone for none) and shows its text in the edit.
  void Select(int index);
  const std::string& EditText() const { return editText_; }
  void SetEditText(std::string text) { editText_ = std::move(text); }

  // Save: the edit's text into the selected program; false (with the message) when none.
  bool Store();
  void New();
  // False (with the message) when nothing is selected.
  bool Delete();
  // Store, then run the selected program over the document's data.
  bool Run();
  // New Field: adds the field item, makes the field and offers its name.
  bool AddField(std::string_view name, std::string_view units);

  // Every field name, the last data set's first.
  const std::vector<std::string>& FieldNames() const { return fieldNames_; }
  // The calculator's built-in constants, each once.
  static std::vector<std::string> ConstantNames();

 private:
  CTavlinDoc& doc_;
  std::vector<Entry> entries_;
  std::vector<std::string> fieldNames_;
  int selected_ = kNone;
  std::string editText_;
};

}  // namespace tavlin
