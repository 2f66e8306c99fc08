// The shipped example runs in the prototyper: its views drawn by the
// graphics engine over the chessboard.
#include <cstdlib>

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "../../docdlg/tests/DocDialogTests.h"
#include "../../tests/StudioFixtures.h"
#include "assistants/ProjectProviders.h"
#include "assistants/VAssistantEntries.h"
#include "ProtoTests.h"
#include "controls/VDialog.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VStorage.h"
#include "proto/VProtoFrame.h"
#include "shells/VAttrsEnumIfc.h"
#include "shells/VSession.h"

namespace {

QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xffffff; }

QStringList Errors() {
  QStringList errors;
  for (int i = 0; VLogSink::TheLog && i < VLogSink::TheLog->GetCount(0); ++i) {
    VLogItem* item = VLogSink::TheLog->At(i, 0);
    if (dynamic_cast<VLogError*>(item) || dynamic_cast<VLogFatalError*>(item)) errors << ToQString(item->GetMsg());
  }
  return errors;
}

// A colour "#RRGGBBAA" as a word of the generated table: alpha, blue,
// green, red, in upper case.
QByteArray ClutWord(const char* colour) {
  const QByteArray c = QByteArray(colour).mid(1);
  return "0X" + c.mid(6, 2) + c.mid(4, 2) + c.mid(2, 2) + c.mid(0, 2);
}

}  // namespace

// The studio with the example open and its application class shown.
static std::unique_ptr<VMainFrame2> OpenExample(const ExampleCopy& example) {
  std::unique_ptr<VMainFrame2> frame = ShownFrame();
  if (!frame || !frame->OpenProject(ToVString(example.path))) return nullptr;
  if (!frame->GetSession()->Open(VPath(u"Application::Application"))) return nullptr;
  return frame;
}

class ExampleTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void cleanup() {
    Settle();
    QVERIFY(VProtoFrame::Current == nullptr);
  }

  void f5ShowsTheViewsOverTheChessboard() {
    VLogSink sink;
    ScriptedPrompter prompter;
    ExampleCopy example;
    std::unique_ptr<VMainFrame2> frame = OpenExample(example);
    QVERIFY(frame);
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : frame.get(), Qt::Key_F5);
    QPointer<VProtoFrame> proto = VProtoFrame::Current;
    QVERIFY(proto);
    QCOMPARE(proto->GetScreenSize(), QSize(320, 240));
    QVERIFY(WaitTicks());
    const QImage shown = proto->viewport()->grab().toImage();

    // The cleared screen of the device wherever nothing is drawn.
    for (const QPoint at : {QPoint(2, 2), QPoint(7, 2), QPoint(305, 220), QPoint(319, 239)})
      QCOMPARE(At(shown, at.x(), at.y()), QRgb(0));
    // The panel's colour at its centre, the label's white on it and the
    // logo's inner square.
    QCOMPARE(At(shown, 160, 120), QRgb(0x3070c0));
    QCOMPARE(At(shown, 50, 70), QRgb(0xffffff));
    QCOMPARE(At(shown, 2 + 50, 70), QRgb(0x3070c0));
    QCOMPARE(At(shown, 244, 144), QRgb(0xffc020));
    // The logo is icon.png, pixel for pixel, over the panel.
    const QImage icon = QImage(example.dir.filePath("icon.png")).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(icon.size(), QSize(48, 48));
    for (int y = 0; y < icon.height(); ++y)
      for (int x = 0; x < icon.width(); ++x) {
        const QRgb p = icon.pixel(x, y), s = At(shown, 220 + x, 120 + y);
        const int a = qAlpha(p);
        const int expected[] = {(qRed(p) * a + 0x30 * (255 - a)) / 255, (qGreen(p) * a + 0x70 * (255 - a)) / 255,
                                (qBlue(p) * a + 0xc0 * (255 - a)) / 255};
        const int got[] = {qRed(s), qGreen(s), qBlue(s)};
        for (int i = 0; i < 3; ++i)
          QVERIFY2(std::abs(got[i] - expected[i]) <= 2,
                   qPrintable(QString("icon %1,%2: %3").arg(x).arg(y).arg(s, 6, 16, QChar('0'))));
      }

    proto->close();
    Settle();
    frame->CloseProject();
    Settle();
  }

  // A screen without views shows one colour, in the prototyper as in the composer's picture.
  void anEmptyScreenIsCleared() {
    VLogSink sink;
    ScriptedPrompter prompter;
    ExampleCopy example;
    std::unique_ptr<VMainFrame2> frame = ShownFrame();
    QVERIFY(frame && OpenEmptyExample(frame.get(), example));
    QVERIFY(frame->GetSession()->Open(VPath(u"Application::Application")));
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : frame.get(), Qt::Key_F5);
    QPointer<VProtoFrame> proto = VProtoFrame::Current;
    QVERIFY2(proto, qPrintable(Errors().join('\n')));
    QVERIFY(WaitTicks());
    const QImage shown = proto->viewport()->grab().toImage();
    QVERIFY(shown.width() >= 320 && shown.height() >= 240);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x)
        if (At(shown, x, y) != 0) QFAIL(qPrintable(QString("%1,%2 is %3").arg(x).arg(y).arg(At(shown, x, y), 6, 16)));
    proto->close();
    Settle();
    prompter.answers.assign(4, QMessageBox::No);
    frame->CloseProject();
    Settle();
  }

  // On Linux the whole colour-table path works: the Index8 package is
  // offered and prototypes, a prototype run with the colour statistic
  // records what the views draw, a colour table is made of it, and the
  // profile's Clut brings that table into the Index8 build.
  void theColourStatisticFeedsAnIndex8Build() {
    VLogSink sink;
    ScriptedPrompter prompter;
    ExampleCopy example;
    std::unique_ptr<VMainFrame2> frame = OpenExample(example);
    QVERIFY(frame);
    std::unique_ptr<VAssistantEntries> packages(AssistantPlatformProvider(AttrPlatform, VPath(), nullptr, nullptr));
    QStringList offered;
    for (int i = 0; i < packages->GetCount(); ++i) offered << ToQString(packages->At(i)->Name);
    QVERIFY2(offered.contains("Test.Linux.Index8"), qPrintable(offered.join(' ')));

    // As the Inspector changes a profile's values.
    VSession* session = frame->GetSession();
    auto change = [&](const VString& name, const VString& value) {
      return session->Cmd(new VAttrsEnumIfc::VChangeValue(u"Linux", VAttrName(name), value));
    };
    QCOMPARE(change(AttrPlatform, u"Test.Linux.Index8"), 1);
    VTag* profile = frame->GetStorage()->FindTag(VPath(u"Linux"));
    auto* clutAttr = profile ? dynamic_cast<VTypedAttribute*>(profile->Find(AttrClut)) : nullptr;
    QVERIFY(clutAttr);
    // A user attribute: the Inspector offers it for editing.
    QCOMPARE(ToQString(clutAttr->GetType()), QString("Clut"));

    frame->RunCommand(33214);
    QPointer<VProtoFrame> proto = VProtoFrame::Current;
    QVERIFY2(proto, qPrintable(Errors().join('\n')));
    QVERIFY(WaitTicks());
    proto->close();
    Settle();
    QCOMPARE(Errors(), QStringList());
    // The statistic is written when the prototype ends.
    const QString statistic = example.dir.filePath("ColorStatistic.txt");
    QTRY_VERIFY(QFile::exists(statistic));

    WhenDialog("VGenerateClutDialog", [](QWidget* modal) { ClickButton(modal, VDialog::IdOk); });
    frame->RunCommand(33216);
    Settle();
    const QString clut = example.dir.filePath("Clut.txt");
    QVERIFY2(QFile::exists(clut), qPrintable(Errors().join('\n')));
    QCOMPARE(Errors(), QStringList());
    // The label's white and the panel's blue, as the statistic's bins hold them.
    const QByteArray colours = example.Read("Clut.txt");
    QVERIFY2(colours.contains("#FFFFFFFF") && colours.contains("#3173BDFF"), colours.constData());

    QCOMPARE(change(AttrClut, u"./Clut.txt"), 1);
    frame->RunCommand(33300);
    Settle();
    QCOMPARE(Errors(), QStringList());
    QVERIFY(QFile::exists(example.dir.filePath("Generated/Application.c")));
    // The table is the generated one, not the package's default colours.
    QVERIFY(!QFile::exists(example.dir.filePath("Generated/DefaultClut.c")));
    const QByteArray table = example.Read("Generated/Clut.c").toUpper();
    QVERIFY2(table.contains(ClutWord("#3173BDFF")) && table.contains(ClutWord("#FFFFFFFF")), table.left(2000).constData());
    prompter.answers.assign(8, QMessageBox::No);
    frame->CloseProject();
    Settle();
  }
};

QObject* NewExampleTest() { return new ExampleTest; }

#include "ExampleTest.moc"
