/*
 * Checks the browser shell's row list over a small storage: which members appear, how they nest
 * and which actions a row offers. Tests that need members add them below the App unit first and
 * then let the shell browse the finished tree. Rows are compared as text, a label followed by the
 * letters of its tree column, and members below a closed row are not in the list at all. Row
 * indices are positions in the present list, so a toggle or a new filter can shift them. The last
 * test edits through unit and class shells instead and counts the refresh events that follow.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ShellTesting.h"
#include "model/AttrNames.h"

namespace {

class RefreshCounter : public VHandler {
public:
  int OnEvent(VEvent* event) override {
    // Events of other types leave the count alone, so a test can tell a missing or doubled refresh
    // from unrelated events.
    if (dynamic_cast<VBrowserShell::VOnRefresh*>(event)) ++count;
    return 0;
  }
  int count = 0;
};

struct Browser : ::testing::Test {
  // The storage takes the sink's address, so the sink is declared first: it is built before the
  // storage and destroyed after it.
  VLogSink sink;
  VStorage storage{&sink};
  // Handed to the storage's tree in SetUp and not deleted by the fixture.
  VUnitEntity* app = nullptr;

  void SetUp() override {
    app = new VUnitEntity(u"App");
    storage.GetTree()->Add(app, nullptr);
  }
  VEntity* Add(const char16_t* name, int kind, std::initializer_list<std::pair<VString, VString>> attrs = {}) {
    return AddEntity(app, name, kind, attrs);
  }
  // The rows below the first category as "label tree", or every row.
  static std::vector<std::string> Rows(const VBrowserShell& shell, bool all = false) {
    std::vector<std::string> rows;
    for (int i = 0; i < shell.GetCount(); ++i) {
      VBrowserItem* row = shell.GetItem(i);
      // Category rows have an empty path. The walk ends at the second one, and the test for i > 0
      // lets the first category itself through.
      if (!all && i > 0 && row->path.Length() == 0) break;
      rows.push_back(Text(row->label) + " " + Text(row->tree));
    }
    return rows;
  }
  // Searches the present rows only, so a member below a closed row gives -1 just like an absent
  // one. The whole label must match, as in "App::A".
  static int IndexOf(const VBrowserShell& shell, const char* label) {
    for (int i = 0; i < shell.GetCount(); ++i)
      if (Text(shell.GetItem(i)->label) == label) return i;
    return -1;
  }
};

TEST_F(Browser, AnEmptyProjectShowsTheSixCategoriesOpen) {
  VBrowserShell shell;
  EXPECT_EQ(shell.GetCount(), 0);
  RefreshCounter counter;
  shell.Attach(&counter);
  shell.Browse(&storage);
  EXPECT_EQ(counter.count, 1);
  // For a category the tree letter c means open and d means closed.
  const std::vector<std::string> open{"Classes c", "Constants c", "Resources c", "Enumerations c", "Sets c",
                                      "Autoobjects c"};
  EXPECT_EQ(Rows(shell, true), open);
  // A category's name starts with its place counted from one, so index 5 gives the 6.
  EXPECT_EQ(Text(shell.GetItem(5)->GetName()), "6Autoobjects");
  // Browsing the same storage again raises no second refresh.
  shell.Browse(&storage);
  EXPECT_EQ(counter.count, 1);
  // The counter is declared after the shell and so is destroyed first. It has to be detached while
  // both still exist.
  shell.Detach(&counter);

  // Made over a storage, the categories are closed until the next refresh.
  VBrowserShell direct(&storage);
  EXPECT_EQ(Rows(direct, true), (std::vector<std::string>{"Classes d", "Constants d", "Resources d",
                                                          "Enumerations d", "Sets d", "Autoobjects d"}));
  // Setting a filter and clearing it again brings about the refresh and still ends with unfiltered
  // rows, which now stand open.
  direct.SetFilter(u"x");
  direct.SetFilter(u"");
  EXPECT_EQ(Rows(direct, true), open);
}

TEST_F(Browser, DerivedClassesHangBelowTheirSuperClass) {
  Add(u"A", IdCLAS);
  Add(u"B", IdCLAS, {{AttrSuperClass, u"App::A"}});
  Add(u"C", IdCLAS);
  // The named super class does not exist. The rows below leave this class out instead of showing
  // it at the top level.
  Add(u"Lost", IdCLAS, {{AttrSuperClass, u"App::Missing"}});
  VBrowserShell shell;
  shell.Browse(&storage);
  // The last letter gives a row's box and place. With a sibling to follow, j is a closed box, i an
  // open one and h a row without a box; for the last sibling these are g, f and e. The letters
  // before it draw the outer levels: in "bae" the a carries the line of App::A on to App::C, where
  // a last parent would give "bbe".
  EXPECT_EQ(Rows(shell), (std::vector<std::string>{"Classes c", "App::A bj", "App::C be"}));
  EXPECT_EQ(shell.Toggle(1), 1);
  EXPECT_EQ(Rows(shell), (std::vector<std::string>{"Classes c", "App::A bi", "App::B bae", "App::C be"}));
  // A row's name is its category's name and the labels of its chain, joined by spaces. It names
  // the row whatever its index is, and FindItem takes the same form.
  EXPECT_EQ(Text(shell.GetItem(2)->GetName()), "1Classes App::A App::B");
  EXPECT_EQ(shell.FindItem(u"1Classes App::C"), 3);

  // Rows that cannot open, and rows that are not there.
  EXPECT_EQ(shell.Toggle(3), 0);
  EXPECT_EQ(shell.Toggle(99), 0);
  EXPECT_EQ(shell.GetItem(99), nullptr);
  // A category can be toggled too, and closing it takes the rows of its members out of the list.
  EXPECT_EQ(shell.Toggle(0), 1);
  EXPECT_EQ(Rows(shell), std::vector<std::string>{"Classes d"});
}

TEST_F(Browser, VariantsComeFirstBelowTheirOrigin) {
  Add(u"A", IdCLAS, {{AttrDescription, u"x"}});
  Add(u"B", IdCLAS, {{AttrSuperClass, u"App::A"}});
  // The spaces around the origin do not keep the variant from being found.
  Add(u"V", IdVCLA, {{AttrVariantOf, u" App::A "}, {AttrVariant, u"$Big and $Fast"}});
  // A variant constant that names a class as its origin: the kinds do not match, so it gets no row
  // and does not count among the variants of App::A.
  Add(u"K", IdVCON, {{AttrVariantOf, u"App::A"}});
  VBrowserShell shell;
  shell.Browse(&storage);
  VBrowserItem* a = shell.GetItem(1);
  ASSERT_EQ(Text(a->label), "App::A");
  EXPECT_EQ(a->derived, 1);
  EXPECT_EQ(a->hasVariants, 1);
  shell.Toggle(1);
  // App::V stands ahead of App::B although its label sorts after it, because variants go before
  // derived classes.
  EXPECT_EQ(Rows(shell), (std::vector<std::string>{"Classes c", "App::A bf", "App::V bbh", "App::B bbe"}));
  VBrowserItem* v = shell.GetItem(2);
  // The type shows the attribute as written, outer spaces included, while the variant condition
  // loses all its spaces.
  EXPECT_EQ(Text(v->type), "vclass  App::A ");
  EXPECT_EQ(Text(v->variant), "$Bigand$Fast");
  EXPECT_EQ(shell.GetItem(3)->hasVariants, 0);
  EXPECT_EQ(IndexOf(shell, "App::K"), -1);
}

TEST_F(Browser, RowsNameTheirKindAndType) {
  Add(u"Cls", IdCLAS, {{AttrSuperClass, VString()}});
  Add(u"Title", IdCONS, {{AttrConstantType, u"string"}});
  // A variant constant does not take over the type of its origin, so its row reads just "vconst".
  Add(u"Other", IdVCON, {{AttrVariantOf, u"App::Title"}});
  Add(u"Logo", IdRESO, {{AttrResourceClass, u"Resources::Bitmap"}});
  // Its own resource class is not shown. Both variants report Resources::Bitmap from App::Logo,
  // which App::Logo3 reaches through App::Logo2.
  Add(u"Logo2", IdVRES, {{AttrVariantOf, u"App::Logo"}, {AttrResourceClass, u"Resources::Font"}});
  Add(u"Logo3", IdVRES, {{AttrVariantOf, u"App::Logo2"}});
  Add(u"Auto", IdAUOB, {{AttrClass, u"App::Cls"}});
  Add(u"Auto2", IdVAUO, {{AttrVariantOf, u"App::Auto"}});
  Add(u"Mode", IdENUM);
  Add(u"Flags", IdSET);
  auto* core = new VUnitEntity(u"Core");
  storage.GetTree()->Add(core, nullptr);
  // Core::Bare and App::Mode both lack a description, yet only the one in Core is marked as
  // framework. A description, as on Core::Told, takes the mark away.
  AddEntity(core, u"Bare", IdENUM);
  AddEntity(core, u"Told", IdENUM, {{AttrDescription, u"x"}});
  VBrowserShell shell;
  shell.Browse(&storage);
  // GetCount is read anew in each round because a toggle inserts rows right after i, so App::Logo2
  // is reached and opened in the same sweep. The path check skips the categories, which a toggle
  // would close.
  for (int i = 0; i < shell.GetCount(); ++i)
    if (shell.GetItem(i)->derived && shell.GetItem(i)->path.Length()) shell.Toggle(i);
  // A toggle on an open row would close it. This sweep therefore takes only rows whose tree ends
  // in g, the closed last siblings.
  for (int i = 0; i < shell.GetCount(); ++i)
    if (shell.GetItem(i)->derived && shell.GetItem(i)->path.Length() && shell.GetItem(i)->tree.EndsWith(u"g"))
      shell.Toggle(i);
  struct Case {
    const char* label;
    const char* type;
    int framework;
  } cases[] = {{"App::Cls", "class App::Cls", 0},
               {"App::Title", "const string", 0},
               {"App::Other", "vconst", 0},
               {"App::Logo", "resource Resources::Bitmap", 0},
               {"App::Logo2", "vresource Resources::Bitmap", 0},
               {"App::Logo3", "vresource Resources::Bitmap", 0},
               {"App::Auto", "autoobject App::Cls", 0},
               {"App::Auto2", "vautoobject App::Cls", 0},
               {"App::Mode", "enum", 0},
               {"App::Flags", "set", 0},
               {"Core::Bare", "enum", 1},
               {"Core::Told", "enum", 0}};
  for (const Case& c : cases) {
    const int i = IndexOf(shell, c.label);
    ASSERT_GE(i, 0) << c.label;
    EXPECT_EQ(Text(shell.GetItem(i)->type), c.type) << c.label;
    EXPECT_EQ(shell.GetItem(i)->framework, c.framework) << c.label;
  }
}

TEST_F(Browser, FiltersNarrowTheTreeToMatchesAndTheirChains) {
  Add(u"Bar", IdCLAS);
  Add(u"Barn", IdCLAS);
  Add(u"Foobar", IdCLAS);
  Add(u"Zed", IdCLAS);
  // App::Zed gets one child that matches "*bar" and one that does not, while App::Yon gets only a
  // matching one. That decides which of the two shows a box.
  Add(u"ZedBar", IdCLAS, {{AttrSuperClass, u"App::Zed"}});
  Add(u"ZedOther", IdCLAS, {{AttrSuperClass, u"App::Zed"}});
  Add(u"Yon", IdCLAS);
  Add(u"YonBar", IdCLAS, {{AttrSuperClass, u"App::Yon"}});
  // Two variants that name each other lead to no top-level member. They stay out of every list
  // below, and following their chain has to end.
  Add(u"Loop1", IdVCLA, {{AttrVariantOf, u"App::Loop2"}});
  Add(u"Loop2", IdVCLA, {{AttrVariantOf, u"App::Loop1"}});
  VBrowserShell shell;
  shell.Browse(&storage);
  struct Case {
    const char16_t* filter;
    std::vector<std::string> rows;
  } cases[] = {
      // A chain that hides nothing shows no box; one that hides a misfit offers a closed one.
      {u"*bar", {"Classes c", "App::Bar bh", "App::Foobar bh", "App::Yon bh", "App::YonBar bae", "App::Zed bg",
                 "App::ZedBar bbe"}},
      {u"  *BAR ", {"Classes c", "App::Bar bh", "App::Foobar bh", "App::Yon bh", "App::YonBar bae", "App::Zed bg",
                    "App::ZedBar bbe"}},
      {u"bar", {"Classes c", "App::Bar bh", "App::Barn bh", "App::Foobar bh", "App::Yon bh", "App::YonBar bae",
                "App::Zed bg", "App::ZedBar bbe"}},
      {u"?pp::bar", {"Classes c", "App::Bar be"}},
      {u"zedbar", {"Classes c", "App::Zed bg", "App::ZedBar bbe"}},
      {u"nothing", {"Classes c"}},
  };
  // Each filter replaces the one before. Without a wildcard the text may stand anywhere in the
  // label, so "bar" keeps App::Barn. With one, the pattern must cover the whole label: "*bar"
  // drops App::Barn, and "?pp::bar" keeps App::Bar alone. Case and outer spaces do not count.
  for (const Case& c : cases) {
    shell.SetFilter(c.filter);
    EXPECT_EQ(Rows(shell), c.rows) << Text(c.filter);
  }
  shell.SetFilter(u"*bar");
  // App::Zed does not match the filter itself and is listed only as the parent of App::ZedBar,
  // hence its unfit mark.
  const int zed = IndexOf(shell, "App::Zed");
  EXPECT_EQ(shell.GetItem(zed)->unfit, 1);
  EXPECT_EQ(shell.GetItem(zed + 1)->fits, 1);
  // Opened by the user, a member shows all it derives, the misfits marked.
  shell.Toggle(zed);
  EXPECT_EQ(Rows(shell), (std::vector<std::string>{"Classes c", "App::Bar bh", "App::Foobar bh", "App::Yon bh",
                                                   "App::YonBar bae", "App::Zed bf", "App::ZedBar bbh",
                                                   "App::ZedOther bbe"}));
  EXPECT_EQ(shell.GetItem(zed + 2)->unfit, 1);
}

TEST_F(Browser, CopyAndDeriveFollowTheMembersKind) {
  Add(u"A", IdCLAS);
  Add(u"V", IdVCLA, {{AttrVariantOf, u"App::A"}});
  Add(u"Mode", IdENUM);
  Add(u"Title", IdCONS, {{AttrConstantType, u"string"}});
  VBrowserShell shell;
  shell.Browse(&storage);
  // App::V is in the list only while App::A is open.
  shell.Toggle(1);
  // Only a plain class can be derived from. Classes, constants and variants of a class can get a
  // further variant, while an enumeration can just be copied.
  struct Case {
    const char* label;
    int copy, derive, variant;
  } cases[] = {{"Classes", 0, 0, 0}, {"App::A", 1, 1, 1}, {"App::V", 1, 0, 1}, {"App::Mode", 1, 0, 0},
               {"App::Title", 1, 0, 1}};
  for (const Case& c : cases) {
    const int i = IndexOf(shell, c.label);
    ASSERT_GE(i, 0) << c.label;
    EXPECT_EQ(shell.CanCopy(i), c.copy) << c.label;
    EXPECT_EQ(shell.CanDerive(i), c.derive) << c.label;
    EXPECT_EQ(shell.CanDeriveVariant(i), c.variant) << c.label;
  }
  VCourier courier;
  EXPECT_EQ(shell.Copy(IndexOf(shell, "App::Mode"), &courier), 1);
  ASSERT_EQ(courier.GetContent().GetSize(), 1);
  EXPECT_EQ(courier.GetContent().Get(0), IdENUM);
  // A category row and an index below zero copy nothing.
  EXPECT_EQ(shell.Copy(0, &courier), 0);
  EXPECT_EQ(shell.Copy(-1, &courier), 0);
  // A row whose member went away offers nothing.
  const int mode = IndexOf(shell, "App::Mode");
  delete storage.FindTag(VPath(u"App::Mode"));
  EXPECT_EQ(shell.CanCopy(mode), 0);
  EXPECT_EQ(shell.Copy(mode, &courier), 0);
}

TEST_F(Browser, OnlyUnitAndRootChangesOfDerivationsRefreshOnceAfterTheCommand) {
  const VString brick = u"<10,10,210,50>";
  Add(u"Base", IdCLAS, {{AttrDescription, VString()}, {AttrBricksRect, brick}});
  Add(u"Plain", IdCLAS, {{AttrDescription, VString()}, {AttrBricksRect, brick}});
  AddEntity(storage.FindTag(VPath(u"App::Plain")), u"Count", IdVARI,
            {{AttrType, u"int32"}, {AttrDescription, VString()}, {AttrBricksRect, brick}});
  Add(u"Auto", IdAUOB, {{AttrClass, u"App::Base"}, {AttrDescription, VString()}, {AttrBricksRect, brick}});
  AddEntity(storage.GetTree(), u"Prof", IdPROF);
  auto root = std::make_unique<VRootShell>(&storage, &sink);
  auto* unit = new VUnitShell(app);
  root->Attach(unit);
  unit->Focus(1);
  VBrowserShell shell;
  shell.Browse(&storage);
  RefreshCounter counter;
  shell.Attach(&counter);

  ASSERT_EQ(unit->Cmd(new VMembersEnumIfc::VRenameMember(u"Base", u"Root", 0)), 1);
  EXPECT_EQ(counter.count, 1);
  EXPECT_GE(IndexOf(shell, "App::Root"), 0);
  // Another class for the autoobject changes the type its row shows, so this command refreshes the
  // list. The new description after it does not.
  ASSERT_EQ(unit->Cmd(new VAttrsEnumIfc::VChangeValue(u"Auto", VAttrName(u"Class"), u"App::Plain")), 1);
  EXPECT_EQ(counter.count, 2);
  EXPECT_EQ(Text(shell.GetItem(IndexOf(shell, "App::Auto"))->type), "autoobject App::Plain");
  ASSERT_EQ(unit->Cmd(new VAttrsEnumIfc::VChangeValue(u"Auto", VAttrName(u"Description"), u"told")), 1);
  EXPECT_EQ(counter.count, 2);
  // Undo runs backwards: first the description, which leaves the count at 2, then the class value,
  // which raises it to 3. The rename stays in force.
  unit->Undo();
  EXPECT_EQ(counter.count, 2);
  unit->Undo();
  EXPECT_EQ(counter.count, 3);

  // A member of a class is no unit-level member.
  auto* cls = new VClassShell(dynamic_cast<VEntity*>(storage.FindTag(VPath(u"App::Plain"))));
  root->Attach(cls);
  cls->Focus(1);
  // Count lies inside App::Plain, one level below the unit's own members, so its rename leaves the
  // count at 3.
  ASSERT_EQ(cls->Cmd(new VMembersEnumIfc::VRenameMember(u"Count", u"Total", 0)), 1);
  EXPECT_EQ(counter.count, 3);
  shell.Detach(&counter);
}

}  // namespace
