/*
 * Checks the sizes, drawing and texts of menu items and status bar panes. The size tests call
 * static functions with fixed numbers, so they need no window. The drawing tests grab a widget
 * into an image and count pixels inside a rectangle: Marked finds anything that stands out from
 * the background, Coloured finds strong colour alone. The pane tests feed text in by command id,
 * by message or through a focused panel, then read it back by pane number from the bar's content
 * widget.
 */
#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QTest>

#include "FrameTests.h"
#include "StudioFixtures.h"
#include "controls/DrawingHelpers.h"
#include "controls/VToolBar.h"
#include "frame/VMenuBar.h"
#include "frame/VStatusBar.h"

namespace {

// Pixels whose colour differs from the background by more than the slack.
int Marked(const QImage& image, const QRect& area, const QColor& background, int slack = 40) {
  // The area is clipped to the image first, so a rectangle wholly outside it counts 0 and never
  // reads a pixel out of range.
  int count = 0;
  const QRect inside = area.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // The three channel differences are added up: 13 off in each channel makes 39 and passes as
      // background at the default slack of 40, 14 in each makes 42 and counts.
      if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
              std::abs(c.blue() - background.blue()) >
          slack)
        ++count;
    }
  return count;
}

// Pixels with a strong colour (not grey).
int Coloured(const QImage& image, const QRect& area) {
  int count = 0;
  const QRect inside = area.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // The spread between the strongest and weakest channel needs no background: any grey gives
      // 0, while (200, 120, 100) gives 100 and counts.
      if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60) ++count;
    }
  return count;
}

// A panel that reports the editor's cursor.
class CursorPanel : public QWidget, public VCommandTarget {
public:
  QString cursor;
  CursorPanel() { setFocusPolicy(Qt::StrongFocus); }
  bool OnUpdateCommand(VCmdUI& ui) override {
    // 32814 is the id whose text fills panes 2 and 3; other ids are declined.
    if (ui.GetId() != 32814) return false;
    ui.Enable(true);
    ui.SetText(cursor);
    return true;
  }
};

class BarsTest : public QObject {
  Q_OBJECT

private slots:
  // Qt Test runs this after each test function, also after a failed one, so a DPI override or a
  // stored setting cannot leak into the next.
  void cleanup() {
    VDpi::ClearOverride();
    QSettings().remove("10.00");
  }

  void MenuItemsAndButtonsHaveTheirSizes() {
    const struct {
      int text, image, dpi, height;
    } items[] = {{15, 16, 96, 19}, {12, 16, 96, 19}, {20, 16, 96, 24}, {22, 24, 144, 28}};
    // Texts 12 and 15 high both give 19 beside a 16-pixel picture, so there the picture sets the
    // height; a text of 20 takes over and gives 24.
    for (const auto& c : items) QCOMPARE(VMenuBarFeature::ItemHeight(c.text, c.image, c.dpi), c.height);
    QCOMPARE(VMenuBarFeature::ItemWidth(100, 16, 96), 141);
    // The padding scales with the DPI and the text size does not: 40 x 15 grows by 20 and 6 at 96
    // DPI, and by 30 and 9 at 144.
    QCOMPARE(VMenuBarFeature::ButtonSize(QSize(40, 15), 96), QSize(60, 21));
    QCOMPARE(VMenuBarFeature::ButtonSize(QSize(40, 15), 144), QSize(70, 24));
  }

  void MenuItemsDrawPicturesChecksAndShortcuts() {
    VMainFrame2 frame;
    QVERIFY(frame.Create());
    QMenu menu;
    VMenuBar bar;
    bar.Adopt(&menu);
    // The action's data is the one place where the command id is given, and the text after the tab
    // is the shortcut to be drawn at the right.
    auto add = [&](int id, const QString& text) {
      QAction* action = menu.addAction(text);
      action->setData(id);
      return action;
    };
    QAction* copy = add(57634, "&Copy\tCtrl+C");
    QAction* grey = add(57635, "Cu&t\tCtrl+X");
    grey->setEnabled(false);
    QAction* checked = add(33227, "Enable auto &save");
    checked->setCheckable(true);
    checked->setChecked(true);
    QAction* plain = add(33228, "Enable &virtual space");
    menu.setDefaultAction(plain);
    // Both are preconditions of the pixel checks: the copy item needs a toolbar picture of its
    // own, and the auto save item must have none, so that what is drawn in its place is the check
    // picture.
    QVERIFY(VToolImages::Instance().HasImage(57634));
    QVERIFY(!VToolImages::Instance().HasImage(33227));
    // Gives the menu its final size before the grab, so that the action rectangles read later fit
    // the image.
    menu.adjustSize();
    const QImage image = menu.grab().toImage();
    const QColor back = ToQColor(GetSysColor(&menu, ColorMenu));
    const QFontMetrics metrics(menu.font());
    const int side = VToolImages::Instance().GetImageHeight();
    for (QAction* a : {copy, grey, checked})
      QCOMPARE(menu.actionGeometry(a).height(), VMenuBarFeature::ItemHeight(metrics.height(), side, 96));

    // The square where an item's picture belongs: 5 pixels in from the left and centred in height.
    // A 16-pixel picture in a row of 19 starts (19 - 16) / 2 = 1 pixel down.
    auto pictureOf = [&](QAction* a) {
      const QRect r = menu.actionGeometry(a);
      return QRect(r.left() + 5, r.top() + (r.height() - side) / 2, side, side);
    };
    // The toolbar picture, in colour when enabled and grey when not.
    QVERIFY(Coloured(image, pictureOf(copy)) > 0);
    QCOMPARE(Coloured(image, pictureOf(grey)), 0);
    // No colour would also be true of an empty square, so this proves that the grey picture was
    // drawn at all.
    QVERIFY(Marked(image, pictureOf(grey), back) > 0);
    // The check picture with its dark frame around it.
    const QRect check = pictureOf(checked);
    // Two pixels are taken off all round so that the frame cannot pass for the check picture.
    QVERIFY(Marked(image, check.adjusted(2, 2, -2, -2), back) > 0);
    // A strip one pixel high just above the picture. The slack of 100 lets through nothing but
    // clearly dark pixels, and at least a picture's width of them must be there.
    QVERIFY(Marked(image, QRect(check.left() - 1, check.top() - 1, check.width() + 2, 1), back, 100) >= side);
    QCOMPARE(Marked(image, pictureOf(plain), back), 0);
    // The shortcut lies at the right end; an item without one draws nothing there.
    auto keysOf = [&](QAction* a) {
      // A strip 30 pixels wide that stops about 10 short of the right edge, where the end of a
      // right-aligned shortcut must fall.
      const QRect r = menu.actionGeometry(a);
      return QRect(r.right() - 10 - 30, r.top(), 30, r.height());
    };
    QVERIFY(Marked(image, keysOf(copy), back) > 0);
    QCOMPARE(Marked(image, keysOf(checked), back), 0);
  }

  void PaneTextsSplitAndTrim() {
    QWidget host;
    VStatusBar bar(&host);
    VStatusBarContent* content = bar.GetContent();
    const struct {
      const char* text;
      const char* line;
      const char* column;
    } cases[] = {{"12,7", "12", "7"}, {"12", "12", "12"}, {" ", "", ""}, {" 3 , 4 ", "3", "4"}};
    for (const auto& c : cases) {
      bar.SetPaneText(32814, c.text);
      QCOMPARE(content->GetPaneText(2), QString(c.line));
      QCOMPARE(content->GetPaneText(3), QString(c.column));
    }
    bar.SetPaneText(32817, "Free");
    // The comma splits the text of 32814 alone: the two pairs here stay whole in panes 4 and 5.
    bar.SetPaneText(32815, "10,20");
    bar.SetPaneText(32816, "30,40");
    QCOMPARE(content->GetPaneText(1), QString("Free"));
    QCOMPARE(content->GetPaneText(4), QString("10,20"));
    QCOMPARE(content->GetPaneText(5), QString("30,40"));
    bar.showMessage("  Ready ");
    QCOMPARE(content->GetPaneText(0), QString("Ready"));
  }

  // A message cut off by the ellipsis shows whole as the tool tip of its
  // pane: a refusal's last sentence says which editor goes first.
  void ACutMessageShowsWholeAsToolTip() {
    QWidget host;
    VStatusBar bar(&host);
    VStatusBarContent* content = bar.GetContent();
    content->resize(700, 24);
    const QString refusal =
        "This step can not be undone now: it depends on what a step of another editor changes: the super class of a "
        "class, the platform package of the profile, or a member it was made for. Undo the later steps of the class "
        "editor of Application first.";
    const QPoint onMessage = content->GetPaneRect(0).center();
    // The tip needs both a cut message and a point on pane 0: the second case fails on the point,
    // the third on the length.
    const struct {
      QString text;
      QPoint at;
      QString tip;
    } cases[] = {{refusal, onMessage, refusal}, {refusal, content->GetPaneRect(5).center(), QString()},
                 {"Ready", onMessage, QString()}};
    for (const auto& c : cases) {
      bar.showMessage(c.text);
      QCOMPARE(content->ToolTipAt(c.at), c.tip);
    }
    // Cut in the middle: the pane still says which editor goes first.
    content->resize(1300, 24);
    bar.showMessage(refusal);
    QVERIFY(content->ShownText(0).startsWith("This step can not be undone now:"));
    QVERIFY(content->ShownText(0).endsWith("editor of Application first."));
    QVERIFY(content->ShownText(0).size() < refusal.size());
    // Wide enough for the whole text: nothing is cut, nothing to tell.
    bar.showMessage(refusal);
    // The message was set at the old width, so the answer has to follow the present size and not
    // what was cut when the text came in.
    content->resize(4000, 24);
    QCOMPARE(content->ToolTipAt(content->GetPaneRect(0).center()), QString());
  }

  void PanesArePlacedFromTheRightEdge() {
    // A negative left is a fixed distance from the left edge: pane 0 runs from 20 to 1200 - 466 =
    // 734. Pane 5 runs from 1080 to 1180 at 96 DPI and, with both distances scaled by 1.5, from
    // 1020 to 1170 at 144.
    const struct {
      int pane, dpi, left, right;  // right edges counted back from the width
    } cases[] = {{5, 96, 120, 20}, {0, 96, -20, 466}, {5, 144, 180, 30}, {2, 96, 372, 302}, {1, 96, 456, 376}};
    const int width = 1200;
    for (const auto& c : cases) {
      const QRect r = VStatusBarContent::PaneRect(c.pane, width, 22, c.dpi);
      QCOMPARE(r.left(), c.left < 0 ? -c.left : width - c.left);
      // left() + width() is the true edge; QRect::right() lies one pixel short of it.
      QCOMPARE(r.left() + r.width(), width - c.right);
    }
  }

  void FocusedPanelFillsThePanesAndEmptyPanesDrawNothing() {
    auto frame = ShownFrame();
    QVERIFY(frame);
    auto* panel = new CursorPanel;
    frame->GetToolWindow(59524)->SetContent(panel);
    panel->setFocus();
    QTRY_VERIFY(panel->hasFocus());
    VStatusBarContent* content = frame->GetStatusBar()->GetContent();
    panel->cursor = "12,7";
    // Asks for the state of the commands anew; the focused panel answers 32814 with its cursor
    // text, which is then split over panes 2 and 3.
    frame->UpdateCommandUI();
    QCOMPARE(content->GetPaneText(2), QString("12"));
    QCOMPARE(content->GetPaneText(3), QString("7"));
    const QColor back = ToQColor(ShadeColor(GetSysColor(content, ColorButtonFace), 8));
    QImage image = content->grab().toImage();
    // Shows that a filled pane does leave marks in this area, without which the zero counts
    // further down would prove nothing. The top two pixel rows are left out in both checks.
    QVERIFY(Marked(image, content->GetPaneRect(2).adjusted(0, 2, 0, 0), back) > 0);

    panel->cursor = " ";
    frame->UpdateCommandUI();
    QCOMPARE(content->GetPaneText(2), QString());
    image = content->grab().toImage();
    // Neither the label nor a value in the empty panes.
    for (int pane : {2, 3}) QCOMPARE(Marked(image, content->GetPaneRect(pane).adjusted(0, 2, 0, 0), back), 0);
  }
};

}  // namespace

// The class is hidden in the unnamed namespace, so other sources can reach it through this
// function alone. Its moc output has to be included below because the Q_OBJECT class is defined in
// this source.
QObject* NewBarsTest() { return new BarsTest; }

#include "BarsTest.moc"
