#pragma once
// Checks of typed numbers in dialog fields, with the messages the user sees when a
// field is refused (the dialog then keeps the focus in that field).
#include <optional>
#include <string>
#include <string_view>

namespace tavlin {

struct FieldCheck {
  bool ok = false;
  std::string message;  // why the text was refused; empty when ok
};

// An integer, blanks around it allowed: "Please enter an integer." otherwise.
FieldCheck CheckInteger(std::string_view text, int* value);
// An integer from minimum to maximum: "Please enter an integer between 0 and 500."
FieldCheck CheckIntegerInRange(std::string_view text, int minimum, int maximum, int* value);
// A real number: "Please enter a number." otherwise.
FieldCheck CheckReal(std::string_view text, double* value);

// The text a number field shows: integers plainly, reals in the shortest form that
// reads back to the same value.
std::string IntegerFieldText(int value);
std::string RealFieldText(double value);

}  // namespace tavlin
