/*
 * Drives the welcome screen through its widgets and through the main frame: layout, resolution
 * scaling, dragging, mouse and keyboard handling, the message strip, and when the screen appears
 * or goes away. Some tests build a dialog of their own on the stack; others use the static Show,
 * Current, SetMessage and Close, which share one current screen and one message between calls. The
 * frame tests open good and broken project files and then ask for the current screen and its text.
 * Because that state is shared, each test starts from a fixed resolution and an empty content
 * cache and ends with the screen closed.
 */
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include "../../tests/StudioFixtures.h"
#include "WelcomeTests.h"
#include "controls/DrawingHelpers.h"
#include "controls/HelpDocumentation.h"
#include "frame/VStudioSettings.h"
#include "welcome/VWelcome.h"
#include "welcome/VWelcomeDialog.h"

// Qt Test runs each private slot as a test of its own, with init before it and cleanup after it;
// the static helpers above the slots are not run as tests.
class WelcomeDialogTest : public QObject {
  Q_OBJECT

  static std::unique_ptr<VMainFrame2> FrameWithWelcome() {
    // A frame that could not be shown comes back as null, so the calling test has to check it
    // before use; the check macros cannot serve here because they return without a value.
    auto frame = ShownFrame();
    if (frame) InstallWelcome(*frame);
    return frame;
  }

  // A project file beside the project that stops the parser at (3:9).
  static QString WriteCorrupt(const TempProject& project) {
    const QString corrupt = project.dir.filePath("Corrupt.kvp");
    QFile text(corrupt);
    // The third line starts with "profile ", eight characters, so the first brace stands in column
    // 9, and that is the (3:9) the messages are compared with.
    if (text.open(QIODevice::WriteOnly)) text.write("$version 10.00\n\nprofile {{{\n");
    return corrupt;
  }

private slots:
  void init() {
    // At 96 dpi the sizes and positions compared below hold on a screen of any resolution.
    VDpi::SetOverride(96, 96);
    // Nothing an earlier test left in the content cache may show up in the next one.
    QDir(ToQString(GetWelcomeCacheFolder().GetPath())).removeRecursively();
  }
  void cleanup() {
    VDpi::ClearOverride();
    // A failed check leaves its test at once, so the shared screen is closed here and not only at
    // the end of the tests; with no screen up the call just returns false.
    VWelcomeDialog::Close();
  }

  // Twelve projects go in and only the first nine get a button.
  void recentProjectsAreCappedAtNine() {
    QStringList recent;
    for (int i = 0; i < 12; ++i) recent << QString("/work/p%1/Project%1.kvp").arg(i);
    VWelcomeDialog dialog(nullptr, recent);
    dialog.show();
    QCOMPARE(dialog.size(), QSize(750, 459));
    for (int i = 0; i < 9; ++i) {
      // Ids 1003 to 1011 belong to the recent projects in list order. The rows are 25 pixels high
      // from 116 on, so the ninth starts at 116 + 200 = 316 and ends before 341, above the open
      // button at 356. A missing button is still null after the cast, so the check below catches
      // it.
      auto* button = static_cast<VWelcomeButton1*>(dialog.GetButton(1003 + i));
      QVERIFY(button);
      QCOMPARE(button->GetCaption(), QString("Project%1").arg(i));
      QCOMPARE(button->toolTip(), recent[i]);
      QCOMPARE(button->geometry(), QRect(505, 116 + 25 * i, 236, 25));
    }
    // The close button, the three commands and nine recent projects.
    QCOMPARE(dialog.findChildren<VWelcomeButton1*>().size(), 13);
    QCOMPARE(dialog.GetButton(1002)->geometry().top(), 356);
  }

  void theClientAreaScalesWithTheResolution() {
    // 144 dpi is one and a half times 96: 750 becomes 1125, and 459 becomes 688.5, rounded to 689.
    // Distances are rounded one by one: 27 gives 40.5 and so 41, and 27 / 2, which is 13, gives
    // 19.5 and so 20. Scaling their sum of 40 at once would give 60 instead of 61.
    VDpi::SetOverride(144, 144);
    VWelcomeDialog dialog(nullptr, {});
    dialog.show();
    QCOMPARE(dialog.size(), QSize(1125, 689));
    // The example button sits 27 + 27 / 2 scaled above the open button.
    QCOMPARE(dialog.GetButton(1001)->geometry().top() - dialog.GetButton(1002)->geometry().top(), 41 + 20);
  }

  void theHeaderDragsTheScreen() {
    VWelcomeDialog dialog(nullptr, {});
    dialog.show();
    // The position is read only once the window is on the screen, as the window system may still
    // place it before that.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint start = dialog.pos();
    QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(100, 40));
    // The move is built by hand so that it reports the left button as held, which is what makes it
    // a drag, and sendEvent delivers it before returning. From (100, 40) to (130, 60) the screen
    // has to follow by (30, 20).
    QMouseEvent drag(QEvent::MouseMove, QPointF(130, 60), dialog.mapToGlobal(QPointF(130, 60)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(&dialog, &drag);
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, QPoint(130, 60));
    QCOMPARE(dialog.pos(), start + QPoint(30, 20));
    // Below the header nothing moves.
    QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(500, 300));
    // The same kind of drag, by (20, 20), but pressed at (500, 300); the position must stay the
    // one the first drag left.
    QMouseEvent below(QEvent::MouseMove, QPointF(520, 320), dialog.mapToGlobal(QPointF(520, 320)), Qt::NoButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(&dialog, &below);
    QCOMPARE(dialog.pos(), start + QPoint(30, 20));
  }

  void builtInTilesShowTheirPictureAndTitle() {
    VWelcomeDialog dialog(nullptr, {});
    dialog.show();
    auto* tile = static_cast<VWelcomeButton2*>(dialog.GetButton(1012));
    QCOMPARE(tile->GetTitle(), QString("What's New?"));
    QCOMPARE(tile->GetLines(), QString("Check out the updates"));
    QCOMPARE(tile->GetPicture().GetWidth(), 714);
    // The tile is painted into an image, so the test checks real pixels and not only the stored
    // title and picture.
    const QImage image = tile->grab().toImage();
    // The built-in picture's normal column: blue on its upper part, with a
    // white pictogram in the middle.
    const QColor band = image.pixelColor(10, 20);
    QVERIFY2(band.blue() > 150 && band.red() < 100, qPrintable(band.name()));
    QCOMPARE(image.pixelColor(tile->width() / 2, 48).rgb(), QColor(Qt::white).rgb());
    // The title in dark grey near the bottom.
    bool grey = false;
    // Where the letters fall depends on the font, so the bottom 60 rows are searched for one dark
    // pixel whose red equals its blue; the blue of the picture cannot pass for it. The search ends
    // at the first hit.
    for (int y = tile->height() - 60; y < tile->height() && !grey; ++y)
      for (int x = 8; x < 120 && !grey; ++x) grey = image.pixelColor(x, y).red() < 140 && image.pixelColor(x, y).red() == image.pixelColor(x, y).blue();
    QVERIFY(grey);
  }

  // A command needs both the press and the release inside the button. Column 2 is the pressed look
  // and column 0 the normal one, so the column tells whether the button still counts itself as
  // pressed.
  void aPressDraggedOutSendsNothing() {
    VWelcomeDialog dialog(nullptr, {"/a/One.kvp"});
    dialog.show();
    VWelcomeButtonBase* button = dialog.GetButton(1003);
    QSignalSpy sent(button, &VWelcomeButtonBase::command);
    const QPoint inside = button->rect().center();
    const QPoint outside = button->rect().bottomRight() + QPoint(20, 20);
    QTest::mousePress(button, Qt::LeftButton, {}, inside);
    QCOMPARE(button->GetColumn(), 2);
    QTest::mouseMove(button, outside);
    // This move says that the left button is still held, so the button sees a drag that leaves it
    // and not a plain hover.
    QMouseEvent away(QEvent::MouseMove, outside, button->mapToGlobal(outside), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(button, &away);
    QCOMPARE(button->GetColumn(), 0);
    QTest::mouseRelease(button, Qt::LeftButton, {}, outside);
    // A command that is posted instead of sent directly gets time to arrive; without the wait a
    // count of zero would prove little.
    QTest::qWait(20);
    QCOMPARE(sent.count(), 0);

    // Dragging out and back in before the release counts as a click again: exactly one command,
    // with the button's id as its first argument.
    QTest::mousePress(button, Qt::LeftButton, {}, inside);
    QApplication::sendEvent(button, &away);
    QMouseEvent back(QEvent::MouseMove, inside, button->mapToGlobal(inside), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(button, &back);
    QTest::mouseRelease(button, Qt::LeftButton, {}, inside);
    QTRY_COMPARE(sent.count(), 1);
    QCOMPARE(sent.first().first().toInt(), 1003);
  }

  // Why the last project did not open shows on the screen that is up and
  // on the next one, until a project opens; in a strip of its own below the
  // tiles, clear of the header's texts.
  void theMessageShowsOnTheOpenAndTheNextScreen() {
    VWelcomeDialog* dialog = VWelcomeDialog::Show(nullptr, {});
    QCOMPARE(dialog->GetMessage(), QString());
    VWelcomeDialog::SetMessage("The project file '/x/Gone.kvp' does not exist.");
    QCOMPARE(dialog->GetMessage(), QString("The project file '/x/Gone.kvp' does not exist."));
    auto* strip = dialog->findChild<QTextEdit*>("WelcomeMessage");
    QVERIFY(strip && strip->isVisible());
    // The strip may not start above the lower edge of any of these three buttons, and it must lie
    // wholly within the screen.
    for (int id : {1014, 1015, 1000})
      QVERIFY(strip->geometry().top() >= dialog->GetButton(id)->geometry().bottom());
    QVERIFY(dialog->rect().contains(strip->geometry()));
    QVERIFY(VWelcomeDialog::Close());
    // This is a new dialog, so the text it shows must have been kept outside the closed one.
    dialog = VWelcomeDialog::Show(nullptr, {});
    QCOMPARE(dialog->GetMessage(), QString("The project file '/x/Gone.kvp' does not exist."));
    // An empty text takes the message away, which also keeps it from the screens of later tests.
    VWelcomeDialog::SetMessage(QString());
    QCOMPARE(dialog->GetMessage(), QString());
  }

  // A reason of several lines, with a path longer than the strip, shows
  // whole; one longer than the strip can grow to scrolls to its end.
  void theMessageIsReadWhole() {
    VWelcomeDialog* dialog = VWelcomeDialog::Show(nullptr, {});
    // The path has 276 characters and no space, so it can only be shown whole if lines also break
    // inside a word.
    const QString path = "/" + QString("very-long-folder-name/").repeated(12) + "Project.kvp";
    const QString reason = "The project file '" + path + "' cannot be read: " +
                           QString("the text is broken at this place. ").repeated(6) + "Last words.";
    VWelcomeDialog::SetMessage(reason);
    auto* shown = dialog->findChild<QWidget*>("WelcomeMessage");
    QVERIFY(shown && shown->isVisible());
    QCOMPARE(dialog->GetMessage(), reason);
    QVERIFY(shown->height() > 3 * shown->fontMetrics().height());
    auto* strip = qobject_cast<QTextEdit*>(shown);
    QVERIFY(strip);
    // A scroll range of 0 means the strip has grown until the whole text fits. The single block
    // shows that the lines come from wrapping and not from breaks put into the text, and the width
    // check that nothing is cut off at the right.
    QCOMPARE(strip->verticalScrollBar()->maximum(), 0);
    QVERIFY(dialog->rect().contains(strip->geometry()));
    QCOMPARE(strip->document()->blockCount(), 1);
    QVERIFY(strip->document()->documentLayout()->documentSize().width() <= strip->viewport()->width());

    QStringList lines;
    // Forty real lines need more than the maximum height, so here the strip must stop growing and
    // start to scroll.
    for (int i = 1; i <= 40; ++i) lines << QString("Line %1 of the reason.").arg(i);
    VWelcomeDialog::SetMessage(lines.join('\n'));
    QVERIFY(dialog->rect().contains(strip->geometry()));
    QVERIFY(strip->height() <= VDpi::ScaleY(dialog, VWelcomeDialog::MessageMaxHeight));
    QVERIFY(strip->verticalScrollBar()->maximum() > 0);
    QWidget* view = strip->viewport();
    // One notch of a mouse wheel is 120 units and a negative value scrolls down. Forty notches are
    // meant to be more than the text needs; further ones at the end change nothing.
    for (int i = 0; i < 40; ++i) {
      const QPointF at(view->width() / 2, view->height() / 2);
      QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(view, &wheel);
    }
    // This cursor is separate from the strip's own, so moving it does not scroll the view. Its
    // rectangle is in viewport coordinates and lies inside the view only if the wheel has brought
    // the last line into sight.
    QTextCursor end(strip->document());
    end.movePosition(QTextCursor::End);
    QVERIFY(view->rect().contains(strip->cursorRect(end)));
    VWelcomeDialog::SetMessage(QString());
    QVERIFY(VWelcomeDialog::Close());
  }

  // A tile without a link is a picture only: it neither lights up nor
  // takes a press; with a link it does both.
  void onlyATileWithALinkActs() {
    QList<QUrl> opened;
    // Links are collected in a list instead of going to a browser. The call hands back the earlier
    // opener, which the last line of the test puts in place again.
    const VUrlOpener old = SetHelpUrlOpener([&](const QUrl& url) { opened << url; });
    VWelcomeDialog* dialog = VWelcomeDialog::Show(nullptr, {});
    auto* tile = static_cast<VWelcomeButton2*>(dialog->GetButton(1012));
    QSignalSpy sent(tile, &VWelcomeButtonBase::command);
    for (const char* link : {"", "https://example.test/news"}) {
      // The tile text has the link on its first line, then an empty line, the title and the
      // further lines. With an empty link the first line is empty and the tile must stay passive.
      tile->SetTile(tile->GetPicture(), ToVString(QString(link) + "\n\nWhat's New?\nCheck out the updates"));
      const bool active = *link != 0;
      QCOMPARE(tile->IsActive(), active);
      QTest::mouseMove(tile, QPoint(20, 20));
      QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(20, 20));
      QCOMPARE(tile->GetColumn() != 0, active);
      QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(20, 20));
      QTest::qWait(20);
      // The spy counts over both rounds: 0 after the tile without a link, 1 after the one with it.
      QCOMPARE(sent.count(), active ? 1 : 0);
    }
    QCOMPARE(opened, QList<QUrl>{QUrl("https://example.test/news")});
    SetHelpUrlOpener(old);
  }

  void enterDoesNothingAndEscapeCloses() {
    VWelcomeDialog* dialog = VWelcomeDialog::Show(nullptr, {});
    QVERIFY(dialog && dialog->isVisible());
    // In a plain Qt dialog Return can press a default button, which here must not happen.
    QTest::keyClick(dialog, Qt::Key_Return);
    QVERIFY(dialog->isVisible());
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(!VWelcomeDialog::Current());
    // With no screen left to close, the call reports false.
    QVERIFY(!VWelcomeDialog::Close());
  }

  // A project file that does not load takes the screen down only for the
  // load: it comes back and says why, as for a missing path.
  void everyFailedOpenSaysWhyOnTheScreen() {
    VLogSink sink;
    TempProject project;
    auto frame = FrameWithWelcome();
    QVERIFY(frame);
    const QString corrupt = WriteCorrupt(project), wide = project.dir.filePath("Wide.kvp");
    QFile utf16(wide);
    QVERIFY(utf16.open(QIODevice::WriteOnly));
    // The two bytes FF FE mark UTF-16 in little-endian order. The text after them has 16
    // characters of two bytes each, hence 32 bytes.
    utf16.write(QByteArray("\xff\xfe", 2) + QByteArray(reinterpret_cast<const char*>(u"$version 10.00\r\n"), 32));
    utf16.close();
    // Each case pairs a path with the start of the reason expected for it: a syntax error with its
    // position, a wrong encoding, a device in place of a regular file, and a path that does not
    // exist.
    const struct {
      QString path, reason;
    } cases[] = {{corrupt, corrupt + " (3:9): "},
                 {wide, "Can not read file '" + wide + "'. Its encoding UTF-16 is not supported"},
                 {"/dev/zero", "Can not read file '/dev/zero'. It is not a regular file."},
                 {project.dir.filePath("Gone.kvp"), "The project file '" + project.dir.filePath("Gone.kvp") + "' does not exist."}};
    for (const auto& c : cases) {
      VWelcomeDialog::Show(frame.get(), {});
      QVERIFY(!frame->OpenProject(ToVString(c.path)));
      // The current screen is asked for again because the load takes the earlier one down, and a
      // pointer kept from before may no longer be valid.
      VWelcomeDialog* shown = VWelcomeDialog::Current();
      QVERIFY2(shown, qPrintable(c.path));
      QVERIFY2(shown->GetMessage().startsWith(c.reason), qPrintable(shown->GetMessage()));
    }
    // Opened from elsewhere before the first tick (the command line), the
    // failure waits for the screen that tick shows.
    frame->GetTimer(VMainFrame::TimerSecond)->stop();
    QVERIFY(!frame->IsWelcomeDecided());
    VWelcomeDialog::Close();
    // While the first tick has not decided about the screen, a failed open brings up none; the
    // reason is kept and appears on the next screen shown.
    QVERIFY(!frame->OpenProject(ToVString(corrupt)));
    QVERIFY(!VWelcomeDialog::Current());
    QVERIFY(VWelcomeDialog::Show(frame.get(), {})->GetMessage().startsWith(corrupt));
    QVERIFY(frame->OpenProject(ToVString(project.path)));
    QVERIFY(!VWelcomeDialog::Current());
  }

  // File > Open of a project that does not load, over an open one: the
  // frame is not left empty and mute, the welcome screen says why.
  void aFailedFileOpenOverAProjectEndsOnTheWelcomeScreen() {
    VLogSink sink;
    TempProject project;
    ScriptedPrompter prompter;
    auto frame = FrameWithWelcome();
    QVERIFY(frame);
    QVERIFY(frame->OpenProject(ToVString(project.path)));
    // The first tick has to pass while the project is open, so that the screen seen later comes
    // from the failed open and not from that tick.
    QTRY_VERIFY(frame->IsWelcomeDecided());
    QVERIFY(!VWelcomeDialog::Current());
    const QString corrupt = WriteCorrupt(project);
    prompter.files = {corrupt};
    // Nothing of the open project is saved.
    prompter.answers.assign(8, QMessageBox::No);
    frame->activateWindow();
    // Qt runs shortcuts only in the active window, so the key press has to wait for the
    // activation.
    QVERIFY(QTest::qWaitForWindowActive(frame.get()));
    QWidget* focus = QApplication::focusWidget();
    // The key goes to the widget with the focus, as a real one would, and to the frame if there is
    // none.
    QTest::keyClick(focus ? focus : frame.get(), Qt::Key_O, Qt::ControlModifier);
    // An emptied list shows that the file prompt was really reached; otherwise the failure prints
    // what was asked instead.
    QVERIFY2(prompter.files.empty(), qPrintable(prompter.asked.join("\n")));
    QVERIFY(!frame->GetStorage());
    VWelcomeDialog* shown = VWelcomeDialog::Current();
    QVERIFY(shown && shown->isVisible());
    QVERIFY2(shown->GetMessage().startsWith(corrupt + " (3:9): "), qPrintable(shown->GetMessage()));
    QVERIFY(frame->isEnabled());
  }

  void shownAtTheFirstTickOnlyWithoutAProject() {
    VLogSink sink;
    {
      // The inner scope ends the first frame and its project before the second frame is made.
      TempProject project;
      auto frame = FrameWithWelcome();
      QVERIFY(frame);
      QVERIFY(frame->OpenProject(ToVString(project.path)));
      // Calling the timer handler directly stands for the tick, so the test does not wait for it.
      frame->OnTimer(VMainFrame::TimerSecond);
      QVERIFY(!VWelcomeDialog::Current());
      QVERIFY(frame->CloseProject());
    }
    auto frame = FrameWithWelcome();
    QVERIFY(frame);
    frame->OnTimer(VMainFrame::TimerSecond);
    QVERIFY(VWelcomeDialog::Current());
    QVERIFY(frame->isEnabled());
    // Opening a project closes the screen.
    TempProject project;
    QVERIFY(frame->OpenProject(ToVString(project.path)));
    QVERIFY(!VWelcomeDialog::Current());
    // The project is declared after the frame and so is destroyed first; the frame lets go of it
    // before that.
    QVERIFY(frame->CloseProject());
  }
};

// The class is known only in this source, so the runner gets its object through this function and
// owns it from then on.
QObject* NewWelcomeDialogTest() { return new WelcomeDialogTest; }

#include "WelcomeDialogTest.moc"
