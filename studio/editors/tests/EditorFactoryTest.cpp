/*
 * Checks which factory makes the editor for a view class while several are alive. Each Factory
 * stamps its number on the editors it makes, and MakerOf reads it back, so a number tells who
 * answered. A factory serves from its construction to the end of its scope, which is why the first
 * test opens an inner block.
 */
#include <QTest>

#include "EditorTests.h"
#include "editors/VEditor.h"

namespace {

class NamedEditor : public VEditor {
public:
  explicit NamedEditor(int maker) : maker(maker) {}
  int maker;
};

class Factory : public VEditorMetaClass {
public:
  Factory(const VString& viewClass, int id) : VEditorMetaClass(viewClass), id(id) {}
  VEditor* CreateEditor() override { return new NamedEditor(id); }
  int id;
};

// Gives the number of the factory that answered, 0 when none knows the class, or -1 for an editor
// of another type. The editor is deleted on return.
int MakerOf(const VString& viewClass) {
  std::unique_ptr<VEditor> editor(VEditorMetaClass::CreateEditorFor(viewClass));
  auto* named = dynamic_cast<NamedEditor*>(editor.get());
  return named ? named->maker : editor ? -1 : 0;
}

}  // namespace

class EditorFactoryTest : public QObject {
  Q_OBJECT

private slots:
  void LookupIsByExactViewClassAndNewestFirst() {
    QCOMPARE(MakerOf(u"unit"), 0);
    Factory unit(u"unit", 1);
    {
      Factory cls(u"class", 2);
      Factory shadow(u"unit", 3);
      // Two factories now claim the unit class, 1 and 3; the later one wins.
      QCOMPARE(MakerOf(u"unit"), 3);
      QCOMPARE(MakerOf(u"class"), 2);
      QCOMPARE(MakerOf(u"Class"), 0);
      QCOMPARE(MakerOf(u"vclass"), 0);
      QCOMPARE(MakerOf(u""), 0);
    }
    // Factories that went are out of the list; the older one serves again.
    QCOMPARE(MakerOf(u"unit"), 1);
    QCOMPARE(MakerOf(u"class"), 0);
  }

  void TemplateFactoryMakesItsClass() {
    VEditorMetaClassOf<NamedEditor1> meta(u"enum");
    std::unique_ptr<VEditor> editor(VEditorMetaClass::CreateEditorFor(u"enum"));
    QVERIFY(dynamic_cast<NamedEditor1*>(editor.get()));
  }

  void DefaultCreateKeepsTheViewAndFailsWithoutOne() {
    VEditor editor;
    QVERIFY(!editor.Create(nullptr, QRect(), nullptr));
    QVERIFY(!editor.view);
  }

private:
  class NamedEditor1 : public NamedEditor {
  public:
    NamedEditor1() : NamedEditor(7) {}
  };
};

QObject* NewEditorFactoryTest() { return new EditorFactoryTest; }

#include "EditorFactoryTest.moc"
