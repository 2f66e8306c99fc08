/*
 * Tests the search bar's layout, keyboard handling, close glyph and buttons against an owner that
 * stands in for the window around it. The bar sends its commands to the owner as events and asks
 * it in the same way which buttons to enable; Owner records the first and answers the second from
 * a list the test fills. Layout tests show a mode first and then place the bar, because the height
 * depends on both the mode and the width.
 */
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "GuiTests.h"
#include "controls/DrawingHelpers.h"
#include "controls/VPngButton.h"
#include "controls/VSearchEdit.h"
#include "panels/PanelEvents.h"
#include "panels/VSearchPanel.h"

namespace {

// The bar's owner: records commands and enables what it is told to.
class Owner : public QWidget {
public:
  std::vector<int> commands;
  std::vector<int> enabled;

protected:
  bool event(QEvent* event) override {
    if (event->type() == VCommandEvent::EventType()) {
      commands.push_back(static_cast<VCommandEvent*>(event)->GetId());
      return true;
    }
    // An id that is not listed gets no answer beyond the event being accepted, and its button is
    // then expected to be disabled.
    if (event->type() == VUpdateCommandUIEvent::EventType()) {
      VPngButtonCmdUI* command = static_cast<VUpdateCommandUIEvent*>(event)->GetCmdUI();
      const auto found = std::find(enabled.begin(), enabled.end(), command->GetId());
      if (found != enabled.end()) command->Enable(true);
      return true;
    }
    return QWidget::event(event);
  }
};

// Sends the event directly to the widget. On a release no button is held any more, as Qt reports
// the state after the event, while a press or move has the left one down.
void Mouse(QWidget* w, QEvent::Type type, const QPoint& at) {
  QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

class SearchPanelTest : public QObject {
  Q_OBJECT

  Owner* owner_ = nullptr;
  VSearchPanel* bar_ = nullptr;

  void Place(int width, int indent) {
    // The height is asked for with the same width and indent that are then set, since these two
    // decide between one row and two.
    bar_->SetPosition(0, 100, width, bar_->GetHeight(width, indent), indent);
    QApplication::processEvents();
  }

private slots:
  void init() {
    // The override comes before the bar is made, because the pixel values in the tests hold for 96
    // DPI.
    VDpi::SetOverride(96, 96);
    owner_ = new Owner;
    owner_->resize(900, 200);
    bar_ = new VSearchPanel;
    QVERIFY(bar_->Create(owner_));
    owner_->show();
    QApplication::setActiveWindow(owner_);
  }
  void cleanup() {
    delete owner_;
    VDpi::ClearOverride();
  }

  void HeightAndLayoutFollowTheReplaceRowAndTheWidth() {
    QVERIFY(bar_->isHidden());
    bar_->ShowReplace(QString());
    // Both rows fit into one from 344 pixels behind the indent. One pixel less adds a second row
    // of 28, a button of 24 and a gap of 4, so 40 becomes 68.
    QCOMPARE(bar_->GetHeight(30 + 344, 30), 40);
    QCOMPARE(bar_->GetHeight(30 + 343, 30), 68);
    Place(30 + 343, 30);
    QCOMPARE(bar_->height(), 68);
    const QRect next = bar_->GetButton(VSearchPanel::IdFindNext)->geometry();
    QCOMPARE(bar_->GetButton(VSearchPanel::IdReplaceAll)->geometry(), next.translated(0, 28));
    // Of the 343 pixels, 8 stay free on the right, so the last button ends at 30 + 335 = 365 and
    // starts at 341.
    QCOMPARE(next, QRect(30 + 335 - 24, 8, 24, 24));
    const QRect search = bar_->GetSearchBox()->geometry(), replace = bar_->GetReplaceBox()->geometry();
    QCOMPARE(search.left(), 30);
    QCOMPARE(replace.width(), search.width());
    // QRect::right() is the last pixel inside, hence the + 1 to get the edge.
    QCOMPARE(search.right() + 1, bar_->GetButton(VSearchPanel::IdWholeWord)->x() - 8);
    QVERIFY(replace.top() > next.bottom());
    // The glyph of 11 pixels is centred in the indent and in the full height of both rows: (30 -
    // 11) / 2 = 9 and (68 - 11) / 2 = 28, rounded down.
    QCOMPARE(bar_->GetCloseRect(), QRect(9, 28, 11, 11));
    bar_->grab().save(QStringLiteral("/tmp/panels-search-two-rows.png"));

    Place(800, 30);
    QCOMPARE(bar_->height(), 40);
    // One row: the content ends at indent + 750 and both boxes share the rest.
    QCOMPARE(bar_->GetButton(VSearchPanel::IdReplaceAll)->geometry(), QRect(30 + 750 - 24, 8, 24, 24));
    QCOMPARE(bar_->GetButton(VSearchPanel::IdReplaceOne)->x(), 30 + 750 - 24 - 4 - 24);
    // From the right edge at 780 come two replace buttons with a gap of 4, then a wider gap of 8
    // that sets the find buttons apart: 780 - 48 - 4 - 8 - 24 = 696.
    QCOMPARE(bar_->GetButton(VSearchPanel::IdFindNext)->x(), 30 + 750 - 2 * 24 - 4 - 8 - 24);
    const int wordLeft = bar_->GetButton(VSearchPanel::IdWholeWord)->x();
    // The 12 pixels are the gap of 4 between the two boxes and the 8 before the first button; what
    // is left is halved.
    QCOMPARE(bar_->GetSearchBox()->width(), (wordLeft - 12 - 30) / 2);
    QCOMPARE(bar_->GetReplaceBox()->x(), 30 + bar_->GetSearchBox()->width() + 4);
    bar_->grab().save(QStringLiteral("/tmp/panels-search-replace.png"));

    bar_->ShowFind(QString());
    // Without the replace row there is nothing to wrap, so even a width of 100 keeps the height of
    // 40.
    QCOMPARE(bar_->GetHeight(100, 30), 40);
    Place(800, 30);
    QVERIFY(bar_->GetReplaceBox()->isHidden());
    QVERIFY(bar_->GetButton(VSearchPanel::IdReplaceAll)->isHidden());
    // In this mode the content stops at 450 pixels behind the indent, however wide the bar is, so
    // the button starts at 456.
    QCOMPARE(bar_->GetButton(VSearchPanel::IdFindNext)->geometry(), QRect(30 + 450 - 24, 8, 24, 24));
    QCOMPARE(bar_->GetSearchBox()->geometry().right() + 1, bar_->GetButton(VSearchPanel::IdWholeWord)->x() - 8);
    bar_->grab().save(QStringLiteral("/tmp/panels-search-find.png"));
  }

  void TabMovesBetweenBoxesOnlyWithTheReplaceRow() {
    bar_->ShowFind(QStringLiteral("abc"));
    QApplication::processEvents();
    QLineEdit* search = bar_->GetSearchBox()->GetEdit();
    QLineEdit* replace = bar_->GetReplaceBox()->GetEdit();
    QVERIFY(search->hasFocus());
    QCOMPARE(search->selectedText(), QStringLiteral("abc"));
    // With the replace box hidden Tab has nowhere to go, and the focus must not leave the bar
    // either.
    QTest::keyClick(search, Qt::Key_Tab);
    QVERIFY(search->hasFocus());

    bar_->ShowReplace(QString());
    bar_->GetReplaceBox()->SetText(QStringLiteral("xyz"));
    QCOMPARE(bar_->GetSearchText(), QStringLiteral("abc"));  // an empty text keeps the box's
    QVERIFY(search->hasFocus());
    QTest::keyClick(search, Qt::Key_Tab);
    QVERIFY(replace->hasFocus());
    QCOMPARE(replace->selectedText(), QStringLiteral("xyz"));
    QTest::keyClick(replace, Qt::Key_Tab, Qt::ShiftModifier);
    QVERIFY(search->hasFocus());
    // Moving between the boxes is handled inside the bar and sends the owner nothing.
    QVERIFY(owner_->commands.empty());

    QTest::keyClick(search, Qt::Key_Return);
    QTest::keyClick(search, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(replace, Qt::Key_Escape);
    // The replace box reports its keys to the same owner, and 1086 is also what the close glyph
    // sends.
    QCOMPARE(owner_->commands, (std::vector<int>{1087, 1086}));
  }

  void CloseGlyphClosesOnlyWhenReleasedOverIt() {
    bar_->ShowFind(QString());
    Place(600, 30);
    const QPoint glyph = bar_->GetCloseRect().center();
    Mouse(bar_, QEvent::MouseButtonPress, glyph);
    QVERIFY(bar_->IsClosePressed());
    bar_->grab().save(QStringLiteral("/tmp/panels-search-pressed.png"));
    // The point lies outside the glyph, which starts at x = 9. Leaving it with the button held
    // lifts the pressed state, so the release there closes nothing.
    Mouse(bar_, QEvent::MouseMove, QPoint(2, 2));
    QVERIFY(!bar_->IsClosePressed());
    Mouse(bar_, QEvent::MouseButtonRelease, QPoint(2, 2));
    QVERIFY(owner_->commands.empty());

    Mouse(bar_, QEvent::MouseButtonPress, glyph);
    Mouse(bar_, QEvent::MouseMove, QPoint(2, 2));
    // Coming back before the release presses the glyph again, so this time the one command is
    // sent.
    Mouse(bar_, QEvent::MouseMove, glyph);
    Mouse(bar_, QEvent::MouseButtonRelease, glyph);
    QCOMPARE(owner_->commands, std::vector<int>{1086});
  }

  void ButtonsGoToTheOwnerAndTogglesFlip() {
    bar_->ShowReplace(QString());
    Place(800, 30);
    // A gap in the list shows that each button gets its own answer rather than one for all.
    owner_->enabled = {1082, 1084};
    bar_->UpdateButtons();
    for (int id = 1082; id <= 1085; ++id)
      QCOMPARE(bar_->GetButton(id)->isEnabled(), id == 1082 || id == 1084);
    // All four are enabled before the clicks, as a disabled button would not send its command.
    owner_->enabled = {1082, 1083, 1084, 1085};
    bar_->UpdateButtons();
    // 1080 and 1081 are toggles that the bar keeps to itself, so they are missing from the
    // recorded commands. 1080 is clicked twice and ends off, 1081 once and ends on.
    for (int id : {1080, 1081, 1082, 1083, 1084, 1085, 1080}) {
      VPngButton* button = bar_->GetButton(id);
      Mouse(button, QEvent::MouseButtonPress, QPoint(5, 5));
      Mouse(button, QEvent::MouseButtonRelease, QPoint(5, 5));
    }
    QApplication::processEvents();
    QCOMPARE(owner_->commands, (std::vector<int>{1082, 1083, 1084, 1085}));
    QVERIFY(!bar_->IsWholeWord());
    QVERIFY(bar_->IsMatchCase());
  }
};

}  // namespace

QObject* NewSearchPanelTest() { return new SearchPanelTest; }

#include "SearchPanelTest.moc"
