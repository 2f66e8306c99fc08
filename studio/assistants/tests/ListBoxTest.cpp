/*
 * Drives the assistant list box with synthetic keys and clicks and checks its filtering,
 * selection, ticking of set values, row sizes and animated previews. The text box is replaced by a
 * string in TestList: a typed key goes through ForwardKey into that string, and the list then
 * narrows its rows to match. Return ends in AcceptText, which records the result. Fixture puts the
 * popup, the entries and the list together, and the suite fixes the resolution at 96 dpi because
 * several checks count pixels.
 */
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include "AssistantTests.h"
#include "assistants/VAssistantEntries.h"
#include "assistants/VAssistantListBox.h"
#include "controls/DrawingHelpers.h"
#include "frame/VQtText.h"

namespace {
// A list whose text box is a plain text it edits itself.
class TestList : public VAssistantListBox {
public:
  using VAssistantListBox::VAssistantListBox;
  VString edit;
  // Kept as a list, so comparing it with a single element also shows that the text was accepted
  // exactly once.
  std::vector<QString> accepted;
  int relayouts = 0;

  VString GetEditText() override { return edit; }
  void SetEditText(const VString& text) override { edit = text; }
  void ForwardKey(QKeyEvent* event) override {
    // A key click is a press and a release; without this check each letter would be typed twice.
    if (event->type() != QEvent::KeyPress) return;
    if (event->key() == Qt::Key_Backspace)
      edit = edit.Left(edit.Length() - 1);
    else if (!event->text().isEmpty())
      edit += ToVString(event->text());
  }
  void AcceptText(const VString& text) override { accepted.push_back(ToQString(text)); }
  void Relayout() override { ++relayouts; }
};

// Sees the keys the list leaves to its popup.
class Popup : public QWidget {
public:
  int escapes = 0;

protected:
  // Qt hands a key the focused child ignores to its parent, so this counts the Escapes the list
  // let through.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) ++escapes;
  }
};

// Prefix, suffix and empty shape the result of a checkable list. With "Align[", "]" and "none",
// ticking Left gives "Align[Left]" and ticking nothing gives "Align[none]".
std::unique_ptr<VAssistantEntries> Entries(std::initializer_list<const char16_t*> names, const VString& prefix = {},
                                           const VString& suffix = {}, const VString& empty = {}) {
  auto entries = std::make_unique<VAssistantEntries>(prefix, suffix, empty);
  for (const char16_t* name : names)
    entries->Add(std::make_unique<VAssistantEntry>(name, name, u"", u"", u"", u"", u""));
  return entries;
}

// The names left after filtering, in the order of the rows.
QStringList Names(const VAssistantListBox& list) {
  QStringList names;
  for (int i = 0; i < list.GetCount(); ++i) names << ToQString(list.GetAssistantItem(i)->GetName());
  return names;
}

// An index without an item gives an empty name, so a missing selection shows up in the compare and
// not as a null access.
QString SelectedName(const VAssistantListBox& list) {
  const VAssistantItem* item = list.GetAssistantItem(list.GetCurSel());
  return item ? ToQString(item->GetName()) : QString();
}

// One key click per character, so the list filters at each step: "bor" passes through "b" and
// "bo".
void Type(QWidget* list, const char* text) {
  for (const char* c = text; *c; ++c) QTest::keyClick(list, *c);
}

class ListBoxTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  struct Fixture {
    Popup popup;
    // Declared before list, because members are initialised in this order and the list is built
    // from entries.get().
    std::unique_ptr<VAssistantEntries> entries;
    TestList* list;
    Fixture(std::unique_ptr<VAssistantEntries> e, bool checkable, const VString& edit = {})
        : entries(std::move(e)), list(new TestList(entries.get(), checkable)) {
      // The text has to be there before Create, since the list takes its first selection or its
      // ticks from it.
      list->edit = edit;
      popup.resize(300, 300);
      list->Create(&popup);
      list->setGeometry(0, 0, 300, 300);
      popup.show();
      list->setFocus();
    }
  };

private slots:
  // The override is global: it fixes the pixel sizes checked below and must be cleared again for
  // whatever runs next.
  void initTestCase() { VDpi::SetOverride(96, 96); }
  void cleanupTestCase() { VDpi::ClearOverride(); }

  void typingSelectsTheFirstNameThatStartsWithTheText() {
    Fixture f(Entries({u"Bold", u"Border", u"TextBox"}), false);
    // TextBox also contains "bo", so starting on it shows that a name which begins with the text
    // wins over the earlier selection.
    f.list->SetCurSel(2);
    Type(f.list, "bo");
    QCOMPARE(f.list->edit, VString(u"bo"));
    // Plain text matches anywhere in a name and ignores case, which is why TextBox stays; "bor"
    // then leaves Border alone.
    QCOMPARE(Names(*f.list), QStringList({"Bold", "Border", "TextBox"}));
    QCOMPARE(SelectedName(*f.list), QStringLiteral("Bold"));
    Type(f.list, "r");
    QCOMPARE(Names(*f.list), QStringList({"Border"}));
    QCOMPARE(SelectedName(*f.list), QStringLiteral("Border"));
    QVERIFY(f.list->relayouts > 0);
    QTest::keyClick(f.list, Qt::Key_Return);
    QCOMPARE(f.list->accepted, std::vector<QString>{QStringLiteral("Border")});
  }

  void wildcardsMatchWholeNamesNearThePreviousSelection() {
    Fixture f(Entries({u"Bold", u"Border", u"Box", u"TextBox"}), false);
    f.list->SetCurSel(1);
    Type(f.list, "*X");
    // With a wildcard the pattern has to cover the whole name, so "*X" keeps the names that end in
    // x. Border was selected at row 1 and is gone; Box, the next name after it, takes over.
    QCOMPARE(Names(*f.list), QStringList({"Box", "TextBox"}));
    QCOMPARE(SelectedName(*f.list), QStringLiteral("Box"));

    Fixture none(Entries({u"Bold", u"Border", u"Box", u"TextBox"}), false);
    Type(none.list, "*x");
    QCOMPARE(Names(*none.list), QStringList({"Box", "TextBox"}));
    // Without an earlier selection there is nothing to be near to, so no row is selected.
    QCOMPARE(none.list->GetCurSel(), -1);
  }

  void noMatchEmptiesTheListAndReturnTakesTheTypedText() {
    Fixture f(Entries({u"Bold", u"Border"}), false);
    Type(f.list, "zq");
    QCOMPARE(f.list->GetCount(), 0);
    // With no row to take, Return passes on the typed text, so values outside the list remain
    // possible.
    QTest::keyClick(f.list, Qt::Key_Return);
    QCOMPARE(f.list->accepted, std::vector<QString>{QStringLiteral("zq")});
  }

  void escapeFirstClearsTheTextThenLeavesItToThePopup() {
    Fixture f(Entries({u"Bold", u"Border", u"TextBox"}), false);
    Type(f.list, "bor");
    QCOMPARE(f.list->GetCount(), 1);
    QTest::keyClick(f.list, Qt::Key_Escape);
    QCOMPARE(f.list->edit, VString());
    QCOMPARE(f.list->GetCount(), 3);
    // The first Escape was used up by clearing the text and must not reach the popup, which would
    // close on it.
    QCOMPARE(f.popup.escapes, 0);
    QTest::keyClick(f.list, Qt::Key_Escape);
    QCOMPARE(f.popup.escapes, 1);
  }

  void keysMoveTheSelection_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("selected");
    QTest::newRow("down") << int(Qt::Key_Down) << 2;
    QTest::newRow("up") << int(Qt::Key_Up) << 0;
    QTest::newRow("home") << int(Qt::Key_Home) << 0;
    QTest::newRow("end") << int(Qt::Key_End) << 3;
  }
  void keysMoveTheSelection() {
    QFETCH(int, key);
    Fixture f(Entries({u"Bold", u"Border", u"Box", u"TextBox"}), false);
    f.list->SetCurSel(1);
    QTest::keyClick(f.list, Qt::Key(key));
    QTEST(f.list->GetCurSel(), "selected");
    // Keys that move the selection must not be forwarded to the text, or they would filter the
    // list.
    QCOMPARE(f.list->edit, VString());
  }

  void backspaceWidensTheListAgain() {
    Fixture f(Entries({u"Bold", u"Border", u"TextBox"}), false);
    Type(f.list, "bor");
    QTest::keyClick(f.list, Qt::Key_Backspace);
    QCOMPARE(f.list->edit, VString(u"bo"));
    // The filter runs over all entries again and not over the rows left by "bor", so Bold and
    // TextBox come back.
    QCOMPARE(f.list->GetCount(), 3);
  }

  void theValueSelectsItsEntry() {
    // Blanks around the value do not keep it from finding its entry.
    Fixture f(Entries({u"Bold", u"Border", u"TextBox"}), false, u" Border ");
    QCOMPARE(SelectedName(*f.list), QStringLiteral("Border"));
    Fixture none(Entries({u"Bold", u"Border"}), false, u"Other");
    QCOMPARE(none.list->GetCurSel(), -1);
  }

  void setValuesTickTheirCodes_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("result");
    QTest::newRow("bracketed") << "Align[Left, Top]" << "Align[Left, Top]";
    // The result follows the order of the entries, not the order in the value.
    QTest::newRow("order does not matter") << "[Top,Left]" << "Align[Left, Top]";
    QTest::newRow("without brackets") << "Left, Top" << "Align[Left, Top]";
    QTest::newRow("unknown codes are dropped") << "[Left, Middle]" << "Align[Left]";
    // A closing bracket ahead of the opening one, or without one, leaves nothing to read between
    // them. No code is ticked although Left is named.
    QTest::newRow("closing bracket first") << "]Left[" << "Align[none]";
    QTest::newRow("closing bracket only") << "Left]" << "Align[none]";
    QTest::newRow("nothing") << "" << "Align[none]";
  }
  void setValuesTickTheirCodes() {
    QFETCH(QString, value);
    QFETCH(QString, result);
    Fixture f(Entries({u"Bottom", u"Left", u"Right", u"Top"}, u"Align[", u"]", u"none"), true, ToVString(value));
    // Return comes without any other key, so the result shows just what the starting value ticked.
    QTest::keyClick(f.list, Qt::Key_Return);
    QCOMPARE(f.list->accepted, std::vector<QString>{result});
  }

  void setListsToggleByKeysAndCheckBox() {
    Fixture f(Entries({u"Bottom", u"Left", u"Right", u"Top"}, u"[", u"]", u""), true, u"[Left]");
    QCOMPARE(f.list->GetItemState(1), 1u);
    f.list->SetCurSel(0);
    QTest::keyClick(f.list, Qt::Key_Space);
    QCOMPARE(f.list->GetItemState(0), 1u);
    QTest::keyClick(f.list, Qt::Key_Space);
    QCOMPARE(f.list->GetItemState(0), 0u);
    // Unlike Space, a comma ticks but does not untick: from 0, two of them leave 1, where two
    // toggles would end at 0 again.
    QTest::keyClick(f.list, ',');
    QTest::keyClick(f.list, ',');
    QCOMPARE(f.list->GetItemState(0), 1u);
    QCOMPARE(f.list->edit, VString(u"[Left]"));
    // A click on a row's check box toggles it and leaves the selection.
    const QRect row = f.list->GetItemRect(3);
    // Eight pixels from the left is on the check box; the click at 100 further down is on the
    // text, which selects the row and leaves its tick alone.
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, QPoint(8, row.center().y()));
    QCOMPARE(f.list->GetItemState(3), 1u);
    QCOMPARE(f.list->GetCurSel(), 0);
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, QPoint(100, row.center().y()));
    QCOMPARE(f.list->GetCurSel(), 3);
    QCOMPARE(f.list->GetItemState(3), 1u);
    QTest::keyClick(f.list, Qt::Key_Return);
    // Bottom was ticked by key, Left by the value and Top by the mouse; they come out in row
    // order, whatever the order of ticking.
    QCOMPARE(f.list->accepted, std::vector<QString>{QStringLiteral("[Bottom, Left, Top]")});
  }

  void contentSizeAndWholeRows() {
    Fixture f(Entries({u"Bold", u"Border", u"TextBox"}), false);
    const int row = f.list->GetItem(0)->height;
    QCOMPARE(f.list->GetContentSize().height(), 3 * row);
    // The height is cut to whole rows and the width is kept: with rows of 16 pixels, 40 becomes
    // 32.
    QCOMPARE(f.list->FitToRows(QSize(50, 2 * row + row / 2)), QSize(50, 2 * row));
    Fixture empty(Entries({}), false);
    // An empty list still asks for a minimum size, so the popup does not shrink to nothing.
    QCOMPARE(empty.list->GetContentSize(), QSize(32, 16));
    // Rows without an icon show the entry ring.
    QVERIFY(QFile::exists(QStringLiteral(":/pictures/256.png")));
  }

  void fontPreviewsWiderThanTheBoxPan() {
    auto entries = std::make_unique<VAssistantEntries>();
    entries->Add(std::make_unique<VAssistantEntry>(u"Big", u"Unit::Big", u"resource", u"Resources::Font", u"", u"",
                                                   u"DejaVu Sans\n24\nfalse\nfalse\n1.0"));
    Fixture f(std::move(entries), false);
    auto* item = dynamic_cast<VFontAssistantItem*>(f.list->GetAssistantItem(0));
    QVERIFY(item);
    QCOMPARE(f.list->GetItem(0)->height, 38);
    f.list->SetCurSel(0);
    QVERIFY(f.list->IsAnimating());
    // The list's own timer moves the preview, so the check waits for it.
    QTRY_VERIFY(item->GetOffset() >= 2);
    f.list->SetCurSel(-1);
    QCOMPARE(item->GetOffset(), 0);
  }

  void colourSwatchIsBlendedOverTheChessboard() {
    auto entries = std::make_unique<VAssistantEntries>();
    // The last two digits are the alpha: 0x80 is 128 of 255, about half. Over white, green and
    // blue come to 127; over a grey of 204 they come to about 102, with red near 230.
    entries->Add(std::make_unique<VAssistantEntry>(u"Red", u"Unit::Red", u"const", u"color", u"", u"#FF000080",
                                                   u"#FF000080"));
    Fixture f(std::move(entries), false);
    QVERIFY(dynamic_cast<VColorAssistantItem*>(f.list->GetAssistantItem(0)));
    const QImage image = f.list->viewport()->grab().toImage();
    const QRect row = f.list->GetItemRect(0);
    bool overWhite = false, overGrey = false, plain = false;
    // Two steps of tolerance per channel absorb the rounding of the blend.
    const auto near = [](QRgb c, int r, int g, int b) {
      return std::abs(qRed(c) - r) <= 2 && std::abs(qGreen(c) - g) <= 2 && std::abs(qBlue(c) - b) <= 2;
    };
    // Searches the square at the row's right end, as wide as the row is high, where the swatch is
    // drawn.
    for (int x = row.right() - row.height() + 1; x <= row.right(); ++x)
      for (int y = row.top(); y <= row.bottom(); ++y) {
        const QRgb c = image.pixel(x, y);
        overWhite = overWhite || near(c, 255, 127, 127);
        overGrey = overGrey || near(c, 230, 102, 102);
        plain = plain || near(c, 255, 0, 0);
      }
    QVERIFY(overWhite && overGrey);
    // Pure red would mean that the alpha was ignored.
    QVERIFY(!plain);
  }

  void wideBitmapPreviewsSwingOnePixelEverySecondTick() {
    // Brought down to a height of 16, the picture is 200 * 16 / 20 = 160 pixels wide, far more
    // than its box.
    QImage image(200, 20, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    const QString path = dir_.filePath(QStringLiteral("wide.png"));
    QVERIFY(image.save(path));
    auto entries = std::make_unique<VAssistantEntries>();
    // The second line of the key is the file's path, so the picture has to be saved before the
    // list is built from the entry.
    const VString key = VString(u"Native\n") + ToVString(path) + u"\n";
    entries->Add(std::make_unique<VAssistantEntry>(u"Wide", u"Unit::Wide", u"resource", u"Resources::Bitmap", u"",
                                                   u"A strip", key));
    Fixture f(std::move(entries), false);
    auto* item = dynamic_cast<VBitmapAssistantItem*>(f.list->GetAssistantItem(0));
    QVERIFY(item);
    QCOMPARE(ToQString(item->GetComment()), QStringLiteral("A strip (200x20 pixel)"));
    QCOMPARE(f.list->GetItem(0)->height, 38);
    f.list->SetCurSel(0);
    QVERIFY(f.list->IsAnimating());
    // The timer pans it by itself.
    QTRY_VERIFY(item->GetOffset().x() >= 2);
    // Dropping the selection stops the timer and puts the preview back to its start, so the steps
    // below count from zero.
    f.list->SetCurSel(-1);
    QVERIFY(!f.list->IsAnimating());
    QCOMPARE(item->GetOffset(), QPoint(0, 0));
    f.list->SetCurSel(0);
    // The 160 x 16 preview in a 32-pixel box: 128 pixels to pan.
    for (int i = 0; i < 4; ++i) f.list->AnimateStep();
    // Read and not assumed, because the timer may have added steps of its own.
    const int start = item->GetOffset().x();
    // One pixel takes two steps: from an offset of 2, 252 steps cover the remaining 126 pixels and
    // reach the end at 128.
    for (int i = 0; i < 2 * (128 - start); ++i) f.list->AnimateStep();
    QCOMPARE(item->GetOffset().x(), 128);
    // Two more steps move one pixel back, which shows that the preview turns round at the end and
    // does not jump to the start.
    f.list->AnimateStep();
    f.list->AnimateStep();
    QCOMPARE(item->GetOffset().x(), 127);
  }
};
}  // namespace

QObject* NewListBoxTest() { return new ListBoxTest; }

#include "ListBoxTest.moc"
