/*
 * Drives the colour dialogs through their real controls: the colour picker dialog, the question
 * about an existing statistic, and the dialog that sets up the colour table with its list of user
 * colours. As DoModal blocks, each test first registers a callback with WhenDialog, which reads
 * the state and clicks a button while the dialog is open; the comparisons mostly follow after
 * DoModal has returned. Values read in a callback are therefore kept in locals declared before it.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "DocDialogTests.h"
#include "controls/DrawingHelpers.h"
#include "controls/VCheckListBox.h"
#include "controls/VColorCtrl.h"
#include "controls/VSpinButtonCtrl.h"
#include "docdlg/DialogHelpers.h"
#include "docdlg/VClutDialogs.h"
#include "docdlg/VColorSelectDialog.h"
#include "foundation/VLogSink.h"
#include "frame/VQtText.h"

namespace {
QStringList Literals(VUserColorList* list) {
  QStringList rows;
  for (int i = 0; i < list->GetCount(); ++i) rows << list->GetLiteral(i);
  return rows;
}

VStringVector Colors(const QStringList& literals) { return ToStringVector(literals); }

// Remove and edit follow the selection.
bool EditEnabled(QWidget* modal) {
  // The object names carry the control ids, as in "VButton4" for id 4.
  auto* remove = modal->findChild<VButton*>("VButton4");
  auto* edit = modal->findChild<VButton*>("VButton6");
  return remove->isEnabled() && edit->isEnabled();
}

// Allows a difference of 3 per channel for rounding in the blending, so an expected 229 accepts
// 226 to 232.
bool Near(QRgb pixel, int red, int green, int blue) {
  return std::abs(qRed(pixel) - red) <= 3 && std::abs(qGreen(pixel) - green) <= 3 && std::abs(qBlue(pixel) - blue) <= 3;
}
}  // namespace

class ColorDialogsTest : public QObject {
  Q_OBJECT

private slots:
  void colorSelectionStartsWhiteAndGrowsAroundThePicker() {
    VColorSelectDialog dialog;
    uint32_t shown = 0;
    QRect picker;
    QSize client;
    QPoint cancelFromCorner, okFromCorner;
    WhenDialog("VColorSelectDialog", [&](QWidget* modal) {
      shown = dialog.GetPicker()->GetColor();
      picker = dialog.GetPicker()->geometry();
      client = modal->size();
      // Measured from the bottom right corner, because the buttons keep that distance while the
      // dialog grows.
      cancelFromCorner = QPoint(client.width(), client.height()) - dialog.GetButton(VDialog::IdCancel)->pos();
      okFromCorner = QPoint(client.width(), client.height()) - dialog.GetButton(VDialog::IdOk)->pos();
      ClickButton(modal, VDialog::IdOk);
    });
    QCOMPARE(dialog.DoModal(), int(VDialog::IdOk));
    QCOMPARE(shown, 0xFFFFFFFFu);
    QCOMPARE(dialog.color, 0xFFFFFFFFu);
    // The template's margins: a to the right of Cancel, c below it, b its height.
    const QRect cancel = DialogUnits(185, 169, 54, 13), templ = DialogUnits(0, 0, 246, 189);
    // In dialog units both margins are 7: a from 246 - (185 + 54) and c from 189 - (169 + 13). In
    // pixels they may differ, as the two directions scale separately.
    const int a = templ.width() - (cancel.x() + cancel.width());
    const int c = templ.height() - (cancel.y() + cancel.height());
    const QSize wanted = VColorCtrl::GetDefaultSize(dialog.GetPicker());
    QCOMPARE(picker, QRect(QPoint(a, c), wanted));
    // The height holds three margins: above the picker, between picker and buttons, and below the
    // buttons. The width holds one on either side.
    QCOMPARE(client, QSize(wanted.width() + 2 * a, wanted.height() + cancel.height() + 3 * c));
    // In dialog units Cancel lies 246 - 185 = 61 and 189 - 169 = 20 from the corner, and OK lies
    // 121 and 20 from it.
    QCOMPARE(cancelFromCorner, QPoint(templ.width(), templ.height()) - cancel.topLeft());
    QCOMPARE(okFromCorner, QPoint(templ.width(), templ.height()) - DialogUnits(125, 169, 54, 13).topLeft());
  }

  void colorSelectionOkTakesThePickerCancelKeepsTheColor() {
    for (const bool ok : {true, false}) {
      VColorSelectDialog dialog;
      dialog.color = 0x80336699;
      uint32_t shown = 0;
      WhenDialog("VColorSelectDialog", [&](QWidget* modal) {
        shown = dialog.GetPicker()->GetColor();
        // The picker is changed in both rounds, so the Cancel round proves that a changed colour
        // is dropped and not merely that nothing happened.
        dialog.GetPicker()->SetColor(0xFF102030);
        ClickButton(modal, ok ? VDialog::IdOk : VDialog::IdCancel);
      });
      QCOMPARE(dialog.DoModal(), ok ? int(VDialog::IdOk) : int(VDialog::IdCancel));
      QCOMPARE(shown, 0x80336699u);
      QCOMPARE(dialog.color, ok ? 0xFF102030u : 0x80336699u);
    }
  }

  void discardQuestionAnswersWithItsThreeResults() {
    const int answers[] = {VDiscardColorStatistic::IdResume, VDiscardColorStatistic::IdDiscard, VDialog::IdCancel};
    for (int answer : answers) {
      VDiscardColorStatistic ask;
      WhenDialog("VDiscardColorStatistic", [&](QWidget* modal) { ClickButton(modal, answer); });
      QCOMPARE(ask.DoModal(), answer);
    }
    VDiscardColorStatistic ask;
    // The key goes to the widget with the focus, as a user's would, or to the dialog when no
    // widget has it. Escape must count as Cancel, not as one of the two other answers.
    WhenDialog("VDiscardColorStatistic",
               [&](QWidget* modal) { QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, Qt::Key_Escape); });
    QCOMPARE(ask.DoModal(), int(VDialog::IdCancel));
  }

  // Whatever the font, no label or button of the dialog is cut, and they
  // stay inside it.
  void generateDialogTextsFit() {
    for (const int points : {9, 12}) {
      QFont font = QApplication::font();
      font.setPointSize(points);
      const QFont old = QApplication::font();
      // The font is set only while the dialog is built and is restored before the checks, because
      // a failing QVERIFY2 returns at once and would leave it to the tests that follow.
      QApplication::setFont(font);
      VGenerateClutDialog dialog;
      QApplication::setFont(old);
      for (QWidget* w : dialog.findChildren<QWidget*>()) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
        // The dialog is never shown, so isVisible would be false for each child; isVisibleTo asks
        // whether the child would appear together with the dialog.
        if (text.isEmpty() || !w->isVisibleTo(&dialog)) continue;
        // The mnemonic mark takes no room on the screen, so it must not count towards the width.
        text.remove(u'&');
        QVERIFY2(w->fontMetrics().horizontalAdvance(text) <= w->width(), qPrintable(text));
        QVERIFY2(dialog.rect().contains(w->geometry()), qPrintable(text));
      }
    }
  }

  void strategyFallsBackToPopularity_data() {
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("shown");
    QTest::newRow("diversity") << "Diversity" << "Diversity";
    QTest::newRow("majority") << "Majority" << "Majority";
    // The comparison is exact: "majority" is not recognised and falls back like an empty name.
    QTest::newRow("other case") << "majority" << "Popularity";
    QTest::newRow("empty") << "" << "Popularity";
  }
  void strategyFallsBackToPopularity() {
    QFETCH(QString, remembered);
    QFETCH(QString, shown);
    VGenerateClutDialog dialog;
    dialog.strategy = ToVString(remembered);
    QStringList items;
    QString current;
    WhenDialog("VGenerateClutDialog", [&](QWidget* modal) {
      for (int i = 0; i < dialog.GetStrategyBox()->count(); ++i) items << dialog.GetStrategyBox()->itemText(i);
      current = dialog.GetStrategyBox()->currentText();
      ClickButton(modal, VDialog::IdOk);
    });
    QCOMPARE(dialog.DoModal(), int(VDialog::IdOk));
    QCOMPARE(items, QStringList({"Diversity", "Majority", "Popularity"}));
    QCOMPARE(current, shown);
    // The fallback is also what OK stores, so an unknown name is replaced in the settings and not
    // just in the display.
    QCOMPARE(ToQString(dialog.strategy), shown);
  }

  void reservedEntriesStayInsideZeroTo127() {
    // A null typed leaves the edit alone and tests the remembered value: 200 ends as 127 and -3 as
    // 0. Otherwise the digits replace the contents, and "300" ends as 127 too.
    const struct {
      int remembered;
      const char* typed;
      int taken;
    } cases[] = {{5, nullptr, 5}, {200, nullptr, 127}, {0, "300", 127}, {10, "42", 42}, {-3, nullptr, 0}};
    for (const auto& c : cases) {
      VGenerateClutDialog dialog;
      dialog.reserved = c.remembered;
      dialog.clutFile = u"out.txt";
      QString file;
      WhenDialog("VGenerateClutDialog", [&](QWidget* modal) {
        file = dialog.GetFileEdit()->text();
        if (c.typed) {
          // Cleared first, as the typed digits would otherwise join the remembered number.
          dialog.GetReservedEdit()->clear();
          QTest::keyClicks(dialog.GetReservedEdit(), c.typed);
        }
        ClickButton(modal, VDialog::IdOk);
      });
      QCOMPARE(dialog.DoModal(), int(VDialog::IdOk));
      QCOMPARE(file, QString("out.txt"));
      QCOMPARE(dialog.reserved, c.taken);
    }
  }

  // Follows one list through remove, edit, add and removal down to empty. After each step the
  // selection must be where the next click of a user would expect it.
  void removingAndEditingKeepTheSelectionInPlace() {
    VLogSink sink;
    VGenerateClutDialog dialog;
    dialog.userColors = Colors({"#FF0000FF", "#00FF00FF", "#0000FFFF"});
    int firstSelected = -1, afterRemove = -1, afterEdit = -1, afterAdd = -1, afterLast = -1;
    bool enabledWithRow = false, enabledWithout = true;
    QStringList edited, added;
    WhenDialog("VGenerateClutDialog", [&](QWidget* modal) {
      VUserColorList* list = dialog.GetList();
      firstSelected = list->GetCurSel();
      // Row 2 is the last of three; once it is removed, the selection moves up to row 1, the new
      // last row.
      list->SetCurSel(2);
      ClickButton(modal, VGenerateClutDialog::IdRemoveColor);
      afterRemove = list->GetCurSel();
      // Edit the first colour: it stays first.
      list->SetCurSel(0);
      // Registered before the click, because the click opens the colour dialog and the list is
      // read right after it.
      WhenDialog("VColorSelectDialog", [&](QWidget* select) {
        // Red is the lowest byte, so 0x80563412 has red 0x12, green 0x34, blue 0x56 and alpha
        // 0x80, which the list writes as "#12345680".
        static_cast<VColorSelectDialog*>(select)->GetPicker()->SetColor(0x80563412);
        ClickButton(select, VDialog::IdOk);
      });
      ClickButton(modal, VGenerateClutDialog::IdEditColor);
      edited = Literals(list);
      afterEdit = list->GetCurSel();
      // OK without a change adds the colour the picker starts with, the opaque white "#FFFFFFFF",
      // as a new last row that becomes selected.
      WhenDialog("VColorSelectDialog", [&](QWidget* select) { ClickButton(select, VDialog::IdOk); });
      ClickButton(modal, VGenerateClutDialog::IdAddColor);
      added = Literals(list);
      afterAdd = list->GetCurSel();
      enabledWithRow = EditEnabled(modal);
      // Three rows are left at this point, so three clicks empty the list; then no row is selected
      // and Remove and Edit are disabled.
      ClickButton(modal, VGenerateClutDialog::IdRemoveColor);
      ClickButton(modal, VGenerateClutDialog::IdRemoveColor);
      ClickButton(modal, VGenerateClutDialog::IdRemoveColor);
      afterLast = list->GetCurSel();
      enabledWithout = EditEnabled(modal);
      ClickButton(modal, VDialog::IdCancel);
    });
    QCOMPARE(dialog.DoModal(), int(VDialog::IdCancel));
    QCOMPARE(firstSelected, 0);
    QCOMPARE(afterRemove, 1);
    QCOMPARE(edited, QStringList({"#12345680", "#00FF00FF"}));
    QCOMPARE(afterEdit, 0);
    QCOMPARE(added, QStringList({"#12345680", "#00FF00FF", "#FFFFFFFF"}));
    QCOMPARE(afterAdd, 2);
    QVERIFY(enabledWithRow);
    QCOMPARE(afterLast, -1);
    QVERIFY(!enabledWithout);
    // Cancel leaves the settings as they came.
    QCOMPARE(dialog.userColors.GetSize(), 3);
  }

  void generateTakesTheRowsTopToBottom() {
    VGenerateClutDialog dialog;
    dialog.userColors = Colors({"#11223344", "#55667788"});
    WhenDialog("VGenerateClutDialog", [&](QWidget* modal) {
      // The leading blank is there on purpose: the name must come back exactly as entered, without
      // trimming.
      dialog.GetFileEdit()->setText(" Clut2.txt");
      // Index 0 is "Diversity", the first of the three strategies in the box.
      dialog.GetStrategyBox()->setCurrentIndex(0);
      ClickButton(modal, VDialog::IdOk);
    });
    QCOMPARE(dialog.DoModal(), int(VDialog::IdOk));
    QCOMPARE(dialog.userColors.GetSize(), 2);
    QCOMPARE(ToQString(dialog.userColors.Get(1)), QString("#55667788"));
    QCOMPARE(ToQString(dialog.clutFile), QString(" Clut2.txt"));
    QCOMPARE(ToQString(dialog.strategy), QString("Diversity"));
  }

  void aRowShowsItsLiteralAndTheColorOverTheChessboard() {
    VGenerateClutDialog dialog;
    dialog.userColors = Colors({"#FF000080", "#0000FFFF"});
    QImage image;
    int swatch = 0, rowHeight = 0;
    WhenDialog("VGenerateClutDialog", [&](QWidget* modal) {
      VUserColorList* list = dialog.GetList();
      // Selects the second row so that the first, which is selected at the start, is drawn with
      // the plain window background that the checks below expect.
      list->SetCurSel(1);
      swatch = list->GetSwatchWidth();
      rowHeight = list->GetItemRect(0).height();
      // Grabbed inside the callback, while the dialog is on the screen and the rows have their
      // final size.
      image = list->viewport()->grab().toImage();
      ClickButton(modal, VDialog::IdCancel);
    });
    dialog.DoModal();
    QVERIFY(!image.isNull());
    QVERIFY(rowHeight >= 16);
    QCOMPARE(dialog.GetList()->GetTextFont().family(), QString(FaceNumbers));
    const QColor window = ToQColor(GetSysColor(dialog.GetList(), ColorWindow));
    const int right = image.width() / image.devicePixelRatio();
    // The swatch of the half-transparent red: two cells of the chessboard
    // show red blended over 0xCCCCCC and over white.
    const int h = rowHeight - 2, inner = h - ((h - 4) % 5) - 4;
    // The inner square is the largest multiple of 5 that leaves at least 4 pixels of h free. A row
    // of 16 gives h = 14, inner = 14 - 0 - 4 = 10 and top = 1 + (14 - 10) / 2 = 3.
    const int top = 1 + (h - inner) / 2, left = right - swatch + 3 + 2;
    // The two samples are five pixels apart, the width of one cell, so they fall into neighbouring
    // cells of the same line.
    const QRgb cellA = image.pixel(left + 1, top + 1), cellB = image.pixel(left + 6, top + 1);
    // Alpha 0x80 is about 0.502: over grey 204 green becomes 204 * 0.498, about 102, and red about
    // 229; over white green becomes about 127. Either cell may be the grey one, so both orders
    // pass.
    const bool aGrey = Near(cellA, 229, 102, 102);
    QVERIFY2(aGrey ? Near(cellB, 255, 127, 127) : Near(cellA, 255, 127, 127) && Near(cellB, 229, 102, 102),
             qPrintable(QString::number(cellA, 16) + " " + QString::number(cellB, 16)));
    // The opaque blue row: a plain fill inside a window-coloured ring.
    const int row2 = rowHeight;
    QVERIFY(Near(image.pixel(left + 3, row2 + top + 2), 0, 0, 255));
    // This row is the selected one, and still the ring around its swatch keeps the window colour.
    QCOMPARE(QColor(image.pixel(left - 1, row2 + top + 2)), window);
    // The text part of the first row is the window colour with dark text in it.
    QCOMPARE(QColor(image.pixel(1, 1)), window);
    // Counts the pixels left of the swatch that differ from the background. More than 20 prove
    // that text was drawn without tying the test to the glyphs of one font.
    int ink = 0;
    for (int x = 4; x < right - swatch; ++x)
      for (int y = 0; y < rowHeight; ++y)
        if (QColor(image.pixel(x, y)) != window) ++ink;
    QVERIFY(ink > 20);
  }
};

QObject* NewColorDialogsTest() { return new ColorDialogsTest; }

#include "ColorDialogsTest.moc"
