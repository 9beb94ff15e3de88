#pragma once
// The built-in functions of the calculator language.
#include <span>
#include <string>
#include <string_view>

namespace tavlin {

using MathFunctionPointer = double (*)(double);

// One entry of the built-in function table.
struct CMathFunction {
  std::string name;
  int arguments = 1;  // every built-in takes one argument
  MathFunctionPointer function = nullptr;
};

// The 15 built-ins in their fixed order: sqrt, sin, cos, tan, asin, acos, atan, fabs, ceil,
// floor, cosh, sinh, exp, log (natural), log10. Each calls the math library's function.
std::span<const CMathFunction> MathFunctions();

// Index in MathFunctions() of the function with that name, compared without regard to case
// (SQRT is sqrt), or -1.
int FindMathFunction(std::string_view name);

// Index in MathFunctions() of the entry calling that function, or -1.
int MathFunctionIndex(MathFunctionPointer function);

}  // namespace tavlin
