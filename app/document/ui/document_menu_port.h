#pragma once
// The dialogs behind the document commands of the File menu: the open-data dialog, the
// rescale and save-data questions and the theme file dialogs.
#include "app/document/doc_commands.h"

class QWidget;

namespace tavlin {

class Prompter;

class QtCommandPort : public DocumentCommandPort {
 public:
  QtCommandPort(QWidget* parent, Prompter& prompter, int defaultFileType)
      : parent_(parent), prompter_(prompter), defaultFileType_(defaultFileType) {}

  bool EditDataSets(OpenDataSession& session) override;
  void AskRescale(bool& rescaleX, bool& rescaleY) override;
  bool AskSavePortion(int& portion) override;
  bool ChooseThemeToLoad(const std::string& initial, std::string& path) override;
  bool ChooseThemeToSave(const std::string& initial, std::string& path) override;

 private:
  QWidget* parent_;
  Prompter& prompter_;
  int defaultFileType_;
};

}  // namespace tavlin
