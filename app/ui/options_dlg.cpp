/*
 * Builds the preferences sheet from seven pages that edit one working copy of the settings. The
 * sheet copies the caller's settings when it is made, and each page holds a reference into that
 * copy: Load fills the page's widgets from it and Commit writes them back, returning false when a
 * number field is refused. The ASCII page also writes its time format as soon as the choice
 * changes. The caller's settings change only in RunPreferences, after the sheet has been accepted.
 */
#include "app/ui/options_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/settings/preferences.h"
#include "app/sheets/field_checks.h"
#include "platform/qt/qt_text.h"

namespace tavlin {

namespace {

// The page is only the first parent: once the layout belongs to a group box, Qt moves the widget
// into that box. The object name stays the same wherever the box ends up, so findChild can still
// reach it.
QCheckBox* AddCheck(QWidget* page, QLayout* layout, const QString& text, const char* name) {
  auto* box = new QCheckBox(text, page);
  box->setObjectName(QLatin1String(name));
  layout->addWidget(box);
  return box;
}

// The label is given as text, so the form layout makes the label widget itself and ties it to the
// edit as its buddy.
QLineEdit* AddText(QWidget* page, QFormLayout* layout, const QString& label, const char* name) {
  auto* edit = new QLineEdit(page);
  edit->setObjectName(QLatin1String(name));
  layout->addRow(label, edit);
  return edit;
}

// A spin field with "pts." after it, on a row of a form.
CSpinField* AddNumber(QWidget* page, QFormLayout* layout, const QString& label, const QString& after, const char* name,
                      int spinMaximum, double stepSize = 1) {
  // The lower bound is 0 for every number on these pages; the upper bound and the step come from
  // the caller, as with 0.5 for the panel thickness.
  auto* field = new CSpinField(0, spinMaximum, stepSize, page);
  // The name goes on the inner edit, not on the spin field around it, so a lookup by name yields
  // the edit that Commit reads.
  field->edit()->setObjectName(QLatin1String(name));
  auto* row = new QHBoxLayout;
  row->addWidget(field);
  if (!after.isEmpty()) row->addWidget(new QLabel(after, page));
  row->addStretch();
  auto* caption = new QLabel(label, page);
  // The row holds a layout, for which the form sets no buddy by itself. Without this line the
  // shortcut in a caption such as "&Width:" would not lead to the edit.
  caption->setBuddy(field->edit());
  layout->addRow(caption, row);
  return field;
}

// Flags are kept as int in the settings. Any value but 0 shows as checked, and CommitCheck writes
// back just 0 or 1, so a stored 5 becomes 1 after a commit.
void LoadCheck(QCheckBox* box, int value) { box->setChecked(value != 0); }
void CommitCheck(const QCheckBox* box, int& value) { value = box->isChecked() ? 1 : 0; }
void LoadInteger(CSpinField* field, int value) { field->setText(ToQString(IntegerFieldText(value))); }

// Three flags with nothing to refuse, so Commit always succeeds.
class COptionsSave : public PropertyPage {
 public:
  explicit COptionsSave(COptions& options) : PropertyPage(QStringLiteral("Save")), options_(options) {
    auto* layout = new QVBoxLayout(this);
    deleteOriginal_ =
        AddCheck(this, layout, tr("&Delete original CDA file when converting to TVL file."), "deleteOriginal");
    relativePaths_ = AddCheck(this, layout, tr("&Save relative paths to flatfiles."), "saveRelPaths");
    savePosition_ = AddCheck(this, layout, tr("Save and use &application position and size."), "savePosition");
    layout->addStretch();
  }
  void Load() override {
    LoadCheck(deleteOriginal_, options_.DeleteOriginal);
    LoadCheck(relativePaths_, options_.SaveRelPaths);
    LoadCheck(savePosition_, options_.SavePosition);
  }
  bool Commit() override {
    CommitCheck(deleteOriginal_, options_.DeleteOriginal);
    CommitCheck(relativePaths_, options_.SaveRelPaths);
    CommitCheck(savePosition_, options_.SavePosition);
    return true;
  }

 private:
  COptions& options_;
  QCheckBox *deleteOriginal_, *relativePaths_, *savePosition_;
};

// Defaults for file type, gutters, label margins and panel outline. Its four number fields can be
// refused, so Commit reads them all before it changes any option.
class COptionsGeneral : public PropertyPage {
 public:
  explicit COptionsGeneral(COptions& options) : PropertyPage(QStringLiteral("General")), options_(options) {
    auto* layout = new QVBoxLayout(this);
    auto* types = new QGroupBox(tr("Default File Type"), this);
    auto* typeRow = new QHBoxLayout(types);
    fileTypes_ = new QButtonGroup(this);
    const char* names[] = {"DES", "FFH", "LBL", "TXT", "ASC", "All types"};
    for (int index = 0; index < 6; ++index) {
      auto* radio = new QRadioButton(QLatin1String(names[index]), types);
      radio->setObjectName(QStringLiteral("fileType%1").arg(index));
      // The button's id is its place in the names array, and that id is what DefaultFFType stores:
      // "TXT" is 3. Reordering the names would change what already stored settings select.
      fileTypes_->addButton(radio, index);
      typeRow->addWidget(radio);
    }
    layout->addWidget(types);

    auto* gutters = new QGroupBox(tr("Gutters"), this);
    auto* gutterForm = new QFormLayout(gutters);
    gutterWidth_ = AddNumber(this, gutterForm, tr("&Width:"), tr("pts."), "gutterWidth", kMaxGutterWidth);
    auto* gutterChecks = new QVBoxLayout;
    displayGutter_ = AddCheck(this, gutterChecks, tr("&Display gutter on screen"), "displayGutter");
    altGutter_ = AddCheck(this, gutterChecks, tr("&Alternate gutter top/bottom when printing."), "altGutter");
    evenPage_ = AddCheck(this, gutterChecks, tr("&First page has gutter at bottom"), "evenPage");
    // Adding the nested layout to the form moves its three check boxes from the page into the
    // Gutters group.
    gutterForm->addRow(gutterChecks);
    layout->addWidget(gutters);

    auto* margins = new QGroupBox(tr("Label Margins"), this);
    auto* marginForm = new QFormLayout(margins);
    yMargin_ = AddNumber(this, marginForm, tr("Y-Axis:"), tr("pts."), "yLabelMargin", kMaxLabelMargin);
    xMargin_ = AddNumber(this, marginForm, tr("X-Axis:"), tr("pts."), "xLabelMargin", kMaxLabelMargin);
    layout->addWidget(margins);

    auto* outline = new QGroupBox(tr("Panel Outline"), this);
    auto* outlineForm = new QFormLayout(outline);
    thickness_ =
        AddNumber(this, outlineForm, tr("Line thickness:"), tr("pts."), "panelThickness", kMaxSpinThickness, 0.5);
    layout->addWidget(outline);
    auto* proportionalRow = new QVBoxLayout;
    proportional_ = AddCheck(this, proportionalRow, tr("Make panel height proportional to range."), "proportional");
    layout->addLayout(proportionalRow);
    layout->addStretch();
  }
  void Load() override {
    // A stored type outside 0 to 5 has no button, so no radio is checked and the page still loads.
    if (QAbstractButton* button = fileTypes_->button(options_.DefaultFFType)) button->setChecked(true);
    LoadInteger(gutterWidth_, options_.DefaultGutterWidth);
    LoadCheck(displayGutter_, options_.DefaultDisplayGutter);
    LoadCheck(altGutter_, options_.DefaultAltGutter);
    LoadCheck(evenPage_, options_.DefaultEvenPage);
    LoadInteger(yMargin_, options_.DefaultYLabelMargin);
    LoadInteger(xMargin_, options_.DefaultXLabelMargin);
    thickness_->setText(ToQString(RealFieldText(options_.DefaultPanelThickness)));
    LoadCheck(proportional_, options_.DefaultProportional);
  }
  bool Commit() override {
    // The numbers go into locals first. If the Y margin is refused after the gutter width was
    // read, the options still hold all their old values.
    int gutter = 0, yMargin = 0, xMargin = 0;
    double thickness = 0;
    // The checks run left to right and stop at the first field refused. The integers must lie
    // between 0 and the same maximum their spin fields were given; the thickness is read as a real
    // number, with no range passed.
    if (!CommitInteger(gutterWidth_->edit(), 0, kMaxGutterWidth, gutter) ||
        !CommitInteger(yMargin_->edit(), 0, kMaxLabelMargin, yMargin) ||
        !CommitInteger(xMargin_->edit(), 0, kMaxLabelMargin, xMargin) || !CommitReal(thickness_->edit(), thickness)) {
      return false;
    }
    // checkedId is -1 while no radio is checked. A stored type of 9, which Load could not show,
    // therefore stays 9 unless the user picks one.
    if (fileTypes_->checkedId() >= 0) options_.DefaultFFType = fileTypes_->checkedId();
    options_.DefaultGutterWidth = gutter;
    options_.DefaultYLabelMargin = yMargin;
    options_.DefaultXLabelMargin = xMargin;
    options_.DefaultPanelThickness = thickness;
    CommitCheck(displayGutter_, options_.DefaultDisplayGutter);
    CommitCheck(altGutter_, options_.DefaultAltGutter);
    CommitCheck(evenPage_, options_.DefaultEvenPage);
    CommitCheck(proportional_, options_.DefaultProportional);
    return true;
  }

 private:
  COptions& options_;
  QButtonGroup* fileTypes_;
  CSpinField *gutterWidth_, *yMargin_, *xMargin_, *thickness_;
  QCheckBox *displayGutter_, *altGutter_, *evenPage_, *proportional_;
};

// How ASCII data files are read: delimiters, header lines, limits on errors and warnings, time
// format and flag values. The time format box starts empty and gets its choices in Load, which
// sets off the handler connected in the constructor.
class COptionsAscii : public PropertyPage {
 public:
  explicit COptionsAscii(COptions& options) : PropertyPage(QStringLiteral("ASCII Data")), options_(options) {
    auto* form = new QFormLayout(this);
    delimiters_ = AddText(this, form, tr("Field delimiters:"), "fieldDelim");
    headerLines_ = AddNumber(this, form, tr("Number of header lines:"), {}, "headerLines", kMaxAsciiCount);
    maxErrors_ = AddNumber(this, form, tr("Quit when"), tr("errors occur during read."), "maxErrors", kMaxAsciiCount);
    maxWarnings_ =
        AddNumber(this, form, tr("Show up to"), tr("warnings about bad records."), "maxWarnings", kMaxAsciiCount);
    auto* omitRow = new QVBoxLayout;
    omitBad_ = AddCheck(this, omitRow, tr("Omit bad records."), "omitBadRecords");
    form->addRow(omitRow);
    timeFormats_ = new QComboBox(this);
    timeFormats_->setObjectName(QStringLiteral("timeFormat"));
    form->addRow(tr("Default Time Format"), timeFormats_);
    flags_ = AddText(this, form, tr("Flags values:"), "flagValues");
    form->addRow(QString(), new QLabel(tr("(Space Delimited)"), this));
    // Writes to the working copy at once, without waiting for Commit, and also runs when Load
    // changes the index from code. Index -1 means no current item; its text is empty and would
    // wipe the stored style, so it is skipped.
    connect(timeFormats_, &QComboBox::currentIndexChanged, this, [this](int index) {
      if (index >= 0) options_.TimeFormatStyle = timeFormats_->itemText(index).toStdString();
    });
  }
  void Load() override {
    delimiters_->setText(ToQString(options_.FieldDelim));
    LoadInteger(headerLines_, options_.HeaderLines);
    LoadInteger(maxErrors_, options_.MaxErrors);
    LoadInteger(maxWarnings_, options_.MaxWarnings);
    LoadCheck(omitBad_, options_.OmitBadRecords);
    // The index must be found before the box is filled. Adding the first item to the empty box
    // makes it current, and the handler then overwrites TimeFormatStyle with that first choice.
    // With the third choice stored, selected is 2, the fill sets the style to the first choice,
    // and setCurrentIndex(2) puts the third back.
    const int selected = TimeFormatChoiceIndex(options_.TimeFormatStyle);
    for (const std::string& choice : TimeFormatChoices()) timeFormats_->addItem(ToQString(choice));
    timeFormats_->setCurrentIndex(selected);
    flags_->setText(ToQString(options_.FlagValues));
  }
  bool Commit() override {
    int headers = 0, errors = 0, warnings = 0;
    // All three counts are read before any option is written here, so a refused field leaves
    // delimiters, counts and flag values as they were.
    if (!CommitInteger(headerLines_->edit(), headers) || !CommitInteger(maxErrors_->edit(), errors) ||
        !CommitInteger(maxWarnings_->edit(), warnings)) {
      return false;
    }
    options_.FieldDelim = delimiters_->text().toStdString();
    options_.HeaderLines = headers;
    options_.MaxErrors = errors;
    options_.MaxWarnings = warnings;
    CommitCheck(omitBad_, options_.OmitBadRecords);
    options_.TimeFormatStyle = timeFormats_->currentText().toStdString();
    options_.FlagValues = flags_->text().toStdString();
    return true;
  }

 private:
  COptions& options_;
  QLineEdit *delimiters_, *flags_;
  CSpinField *headerLines_, *maxErrors_, *maxWarnings_;
  QCheckBox* omitBad_;
  QComboBox* timeFormats_;
};

// The box is editable, so the choices are suggestions: the user may type a text that is not in the
// list.
QComboBox* AddChoices(QWidget* page, QFormLayout* form, const QString& label, const std::vector<std::string>& choices,
                      const char* name) {
  auto* box = new QComboBox(page);
  box->setEditable(true);
  box->setObjectName(QLatin1String(name));
  for (const std::string& choice : choices) box->addItem(ToQString(choice));
  form->addRow(label, box);
  return box;
}

// Gap units and time epoch, both kept as text rather than as an index into the choices.
class COptionsUnits : public PropertyPage {
 public:
  explicit COptionsUnits(COptions& options) : PropertyPage(QStringLiteral("Units")), options_(options) {
    auto* layout = new QVBoxLayout(this);
    auto* gapsForm = new QFormLayout;
    gaps_ = AddChoices(this, gapsForm, tr("Gaps:"), GapUnitChoices(), "gapUnits");
    layout->addLayout(gapsForm);
    auto* epochGroup = new QGroupBox(tr("Time Epoch"), this);
    auto* epochForm = new QFormLayout(epochGroup);
    epoch_ = AddChoices(this, epochForm, tr("Epoch:"), EpochChoices(), "epoch");
    layout->addWidget(epochGroup);
    layout->addStretch();
  }
  void Load() override {
    // In an editable box setCurrentText puts the text into the edit even when no item matches, so
    // a stored unit outside the list is shown and survives a commit.
    gaps_->setCurrentText(ToQString(options_.GapUnits));
    epoch_->setCurrentText(ToQString(options_.EpochName));
  }
  bool Commit() override {
    // Takes whatever stands in the edit, picked or typed, without checking it against the choices.
    options_.GapUnits = gaps_->currentText().toStdString();
    options_.EpochName = epoch_->currentText().toStdString();
    return true;
  }

 private:
  COptions& options_;
  QComboBox *gaps_, *epoch_;
};

// A single flag: whether a label is asked for when a marker is created.
class COptionsPrompt : public PropertyPage {
 public:
  explicit COptionsPrompt(COptions& options) : PropertyPage(QStringLiteral("Prompt")), options_(options) {
    auto* layout = new QVBoxLayout(this);
    markerTitle_ = AddCheck(this, layout, tr("Ask for label when creating markers."), "markerTitle");
    layout->addStretch();
  }
  void Load() override { LoadCheck(markerTitle_, options_.MarkerTitle); }
  bool Commit() override {
    CommitCheck(markerTitle_, options_.MarkerTitle);
    return true;
  }

 private:
  COptions& options_;
  QCheckBox* markerTitle_;
};

// Takes the whole settings block, unlike the other pages, because the update server lies beside
// the options and not inside them.
class COptionsUpdate : public PropertyPage {
 public:
  explicit COptionsUpdate(ApplicationSettings& settings) : PropertyPage(QStringLiteral("Update")), settings_(settings) {
    auto* layout = new QVBoxLayout(this);
    onLoad_ = AddCheck(this, layout, tr("Check for updates each time program is run."), "updateOnLoad");
    auto* form = new QFormLayout;
    url_ = AddText(this, form, tr("URL:"), "updateUrl");
    layout->addLayout(form);
    layout->addStretch();
  }
  void Load() override {
    LoadCheck(onLoad_, settings_.options.UpdateOnLoad);
    url_->setText(ToQString(settings_.updateServer));
  }
  bool Commit() override {
    CommitCheck(onLoad_, settings_.options.UpdateOnLoad);
    // The text is stored as typed; nothing here checks that it forms a URL.
    settings_.updateServer = url_->text().toStdString();
    return true;
  }

 private:
  ApplicationSettings& settings_;
  QCheckBox* onLoad_;
  QLineEdit* url_;
};

// Two locations kept as plain text; Commit stores them as they stand, without looking whether they
// exist.
class COptionsThemis : public PropertyPage {
 public:
  explicit COptionsThemis(COptions& options) : PropertyPage(QStringLiteral("Themis")), options_(options) {
    auto* form = new QFormLayout(this);
    remote_ = AddText(this, form, tr("Themis data location:"), "themisRemoteDir");
    local_ = AddText(this, form, tr("Local storage directory:"), "themisLocalDir");
  }
  void Load() override {
    remote_->setText(ToQString(options_.ThemisRemoteDir));
    local_->setText(ToQString(options_.ThemisLocalDir));
  }
  bool Commit() override {
    options_.ThemisRemoteDir = remote_->text().toStdString();
    options_.ThemisLocalDir = local_->text().toStdString();
    return true;
  }

 private:
  COptions& options_;
  QLineEdit *remote_, *local_;
};

}  // namespace

// The copy in edited_ is complete before the body runs, so the pages can bind references to it.
// They keep those references, so edited_ has to stay in place while a page may still load or
// commit.
COptionsDlg::COptionsDlg(const ApplicationSettings& settings, QWidget* parent, Prompter* prompter)
    : PropertySheet(QStringLiteral("Preferences"), parent, prompter), edited_(settings) {
  AddPage(new COptionsSave(edited_.options));
  AddPage(new COptionsGeneral(edited_.options));
  AddPage(new COptionsAscii(edited_.options));
  AddPage(new COptionsUnits(edited_.options));
  AddPage(new COptionsPrompt(edited_.options));
  AddPage(new COptionsUpdate(edited_));
  AddPage(new COptionsThemis(edited_.options));
}

// Runs the sheet modally and hands the edited copy to CommitPreferences only when it was accepted.
// After a cancel, whatever the pages wrote is dropped with the sheet, the time format written
// early included, and settings is left untouched.
void RunPreferences(ApplicationSettings& settings, QWidget* parent) {
  COptionsDlg sheet(settings, parent);
  if (sheet.exec() == QDialog::Accepted) CommitPreferences(sheet.edited(), settings);
}

}  // namespace tavlin
