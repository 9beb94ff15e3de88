/*
 * Holds the one table of built-in functions and the lookups into it by name and by function
 * pointer. Both lookups scan the table in order and return a position in it, or -1 when nothing
 * matches. That position is what compiled call instructions carry, so the table, the lookups and
 * the instructions must agree on the order.
 */
#include "data/calculator/math_function.h"

#include <array>
#include <cmath>

#include "core/strutil/file_lookup.h"

namespace tavlin {

namespace {

// Wrappers, because the address of a standard library function may not be taken.
double Sqrt(double v) { return std::sqrt(v); }
double Sin(double v) { return std::sin(v); }
double Cos(double v) { return std::cos(v); }
double Tan(double v) { return std::tan(v); }
double Asin(double v) { return std::asin(v); }
double Acos(double v) { return std::acos(v); }
double Atan(double v) { return std::atan(v); }
double Fabs(double v) { return std::fabs(v); }
double Ceil(double v) { return std::ceil(v); }
double Floor(double v) { return std::floor(v); }
double Cosh(double v) { return std::cosh(v); }
double Sinh(double v) { return std::sinh(v); }
double Exp(double v) { return std::exp(v); }
double Log(double v) { return std::log(v); }
double Log10(double v) { return std::log10(v); }

// Built on first use and then kept until the program ends, so spans and references to it stay
// valid.
const std::array<CMathFunction, 15>& Table() {
  static const std::array<CMathFunction, 15> table = {{
      {"sqrt", 1, Sqrt},
      {"sin", 1, Sin},
      {"cos", 1, Cos},
      {"tan", 1, Tan},
      {"asin", 1, Asin},
      {"acos", 1, Acos},
      {"atan", 1, Atan},
      {"fabs", 1, Fabs},
      {"ceil", 1, Ceil},
      {"floor", 1, Floor},
      {"cosh", 1, Cosh},
      {"sinh", 1, Sinh},
      {"exp", 1, Exp},
      {"log", 1, Log},
      {"log10", 1, Log10},
  }};
  return table;
}

}  // namespace

std::span<const CMathFunction> MathFunctions() { return Table(); }

int FindMathFunction(std::string_view name) {
  const auto& table = Table();
  for (size_t i = 0; i < table.size(); ++i) {
    // The whole name has to match, so log gives 13 and log10 gives 14.
    if (EqualIgnoringCase(table[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

// Compares addresses, so it finds pointers taken from this table, which are those of the wrappers
// above and not of the math library's own functions.
int MathFunctionIndex(MathFunctionPointer function) {
  const auto& table = Table();
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].function == function) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace tavlin
