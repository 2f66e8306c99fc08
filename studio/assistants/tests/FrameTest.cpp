/*
 * Checks the popup frame: where it lands against its anchor, and what Escape, a choice, an outside
 * click or a switch to another application does to the edit it serves. TargetEdit counts the
 * commits and reverts that arrive, and ButtonAssistant fills the popup with one button that
 * accepts a fixed text. Open runs an event loop until the popup closes, so the steps for an open
 * popup are queued with During before the call and the results are read after it. The placement
 * and registry cases need no window.
 */
#include <QApplication>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "AssistantTests.h"
#include "assistants/VAssistant.h"
#include "assistants/VAssistants.h"
#include "frame/VQtText.h"

namespace {
// The property grid's value edit as the assistants see it.
class TargetEdit : public QLineEdit, public VAssistantTarget {
public:
  int commits = 0, reverts = 0;
  // Differs from "typed" and "chosen", so the edit's text tells which way the popup ended.
  QString stored = QStringLiteral("stored");
  void Commit() override { ++commits; }
  void Revert() override {
    ++reverts;
    setText(stored);
    setModified(false);
  }
};

// A popup with one button inside that accepts "chosen".
class ButtonAssistant : public VPopupAssistant {
public:
  using VPopupAssistant::VPopupAssistant;
  // Set only between OnCreate and OnDestroy, so tests may use it only while the popup is open.
  QPushButton* button = nullptr;
  int closes = 0;

  QSize GetPreferredSize(int, int) override { return QSize(120, 40); }
  // The base class does the closing; this only counts the calls, which lets a test tell a Close
  // from a deactivation.
  void Close() override {
    ++closes;
    VPopupAssistant::Close();
  }

protected:
  bool OnCreate(QWidget* window) override {
    button = new QPushButton(QStringLiteral("OK"), window);
    button->setObjectName(QStringLiteral("Choose"));
    QObject::connect(button, &QPushButton::clicked, [this] { Accept(u"chosen"); });
    return true;
  }
  // The button is a child of the window and is deleted with it, so the pointer is just dropped.
  void OnDestroy() override { button = nullptr; }
};

// The resulting window, and the size the frame offered to its content on the way there.
struct Placement {
  QRect window;
  QSize offered;
};

Placement Place(const QRect& anchor, const QSize& wanted, const QRect& work = QRect(0, 0, 1000, 800), int dpi = 96) {
  Placement p;
  // The content answers with the wanted size whatever it is offered, so keeping the window within
  // its limits is left to ComputePlacement.
  p.window = VAssistantFrame::ComputePlacement(anchor, work, QMargins(), dpi, [&](int w, int h) {
    p.offered = QSize(w, h);
    return wanted;
  });
  return p;
}

class FrameTest : public QObject {
  Q_OBJECT

  // Runs the steps once the popup's loop is under way.
  static void During(std::function<void()> steps) { QTimer::singleShot(0, std::move(steps)); }

private slots:
  void placementAgainstTheAnchor_data() {
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QRect>("expected");
    // The frame adds one pixel on every side.
    QTest::newRow("below with room") << QRect(100, 100, 200, 20) << QSize(150, 200) << QRect(100, 120, 200, 202);
    // With the frame, 202 pixels are needed. Below there are 800 - 720 = 80 and above 700, so the
    // window ends at the anchor's top: 700 - 202 = 498.
    QTest::newRow("above when below is smaller than both")
        << QRect(100, 700, 200, 20) << QSize(150, 200) << QRect(100, 498, 200, 202);
    // The same anchor, but 52 pixels fit into the 80 below, so the larger space above does not
    // count.
    QTest::newRow("below when it fits near the bottom")
        << QRect(100, 700, 200, 20) << QSize(150, 50) << QRect(100, 720, 200, 52);
    // Neither side holds 202 pixels: there are 30 above and 70 below. The larger one wins and cuts
    // the window to 70.
    QTest::newRow("below and cut when above is smaller")
        << QRect(100, 30, 200, 700) << QSize(150, 200) << QRect(100, 730, 200, 70);
    // Here 150 pixels above stand against 50 below, so the window fills the space above from 0.
    QTest::newRow("above and cut to the space above")
        << QRect(100, 150, 200, 600) << QSize(150, 300) << QRect(100, 0, 200, 150);
    QTest::newRow("never wider than half the work area")
        << QRect(100, 100, 200, 20) << QSize(900, 50) << QRect(100, 120, 500, 52);
    // Half the work area would be 500, but the anchor's own 600 pixels take precedence over that
    // limit.
    QTest::newRow("as wide as a wider anchor") << QRect(0, 100, 600, 20) << QSize(900, 50) << QRect(0, 120, 600, 52);
    // The window is 152 wide with its frame, so its left edge moves back to 1000 - 152 = 848.
    QTest::newRow("shifted left at the right edge")
        << QRect(950, 100, 20, 20) << QSize(150, 50) << QRect(848, 120, 152, 52);
    QTest::newRow("shifted right at the left edge")
        << QRect(-30, 100, 20, 20) << QSize(150, 50) << QRect(0, 120, 152, 52);
  }
  void placementAgainstTheAnchor() {
    QFETCH(QRect, anchor);
    QFETCH(QSize, wanted);
    QFETCH(QRect, expected);
    QCOMPARE(Place(anchor, wanted).window, expected);
  }

  void contentIsOfferedAtMost400PixelsAtNinetySixDpi() {
    // Tall enough that neither half its height nor the space below is the limit, which leaves the
    // 400 pixels to decide.
    const QRect tall(0, 0, 1000, 2000);
    // Less the frame: two pixels each way.
    QCOMPARE(Place(QRect(0, 100, 100, 20), QSize(10, 10), tall).offered, QSize(498, 398));
    // The height limit grows with the resolution: 400 * 144 / 96 = 600, less 2 for the frame. The
    // width stays at half the work area.
    QCOMPARE(Place(QRect(0, 100, 100, 20), QSize(10, 10), tall, 144).offered, QSize(498, 598));
    // Half the work area and the larger space bound it too.
    QCOMPARE(Place(QRect(0, 100, 100, 20), QSize(10, 10), QRect(0, 0, 1000, 500)).offered, QSize(498, 248));
    // The anchor spans 100 to 750, which leaves 100 pixels above and 50 below; the larger less the
    // frame is 98.
    QCOMPARE(Place(QRect(0, 100, 100, 650), QSize(10, 10), QRect(0, 0, 1000, 800)).offered.height(), 98);
  }

  void registriesFindByExactKey() {
    VAssistants registry;
    QVERIFY(registry.Add(new ButtonAssistant(u"set")));
    QVERIFY(registry.Add(new ButtonAssistant(u"enum")));
    // A key already taken is refused, and the count stays at two.
    QVERIFY(!registry.Add(new ButtonAssistant(u"set")));
    QCOMPARE(registry.GetCount(), 2);
    QVERIFY(registry.Find(u"enum") && registry.Find(u"enum")->GetName() == VString(u"enum"));
    QVERIFY(!registry.Find(u"Set"));
    QVERIFY(!registry.Find(u""));
    QVERIFY(!ScopeAssistants.Find(u"."));
  }

  void escapeClosesAndRevertsTheEdit() {
    TargetEdit edit;
    edit.show();
    edit.setText(QStringLiteral("typed"));
    edit.setModified(true);
    ButtonAssistant assistant(u"key");
    QWidget* seen = nullptr;
    bool wasOpen = false;
    // The window and the open popup are noted from inside the loop, because both are on their way
    // out once Open returns.
    During([&] {
      seen = assistant.GetWindow();
      wasOpen = VAssistantFrame::GetOpenPopup() == &assistant;
      // The key goes to the button, so it has to travel from the content up to the frame.
      QTest::keyClick(assistant.button, Qt::Key_Escape);
    });
    assistant.Open(&edit, u"type", VPath(), nullptr);
    QVERIFY(seen);
    QCOMPARE(seen->objectName(), QStringLiteral("VAssistantFrame"));
    QCOMPARE(seen->windowTitle(), QStringLiteral("Korvane Popup Assistant"));
    QVERIFY(wasOpen);
    QVERIFY(!VAssistantFrame::GetOpenPopup());
    QCOMPARE(assistant.closes, 1);
    QCOMPARE(edit.reverts, 1);
    QCOMPARE(edit.text(), QStringLiteral("stored"));
    QVERIFY(!assistant.GetTarget());
    // The window goes once the events that closed it are done.
    QTRY_VERIFY(!assistant.GetWindow());
  }

  void acceptWritesCommitsAndCloses() {
    TargetEdit edit;
    edit.show();
    ButtonAssistant assistant(u"key");
    During([&] { QTest::mouseClick(assistant.button, Qt::LeftButton); });
    assistant.Open(&edit, u"type", VPath(), nullptr);
    QCOMPARE(edit.text(), QStringLiteral("chosen"));
    QVERIFY(edit.isModified());
    QCOMPARE(edit.commits, 1);
    // Closing after a choice must not count as a cancel, or the revert would put "stored" over the
    // chosen text.
    QCOMPARE(edit.reverts, 0);
    QVERIFY(!assistant.GetTarget());
    QTRY_VERIFY(!assistant.GetWindow());
  }

  void popupOpensBesideTheEditAndItsButton() {
    QWidget top;
    // The layout makes the edit a child of top, which deletes it.
    auto* edit = new TargetEdit;
    auto* layout = new QVBoxLayout(&top);
    layout->addWidget(edit);
    top.resize(300, 60);
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    ButtonAssistant assistant(u"key");
    QRect anchor, window;
    During([&] {
      anchor = assistant.GetAnchor();
      window = assistant.GetWindow()->geometry();
      assistant.Cancel();
    });
    assistant.Open(edit, u"type", VPath(), nullptr);
    const QRect editRect(edit->mapToGlobal(QPoint(0, 0)), edit->size());
    QCOMPARE(anchor.left(), editRect.left() - 1);
    QCOMPARE(anchor.top(), editRect.top() - 3);
    QCOMPARE(anchor.bottom(), editRect.bottom() + 3);
    // The anchor takes in the button beside the edit: an edit 20 pixels high extends it by 26 on
    // the right.
    QCOMPARE(anchor.right(), editRect.right() + editRect.height() + 6);
    // QRect::bottom() is the last row inside the rectangle, so one more is the first row below the
    // anchor.
    QCOMPARE(window.top(), anchor.bottom() + 1);
    // The content wants 120 pixels, 122 with the frame; the anchor is wider and sets the width.
    QCOMPARE(window.width(), anchor.width());
    QCOMPARE(edit->reverts, 1);
  }

  void switchingToAnotherApplicationClosesWithoutAChoice() {
    TargetEdit edit;
    edit.show();
    edit.setModified(true);
    ButtonAssistant assistant(u"key");
    // The signal is emitted by hand, so the case does not depend on a real change of focus.
    During([] { emit qApp->applicationStateChanged(Qt::ApplicationInactive); });
    assistant.Open(&edit, u"type", VPath(), nullptr);
    // Deactivation reverts, but is no Close and leaves the target to the next choice.
    QCOMPARE(assistant.closes, 0);
    QCOMPARE(edit.reverts, 1);
    QCOMPARE(edit.commits, 0);
    QTRY_VERIFY(!assistant.GetWindow());
  }

  void aClickOutsideClosesRevertsAndReachesTheClickedButton() {
    QWidget top;
    auto* edit = new TargetEdit;
    auto* other = new QPushButton(QStringLiteral("Other"));
    auto* layout = new QVBoxLayout(&top);
    layout->addWidget(edit);
    // Pushes the other button to the bottom, clear of the popup that opens under the edit.
    layout->addStretch();
    layout->addWidget(other);
    top.resize(300, 400);
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    edit->setText(QStringLiteral("typed"));
    edit->setModified(true);
    QSignalSpy clicked(other, &QPushButton::clicked);
    ButtonAssistant assistant(u"key");
    // Starts as true, so the check below also fails if the steps never ran.
    bool covered = true;
    During([&] {
      covered = assistant.GetWindow()->geometry().contains(other->mapToGlobal(other->rect().center()));
      QTest::mouseClick(other, Qt::LeftButton);
    });
    assistant.Open(edit, u"type", VPath(), nullptr);
    QVERIFY(!covered);
    QCOMPARE(edit->reverts, 1);
    QCOMPARE(edit->text(), QStringLiteral("stored"));
    // Waits, because the click may reach the button only after Open has returned.
    QTRY_COMPARE(clicked.count(), 1);
    QTRY_VERIFY(!assistant.GetWindow());
  }
};
}  // namespace

QObject* NewFrameTest() { return new FrameTest; }

#include "FrameTest.moc"
