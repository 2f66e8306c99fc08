// Before any Qt header: engine interfaces have fields named like Qt keywords.
#include "shells/tests/ShellTesting.h"

#include <QIcon>
#include <QImage>
#include <QSet>
#include <QTest>

#include "FakeComposer.h"
#include "composer/VComposerEditor.h"
#include "controls/ControlEvents.h"
#include "controls/DrawingHelpers.h"
#include "controls/core/VHelpKeywords.h"
#include "frame/VQtText.h"
#include "model/VStorage.h"
#include "panels/VToons.h"
#include "shells/VViews.h"

namespace {

// A shell that offers the prototype interface without a running instance,
// so that the composer has all of its interfaces.
class VIdleProto : public VShell, public VProtoIfc {
public:
  VIdleProto() : VProtoIfc(this, nullptr, 0, 0, 0) {}
};

// A pixel of the back buffer's picture as a colour reference (red lowest).
uint32_t Pixel(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return uint32_t(qRed(p)) | uint32_t(qGreen(p)) << 8 | uint32_t(qBlue(p)) << 16;
}
// The pixels of the area that differ from the background.
int Marked(const QImage& image, const VRect& area, uint32_t bg) {
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) count += Pixel(image, x, y) != bg;
  return count;
}
int Red(uint32_t c) { return c & 0xFF; }
int Blue(uint32_t c) { return (c >> 16) & 0xFF; }

VShape Zigzag(int count, int left, int top) {
  std::vector<VPoint> points;
  for (int i = 0; i < count; ++i) points.push_back({left + (i % 2) * 60, top + i * 4});
  return VShape(points.data(), count, true);
}

// A unit with views, a brick and notes, its composer and an editor on it,
// scrolled so that content and canvas pixels coincide.
struct VStage {
  VLogSink sink;
  VStorage storage{&sink};
  VRoot root;
  VTag* unit = new VUnitEntity(u"App");
  RecordingEditor core{nullptr};
  VIdleProto proto;
  RunningComposer composer;
  VView view{u"unit", VPath(), VViewsAttrs()};
  VComposerEditor editor;

  explicit VStage(bool withProto) {
    root.Add(unit, nullptr);
    core.views["panel"] = VShape(VRect(20, 20, 120, 80), false);
    core.views["many"] = Zigzag(17, 150, 100);
    core.views["some"] = Zigzag(16, 230, 100);
    for (const char16_t* name : {u"panel", u"many", u"some"}) AddEntity(unit, name, IdOBJE);
    AddEntity(unit, u"timer", IdPROP, {{u"Brick", u"<200,20,300,60>"}, {u"Type", u"int32"}});
    AddEntity(unit, u"link", IdPROP, {{u"Brick", u"<200,300,300,340>"}, {u"Type", u"Views::Rect"}});
    AddEntity(unit, u"group", IdNOGR, {{u"Bounds", u"<20,170,120,230>"}});
    core.SetMembersEnumTag(unit);
    if (withProto) {
      core.Attach(&proto);
      proto.Attach(&composer);
    } else {
      core.Attach(&composer);
    }
    editor.Create(nullptr, QRect(0, 0, 320, 240), &view);
    editor.ScrollTo({0, 0}, false);
    composer.Attach(&editor);
  }
  ~VStage() {
    editor.Close();
    if (composer.GetSuperShell() == &proto) {
      proto.Detach(&composer);
      core.Detach(&proto);
    } else {
      core.Detach(&composer);
    }
  }
  QImage Render() {
    editor.RenderLayers(editor.GetClientRect());
    return ToQImage(editor.GetBackBuffer());
  }
  uint32_t Background() const { return editor.GetBackgroundColor() & 0xFFFFFF; }
};

}  // namespace

class VEditorLayersTest : public QObject {
  Q_OBJECT

private slots:
  void viewsGetTranslucentFramesBlueWhenSelected() {
    VStage stage(false);
    const uint32_t bg = stage.Background();
    QImage back = stage.Render();
    // Without a canvas every view counts as outside: a light fill, a darker frame.
    const uint32_t fill = Pixel(back, 70, 50), frame = Pixel(back, 20, 50);
    QVERIFY(fill != bg && Red(fill) < Red(bg));
    QVERIFY(Red(frame) < Red(fill));
    QCOMPARE(Blue(fill) - Red(fill), Blue(bg) - Red(bg));
    QCOMPARE(Pixel(back, 140, 50), bg);
    // Sixteen points are drawn, seventeen are not.
    auto marked = [&](const VRect& area) { return Marked(back, area, bg); };
    QVERIFY(marked(VRect(228, 98, 292, 166)) > 0);
    QCOMPARE(marked(VRect(148, 98, 212, 170)), 0);

    // Two views selected: each is tinted blue and keeps its own frame.
    stage.composer.Select(u"panel", 0);
    stage.composer.Select(u"some", 0);
    back = stage.Render();
    const uint32_t selected = Pixel(back, 70, 50);
    QVERIFY(Blue(selected) - Red(selected) > Blue(bg) - Red(bg));
    QVERIFY(Red(Pixel(back, 20, 50)) < Red(selected));
  }

  void bricksAndNotesAreDrawnWhereTheyLie() {
    VStage stage(false);
    // Brick icons come with a project.
    VToons::Get().SetStorage(&stage.storage);
    struct VUnbind {
      ~VUnbind() { VToons::Get().SetStorage(nullptr); }
    } unbind;
    const uint32_t bg = stage.Background();
    QImage back = stage.Render();
    auto marked = [&](const VRect& area) { return Marked(back, area, bg); };
    QVERIFY(marked(VRect(200, 20, 300, 60)) > 100);
    QVERIFY(marked(VRect(20, 170, 120, 220)) > 100);
    QCOMPARE(marked(VRect(130, 170, 190, 220)), 0);
    // Scrolled away, nothing of them reaches the buffer.
    stage.editor.ScrollTo({0, 600}, false);
    back = stage.Render();
    QCOMPARE(marked(VRect(0, 0, back.width(), back.height())), 0);
  }

  void snapLinesJoinThePartnerAndTheDraggedShape() {
    VStage stage(true);
    QVERIFY(stage.editor.protoIfc);
    const uint32_t bg = stage.Background();
    stage.editor.InitSnaps(0);
    // The panel's top meets the dragged shape's top at y 20.
    stage.editor.snapShape = VShape(VRect(200, 20, 260, 50), false);
    stage.editor.shownContacts = VIndexVector(1, stage.core.FindMember(u"panel"));
    stage.editor.shownYSnaps = VIndexVector(1, 20);
    QImage back = stage.Render();
    const QSet<uint32_t> line{0x003070u, 0xFFCF8Fu};
    int onLine = 0;
    for (int x = 150; x < 160; ++x) onLine += line.contains(Pixel(back, x, 20)) || line.contains(Pixel(back, x, 19));
    QCOMPARE(onLine, 10);
    // The line reaches 8 pixels beyond both shapes, no further.
    QVERIFY(line.contains(Pixel(back, 264, 20)) || line.contains(Pixel(back, 264, 19)));
    QCOMPARE(Pixel(back, 280, 20), bg);
    QCOMPARE(Pixel(back, 150, 40), bg);
    stage.editor.DoneSnaps();
  }

  void helpKeywordsNameTheSelectedMemberThenTheWindow() {
    VStage stage(false);
    auto gather = [&] {
      VHelpKeywords keywords;
      VHelpKeywordsEvent event(&keywords);
      QCoreApplication::sendEvent(&stage.editor, &event);
      QStringList list;
      for (int i = 0; i < keywords.GetCount(); ++i) list << ToQString(keywords.Get(i));
      return list;
    };
    const QString window = ToQString(VHelpKeywords::Encode(u"Composer Window"));
    QCOMPARE(gather(), QStringList{window});
    auto encoded = [](const char16_t* text) { return ToQString(VHelpKeywords::Encode(text)); };
    // A plain type comes after the kind, a class path before it.
    stage.composer.Select(u"timer", 0);
    QCOMPARE(gather(), (QStringList{encoded(u"property member"), encoded(u"int32 type"), window}));
    stage.composer.DeselectAll();
    stage.composer.Select(u"link", 0);
    QCOMPARE(gather(), (QStringList{encoded(u"Views::Rect"), encoded(u"property member"), window}));
  }

  void altDragCopiesTheMemberUnderThePoint() {
    VStage stage(false);
    VOleCourier courier(1, 0);
    QVERIFY(stage.editor.FindMemberAt(VPoint(250, 40), &courier));
    QCOMPARE(courier.GetNames().GetSize(), 1);
    QVERIFY(ToQString(courier.GetNames().Get(0)).endsWith("timer"));
    VOleCourier none(1, 0);
    QVERIFY(!stage.editor.FindMemberAt(VPoint(5, 300), &none));
  }

  void membersPopupShowsIconsDarkerWhenHighlighted() {
    VStage stage(false);
    QVERIFY(stage.editor.FindPopupMembers(VPoint(250, 40)));
    auto menu = stage.editor.CreateMembersMenu();
    QCOMPARE(menu->actions().size(), 1);
    const QIcon icon = menu->actions().front()->icon();
    QVERIFY(!icon.isNull());
    const QImage normal = icon.pixmap(18, QIcon::Normal).toImage();
    const QImage active = icon.pixmap(18, QIcon::Active).toImage();
    // The corners show the background: the menu colour, darker on the highlight.
    QVERIFY(qGray(active.pixel(0, 0)) < qGray(normal.pixel(0, 0)));
  }

  void cursorsArePicturesWithTheirHotSpot() {
    for (int id : {173, 175, 177, 178, 179, 180, 181, 182, 183, 184}) {
      const QCursor cursor = VComposer::StudioCursor(id);
      QCOMPARE(cursor.shape(), Qt::BitmapCursor);
      QCOMPARE(cursor.pixmap().size(), QSize(32, 32));
      QCOMPARE(cursor.hotSpot(), QPoint(16, 16));
    }
    // Allowed and refused differ.
    QVERIFY(VComposer::StudioCursor(181).pixmap().toImage() != VComposer::StudioCursor(182).pixmap().toImage());
    QCOMPARE(VComposer::StudioCursor(0).shape(), Qt::ArrowCursor);
    QCOMPARE(VComposer::StudioCursor(176).shape(), Qt::ArrowCursor);
  }
};

QObject* NewEditorLayersTest() { return new VEditorLayersTest; }

#include "EditorLayersTest.moc"
