/*
 * Drives a browser list control with Qt mouse and key events and checks what it asks of its
 * subclass. The subclass answers from a plain table of rows and records toggles and inspections,
 * while a replaced drag runner records which effects a drag offers. The fixture starts each test
 * with three rows: an open category, an open member that can be derived and varied, and a plain
 * member. Tests that need geometry, focus or pixels call Show first, which hands the row count to
 * the control.
 */
#include <vector>

#include <QTest>

#include "GalleryTests.h"
#include "controls/DrawingHelpers.h"
#include "controls/VOleCourier.h"
#include "controls/VPopupMenu.h"
#include "gallery/VBrowserCtrl.h"
#include "gallery/VCourierDrag.h"

namespace {

// A browser over a table of rows; it records what it is asked to do.
class XBrowser : public VBrowserCtrl {
public:
  // The defaults describe a row that can be copied and nothing else.
  struct XRow {
    XItemInfo info;
    int inspect = 0, copy = 1, derive = 0, variant = 0, collapsed = 0, expanded = 0;
  };

  std::vector<XRow> rows;
  std::vector<int> toggled, inspected;

  int CanInspect(int index) override { return Row(index) ? Row(index)->inspect : 0; }
  void Inspect(int index) override { inspected.push_back(index); }
  int CanCopy(int index) override { return Row(index) ? Row(index)->copy : 0; }
  int CanDerive(int index) override { return Row(index) ? Row(index)->derive : 0; }
  int CanDeriveVariant(int index) override { return Row(index) ? Row(index)->variant : 0; }
  // Only the name goes into the courier; for a row outside the table the courier stays untouched.
  int Copy(int index, VOleCourier* courier) override {
    if (!Row(index)) return 0;
    courier->SetName(Row(index)->info.name);
    return 1;
  }
  int IsCollapsed(int index) override { return Row(index) ? Row(index)->collapsed : 0; }
  int IsExpanded(int index) override { return Row(index) ? Row(index)->expanded : 0; }
  // Records the request but leaves the row's flags alone, so a test that wants the other state
  // must set expanded and collapsed itself.
  int Toggle(int index) override {
    toggled.push_back(index);
    return 1;
  }
  // A caller may pass null for what it does not need; when 0 is returned nothing has been written.
  int GetItemInfo(int index, VString* name, VString* icon, VString* bracket, VString* tree, int* marker, int* plain,
                  int* dim, int* italic) override {
    const XRow* row = Row(index);
    if (!row) return 0;
    if (name) *name = row->info.name;
    if (icon) *icon = row->info.icon;
    if (bracket) *bracket = row->info.bracket;
    if (tree) *tree = row->info.tree;
    if (marker) *marker = row->info.marker;
    if (plain) *plain = row->info.plain;
    if (dim) *dim = row->info.dim;
    if (italic) *italic = row->info.italic;
    return 1;
  }
  using VBrowserCtrl::GetItemInfo;

private:
  // Null for an index outside the table, -1 for "no row" included; the queries above turn that
  // into 0.
  const XRow* Row(int index) const { return index >= 0 && index < int(rows.size()) ? &rows[index] : nullptr; }
};

// Keeps expanded and collapsed opposite, and turns off the copy flag that a row has by default.
XBrowser::XRow Category(const char16_t* name, const char16_t* tree, bool expanded) {
  XBrowser::XRow row;
  row.info.name = name;
  row.info.tree = tree;
  row.copy = 0;
  row.expanded = expanded;
  row.collapsed = !expanded;
  return row;
}

// Sets neither expanded nor collapsed, so a member has nothing to toggle until a test sets one of
// them.
XBrowser::XRow Member(const char16_t* name, const char16_t* tree, int derive = 0, int variant = 0) {
  XBrowser::XRow row;
  row.info.name = name;
  row.info.icon = u"class App::Rect";
  row.info.tree = tree;
  row.inspect = 1;
  row.derive = derive;
  row.variant = variant;
  return row;
}

}  // namespace

class BrowserCtrlTest : public QObject {
  Q_OBJECT

  std::unique_ptr<XBrowser> list_;
  std::vector<int> drags_;

  // The count is fixed here, so rows must be in place before the call; their flags can still
  // change afterwards.
  void Show() {
    list_->SetItemCount(int(list_->rows.size()));
    list_->resize(400, 300);
    list_->show();
    QVERIFY(QTest::qWaitForWindowExposed(list_.get()));
  }
  QPoint Centre(const QRect& rect) const { return rect.center(); }
  QWidget* View() const { return list_->viewport(); }

private slots:
  void init() {
    drags_.clear();
    // Returning 0 without a real drag keeps the tests from blocking; the mask is all they look at.
    VCourierDrag::SetRunner([this](VOleCourier&, int allowed) {
      drags_.push_back(allowed);
      return 0;
    });
    list_ = std::make_unique<XBrowser>();
    list_->rows = {Category(u"Classes", u"c", true), Member(u"App::Rect", u"bhc", 1, 1), Member(u"App::Line", u"bhe")};
    list_->rows[1].expanded = 1;
  }
  // The runner is static and captures this fixture, so it is taken out once the list can no longer
  // call it.
  void cleanup() {
    list_.reset();
    VCourierDrag::SetRunner(nullptr);
  }

  void pressInToggleBoxTogglesAndNameAreaSelects() {
    Show();
    // A tile is as wide as the row is high, with 4 pixels before it. At a height of 18 the third
    // tile starts at 3 * 4 + 2 * 18 = 48.
    const int t = list_->GetRowRect(1).height();
    const QRect box = list_->GetToggleRect(1);
    // The third tile of a three-letter tree line.
    QCOMPARE(box, QRect(list_->GetRowRect(1).left() + 3 * 4 + 2 * t, list_->GetRowRect(1).top(), t, t));
    QTest::mousePress(View(), Qt::LeftButton, {}, Centre(box));
    QCOMPARE(list_->toggled, std::vector<int>{1});
    QCOMPARE(list_->GetFocusedRow(), -1);
    QVERIFY(list_->GetToggleRect(2).isNull());

    QTest::mousePress(View(), Qt::LeftButton, {}, Centre(list_->GetNameRect(2)));
    QCOMPARE(list_->GetFocusedRow(), 2);
    // The press remembers where a drag may begin and the release forgets it, so a later move
    // starts nothing.
    QVERIFY(!list_->GetDragStart().isNull());
    // The icon belongs to the name area.
    QVERIFY(list_->GetNameRect(2).left() < list_->GetRowRect(2).left() + 3 * (t + 4) + 6 + 4);
    QTest::mouseRelease(View(), Qt::LeftButton, {}, Centre(list_->GetNameRect(2)));
    QVERIFY(list_->GetDragStart().isNull());

    const QRect row = list_->GetRowRect(2);
    // Five pixels from the right edge is past the name, where a press drops the selection made
    // above.
    QTest::mousePress(View(), Qt::LeftButton, {}, QPoint(row.right() - 5, row.center().y()));
    QCOMPARE(list_->GetFocusedRow(), -1);
  }

  void dragOffersCopyAndTheDerivationsTheRowAllows() {
    Show();
    const struct {
      // Bit 0 is offered in each case. Derive adds 0x54 and variant 0x24; together they add 0x54 |
      // 0x24 = 0x74, hence 0x75.
      int derive, variant, allowed;
    } cases[] = {{0, 0, 1}, {1, 0, 0x55}, {0, 1, 0x25}, {1, 1, 0x75}};
    for (const auto& c : cases) {
      drags_.clear();
      list_->rows[2].derive = c.derive;
      list_->rows[2].variant = c.variant;
      const QPoint at = Centre(list_->GetNameRect(2));
      QTest::mousePress(View(), Qt::LeftButton, {}, at);
      // The distance counts per axis: 3 and 3 pixels start no drag although the diagonal is about
      // 4.2, while 4 pixels on one axis do. The events are built by hand to carry the left button
      // as held.
      QMouseEvent near(QEvent::MouseMove, at + QPoint(3, -3), View()->mapToGlobal(at + QPoint(3, -3)), Qt::NoButton,
                       Qt::LeftButton, {});
      QApplication::sendEvent(View(), &near);
      QVERIFY(drags_.empty());
      QMouseEvent away(QEvent::MouseMove, at + QPoint(4, 0), View()->mapToGlobal(at + QPoint(4, 0)), Qt::NoButton,
                       Qt::LeftButton, {});
      QApplication::sendEvent(View(), &away);
      QCOMPARE(drags_, std::vector<int>{c.allowed});
    }
  }

  void altPressStartsACopyDragWithoutSelecting() {
    Show();
    // With Alt the press itself starts the drag and offers copy alone, although row 1 would
    // otherwise offer 0x75.
    QTest::mousePress(View(), Qt::LeftButton, Qt::AltModifier, Centre(list_->GetNameRect(1)));
    QCOMPARE(drags_, std::vector<int>{1});
    QCOMPARE(list_->GetFocusedRow(), -1);
    // A category cannot be copied: nothing is dragged.
    QTest::mousePress(View(), Qt::LeftButton, Qt::AltModifier, Centre(list_->GetNameRect(0)));
    QCOMPARE(drags_.size(), size_t(1));
  }

  void keysToggleAndEnterInspectsOrToggles() {
    Show();
    list_->setFocus();
    // Row 1 is already open, so Right asks for nothing and Left asks for a toggle.
    list_->SetCurSel(1);
    QTest::keyClick(list_.get(), Qt::Key_Right);
    QVERIFY(list_->toggled.empty());
    QTest::keyClick(list_.get(), Qt::Key_Left);
    QCOMPARE(list_->toggled, std::vector<int>{1});
    QTest::keyClick(list_.get(), Qt::Key_Return);
    QCOMPARE(list_->inspected, std::vector<int>{1});
    list_->SetCurSel(0);
    // Closed by hand because Toggle only records. Right then toggles the category, and so does
    // Return, since a category cannot be inspected.
    list_->rows[0].expanded = 0;
    list_->rows[0].collapsed = 1;
    QTest::keyClick(list_.get(), Qt::Key_Right);
    QTest::keyClick(list_.get(), Qt::Key_Return);
    QCOMPARE(list_->toggled, (std::vector<int>{1, 0, 0}));
  }

  void contextMenuPutsTheOpenActionFirst() {
    // Writes a menu as strings: "-" for a separator and a trailing "*" for the bold default
    // action.
    const auto texts = [this](int row) {
      VPopupMenu menu;
      list_->FillContextMenu(menu, row);
      QStringList items;
      for (QAction* action : menu.actions())
        items << (action->isSeparator() ? "-" : action->text() + (action->font().bold() ? "*" : ""));
      return items;
    };
    // Without inspection, collapse becomes the default and shows the Return key; on row 1 inspect
    // takes both. Only texts are compared, so Copy is listed even for the category.
    QCOMPARE(texts(0), QStringList({"C&ollapse\tReturn*", "-", "&Copy\tCtrl+C"}));
    QCOMPARE(texts(1), QStringList({"&Inspect\tReturn*", "-", "C&ollapse", "-", "&Copy\tCtrl+C"}));
    QCOMPARE(texts(2), QStringList({"&Inspect\tReturn*", "-", "&Copy\tCtrl+C"}));
  }

  void commandsFollowTheFocusedRow() {
    Show();
    // False both for a command that is off and for one the control does not handle; the paste
    // check below tells these apart.
    const auto enabled = [this](int id) {
      VCmdUI ui(id);
      return list_->OnUpdateCommand(ui) && ui.IsEnabled();
    };
    QVERIFY(!enabled(VBrowserCtrl::CmdInspect));
    QVERIFY(!enabled(VBrowserCtrl::CmdCopy));
    list_->SetCurSel(0);
    QVERIFY(!enabled(VBrowserCtrl::CmdInspect));
    QVERIFY(enabled(VBrowserCtrl::CmdExpand));
    QVERIFY(!enabled(VBrowserCtrl::CmdCopy));
    list_->SetCurSel(2);
    QVERIFY(enabled(VBrowserCtrl::CmdInspect));
    QVERIFY(!enabled(VBrowserCtrl::CmdCollapse));
    QVERIFY(enabled(VBrowserCtrl::CmdCopy));
    // Other panels' edit commands stay off here.
    VCmdUI paste(57637);
    QVERIFY(list_->OnUpdateCommand(paste) && !paste.IsEnabled());
    list_->OnCommand(VBrowserCtrl::CmdCopy);
    QVERIFY(VOleCourier::IsOnClipboard());
  }

  void categoryRowIsBoldAndGrey() {
    Show();
    const QImage image = list_->viewport()->grab().toImage();
    const QRect name = list_->GetNameRect(0);
    const QColor grey = ToQColor(ShadeColor(GetSysColor(list_.get(), ColorWindowText), 128));
    const QColor text = ToQColor(GetSysColor(list_.get(), ColorWindowText));
    // Only exact matches count. One grey pixel is enough, as smoothed glyph edges blend into other
    // colours, but the full text colour must not occur at all.
    int greys = 0, blacks = 0;
    for (int y = name.top(); y <= name.bottom(); ++y)
      for (int x = name.left(); x <= name.right(); ++x) {
        if (image.pixelColor(x, y) == grey) ++greys;
        if (image.pixelColor(x, y) == text) ++blacks;
      }
    QVERIFY(greys > 0);
    QCOMPARE(blacks, 0);
    QVERIFY(list_->GetRowFont(list_->GetInfo(0)).weight() > QFont::Normal);
    QCOMPARE(list_->GetRowFont(list_->GetInfo(1)).weight(), int(QFont::Normal));
  }
};

// The object has no parent, so the caller owns it.
QObject* NewBrowserCtrlTest() { return new BrowserCtrlTest; }

#include "BrowserCtrlTest.moc"
