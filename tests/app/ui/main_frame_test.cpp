// The main frame offscreen: its menus, toolbar, status, path and position bars, the
// window placement kept in the settings, document windows from the manager, and drops.
#include "app/ui/main_frame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolBar>
#include <QUrl>
#include <utility>

#include "app/document/ui/document_commands.h"
#include "app/settings/app_settings.h"
#include "app/view/ui/child_frame.h"
#include "platform/profile_store.h"
#include "platform/prompts.h"

namespace tavlin {
namespace {

// Empty windows titled as documents would be: "Document%d" for new documents and data
// files, the file name for document files.
class EmptyWindows : public DocumentWindowFactory {
 public:
  explicit EmptyWindows(DocumentManager& documents) : documents_(documents) {}
  std::unique_ptr<DocumentWindowContent> NewDocument(const CDocTemplate&) override {
    return Window(QString::fromStdString(documents_.TakeDocumentTitle()));
  }
  std::unique_ptr<DocumentWindowContent> OpenDocument(const CDocTemplate&, const std::string& path,
                                                      OpenKind kind) override {
    if (path.find("missing") != std::string::npos) return nullptr;
    const QString title = kind == OpenKind::Document ? QFileInfo(QString::fromStdString(path)).fileName()
                                                     : QString::fromStdString(documents_.TakeDocumentTitle());
    return Window(title);
  }

 private:
  static std::unique_ptr<DocumentWindowContent> Window(const QString& title) {
    auto content = std::make_unique<DocumentWindowContent>();
    content->view = new QWidget;
    content->title = title;
    return content;
  }
  DocumentManager& documents_;
};

struct Frame {
  ApplicationSettings settings;
  DocumentManager documents;
  std::unique_ptr<CMainFrame> frame;
  EmptyWindows windows{documents};

  explicit Frame(FrameCommands commands = {}) {
    frame = std::make_unique<CMainFrame>(settings, documents, std::move(commands));
    frame->SetDocumentFactory(&windows);
  }
};

QStringList MenuTitles(QMainWindow& window) {
  QStringList titles;
  for (QAction* menu : window.menuBar()->actions()) titles << menu->text();
  return titles;
}

TEST(MainFrame, MenusToolbarAndBars) {
  int about = 0;
  FrameCommands commands;
  commands.about = [&] { ++about; };
  commands.newDocument = [] {};
  Frame f(commands);
  CMainFrame& frame = *f.frame;
  EXPECT_EQ(frame.windowTitle(), QStringLiteral("TAVLIN"));
  EXPECT_EQ(MenuTitles(frame), (QStringList{"&File", "&Edit", "&View", "&Graph", "&Window", "&Help"}));
  for (const char* item : {"&New", "&Open TAVLIN file...", "&THEMIS...", "SPASE or URL", "Print &multiple files...",
                           "P&rint Setup...", "E&xit", "&Preferences", "&Toolbar", "&Status Bar", "&Path bar",
                           "Position Bar", "Check for update...", "&About TAVLIN..."}) {
    EXPECT_NE(frame.FindAction(QLatin1String(item)), nullptr) << item;
  }
  EXPECT_EQ(frame.FindAction(QStringLiteral("&New"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
  EXPECT_FALSE(frame.FindAction(QStringLiteral("&Open TAVLIN file..."))->isEnabled());  // no command given
  frame.FindAction(QStringLiteral("&About TAVLIN..."))->trigger();
  EXPECT_EQ(about, 1);
  auto* pane = frame.statusBar()->findChild<QLabel*>(QStringLiteral("messagePane"));
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->text(), QStringLiteral("Ready"));
  EXPECT_FALSE(frame.toolBar()->actions().isEmpty());
  EXPECT_EQ(frame.documentText(), QStringLiteral("Undefined"));
  EXPECT_EQ(frame.dataFileText(), QStringLiteral("Undefined"));
  EXPECT_EQ(frame.toolBarArea(frame.pathBar()), Qt::TopToolBarArea);
  EXPECT_FALSE(frame.pathBar()->isAreaAllowed(Qt::LeftToolBarArea));
  EXPECT_FALSE(frame.positionBar()->scrollBar()->isEnabled());  // until a view sets a range

  frame.show();
  QAction* pathToggle = frame.FindAction(QStringLiteral("&Path bar"));
  EXPECT_TRUE(pathToggle->isChecked());
  pathToggle->trigger();
  EXPECT_FALSE(frame.pathBar()->isVisible());
  frame.SetDocumentText(QStringLiteral("/d/a.tvl"));
  frame.SetDataFileText(QStringLiteral("/d/a.ffh"));
  EXPECT_EQ(frame.documentText(), QStringLiteral("/d/a.tvl"));
  EXPECT_EQ(frame.dataFileText(), QStringLiteral("/d/a.ffh"));
}

// The CAP, NUM and SCRL panes name a lock key while it is on, and stay blank while it is
// off or the platform cannot tell.
TEST(MainFrame, LockKeyPanesFollowTheKeyboard) {
  Frame f;
  const auto panes = [&] {
    QStringList texts;
    for (const char* name : {"capsPane", "numPane", "scrollPane"}) {
      const auto* pane = f.frame->statusBar()->findChild<QLabel*>(QLatin1String(name));
      texts << (pane ? pane->text() : QStringLiteral("missing"));
    }
    return texts.join(QLatin1Char('|')).toStdString();
  };
  LockKeyStates states;
  states.caps = true;
  states.num = false;
  f.frame->SetLockKeyReader([&states] { return states; });
  EXPECT_EQ(panes(), "CAP||");
  states = {false, true, true};
  f.frame->UpdateLockPanes();
  EXPECT_EQ(panes(), "|NUM|SCRL");
  states = {};
  f.frame->UpdateLockPanes();
  EXPECT_EQ(panes(), "||");
}

// Where the thumb lies on its groove, in fractions of the groove's width.
std::pair<double, double> ThumbOnGroove(const QScrollBar& scroll) {
  QStyleOptionSlider option;
  option.initFrom(&scroll);
  option.subControls = QStyle::SC_All;
  option.orientation = scroll.orientation();
  option.minimum = scroll.minimum();
  option.maximum = scroll.maximum();
  option.sliderPosition = scroll.sliderPosition();
  option.sliderValue = scroll.value();
  option.singleStep = scroll.singleStep();
  option.pageStep = scroll.pageStep();
  const QStyle& style = *scroll.style();
  const QRect groove = style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, &scroll);
  const QRect thumb = style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &scroll);
  const auto fraction = [&](int x) { return static_cast<double>(x - groove.left()) / groove.width(); };
  return {fraction(thumb.left()), fraction(thumb.right() + 1)};
}

// The thumb covers the part of the data's span in view, the whole groove when the window is
// longer than the data; a scroll asks the view, and the thumb shows where the view went.
TEST(MainFrame, PositionBarThumbCoversTheDataInViewAndAsksTheView) {
  Frame f;
  CPositionBarWidget& bar = *f.frame->positionBar();
  QScrollBar& scroll = *bar.scrollBar();
  scroll.resize(1034, 14);  // a groove of 1000 pixels inside its border, between the arrows
  const struct {
    double windowStart, windowEnd;  // over data from 0 to 10
    double left, right;             // the thumb on the groove
  } cases[] = {
      {4, 7, 0.4, 0.7},
      {-2, 12, 0, 1},  // the data shorter than the window
      {-5, 3, 0, 0.3},
      {8, 15, 0.8, 1},
  };
  for (const auto& c : cases) {
    bar.SetBounds(0, 10, c.windowStart, c.windowEnd);
    EXPECT_TRUE(scroll.isEnabled());
    const auto [left, right] = ThumbOnGroove(scroll);
    EXPECT_NEAR(left, c.left, 0.002) << c.windowStart << " " << c.windowEnd;
    EXPECT_NEAR(right, c.right, 0.002) << c.windowStart << " " << c.windowEnd;
  }

  bar.SetBounds(0, 10, 4, 7);
  scroll.triggerAction(QAbstractSlider::SliderPageStepAdd);  // no view: nothing happens
  EXPECT_EQ(scroll.sliderPosition(), 4000);
  std::vector<ScrollRequest::Kind> asked;
  bar.onScroll = [&](const ScrollRequest& request) {
    asked.push_back(request.kind);
    if (request.kind == ScrollRequest::PageForward) bar.SetBounds(0, 10, 6, 9);  // the view moved
    return true;
  };
  scroll.triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(scroll.sliderPosition(), 6000);
  scroll.triggerAction(QAbstractSlider::SliderSingleStepSub);  // the view stays
  EXPECT_EQ(scroll.sliderPosition(), 6000);
  EXPECT_EQ(asked, (std::vector<ScrollRequest::Kind>{ScrollRequest::PageForward, ScrollRequest::StepBack}));
}

TEST(MainFrame, PlacementComesFromAndGoesToTheSettings) {
  Frame f;
  f.settings.placementStored = true;
  f.settings.options.PositionLeft = 40;
  f.settings.options.PositionTop = 60;
  f.settings.options.PositionRight = 840;
  f.settings.options.PositionBottom = 660;
  f.frame->ShowFromSettings();
  EXPECT_EQ(f.frame->geometry(), QRect(40, 60, 800, 600));
  f.frame->setGeometry(100, 120, 640, 480);
  f.frame->close();
  EXPECT_EQ(f.settings.options.PositionLeft, 100);
  EXPECT_EQ(f.settings.options.PositionTop, 120);
  EXPECT_EQ(f.settings.options.PositionRight, 740);
  EXPECT_EQ(f.settings.options.PositionBottom, 600);
  EXPECT_EQ(f.settings.options.Zoomed, 0);
  EXPECT_FALSE(f.settings.barState.empty());

  // Maximised: "Zoomed" is stored and the restored rectangle kept.
  Frame zoomed;
  zoomed.settings.options = f.settings.options;
  zoomed.settings.placementStored = true;
  zoomed.settings.options.Zoomed = 1;
  zoomed.frame->ShowFromSettings();
  EXPECT_TRUE(zoomed.frame->isMaximized());
  zoomed.frame->close();
  EXPECT_EQ(zoomed.settings.options.Zoomed, 1);
  EXPECT_EQ(zoomed.settings.options.PositionLeft, 100);

  // The very first start (nothing stored yet) takes three quarters of the screen.
  Frame first;
  first.frame->ShowFromSettings();
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(first.frame->geometry().size(), available.size() * 3 / 4);
  EXPECT_LE((first.frame->geometry().center() - available.center()).manhattanLength(), 2);
}

TEST(MainFrame, DocumentWindowsComeFromTheManager) {
  Frame f;
  CMainFrame& frame = *f.frame;
  frame.show();
  ScriptedPrompter prompter;
  ASSERT_TRUE(f.documents.NewDocument(frame, prompter));
  ASSERT_TRUE(f.documents.OpenDocumentFile(frame, "/data/day.ffh"));
  ASSERT_TRUE(f.documents.OpenDocumentFile(frame, "/data/saved.tvl"));
  EXPECT_FALSE(f.documents.OpenDocumentFile(frame, "/data/missing.tvl"));
  QStringList titles;
  for (QMdiSubWindow* window : frame.mdiArea()->subWindowList()) titles << window->windowTitle();
  EXPECT_EQ(titles, (QStringList{"Document1", "Document2", "saved.tvl"}));
  EXPECT_EQ(frame.FindAction(QStringLiteral("&New TAVLIN document...")) != nullptr, true);  // child menu text
  EXPECT_NE(frame.FindAction(QStringLiteral("Other")), nullptr);

  // After the last window the path bar names nothing and the position bar is back to none.
  frame.SetDocumentText(QStringLiteral("/data/saved.tvl"));
  frame.SetDataFileText(QStringLiteral("/data/day.ffh"));
  frame.positionBar()->SetBounds(0, 100, 0, 10);
  ASSERT_TRUE(frame.positionBar()->scrollBar()->isEnabled());
  EXPECT_TRUE(frame.CloseAllDocuments());
  EXPECT_NE(frame.FindAction(QStringLiteral("&New")), nullptr);
  EXPECT_EQ(frame.documentText(), QString());
  EXPECT_EQ(frame.dataFileText(), QString());
  EXPECT_FALSE(frame.positionBar()->scrollBar()->isEnabled());
  EXPECT_EQ(frame.positionBar()->model().scroll().maximum, 0);
}

// The window a command made is the current one, and the document commands act on it at
// once: also when it was made while a dialog of the command had the focus, and when the
// window system hands the focus back late to the view that had it, even after a click
// elsewhere in the frame (on the menus, say). A click in another window picks that one.
TEST(MainFrame, WindowACommandMadeStaysCurrentUntilTheUserPicksAnother) {
  Frame f;
  CMainFrame& frame = *f.frame;
  frame.show();
  frame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  const auto addWindow = [&frame](const QString& title) {
    auto content = std::make_unique<DocumentWindowContent>();
    auto* view = new QLineEdit(title);
    content->view = view;
    content->title = title;
    frame.AddChild(std::move(content));
    return view;
  };
  const auto current = [&frame] {
    QMdiSubWindow* window = frame.CurrentWindow();
    return window ? window->windowTitle() : QString();
  };
  const auto active = [&frame] {
    QMdiSubWindow* window = frame.mdiArea()->activeSubWindow();
    return window ? window->windowTitle() : QString();
  };
  QLineEdit* first = addWindow(QStringLiteral("Document1"));
  ASSERT_EQ(current(), QStringLiteral("Document1"));

  // Made while the command's dialog has the focus.
  QDialog dialog(&frame);
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  QLineEdit* made = addWindow(QStringLiteral("FFT"));
  EXPECT_EQ(current(), QStringLiteral("FFT"));
  dialog.close();
  frame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  EXPECT_TRUE(QTest::qWaitFor([&] { return active() == QStringLiteral("FFT") && made->hasFocus(); }, 10000));

  // The focus handed back late, after a click on the frame's status bar.
  QTest::mouseClick(frame.statusBar(), Qt::LeftButton);
  first->setFocus(Qt::ActiveWindowFocusReason);
  EXPECT_EQ(current(), QStringLiteral("FFT"));  // at once
  EXPECT_TRUE(QTest::qWaitFor([&] { return active() == QStringLiteral("FFT") && made->hasFocus(); }, 10000));

  frame.mdiArea()->tileSubWindows();  // side by side, so that the click reaches the first one
  QTest::mouseClick(first, Qt::LeftButton);
  EXPECT_EQ(current(), QStringLiteral("Document1"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return active() == QStringLiteral("Document1") && first->hasFocus(); }, 10000));
  QTest::mouseClick(made, Qt::LeftButton);
  EXPECT_EQ(current(), QStringLiteral("FFT"));

  // Close takes the current window, at once.
  first->setFocus(Qt::ActiveWindowFocusReason);
  frame.FindAction(QStringLiteral("&Close"))->trigger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return frame.mdiArea()->subWindowList().size() == 1; }, 10000));
  EXPECT_EQ(current(), QStringLiteral("Document1"));
}

// The axis options need an active document window and the way to run the sheet.
TEST(MainFrame, AxisOptionsAreEnabledWithADocumentAndASheetRunner) {
  Frame f;
  CMainFrame& frame = *f.frame;
  frame.show();
  QAction* xAxis = frame.FindAction(QStringLiteral("&X-Axis Options..."));
  ASSERT_NE(xAxis, nullptr);
  EXPECT_FALSE(xAxis->isEnabled());
  ScriptedPrompter prompter;
  ASSERT_TRUE(f.documents.NewDocument(frame, prompter));
  EXPECT_FALSE(xAxis->isEnabled());  // no runner yet
  frame.documentCommands().SetAxisSheetRunner([](CTavlinDoc&, CTavlinView&, int, int) {});
  frame.documentCommands().UpdateEnabled();
  EXPECT_TRUE(xAxis->isEnabled());
  EXPECT_TRUE(frame.FindAction(QStringLiteral("&Save"))->isEnabled());
  EXPECT_TRUE(frame.CloseAllDocuments());
  EXPECT_FALSE(xAxis->isEnabled());
  EXPECT_FALSE(frame.FindAction(QStringLiteral("&Save"))->isEnabled());
}

TEST(MainFrame, DocumentThatRefusesToCloseKeepsTheFrameOpen) {
  Frame f;
  f.frame->show();
  auto* child = new CChildFrame(new QWidget, QStringLiteral("Document9"), [] { return false; });
  f.frame->mdiArea()->addSubWindow(child);
  child->show();
  EXPECT_FALSE(f.frame->close());
  EXPECT_TRUE(f.frame->isVisible());
  EXPECT_EQ(f.frame->mdiArea()->subWindowList().size(), 1);
}

TEST(MainFrame, DroppedFilesOpenEachThroughTheManager) {
  Frame f;
  f.frame->show();
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QStringLiteral("/d/one.lbl")), QUrl::fromLocalFile(QStringLiteral("/d/two.tvl")),
                QUrl(QStringLiteral("http://example.invalid/x.tvl"))});
  EXPECT_TRUE(f.frame->OpenDroppedFiles(data));
  QStringList titles;
  for (QMdiSubWindow* window : f.frame->mdiArea()->subWindowList()) titles << window->windowTitle();
  EXPECT_EQ(titles, (QStringList{"Document1", "two.tvl"}));
  QMimeData remote;
  remote.setUrls({QUrl(QStringLiteral("http://example.invalid/x.tvl"))});
  EXPECT_FALSE(f.frame->OpenDroppedFiles(remote));
  EXPECT_TRUE(f.frame->acceptDrops());
}

TEST(MainFrame, RecentFilesShownAsStored) {
  ApplicationSettings settings;
  DocumentManager documents;
  MemoryProfileStore store;
  store.SetString("Recent File List", "File1", "/d/first.tvl");
  documents.ReadRecentFiles(store);
  CMainFrame frame(settings, documents, {});
  EXPECT_NE(frame.FindAction(QStringLiteral("&1 /d/first.tvl")), nullptr);
}

}  // namespace
}  // namespace tavlin
