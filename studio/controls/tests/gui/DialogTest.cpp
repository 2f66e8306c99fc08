/*
 * Exercises what the dialog does for its child controls and as a modal window: gathering help
 * keywords on F1, selecting all on Ctrl+A, replacing sunken edges with drawn frames, and returning
 * a result. The help test wraps widgets in a recorder that writes to one shared log, so the order
 * of the gathering can be compared. The frame tests place controls at fixed positions, have the
 * frames taken at once, then compare flags, geometry and pixels. The keyboard and modal tests
 * first wait for an active window, since focus depends on it.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include "GuiTests.h"
#include "controls/ControlEvents.h"
#include "controls/DrawingHelpers.h"
#include "controls/HelpDocumentation.h"
#include "controls/VButton.h"
#include "controls/VDialog.h"
#include "controls/VSpinButtonCtrl.h"
#include "controls/core/VHelpKeywords.h"
#include "foundation/VException.h"

namespace {

// Records, in one shared log, every gathering it receives and adds its name.
template <class Base>
class Recorder : public Base {
public:
  // The object name serves both as the log entry and as the keyword. The log is only borrowed and
  // must outlive the widget.
  Recorder(const char* name, QStringList* log, QWidget* parent) : Base(parent), log_(log) {
    this->setObjectName(QLatin1String(name));
  }

protected:
  void customEvent(QEvent* event) override {
    // Other custom events go on to the base class, whose own handling would otherwise be lost. The
    // help event does not, so a wrapped widget contributes its name and nothing else.
    if (event->type() != static_cast<QEvent::Type>(HelpKeywordsEvent)) return Base::customEvent(event);
    log_->append(this->objectName());
    static_cast<VHelpKeywordsEvent*>(event)->GetKeywords()->Add(VString::FromUtf8(this->objectName().toStdString()));
  }

private:
  QStringList* log_;
};

// Takes the frames the way a shown dialog does, without waiting for a window.
void TakeFrames(VDialog& dialog) {
  dialog.show();
  // Delivers the posted events of this one type at once, so the frames are in place when the
  // function returns.
  QCoreApplication::sendPostedEvents(&dialog, FrameControlsEvent);
}

class DialogTest : public QObject {
  Q_OBJECT

private slots:
  void F1GathersFromTheFocusUpToTheDialog() {
    QStringList log;
    QList<QUrl> opened;
    // The replaced opener collects the URLs instead of starting a browser; the old one is put back
    // at the end.
    const VUrlOpener old = SetHelpUrlOpener([&](const QUrl& url) { opened.append(url); });
    QSettings settings(QStringLiteral("Ombrel Systems"), QStringLiteral("Korvane"));
    settings.setValue(HelpHomeKey, "https://help.test");
    // The log is declared before this widget and so outlives all the recorders below it. "Top" is
    // the dialog's parent and must not turn up in the log, because the gathering stops at the
    // dialog.
    Recorder<QWidget> top("Top", &log, nullptr);
    auto* dialog = new Recorder<VDialog>("Dialog", &log, &top);
    auto* group = new Recorder<QWidget>("Group", &log, dialog);
    auto* edit = new Recorder<QLineEdit>("Edit", &log, group);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F1);
    QCOMPARE(log, QStringList({"Edit", "Group", "Dialog"}));
    QCOMPARE(opened.size(), 1);
    // The keywords are numbered from the focus outwards: the edit is q1, its group q2, the dialog
    // q3.
    QVERIFY(opened[0].toString().endsWith("/search?v=A0000&q1=Edit&q2=Group&q3=Dialog"));
    // With a modifier F1 is an ordinary key.
    QTest::keyClick(edit, Qt::Key_F1, Qt::ShiftModifier);
    QCOMPARE(opened.size(), 1);
    SetHelpUrlOpener(old);
    settings.remove(HelpHomeKey);
  }

  void CtrlASelectsAllInLineEdits() {
    VDialog dialog;
    auto* edit = new QLineEdit("some text", &dialog);
    auto* combo = new QComboBox(&dialog);
    combo->setEditable(true);
    combo->setEditText("combo text");
    combo->move(0, 40);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The combo box's line edit is a child of the combo, so this also covers an edit that is not a
    // direct child of the dialog.
    for (QLineEdit* target : {edit, combo->lineEdit()}) {
      target->setFocus();
      // Clears any selection there may be, so that the one compared below comes from the key.
      target->deselect();
      QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
      QCOMPARE(target->selectedText(), target->text());
    }
  }

  void FramesReplaceTheSunkenEdges() {
    VDialog dialog;
    dialog.resize(400, 300);
    auto* edit = new QLineEdit(&dialog);
    edit->setGeometry(10, 10, 100, 20);
    auto* memo = new QPlainTextEdit(&dialog);
    memo->setGeometry(10, 40, 100, 50);
    auto* label = new QLabel("value", &dialog);
    label->setObjectName("Value");
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setGeometry(10, 100, 100, 20);
    auto* spin = new VSpinButtonCtrl(&dialog);
    spin->setGeometry(120, 10, 16, 22);
    auto* plain = new QLabel("caption", &dialog);
    plain->setGeometry(10, 130, 100, 20);
    // Buttons have no edge to replace.
    auto* ok = new VButton(VButton::DefaultPushButton, "OK", &dialog);
    ok->setGeometry(150, 100, 80, 24);
    auto* check = new VButton(VButton::AutoCheckBox, "&Check", &dialog);
    check->setGeometry(150, 130, 100, 21);
    check->SetCheck(1);
    TakeFrames(dialog);

    // One row per framed control, in the order of creation. The line edit at 10,10 of 100 x 20
    // gives up 2 pixels left and right and 3 above and below: 10+2, 10+3, 100-4, 20-6. The named
    // label shrinks the same way, the memo by 1 pixel on every side. The spin button keeps its
    // left edge and gives up 1 pixel at the top, right and bottom.
    struct {
      QWidget* widget;
      int flags;
      QRect geometry;
    } const expected[] = {
        {edit, VDialog::FrameFramed | VDialog::FrameEdit, QRect(12, 13, 96, 14)},
        {memo, VDialog::FrameFramed, QRect(11, 41, 98, 48)},
        {label, VDialog::FrameFramed | VDialog::FrameStatic, QRect(12, 103, 96, 14)},
        {spin, VDialog::FrameSpin, QRect(120, 11, 15, 20)},
    };
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(dialog.GetFrame(i).window.data(), expected[i].widget);
      QCOMPARE(dialog.GetFrame(i).flags, expected[i].flags);
      QCOMPARE(expected[i].widget->geometry(), expected[i].geometry);
    }
    // The fifth place is free, so the plain label and the two buttons took none.
    QVERIFY(dialog.GetFrame(4).IsFree());
    // Qt's own edge has to be off, or it would be drawn inside the new frame.
    QVERIFY(!edit->hasFrame());
    QCOMPARE(memo->frameShape(), QFrame::NoFrame);
    QCOMPARE(plain->geometry(), QRect(10, 130, 100, 20));

    const QImage shot = dialog.grab().toImage();
    const VColorRef face = GetSysColor(&dialog, ColorButtonFace);
    const QColor frame = ToQColor(ShadeColor(face, -20));
    const QColor window = ToQColor(GetSysColor(&dialog, ColorWindow));
    // The line edit: frame on 10..109 x 10..29, a window band inside it.
    QCOMPARE(shot.pixelColor(10, 15), frame);
    QCOMPARE(shot.pixelColor(109, 15), frame);
    QCOMPARE(shot.pixelColor(50, 10), frame);
    QCOMPARE(shot.pixelColor(50, 29), frame);
    // The edit now covers 12..107 x 13..26, so 11,12 and 50,28 lie in the band between it and the
    // frame. They show the window colour, not the dialog's face.
    QCOMPARE(shot.pixelColor(11, 12), window);
    QCOMPARE(shot.pixelColor(50, 28), window);
    // One pixel to the left of the frame the dialog's face begins.
    QCOMPARE(shot.pixelColor(9, 15), ToQColor(face));
    // The spin button: framed on top, right and bottom, not on the left.
    QCOMPARE(shot.pixelColor(135, 20), frame);
    // The control first covered 120..135 x 10..31. Column 135 and rows 10 and 31 are the pixels it
    // gave up.
    QCOMPARE(shot.pixelColor(125, 10), frame);
    QCOMPARE(shot.pixelColor(125, 31), frame);
    QCOMPARE(shot.pixelColor(119, 20), ToQColor(face));
    // Captions are drawn lighter than labels with a name of their own.
    QCOMPARE(plain->palette().color(QPalette::WindowText), ToQColor(ShadeColor(GetSysColor(&dialog, ColorButtonText), 128)));
    QCOMPARE(label->palette().color(QPalette::WindowText), ToQColor(GetSysColor(&dialog, ColorButtonText)));
    // The picture is written only when the variable is set, and its value is used as the folder.
    if (qEnvironmentVariableIsSet("KORVANE_SHOTS")) shot.save(qEnvironmentVariable("KORVANE_SHOTS") + "/dialog.png");
  }

  void FramesAtMostThirtyTwoControls() {
    VDialog dialog;
    QList<QLineEdit*> edits;
    // One control more than the limit: indexes 0 to 31 get a frame, index 32 does not.
    for (int i = 0; i < 33; ++i) {
      edits.append(new QLineEdit(&dialog));
      edits.back()->setGeometry(0, i * 24, 80, 20);
    }
    TakeFrames(dialog);
    for (int i = 0; i < 32; ++i) QCOMPARE(dialog.GetFrame(i).window.data(), edits[i]);
    QVERIFY(!edits[31]->hasFrame());
    // The control past the limit keeps both its own Qt frame and its full geometry, with its top
    // at 32 * 24 = 768.
    QVERIFY(edits[32]->hasFrame());
    QCOMPARE(edits[32]->geometry(), QRect(0, 32 * 24, 80, 20));
  }

  void AFailingHandlerCancelsTheModalRunAndTheFocusReturns() {
    QWidget main;
    auto* owner = new QLineEdit(&main);
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    owner->setFocus();
    QCOMPARE(QApplication::focusWidget(), owner);

    VDialog dialog(&main);
    auto* ok = new QPushButton("OK", &dialog);
    // Protect wraps the handler, so the exception ends the modal run with a cancel instead of
    // passing through Qt's event loop.
    QObject::connect(ok, &QPushButton::clicked, &dialog, dialog.Protect([] { throw VException(u"broken"); }));
    // DoModal blocks, so the click is queued beforehand and runs once the modal loop handles
    // events.
    QTimer::singleShot(0, ok, [ok] { ok->click(); });
    QCOMPARE(dialog.DoModal(), VDialog::IdCancel);
    // The focus may return only after further events, so the comparison is retried for a while.
    QTRY_COMPARE(QApplication::focusWidget(), owner);

    // The same dialog is run a second time: the earlier cancel must not stick to the next result.
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.accept(); });
    QCOMPARE(dialog.DoModal(), VDialog::IdOk);
  }
};

}  // namespace

QObject* NewDialogTest() { return new DialogTest; }

#include "DialogTest.moc"
