#pragma once
// Replays compiled calculator code over records, one block of records per instruction.
#include <cstdint>
#include <vector>

#include "data/calculator/math_code.h"

namespace tavlin {

// Where the values of one name live during a run.
struct MathNameBinding {
  enum class Kind : uint8_t {
    kScalar,     // one value shared by every record (a variable or constant)
    kColumn,     // one value per record, values[record]
    kTemporary,  // a value made by an assignment, 0 again at the start of every record
  };
  Kind kind = Kind::kTemporary;
  double* values = nullptr;  // scalar and column
};

class MathMachine {
 public:
  // A machine running `code` with its names bound as given (one binding per name). With
  // block_records > 1 every instruction runs over that many records before the next one,
  // which is only right when records do not depend on each other: the caller must make
  // sure that no scalar is stored into. Scalars are then read once, here.
  MathMachine(const MathCode& code, const std::vector<MathNameBinding>& names, int64_t block_records);

  // Runs every statement for the records [first, first + count).
  void Run(int64_t first, int64_t count);
  // The value of the last statement for the last record of the last block run.
  double LastResult() const;

 private:
  using Kernel = void (*)(double* out, const double* left, const double* right, MathFunctionPointer function,
                          int64_t count);
  struct Step {
    Kernel kernel;
    int32_t out;
    int32_t left;
    int32_t right;
    MathFunctionPointer function;
  };

  int32_t SlotOf(const MathOperand& operand) const;
  Step Prepare(const MathInstruction& instruction) const;

  const MathCode& code_;
  int64_t block_;
  std::vector<double> storage_;   // literals, temporaries, broadcast scalars and registers
  std::vector<double*> base_;     // per slot: literals, then names, then registers
  std::vector<int32_t> columns_;  // slots that advance with the record
  std::vector<int32_t> temporaries_;
  std::vector<double*> pointer_;  // per slot, for the current block
  std::vector<Step> steps_;
  int64_t last_count_ = 0;
};

}  // namespace tavlin
