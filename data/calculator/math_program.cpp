/*
 * Splits program text into statements, compiles them into one shared code object and runs it
 * either once over variables or over the records of a column source. Names are bound to storage
 * just before a machine is built. The machine for single runs is kept between calls and dropped
 * when the program is cleared or a new variable appears, since either can change what a name
 * refers to. Column runs build their own machine each time.
 */
#include "data/calculator/math_program.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace tavlin {

// Constants are kept apart from the variables, so clearing the program leaves them in place.
CMathProgram::CMathProgram() {
  constants_.push_back(std::make_unique<CMathToken>(MathTokenKind::kNumber, 0, "PI",
                                                    std::bit_cast<double>(uint64_t{0x400921FB54442D18})));
  constants_.push_back(std::make_unique<CMathToken>(MathTokenKind::kNumber, 0, "e",
                                                    std::bit_cast<double>(uint64_t{0x4005BF0A8B145769})));
}

void CMathProgram::Clear() {
  // The machine refers to the code and to the variables' values, so it goes before they do.
  machine_.reset();
  statements_.clear();
  variables_.clear();
  variable_index_.clear();
  code_ = MathCode();
}

void CMathProgram::Compile(std::string_view text) {
  Clear();
  while (!text.empty()) {
    const size_t separator = text.find(';');
    auto statement = std::make_unique<CMathExp>();
    statement->Tokenize(text.substr(0, separator));
    code_.AppendStatement(statement->tokens());
    statements_.push_back(std::move(statement));
    // Text ending in a separator leaves nothing to loop on, so a; is one statement, while a;;b
    // compiles an empty one in the middle.
    text = separator == std::string_view::npos ? std::string_view() : text.substr(separator + 1);
  }
}

int CMathProgram::SetVariable(std::string_view name, double value) {
  if (const auto found = variable_index_.find(std::string(name)); found != variable_index_.end()) {
    // Written in place, so a machine already bound to this variable sees the new value without
    // being rebuilt.
    found->second->value = value;
    return 1;
  }
  // Each token is allocated on its own, so its address holds while the vector grows; the index and
  // the machine keep pointers to it.
  variables_.push_back(std::make_unique<CMathToken>(MathTokenKind::kName, 0, std::string(name), value));
  variable_index_.emplace(variables_.back()->text, variables_.back().get());
  machine_.reset();  // a name may now mean this variable
  return 1;
}

// The pointer stays good until the program is cleared, and a value written through it is read by
// the next Execute.
double* CMathProgram::BindVariable(std::string_view name) {
  if (FindVariable(name) == nullptr) SetVariable(name, 0);
  return &variable_index_.find(std::string(name))->second->value;
}

const CMathToken* CMathProgram::FindVariable(std::string_view name) const {
  const auto found = variable_index_.find(std::string(name));
  return found == variable_index_.end() ? nullptr : found->second;
}

CMathToken* CMathProgram::FindNamedValue(std::string_view name) const {
  // Variables are searched first, so one named PI hides the constant.
  if (const auto found = variable_index_.find(std::string(name)); found != variable_index_.end()) return found->second;
  for (const auto& constant : constants_) {
    if (constant->text == name) return constant.get();
  }
  return nullptr;
}

// A name means, in this order: a column, a variable, a constant, or a value of the run.
std::vector<MathNameBinding> CMathProgram::Bind(MathColumnSource* columns) const {
  std::vector<MathNameBinding> bindings;
  bindings.reserve(code_.names().size());
  for (const std::string& name : code_.names()) {
    if (double* column = columns ? columns->FindColumn(name) : nullptr) {
      bindings.push_back({MathNameBinding::Kind::kColumn, column});
    } else if (CMathToken* value = FindNamedValue(name)) {
      bindings.push_back({MathNameBinding::Kind::kScalar, &value->value});
    } else {
      bindings.push_back({});
    }
  }
  return bindings;
}

void CMathProgram::Execute() {
  if (!machine_) machine_ = std::make_unique<MathMachine>(code_, Bind(nullptr), 1);
  machine_->Run(0, 1);
}

bool CMathProgram::RunsInBlocks(MathColumnSource& columns) const {
  const std::vector<MathNameBinding> bindings = Bind(&columns);
  for (size_t name = 0; name < bindings.size(); ++name) {
    // With total as a variable, total = total + x needs the sum from the record before, so such a
    // program has to run one record at a time. Stores into columns or temporaries do not prevent
    // blocks.
    if (bindings[name].kind == MathNameBinding::Kind::kScalar && code_.IsStored(static_cast<int>(name))) return false;
  }
  return true;
}

void CMathProgram::RunColumns(MathColumnSource& columns, const RunProgress& progress) {
  const int64_t records = columns.RecordCount();
  if (records <= 0) return;
  const int64_t block = RunsInBlocks(columns) ? kBlockRecords : 1;
  MathMachine machine(code_, Bind(&columns), block);
  // Without a callback the whole range is one step.
  const int64_t step = progress ? kProgressRecords : records;
  for (int64_t done = 0; done < records;) {
    const int64_t count = std::min(step, records - done);
    machine.Run(done, count);
    done += count;
    if (progress) progress(done);
  }
  // What the record-by-record runner leaves behind: a variable per column, holding the
  // column's last value.
  for (const std::string& name : code_.names()) {
    // Read after the run, so a column the program assigns leaves its computed value. A first-time
    // name also drops the kept machine, so the next Execute binds to the new variable.
    if (const double* column = columns.FindColumn(name)) SetVariable(name, column[records - 1]);
  }
}

}  // namespace tavlin
