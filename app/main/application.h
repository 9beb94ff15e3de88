#pragma once
// The start of the program, apart from main() so that tests can run it.
#include <QApplication>
#include <memory>

namespace tavlin {

// Creates the application object with the program's organisation and name, then puts
// LC_NUMERIC back to "C" (Qt set every category from the environment), so that numbers
// are read and written with '.' whatever the user's locale. argc must outlive the result.
std::unique_ptr<QApplication> CreateApplication(int& argc, char** argv);

}  // namespace tavlin
