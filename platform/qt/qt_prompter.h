#pragma once
// Message boxes of the GUI: QMessageBox with the program's caption.
#include "platform/prompts.h"

class QWidget;

namespace tavlin {

class QtPrompter : public Prompter {
 public:
  explicit QtPrompter(QWidget* parent = nullptr) : parent_(parent) {}
  PromptAnswer Ask(std::string_view text, PromptButtons buttons, PromptIcon icon) override;

 private:
  QWidget* parent_;
};

}  // namespace tavlin
