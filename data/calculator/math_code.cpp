#include "data/calculator/math_code.h"

#include <algorithm>
#include <bit>
#include <optional>

namespace tavlin {

namespace {

// A token as the compiler sees it: its kind and operator, and where its value will be.
struct Symbol {
  MathTokenKind kind = MathTokenKind::kOperator;
  char op = 0;
  int8_t function = -1;
  int32_t name = -1;  // names: index in the name table
  MathOperand value;  // numbers: a literal, or the register holding a reduction's result

  bool IsOperand() const { return kind == MathTokenKind::kName || kind == MathTokenKind::kNumber; }
  int Priority() const { return kind == MathTokenKind::kOperator ? MathOperatorPriority(op) : 0; }
};

struct StatementTooComplex {};

}  // namespace

// Runs the reduction passes once over symbolic tokens, emitting an instruction wherever a
// pass computes a value, keeps a named value for later, or stores one.
class MathStatementCompiler {
 public:
  explicit MathStatementCompiler(MathCode& code) : code_(code) {}

  std::vector<Symbol> Symbols(std::span<const CMathToken> tokens) {
    std::vector<Symbol> symbols;
    symbols.reserve(tokens.size());
    for (const CMathToken& token : tokens) {
      Symbol symbol{token.kind, token.op, -1, -1, Literal(0)};
      if (token.kind == MathTokenKind::kName) symbol.name = code_.InternName(token.text);
      if (token.kind == MathTokenKind::kNumber) symbol.value = Literal(token.value);
      if (token.kind == MathTokenKind::kFunction)
        symbol.function = static_cast<int8_t>(MathFunctionIndex(token.function));
      symbols.push_back(symbol);
    }
    return symbols;
  }

  // The value of a token list after the passes; a name is read where the result is used.
  //
  // A pass changes only a prefix of the list and keeps the rest as it is, so the list lives in
  // one vector and each pass writes its new prefix just before the kept rest: a long chain
  // such as a+b+c+... costs a few tokens per pass instead of the whole list.
  MathOperand Evaluate(std::span<const Symbol> tokens, int depth) {
    if (depth > MathCode::kMaxGroupDepth) throw StatementTooComplex{};
    std::vector<Symbol> list;  // after the first pass: the list is list[start...]
    size_t start = 0;
    bool owned = false;
    std::vector<Symbol> prefix;
    auto current = [&] { return owned ? std::span<const Symbol>(list).subspan(start) : tokens; };
    while (current().size() > 1) {
      const std::span<const Symbol> in = current();
      const size_t kept_from = Pass(in, prefix, depth);
      Work(kept_from + prefix.size());
      if (!owned) {
        Work(in.size());
        list.assign(prefix.begin(), prefix.end());
        list.insert(list.end(), in.begin() + static_cast<std::ptrdiff_t>(kept_from), in.end());
        owned = true;
      } else if (prefix.size() <= kept_from) {
        start += kept_from - prefix.size();
        std::copy(prefix.begin(), prefix.end(), list.begin() + static_cast<std::ptrdiff_t>(start));
      } else {  // the prefix grew (a compound assignment copies its left operand)
        Work(in.size());
        prefix.insert(prefix.end(), in.begin() + static_cast<std::ptrdiff_t>(kept_from), in.end());
        list.swap(prefix);
        start = 0;
      }
      if (current().size() == in.size()) break;
    }
    const std::span<const Symbol> reduced = current();
    if (reduced.empty()) return Literal(0);
    return ValueOf(reduced.front());
  }

  int virtual_registers() const { return registers_; }

 private:
  // One reduction pass: the pending left operand and operator, and the new prefix so far.
  // The new list is the prefix followed by the input from kept_from on.
  struct PassState {
    PassState(std::span<const Symbol> tokens, std::vector<Symbol>& output) : in(tokens), out(output) {}
    std::span<const Symbol> in;
    size_t next = 0;
    std::vector<Symbol>& out;
    std::optional<Symbol> left;
    std::optional<Symbol> op;
    size_t kept_from = SIZE_MAX;  // set when copying starts or the pass ends at once

    bool Done() const { return kept_from != SIZE_MAX; }
    bool AtEnd() const { return next >= in.size(); }
    const Symbol* Peek() const { return AtEnd() ? nullptr : &in[next]; }
    void EmitPending() {
      if (left) out.push_back(*left);
      if (op) out.push_back(*op);
      left.reset();
      op.reset();
    }
    // Emits the token; every remaining token is kept unchanged.
    void EmitAndCopyRest(const Symbol& symbol) {
      out.push_back(symbol);
      CopyRest();
    }
    void CopyRest() { kept_from = next; }
    void EndAtOnce() { kept_from = in.size(); }
  };

  // Counts tokens visited; a statement that needs too many is given up.
  void Work(size_t tokens) {
    work_ += static_cast<int64_t>(tokens);
    if (work_ > MathCode::kWorkLimit) throw StatementTooComplex{};
  }

  // Runs one pass over `in`, leaving the new prefix in `out`; returns where the kept rest begins.
  size_t Pass(std::span<const Symbol> in, std::vector<Symbol>& out, int depth) {
    out.clear();
    PassState state(in, out);
    while (!state.Done() && !state.AtEnd()) {
      const Symbol s = in[state.next++];
      switch (s.kind) {
        case MathTokenKind::kOperator: OnOperator(state, s); break;
        case MathTokenKind::kName:
        case MathTokenKind::kNumber: OnOperand(state, s); break;
        case MathTokenKind::kGroupStart: OnGroup(state, depth); break;
        case MathTokenKind::kFunction: OnFunction(state, s); break;
        default: break;  // a stray ')' or a block token is dropped
      }
    }
    return state.Done() ? state.kept_from : in.size();  // at the end, pending tokens are dropped
  }

  void OnOperator(PassState& state, const Symbol& s) {
    if (!state.left && !state.op && (s.op == '+' || s.op == '-')) {
      if (s.op == '-') Negate(state, s);
      return;
    }
    if (!state.op) {
      state.op = s;
      return;
    }
    const char pending = state.op->op;
    if (s.op == '+') {
      if (pending == '+') Increment(state, 1);
    } else if (s.op == '-') {
      if (pending == '-') {
        Increment(state, -1);
      } else {
        Negate(state, s);
      }
    } else if (s.op == '=' && (pending == '*' || pending == '+' || pending == '-' || pending == '/')) {
      // x op= rest reads as x = x op rest.
      if (state.left) state.out.push_back(*state.left);
      state.out.push_back(s);
    }
  }

  void OnOperand(PassState& state, const Symbol& s) {
    if (!state.left) {
      state.left = s;
      return;
    }
    if (!state.op) return;
    const Symbol* next = state.Peek();
    if (next && next->kind == MathTokenKind::kOperator && next->Priority() > state.op->Priority()) {
      state.out.push_back(*state.left);
      state.out.push_back(*state.op);
      state.left = s;
      state.op = *next;
      ++state.next;
      return;
    }
    Symbol result = state.op->op == '=' ? Assign(*state.left, s) : Binary(*state.left, state.op->op, s);
    state.left.reset();
    state.op.reset();
    state.EmitAndCopyRest(result);
  }

  void OnGroup(PassState& state, int depth) {
    state.EmitPending();
    size_t end = state.next;
    for (int open = 1; end < state.in.size(); ++end) {
      if (state.in[end].kind == MathTokenKind::kGroupStart) ++open;
      if (state.in[end].kind == MathTokenKind::kGroupEnd && --open == 0) break;
    }
    Work(end - state.next);
    if (end >= state.in.size()) {  // no ')': the pass ends here
      state.EndAtOnce();
      return;
    }
    const MathOperand result = Snapshot(Evaluate(state.in.subspan(state.next, end - state.next), depth + 1));
    state.next = end + 1;
    state.EmitAndCopyRest(Number(result));
  }

  void OnFunction(PassState& state, const Symbol& s) {
    if (state.AtEnd()) {
      state.EndAtOnce();
      return;
    }
    state.EmitPending();
    const Symbol& argument = state.in[state.next];
    if (!argument.IsOperand()) {
      state.out.push_back(s);
      return;
    }
    ++state.next;
    state.EmitAndCopyRest(Number(Emit(MathOpcode::kCall, 0, s.function, {}, ValueOf(argument))));
  }

  void Negate(PassState& state, const Symbol& sign) {
    state.EmitPending();
    const Symbol* next = state.Peek();
    if (!next || !next->IsOperand()) {
      state.out.push_back(sign);
      return;
    }
    ++state.next;
    state.EmitAndCopyRest(Number(Emit(MathOpcode::kNegate, 0, -1, {}, ValueOf(*next))));
  }

  void Increment(PassState& state, int step) {
    if (state.left && state.left->kind == MathTokenKind::kName) {
      const MathOperand name{MathOperand::Source::kName, state.left->name};
      Store(state.left->name, Emit(MathOpcode::kBinary, step > 0 ? '+' : '-', -1, name, Literal(1)));
    }
    state.left.reset();
    state.op.reset();
    state.CopyRest();
  }

  Symbol Assign(const Symbol& left, const Symbol& right) {
    const MathOperand value = Snapshot(ValueOf(right));
    if (left.kind == MathTokenKind::kName) Store(left.name, value);
    return Number(value);
  }

  Symbol Binary(const Symbol& left, char op, const Symbol& right) {
    return Number(Emit(MathOpcode::kBinary, op, -1, ValueOf(left), ValueOf(right)));
  }

  // TokenValue at this point of the passes: a name is read by the instruction that uses it.
  MathOperand ValueOf(const Symbol& symbol) const {
    if (symbol.kind == MathTokenKind::kName) return {MathOperand::Source::kName, symbol.name};
    if (symbol.kind == MathTokenKind::kNumber) return symbol.value;
    return Literal(0);
  }

  // A value kept in a token for later: a name's value must be taken now, before later
  // assignments change it.
  MathOperand Snapshot(MathOperand value) {
    if (value.source != MathOperand::Source::kName) return value;
    return Emit(MathOpcode::kCopy, 0, -1, {}, value);
  }

  void Store(int32_t name, MathOperand value) {
    MathInstruction instruction;
    instruction.opcode = MathOpcode::kStore;
    instruction.target = name;
    instruction.right = value;
    code_.instructions_.push_back(instruction);
  }

  MathOperand Emit(MathOpcode opcode, char op, int8_t function, MathOperand left, MathOperand right) {
    MathInstruction instruction{opcode, op, function, registers_++, left, right};
    code_.instructions_.push_back(instruction);
    return {MathOperand::Source::kRegister, instruction.target};
  }

  static Symbol Number(MathOperand value) { return Symbol{MathTokenKind::kNumber, 0, -1, -1, value}; }
  MathOperand Literal(double value) const { return {MathOperand::Source::kLiteral, code_.InternLiteral(value)}; }

  MathCode& code_;
  int registers_ = 0;
  int64_t work_ = 0;
};

void MathCode::AppendStatement(std::span<const CMathToken> tokens) {
  const size_t first = instructions_.size();
  MathStatementCompiler compiler(*this);
  try {
    const MathOperand result = compiler.Evaluate(compiler.Symbols(tokens), 0);
    FinishStatement(first, result, compiler.virtual_registers());
  } catch (const StatementTooComplex&) {
    instructions_.resize(first);
    statements_.push_back({first, first, {MathOperand::Source::kLiteral, InternLiteral(0)}, true});
  }
}

namespace {

bool IsRegister(const MathOperand& operand) { return operand.source == MathOperand::Source::kRegister; }

// Operands an instruction reads.
std::vector<const MathOperand*> Reads(const MathInstruction& instruction) {
  if (instruction.opcode == MathOpcode::kBinary) return {&instruction.left, &instruction.right};
  return {&instruction.right};
}

}  // namespace

// Drops instructions whose results nobody reads, then maps the statement's single-use
// virtual registers onto as few registers as possible. A target never shares a register
// with an operand of its own instruction, so the block loops may assume no overlap.
void MathCode::FinishStatement(size_t first, MathOperand result, int virtual_registers) {
  std::vector<char> needed(static_cast<size_t>(virtual_registers), 0);
  if (IsRegister(result)) needed[static_cast<size_t>(result.index)] = 1;
  std::vector<MathInstruction> kept;
  for (size_t i = instructions_.size(); i-- > first;) {
    const MathInstruction& instruction = instructions_[i];
    if (instruction.opcode != MathOpcode::kStore && !needed[static_cast<size_t>(instruction.target)]) continue;
    for (const MathOperand* operand : Reads(instruction)) {
      if (IsRegister(*operand)) needed[static_cast<size_t>(operand->index)] = 1;
    }
    kept.push_back(instruction);
  }
  std::reverse(kept.begin(), kept.end());

  constexpr size_t kNever = SIZE_MAX;
  std::vector<size_t> last_read(static_cast<size_t>(virtual_registers), kNever);
  for (size_t i = 0; i < kept.size(); ++i) {
    for (const MathOperand* operand : Reads(kept[i])) {
      if (IsRegister(*operand)) last_read[static_cast<size_t>(operand->index)] = i;
    }
  }
  if (IsRegister(result)) last_read[static_cast<size_t>(result.index)] = kept.size();

  std::vector<int32_t> physical(static_cast<size_t>(virtual_registers), -1);
  std::vector<int32_t> free_registers;
  int32_t used = 0;
  for (size_t i = 0; i < kept.size(); ++i) {
    MathInstruction& instruction = kept[i];
    std::vector<int32_t> released;
    for (MathOperand* operand : {&instruction.left, &instruction.right}) {
      if (!IsRegister(*operand)) continue;
      const auto virtual_index = static_cast<size_t>(operand->index);
      if (last_read[virtual_index] == i) released.push_back(physical[virtual_index]);
      operand->index = physical[virtual_index];
    }
    if (instruction.opcode != MathOpcode::kStore) {
      int32_t target;
      if (free_registers.empty()) {
        target = used++;
      } else {
        target = free_registers.back();
        free_registers.pop_back();
      }
      physical[static_cast<size_t>(instruction.target)] = target;
      instruction.target = target;
    }
    for (int32_t reg : released) {
      if (std::find(free_registers.begin(), free_registers.end(), reg) == free_registers.end()) {
        free_registers.push_back(reg);
      }
    }
  }
  if (IsRegister(result)) result.index = physical[static_cast<size_t>(result.index)];

  instructions_.resize(first);
  instructions_.insert(instructions_.end(), kept.begin(), kept.end());
  statements_.push_back({first, instructions_.size(), result, false});
  register_count_ = std::max(register_count_, used);
}

bool MathCode::IsStored(int name) const {
  return std::any_of(instructions_.begin(), instructions_.end(), [name](const MathInstruction& instruction) {
    return instruction.opcode == MathOpcode::kStore && instruction.target == name;
  });
}

int MathCode::InternName(const std::string& name) {
  const auto [it, inserted] = name_index_.try_emplace(name, static_cast<int>(names_.size()));
  if (inserted) names_.push_back(name);
  return it->second;
}

int MathCode::InternLiteral(double value) {
  const auto [it, inserted] =
      literal_index_.try_emplace(std::bit_cast<uint64_t>(value), static_cast<int>(literals_.size()));
  if (inserted) literals_.push_back(value);
  return it->second;
}

}  // namespace tavlin
