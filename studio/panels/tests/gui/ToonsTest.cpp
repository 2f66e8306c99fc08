/*
 * Checks which icon files a VToons picks for a kind, a class path and an icon name, and how its
 * toons paint themselves. A test builds a Project, whose storage holds a few Views classes and
 * whose log gathers messages, and hands that storage to a VToons made for two temporary folders.
 * Icon files are of one solid colour, so a toon's centre pixel tells which file was taken. Setting
 * the storage to null and back makes the toons look at the files afresh, which the test of the
 * folder order depends on.
 */
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "GuiTests.h"
#include "controls/core/ShadeColor.h"
#include "foundation/VLogSink.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VStorage.h"
#include "panels/VToons.h"

namespace {

// A 32 x 32 (or other) icon file of one solid colour.
void WriteIcon(const QString& path, QRgb colour, int size = 32) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(colour);
  // QVERIFY returns from this helper only, so a failed save marks the test as failed while the
  // calling test runs on.
  QVERIFY(image.save(path, "PNG"));
}

// The colour of the icon's centre pixel (blue, green, red bytes).
QRgb IconCentre(const VToon* toon) {
  const VDib& icon = toon->GetIcon();
  // Rows are addressed from the bottom: row y counted from the top is row height - 1 - y. For a 32
  // pixel icon row 16 is therefore row 15 in memory, and column 16 starts at byte 48 because a
  // pixel takes three bytes.
  const uint8_t* p = icon.GetPixel() + static_cast<ptrdiff_t>(icon.GetHeight() - 1 - 16) * icon.GetStride() + 16 * 3;
  return qRgb(p[2], p[1], p[0]);
}

// The classes of a small project: Views::Rect, Views::Button derived from it,
// A and B deriving from each other, and the variant Views::Dark of Views::Rect.
struct Project {
  // The log is declared before the storage that keeps its address, so it is constructed first and
  // destroyed last.
  VLogSink log;
  VStorage storage{&log};

  Project() {
    VTag* views = new VUnitEntity(u"Views");
    storage.GetTree()->Add(views, nullptr);
    AddClass(views, u"Rect", IdCLAS, u"");
    // The blanks around the name are deliberate: the heir lookup below has to find Views::Rect in
    // spite of them.
    AddClass(views, u"Button", IdCLAS, u" Views::Rect ");
    AddClass(views, u"A", IdCLAS, u"Views::B");
    AddClass(views, u"B", IdCLAS, u"Views::A");
    AddClass(views, u"Dark", IdVCLA, u"Views::Rect");
  }
  static void AddClass(VTag* unit, const VString& name, int id, const VString& origin) {
    auto* entity = new VEntity(name, id);
    unit->Add(entity, nullptr);
    // An empty origin adds no attribute at all, so Rect has no super class. Any id other than
    // IdCLAS names its origin in AttrVariantOf, which is how Dark points at Rect.
    if (origin.Length() > 0) entity->Add(new VAttribute(id == IdCLAS ? AttrSuperClass : AttrVariantOf, origin), nullptr);
  }
  // Counts exact matches in the log's list 0; a comparison adds 0 or 1, so a message logged twice
  // gives 2.
  int Count(const VString& text) const {
    int n = 0;
    for (int i = 0; i < log.GetCount(0); ++i) n += log.At(i, 0)->GetMsg() == text;
    return n;
  }
};

class ToonsTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  // Filled by init, so Make must not be called before it has run.
  QString program, user;

  std::unique_ptr<VToons> Make() {
    return std::make_unique<VToons>(VString(program.toStdU16String().c_str(), 0),
                                    VString(user.toStdU16String().c_str(), 0));
  }

private slots:
  // Qt Test runs this before each test function. The temporary directory lives as long as the test
  // object, so without emptying both folders the icons of one test would be found by the next.
  void init() {
    program = dir.path() + "/program/Icons";
    user = dir.path() + "/user/Icons";
    QDir(program).removeRecursively();
    QDir(user).removeRecursively();
    QDir().mkpath(program);
    QDir().mkpath(user);
  }

  void builtInToonsComeAndGoWithTheProject() {
    Project project;
    // With the folder that init made gone again, the check after Make shows that constructing
    // VToons creates it.
    QDir(user).removeRecursively();
    auto toons = Make();
    QVERIFY(QDir(user).exists());
    QCOMPARE(toons->GetCount(), 0);
    toons->SetStorage(&project.storage);
    QCOMPARE(toons->GetCount(), 35);
    QVERIFY(toons->GetToon(u"class")->GetIcon().GetWidth() == 32);
    QVERIFY(toons->GetToon(u"vclass")->GetOverlay().GetWidth() == 32);
    // Unlike a class, a variant class has an overlay, the mark that is laid over another icon.
    QVERIFY(toons->GetToon(u"class")->GetOverlay().GetWidth() == 0);
    // An unknown kind ends at "?", a known kind without path at its own toon.
    QCOMPARE(toons->FindToon(u"nothing", u"", u""), toons->GetToon(u"?"));
    QCOMPARE(toons->FindToon(u"method", u"Views::Rect", u""), toons->GetToon(u"method"));
    toons->SetStorage(nullptr);
    QCOMPARE(toons->GetCount(), 0);
  }

  void classIconServesTheClassAndItsHeirs() {
    WriteIcon(user + "/ViewsRect.png", qRgb(250, 0, 0));
    Project project;
    auto toons = Make();
    toons->SetStorage(&project.storage);
    VToon* rect = toons->FindToon(u"object", u"Views::Rect", u"");
    QCOMPARE(rect->GetName(), VString(u"object ViewsRect"));
    QCOMPARE(IconCentre(rect), qRgb(250, 0, 0));
    // Button has no icon file of its own, so the search goes on to its super class. Comparing
    // pointers shows that the very same toon is returned, not a second one with an equal picture.
    QCOMPARE(toons->FindToon(u"object", u"Views::Button", u""), rect);
    // The variant keeps its kind's mark over the class's icon.
    VToon* dark = toons->FindToon(u"vclass", u"Views::Dark", u"");
    QCOMPARE(IconCentre(dark), qRgb(250, 0, 0));
    QVERIFY(dark->GetOverlay().GetWidth() == 32);
    // An explicit icon name is looked up first.
    WriteIcon(user + "/Special.png", qRgb(0, 0, 250));
    // The asterisk is dropped to form the file name, so "Spe*cial" finds Special.png. That file
    // beats the class's own red icon, and it is found although it was written after SetStorage.
    QCOMPARE(IconCentre(toons->FindToon(u"object", u"Views::Rect", u"Spe*cial")), qRgb(0, 0, 250));
  }

  void folderOrderOfTheIconFiles() {
    // The three lookups below fix this order, strongest first: ViewsRect.png in the program
    // folder, the same in the user folder, ViewsRectLI.png in the program folder, the same in the
    // user folder. The plain name counts before the folder.
    WriteIcon(program + "/ViewsRectLI.png", qRgb(0, 200, 0));
    WriteIcon(user + "/ViewsRectLI.png", qRgb(0, 0, 200));
    Project project;
    auto toons = Make();
    toons->SetStorage(&project.storage);
    QCOMPARE(IconCentre(toons->FindToon(u"class", u"Views::Rect", u"")), qRgb(0, 200, 0));
    WriteIcon(user + "/ViewsRect.png", qRgb(200, 0, 0));
    // The green toon has been looked up already; detaching and attaching the storage drops it, so
    // that the new red file gets its chance.
    toons->SetStorage(nullptr);
    toons->SetStorage(&project.storage);
    QCOMPARE(IconCentre(toons->FindToon(u"class", u"Views::Rect", u"")), qRgb(200, 0, 0));
    WriteIcon(program + "/ViewsRect.png", qRgb(9, 9, 9));
    toons->SetStorage(nullptr);
    toons->SetStorage(&project.storage);
    QCOMPARE(IconCentre(toons->FindToon(u"class", u"Views::Rect", u"")), qRgb(9, 9, 9));
  }

  void wrongIconSizeIsLoggedOnceAndFallsBack() {
    WriteIcon(user + "/ViewsRect.png", qRgb(250, 0, 0), 24);
    QFile broken(user + "/ViewsButton.png");
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    Project project;
    auto toons = Make();
    toons->SetStorage(&project.storage);
    // Button falls back to Rect, whose icon is refused too, so both end at the kind's toon. The
    // second round repeats the failing lookups, and the counts of 1 below show that it adds no
    // message.
    for (int i = 0; i < 2; ++i) {
      QCOMPARE(toons->FindToon(u"object", u"Views::Button", u""), toons->GetToon(u"object"));
      QCOMPARE(toons->FindToon(u"object", u"Views::Rect", u""), toons->GetToon(u"object"));
    }
    QCOMPARE(project.Count(u"Can not load the icon file 'ViewsRect.png'. Wrong icon size 24x24 pixel. Korvane "
                           u"expects an icon with the size 32x32 pixel."),
             1);
    QCOMPARE(project.Count(u"Can not load the icon file 'ViewsButton.png'. Wrong file format, or the file is "
                           u"corrupted."),
             1);
    QVERIFY(dynamic_cast<VLogFatalError*>(project.log.At(0, 0)));
  }

  void superClassCycleEndsAtTheKind() {
    Project project;
    auto toons = Make();
    toons->SetStorage(&project.storage);
    // Following A to B and back to A would never end, so the lookup has to notice the cycle and
    // settle for the kind's toon.
    QCOMPARE(toons->FindToon(u"class", u"Views::A", u""), toons->GetToon(u"class"));
  }

  void drawFillsOrKeepsTheBackground() {
    Project project;
    auto toons = Make();
    toons->SetStorage(&project.storage);
    QImage image(40, 40, QImage::Format_ARGB32);
    // Fixes the resolution, so that the pixel positions checked below do not depend on the default
    // of the platform.
    image.setDotsPerMeterX(3780);  // 96 DPI
    image.setDotsPerMeterY(3780);
    image.fill(qRgb(0, 255, 0));
    {
      // The painter lives in its own block, so that its destructor ends the painting before the
      // pixels are read.
      QPainter dc(&image);
      toons->GetToon(u"vclass")->Draw(dc, 0, 0, 0);
      toons->GetToon(u"class")->Draw(dc, 20, 0, MakeColorRef(255, 0, 255));
    }
    // The icon's transparent corner keeps the device's green or shows the colour.
    QCOMPARE(image.pixel(0, 0), qRgb(0, 255, 0));
    QCOMPARE(image.pixel(20, 0), qRgb(255, 0, 255));
    // The second toon is drawn from the top at column 20; row 18 must lie below it, untouched by
    // its fill colour.
    QCOMPARE(image.pixel(20, 18), qRgb(0, 255, 0));
    QVERIFY(image.pixel(9, 9) != qRgb(0, 255, 0));
  }

  void narrowBrickShowsOnlyItsLeftPiece() {
    Project project;
    auto toons = Make();
    toons->SetStorage(&project.storage);
    VDib target(40, 40);
    target.Clear(MakeColorRef(0, 255, 0));
    // Of a brick 10 pixels wide, columns 0 to 4 are painted and columns 5 to 11 must keep the
    // green.
    toons->GetToon(u"class")->DrawBrick(target, 0, 0, 10, 40, false, u"Rect", 0, u"class", 0, 1.0, 1.0, 0, 0);
    auto at = [&](int x, int y) {
      const uint8_t* p = target.GetPixel() + static_cast<ptrdiff_t>(39 - y) * target.GetStride() + x * 3;
      return qRgb(p[2], p[1], p[0]);
    };
    QVERIFY(at(0, 20) != qRgb(0, 255, 0));
    QVERIFY(at(4, 20) != qRgb(0, 255, 0));
    for (int x = 5; x < 12; ++x) QCOMPARE(at(x, 20), qRgb(0, 255, 0));
    // A wide brick at zoom 2 reaches twice as far and carries its right piece.
    VDib wide(400, 100);
    wide.Clear(MakeColorRef(0, 255, 0));
    // The width of 150 at zoom 2 ends at 300, so column 299 is the last one painted and column 301
    // lies past it.
    toons->GetToon(u"class")->DrawBrick(wide, 0, 0, 150, 40, true, u"Rect", 0, u"class", 0, 2.0, 1.0, 0, 0);
    const uint8_t* right = wide.GetPixel() + static_cast<ptrdiff_t>(99 - 40) * wide.GetStride() + 299 * 3;
    QVERIFY(qRgb(right[2], right[1], right[0]) != qRgb(0, 255, 0));
    const uint8_t* past = wide.GetPixel() + static_cast<ptrdiff_t>(99 - 40) * wide.GetStride() + 301 * 3;
    QCOMPARE(qRgb(past[2], past[1], past[0]), qRgb(0, 255, 0));
  }
};

}  // namespace

// The class is in an unnamed namespace, so this function is how other source files get hold of the
// test. The object has no parent.
QObject* NewToonsTest() { return new ToonsTest; }

#include "ToonsTest.moc"
