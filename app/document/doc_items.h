#pragma once
// The small records a document keeps beside its data and page: the transformations applied
// to the data, the fields the user defined, the stored calculator programs (each written as
// a block of its own) and the undo records of page edits (kept in memory only).
#include <memory>
#include <string>
#include <string_view>

#include "data/archive.h"
#include "plot/tavlin_variable.h"

namespace tavlin {

// Type 1: the minimum-variance rotation of the three fields X, Y, Z (qualified names).
class CApplyItem {
 public:
  int Type = 0;
  std::string X, Y, Z;
  // Writes or reads (after its start tag) the "Apply" block.
  void SerializeTags(CArchive& ar, std::string_view path, double version);
};

class CFieldItem {
 public:
  std::string Name;  // qualified field name
  std::string Units;
  void SerializeTags(CArchive& ar, std::string_view path, double version);
};

class CProgramItem {
 public:
  std::string Program;  // lines of calculator statements, joined by line breaks
  void SerializeTags(CArchive& ar, std::string_view path, double version);
};

// The undo record kinds in use.
constexpr int kEditDeleteVariable = 9;

class CEditItem {
 public:
  int Kind = 0;
  std::string Description;  // shown by Undo
  std::string Text;
  // Kind 9: the variable taken out of the page, and the variable that followed it (null
  // when it was the last). The record owns the removed variable until Undo gives it back.
  void SetRemovedItem(std::unique_ptr<CTavlinVariable> variable) { removed_ = std::move(variable); }
  void SetNextItem(const CTavlinVariable* next) { next_ = next; }
  std::unique_ptr<CTavlinVariable> TakeRemovedItem() { return std::move(removed_); }
  const CTavlinVariable* NextItem() const { return next_; }

 private:
  std::unique_ptr<CTavlinVariable> removed_;
  const CTavlinVariable* next_ = nullptr;
};

}  // namespace tavlin
