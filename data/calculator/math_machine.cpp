/*
 * Runs compiled calculator code by giving each literal, name and register a slot, which is a
 * pointer to a block of doubles, and turning each instruction into a kernel call on slots. The
 * constructor lays out the storage and prepares the steps once. A run then moves the column
 * pointers from block to block, clears the temporaries and calls the kernels in instruction order.
 * The last result is read through the pointers that the final block left in place, so it has to
 * follow a run. The code and the bound values are referenced, not copied whole, and must outlive
 * the machine.
 */
#include "data/calculator/math_machine.h"

#include <algorithm>
#include <cmath>

namespace tavlin {

namespace {

// The loops below run over one block of records; out never overlaps an operand (the register
// allocator guarantees it), so the compiler may vectorise them.
template <char Op>
void BinaryKernel(double* __restrict out, const double* __restrict left, const double* __restrict right,
                  MathFunctionPointer, int64_t count) {
  // Op is a template argument, so the operator is fixed for the whole loop rather than passed in
  // for each record.
  for (int64_t i = 0; i < count; ++i) out[i] = ApplyOperator(left[i], Op, right[i]);
}

// '^' with the literal exponent 2.
void SquareKernel(double* __restrict out, const double* __restrict left, const double*, MathFunctionPointer,
                  int64_t count) {
  for (int64_t i = 0; i < count; ++i) out[i] = left[i] * left[i];
}

void NegateKernel(double* __restrict out, const double*, const double* __restrict right, MathFunctionPointer,
                  int64_t count) {
  for (int64_t i = 0; i < count; ++i) out[i] = -right[i];
}

void CopyKernel(double* __restrict out, const double*, const double* __restrict right, MathFunctionPointer,
                int64_t count) {
  std::copy(right, right + count, out);
}

// Stands in for an operator without a kernel and for a call without a function, so the target
// register still gets a defined value, 0.
void ZeroKernel(double* __restrict out, const double*, const double*, MathFunctionPointer, int64_t count) {
  std::fill(out, out + count, 0.0);
}

void CallKernel(double* __restrict out, const double*, const double* __restrict right, MathFunctionPointer function,
                int64_t count) {
  for (int64_t i = 0; i < count; ++i) out[i] = function(right[i]);
}

// The cheap functions, inlined rather than called through the table.
template <double (*Function)(double)>
void InlineCallKernel(double* __restrict out, const double*, const double* __restrict right, MathFunctionPointer,
                      int64_t count) {
  for (int64_t i = 0; i < count; ++i) out[i] = Function(right[i]);
}

double InlineSqrt(double v) { return std::sqrt(v); }
double InlineFabs(double v) { return std::fabs(v); }
double InlineFloor(double v) { return std::floor(v); }
double InlineCeil(double v) { return std::ceil(v); }

using Kernel = void (*)(double*, const double*, const double*, MathFunctionPointer, int64_t);

Kernel BinaryKernelFor(char op) {
  switch (op) {
    case '+': return BinaryKernel<'+'>;
    case '-': return BinaryKernel<'-'>;
    case '*': return BinaryKernel<'*'>;
    case '/': return BinaryKernel<'/'>;
    case '%': return BinaryKernel<'%'>;
    case '^': return BinaryKernel<'^'>;
    case '<': return BinaryKernel<'<'>;
    case '>': return BinaryKernel<'>'>;
    case '=': return BinaryKernel<'='>;
    case '&': return BinaryKernel<'&'>;
    case '|': return BinaryKernel<'|'>;
    case kMathAnd: return BinaryKernel<kMathAnd>;
    case kMathOr: return BinaryKernel<kMathOr>;
    default: return ZeroKernel;
  }
}

// The names come from the function table, which spells them in lower case, so an exact comparison
// is enough.
Kernel CallKernelFor(const std::string& name) {
  if (name == "sqrt") return InlineCallKernel<InlineSqrt>;
  if (name == "fabs") return InlineCallKernel<InlineFabs>;
  if (name == "floor") return InlineCallKernel<InlineFloor>;
  if (name == "ceil") return InlineCallKernel<InlineCeil>;
  return CallKernel;
}

}  // namespace

// Slots are numbered literals first, then names, then registers, and SlotOf relies on the same
// order.
MathMachine::MathMachine(const MathCode& code, const std::vector<MathNameBinding>& names, int64_t block_records)
    : code_(code), block_(std::max<int64_t>(block_records, 1)) {
  const size_t literal_count = code.literals().size();
  const size_t slot_count = literal_count + names.size() + static_cast<size_t>(code.register_count());
  // Counts the blocks handed out below and must match the calls to own exactly, since own does not
  // check for the end of storage. With 2 literals, 3 registers, a temporary and a scalar, blocks
  // of 100 records need 7 blocks or 700 doubles; with a block of 1 the scalar stays in the
  // caller's memory and 6 doubles do.
  size_t owned = literal_count + static_cast<size_t>(code.register_count());
  for (const MathNameBinding& name : names) {
    if (name.kind == MathNameBinding::Kind::kTemporary || (name.kind == MathNameBinding::Kind::kScalar && block_ > 1)) {
      ++owned;
    }
  }
  storage_.assign(owned * static_cast<size_t>(block_), 0.0);
  base_.resize(slot_count);
  double* next = storage_.data();
  // Hands out the next block of storage filled with one value. The slots keep raw pointers into
  // the storage, so it must not be resized after this.
  auto own = [&](double fill) {
    std::fill(next, next + block_, fill);
    double* block = next;
    next += block_;
    return block;
  };
  for (size_t i = 0; i < literal_count; ++i) base_[i] = own(code.literals()[i]);
  for (size_t i = 0; i < names.size(); ++i) {
    const auto slot = static_cast<int32_t>(literal_count + i);
    const MathNameBinding& name = names[i];
    if (name.kind == MathNameBinding::Kind::kColumn) {
      base_[static_cast<size_t>(slot)] = name.values;
      columns_.push_back(slot);
    } else if (name.kind == MathNameBinding::Kind::kScalar) {
      // With one record per block the slot is the caller's own double, so stores reach it and
      // later changes to it are seen by the next run. Larger blocks need the value repeated for
      // each record and work on that copy.
      base_[static_cast<size_t>(slot)] = block_ > 1 ? own(*name.values) : name.values;
    } else {
      base_[static_cast<size_t>(slot)] = own(0);
      temporaries_.push_back(slot);
    }
  }
  for (size_t i = literal_count + names.size(); i < slot_count; ++i) base_[i] = own(0);
  // Only column entries move away from their base during a run; the others stay as set here.
  pointer_ = base_;
  steps_.reserve(code.instructions().size());
  for (const MathInstruction& instruction : code.instructions()) steps_.push_back(Prepare(instruction));
}

// With 3 literals and 2 names, name 1 is slot 4 and register 0 is slot 5.
int32_t MathMachine::SlotOf(const MathOperand& operand) const {
  const auto literals = static_cast<int32_t>(code_.literals().size());
  const auto names = static_cast<int32_t>(code_.names().size());
  switch (operand.source) {
    case MathOperand::Source::kLiteral: return operand.index;
    case MathOperand::Source::kName: return literals + operand.index;
    case MathOperand::Source::kRegister: return literals + names + operand.index;
  }
  return 0;
}

MathMachine::Step MathMachine::Prepare(const MathInstruction& instruction) const {
  const bool store = instruction.opcode == MathOpcode::kStore;
  const MathOperand target{store ? MathOperand::Source::kName : MathOperand::Source::kRegister, instruction.target};
  // Operands an instruction does not use keep their default, literal 0, which always exists, so
  // each slot is valid even where the kernel ignores it.
  Step step{CopyKernel, SlotOf(target), SlotOf(instruction.left), SlotOf(instruction.right), nullptr};
  switch (instruction.opcode) {
    case MathOpcode::kBinary: {
      const MathOperand& right = instruction.right;
      // Literals do not change during a run, so the exponent can be tested once here. A named
      // value that happens to be 2 takes the general kernel.
      const bool squares = instruction.op == '^' && right.source == MathOperand::Source::kLiteral &&
                           code_.literals()[static_cast<size_t>(right.index)] == 2;
      step.kernel = squares ? SquareKernel : BinaryKernelFor(instruction.op);
      break;
    }
    case MathOpcode::kNegate: step.kernel = NegateKernel; break;
    case MathOpcode::kCall: {
      if (instruction.function < 0) {
        step.kernel = ZeroKernel;
        break;
      }
      const CMathFunction& function = MathFunctions()[static_cast<size_t>(instruction.function)];
      step.kernel = CallKernelFor(function.name);
      step.function = function.function;
      break;
    }
    case MathOpcode::kCopy:
    case MathOpcode::kStore: break;
  }
  return step;
}

// Splits the range into blocks, the last of which may be shorter: 10 records in blocks of 4 run as
// 4, 4 and 2. A count of 0 or less does nothing and leaves the previous result readable.
void MathMachine::Run(int64_t first, int64_t count) {
  for (int64_t done = 0; done < count;) {
    const int64_t records = std::min(block_, count - done);
    const int64_t record = first + done;
    // Computed from the base each time, not advanced from the previous block, so a run may start
    // at any record.
    for (int32_t slot : columns_) pointer_[static_cast<size_t>(slot)] = base_[static_cast<size_t>(slot)] + record;
    // Must come before the steps, so that a name read before its assignment gives 0 and not a
    // value from the previous block.
    for (int32_t slot : temporaries_)
      std::fill(pointer_[static_cast<size_t>(slot)], pointer_[static_cast<size_t>(slot)] + records, 0.0);
    for (const Step& step : steps_) {
      step.kernel(pointer_[static_cast<size_t>(step.out)], pointer_[static_cast<size_t>(step.left)],
                  pointer_[static_cast<size_t>(step.right)], step.function, records);
    }
    done += records;
    last_count_ = records;
  }
}

double MathMachine::LastResult() const {
  // Gives 0 when there is no statement or nothing has run yet.
  if (code_.statements().empty() || last_count_ == 0) return 0;
  const int32_t slot = SlotOf(code_.statements().back().result);
  // Works for a literal or scalar result too, because in larger blocks those are repeated across
  // the whole block. After a final block of 2 records this reads entry 1.
  return pointer_[static_cast<size_t>(slot)][last_count_ - 1];
}

}  // namespace tavlin
