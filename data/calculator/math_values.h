#pragma once
// Where a calculator run finds its named values. The language knows fields only by name;
// these small interfaces let the document (or a test) lend it values without the calculator
// knowing the data model.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin {

// Named single values that a statement reads and assigns.
class MathValueSource {
 public:
  virtual ~MathValueSource() = default;
  // The storage of the value with exactly that name (case-sensitive), or null when there is
  // none. Assignments write through it; it must stay valid while the statement runs.
  virtual double* FindValue(std::string_view name) = 0;
};

// Named columns of values that a program runs over, one run per record.
class MathColumnSource {
 public:
  virtual ~MathColumnSource() = default;
  virtual int64_t RecordCount() const = 0;
  // The RecordCount() values of the column with exactly that name, or null when there is none.
  virtual double* FindColumn(std::string_view name) = 0;
};

// An ordered list of named values; the first of equal names wins.
class MathValueTable : public MathValueSource {
 public:
  void Set(std::string_view name, double value);
  // The value, or 0 when there is none.
  double Get(std::string_view name) const;
  bool Has(std::string_view name) const;
  double* FindValue(std::string_view name) override;

 private:
  struct Entry {
    std::string name;
    double value;
  };
  const Entry* Find(std::string_view name) const;

  std::vector<std::unique_ptr<Entry>> entries_;  // stable addresses
};

// Columns lent by their owner; the record count is that of the shortest column.
class MathColumnTable : public MathColumnSource {
 public:
  void Add(std::string name, std::span<double> values);
  int64_t RecordCount() const override;
  double* FindColumn(std::string_view name) override;

 private:
  struct Column {
    std::string name;
    std::span<double> values;
  };
  std::vector<Column> columns_;
};

}  // namespace tavlin
