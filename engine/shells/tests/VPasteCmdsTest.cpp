/*
 * Pastes copied members and dropped files into a unit and checks the names, messages, references
 * and bricks that come out. Each test fills a storage with the units A, B and C, edits B through a
 * core, and hands that core a paste command; 1 means it was carried out, 0 that it was refused.
 * References are watched in the text of C's method, which mentions A::K twice. Undo and redo run
 * on the same core, so later checks in a test depend on the steps before them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ShellTesting.h"
#include "operators/VConvert.h"

namespace {

// A core editing the members of one unit of a storage; files become bricks
// named after them.
class UnitEditor : public VCore, public VMembersEnum {
public:
  UnitEditor(VStorage* storage, VTag* unit, VLogSink* sink)
      : VMembersEnum(unit), storage_(storage), sink_(sink), path_(unit->GetName()) {
    SetMembersEnumTag(unit);
  }
  VPath GetPath() const override { return path_; }
  VStorage* GetStorage() const override { return storage_; }
  VLogSink* GetLogSink() const override { return sink_; }
  int OnEvent(VEvent* event) override {
    if (dynamic_cast<VMembersEnumIfc::VOnPasteMembers*>(event)) ++pasteEvents;
    return 0;
  }
  // Notes the value changes of the layout steps that follow a paste.
  int Cmd(VCmd* cmd) override {
    // The command is read before the base class runs it: callers pass a new command and keep no
    // pointer, so it may be gone once the call returns.
    Collect(cmd);
    return VCore::Cmd(cmd);
  }
  int pasteEvents = 0;
  std::vector<std::string> changes;

protected:
  // The grid test looks up /img/f10.png as f10, so the name comes without folder and extension.
  // The brick starts empty, and the paste gives it its place.
  VEntity* NewMemberFromFile(const VFile& file) override {
    auto* entity = new VEntity(file.GetFileName(), IdPROP);
    entity->Add(new VAttribute(AttrBricksRect, u"<0,0,0,0>"), nullptr);
    return entity;
  }

private:
  // Walks depth first, a node before its children, so nested steps are noted in command order, for
  // example "K.Brick=<0,30,100,70>".
  void Collect(VNode* node) {
    if (auto* change = dynamic_cast<VAttrsEnumIfc::VChangeValue*>(node))
      changes.push_back(Text(change->member) + "." + Text(change->name.GetText()) + "=" + Text(change->newValue));
    for (VNode* child = node->GetFirst(); child; child = child->GetNext()) Collect(child);
  }

  VStorage* storage_;
  VLogSink* sink_;
  VPath path_;
};

// Without a member enumeration.
class BareCore : public VCore {};

// The sink is declared before the storage that points to it, and the editor last, so destruction
// runs editor, storage, sink. The unit pointers refer into the storage's tree.
struct Paste : ::testing::Test {
  VLogSink sink;
  VStorage storage{&sink};
  VUnitEntity* a = nullptr;
  VUnitEntity* b = nullptr;
  VLogic* body = nullptr;
  std::unique_ptr<UnitEditor> editor;

  void SetUp() override {
    a = new VUnitEntity(u"A");
    b = new VUnitEntity(u"B");
    storage.GetTree()->Add(a, nullptr);
    storage.GetTree()->Add(b, nullptr);
    auto* c = new VUnitEntity(u"C");
    storage.GetTree()->Add(c, nullptr);
    // A has no member K here, as after cutting it out, so these two references dangle until a
    // paste brings K back.
    body = new VLogic(AttrLogic, u"x = A::K + A::K;");
    AddEntity(AddEntity(c, u"View", IdCLAS), u"Run", IdMETH)->Add(body, nullptr);
    AddEntity(b, u"Text", IdCONS);
    AddEntity(b, u"Value", IdPROP);
    editor = std::make_unique<UnitEditor>(&storage, b, &sink);
  }

  // A courier of fresh members, copied from scope.
  static VCourier Courier(const char16_t* scope, std::vector<std::pair<const char16_t*, int>> members) {
    VCourier courier;
    courier.SetScope(scope);
    for (auto [name, kind] : members) {
      // The entity dies at the end of each round, so this works only while Add keeps a copy and
      // not the pointer.
      VEntity entity(name, kind);
      courier.Add(&entity);
    }
    return courier;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < editor->GetMembersCount(); ++i) names.push_back(Text(editor->GetMemberDescr(i).name));
    return names;
  }
};

TEST_F(Paste, PastedNamesBecomeUniqueAndAccessorsFollowTheirProperty) {
  using Members = std::vector<std::pair<const char16_t*, int>>;
  ASSERT_EQ(editor->Cmd(new VMembersEnumIfc::VPasteCourier(Courier(u"", Members{{u"Text", IdCONS}, {u"Text", IdCONS}}),
                                                           -1, VMembersEnumIfc::dmCopy)),
            1);
  std::vector<std::string> pasted = Names();
  std::sort(pasted.begin(), pasted.end());
  EXPECT_EQ(pasted, (std::vector<std::string>{"Text", "Text1", "Text2", "Value"}));
  EXPECT_EQ(editor->pasteEvents, 1);
  // An accessor may come before or after its property. Value is taken in B, so it becomes Value1,
  // and both accessors take the same 1 although their own names are free.
  for (const Members& order : {Members{{u"OnGetValue", IdONGE}, {u"Value", IdPROP}, {u"OnSetValue", IdONSE}},
                               Members{{u"Value", IdPROP}, {u"OnSetValue", IdONSE}, {u"OnGetValue", IdONGE}}}) {
    ASSERT_EQ(editor->Cmd(new VMembersEnumIfc::VPasteCourier(Courier(u"", order), -1, VMembersEnumIfc::dmCopy)), 1);
    std::vector<std::string> names = Names();
    EXPECT_EQ(std::vector<std::string>(names.begin() + 4, names.end()).size(), 3u);
    for (const char* name : {"Value1", "OnGetValue1", "OnSetValue1"})
      EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    // Going back to four members lets the second order start from the same names and get the
    // number 1 again.
    editor->Undo();
    EXPECT_EQ(editor->GetMembersCount(), 4);
  }
}

TEST_F(Paste, MovingAMemberBetweenUnitsAdaptsTheProjectAndUndoTurnsItBack) {
  // The mode says copy, yet A holds no K, so the paste counts as the second half of a move.
  ASSERT_EQ(editor->Cmd(new VMembersEnumIfc::VPasteCourier(Courier(u"A", {{u"K", IdCONS}}), -1,
                                                           VMembersEnumIfc::dmCopy)),
            1);
  EXPECT_EQ(Text(body->GetText()), "x = B::K + B::K;");
  EXPECT_EQ(Messages(sink), std::vector<std::string>{"Information: 2 references to the member 'A::K' have been adapted "
                                                     "to its new name 'B::K' after moving the member between units."});
  editor->Undo();
  EXPECT_EQ(Text(body->GetText()), "x = A::K + A::K;");
  EXPECT_EQ(sink.GetCount(0), 2);
  EXPECT_EQ(editor->FindMember(u"K"), -1);
  // The redo puts the member back and the references follow it again.
  editor->Redo();
  EXPECT_EQ(Text(body->GetText()), "x = B::K + B::K;");
  EXPECT_EQ(sink.GetCount(0), 3);
  EXPECT_GE(editor->FindMember(u"K"), 0);
  editor->Undo();
  EXPECT_EQ(Text(body->GetText()), "x = A::K + A::K;");
  // Emptied so that the count of 0 below proves that the copy logged nothing.
  sink.Clear(0);

  // A copy: A still has K, so the project keeps its references.
  AddEntity(a, u"K", IdCONS);
  ASSERT_EQ(editor->Cmd(new VMembersEnumIfc::VPasteCourier(Courier(u"A", {{u"K", IdCONS}}), -1,
                                                           VMembersEnumIfc::dmCopy)),
            1);
  EXPECT_EQ(Text(body->GetText()), "x = A::K + A::K;");
  EXPECT_EQ(sink.GetCount(0), 0);
}

TEST_F(Paste, APasteWithoutMembersOrEnumerationFailsAndIsDropped) {
  EXPECT_EQ(editor->Cmd(new VMembersEnumIfc::VPasteCourier(Courier(u"", {}), -1, VMembersEnumIfc::dmCopy)), 0);
  EXPECT_EQ(editor->CanUndo(), 0);
  BareCore bare;
  // The courier does hold a member, so the refusal comes from the core, not from an empty paste.
  EXPECT_EQ(bare.Cmd(new VMembersEnumIfc::VPasteCourier(Courier(u"", {{u"K", IdCONS}}), -1, VMembersEnumIfc::dmCopy)),
            0);
  EXPECT_EQ(bare.CanUndo(), 0);
}

TEST_F(Paste, DroppedFilesFillAGridOfBricks) {
  struct Case {
    int files;
    int columns;
  } cases[] = {{5, 2}, {20, 3}, {4, 1}};
  for (const Case& c : cases) {
    // Run again by hand for each case: it adds fresh units and replaces b and the editor together,
    // so both mean the newest B.
    SetUp();
    VFiles files;
    for (int i = 0; i < c.files; ++i) files.Add(VString(u"/img/f") + VString::Int(10 + i) + u".png");
    ASSERT_EQ(editor->Cmd(new VMembersEnumIfc::VPasteFiles(files, -1)), 1);
    int widest = 0;
    for (int i = 0; i < c.files; ++i) {
      VRect brick = ToRect(static_cast<VAttribute*>(b->Find(VString(u"f") + VString::Int(10 + i))->Find(AttrBricksRect))
                               ->GetValue());
      // Bricks are 200 wide, so the right edge gives the column count: a brick ending at 600
      // stands in column 3.
      widest = std::max(widest, brick.right / 200);
      if (c.files == 5) {
        const VRect expected[] = {{0, 0, 200, 40}, {200, 0, 400, 40}, {0, 40, 200, 80}, {200, 40, 400, 80}, {0, 80, 200, 120}};
        EXPECT_EQ(brick, expected[i]) << i;
      }
    }
    EXPECT_EQ(widest, c.columns) << c.files;
    editor->Undo();
    EXPECT_EQ(editor->GetMembersCount(), 2);
  }
}

TEST_F(Paste, TheComposerCentresBricksPastedOutsideTheShownRectangle) {
  VComposerShell composer;
  editor->Attach(&composer);
  VCourier courier;
  VEntity brick(u"K", IdPROP);
  brick.Add(new VAttribute(AttrBricksRect, u"<300,300,400,340>"), nullptr);
  courier.Add(&brick);
  ASSERT_EQ(composer.Cmd(new VMembersEnumIfc::VPasteCourier(courier, -1, VMembersEnumIfc::dmCopy, VRect(0, 0, 100, 100))),
            1);
  EXPECT_EQ(composer.IsSelected(u"K"), 1);
  // The size 100 by 40 stays and the centre moves to that of the shown rectangle: (100-100)/2 = 0
  // and (100-40)/2 = 30.
  EXPECT_EQ(editor->changes, std::vector<std::string>{"K.Brick=<0,30,100,70>"});

  // Instantiated without a point: to the corner.
  editor->changes.clear();
  ASSERT_EQ(composer.Cmd(new VMembersEnumIfc::VPasteCourier(courier, -1, VMembersEnumIfc::dmInstantiate)), 1);
  EXPECT_EQ(editor->changes, std::vector<std::string>{"K1.Brick=<20,20,120,60>"});
  // The composer is a local and dies before the fixture's editor, so it has to leave the editor
  // first.
  editor->Detach(&composer);
}

}  // namespace
