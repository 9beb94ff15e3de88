/*
 * Keeps a list of entries in step with the document's stored programs and holds the edited text
 * apart until it is stored. Entries borrow pointers to programs the document owns, so adding and
 * deleting must change both lists together. Selecting loads the stored text over the edit, which
 * drops text that was not stored before.
 */
#include "app/models/calculator_session.h"

#include <algorithm>

#include "app/document/tavlin_doc.h"
#include "data/calculator/math_program.h"

namespace tavlin {

CalculatorSession::CalculatorSession(CTavlinDoc& doc) : doc_(doc) {
  for (const auto& program : doc.ProgramItems) {
    entries_.push_back({std::to_string(entries_.size() + 1), program.get()});
  }
  for (const auto& data : doc.Data.Data) {
    std::vector<std::string> names;
    for (const auto& field : data->Fields) names.push_back(field->Name);
    // Inserting at the front puts later data sets first while keeping the order within a set:
    // fields a, b and then c give c, a, b.
    fieldNames_.insert(fieldNames_.begin(), names.begin(), names.end());
  }
  Select(entries_.empty() ? kNone : 0);
}

void CalculatorSession::Select(int index) {
  selected_ = index >= 0 && index < static_cast<int>(entries_.size()) ? index : kNone;
  editText_ = selected_ == kNone ? std::string() : entries_[static_cast<size_t>(selected_)].program->Program;
}

bool CalculatorSession::Store() {
  if (selected_ == kNone) {
    doc_.Prompts().Inform("Select a program or create a new one, then try again.");
    return false;
  }
  CProgramItem& program = *entries_[static_cast<size_t>(selected_)].program;
  // Compared before the assignment, so storing unchanged text does not mark the document as
  // modified.
  if (program.Program != editText_) doc_.SetModifiedFlag();
  program.Program = editText_;
  return true;
}

void CalculatorSession::New() {
  doc_.AddProgramItem("");
  // Relies on AddProgramItem having appended its item at the back of the list.
  entries_.push_back({std::to_string(entries_.size() + 1), doc_.ProgramItems.back().get()});
  Select(static_cast<int>(entries_.size()) - 1);
  doc_.SetModifiedFlag();
}

bool CalculatorSession::Delete() {
  if (selected_ == kNone) {
    doc_.Prompts().Inform("Select the item to delete, the try again.");
    return false;
  }
  const CProgramItem* program = entries_[static_cast<size_t>(selected_)].program;
  std::erase_if(doc_.ProgramItems, [&](const auto& item) { return item.get() == program; });
  entries_.erase(entries_.begin() + selected_);
  // Selects the entry before the deleted one: deleting index 2 selects 1, and deleting index 0
  // selects none.
  Select(selected_ - 1);
  doc_.SetModifiedFlag();
  return true;
}

bool CalculatorSession::Run() {
  if (!Store()) return false;
  return doc_.RunProgram(entries_[static_cast<size_t>(selected_)].program->Program);
}

bool CalculatorSession::AddField(std::string_view name, std::string_view units) {
  doc_.AddFieldDescription(name, units);
  const bool made = doc_.AddNewField(*doc_.FieldItems.back());
  fieldNames_.emplace_back(name);
  doc_.SetModifiedFlag();
  return made;
}

std::vector<std::string> CalculatorSession::ConstantNames() {
  const CMathProgram program;
  std::vector<std::string> names;
  for (const auto& constant : program.constants()) {
    if (std::find(names.begin(), names.end(), constant->text) == names.end()) names.push_back(constant->text);
  }
  return names;
}

}  // namespace tavlin
