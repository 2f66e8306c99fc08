/*
 * Checks the shells for enumerations, sets and profiles: which couriers they let in, and how each
 * is wired to the selection that is its main shell. The first test asks CanPaste for combinations
 * of kinds and modes; the second sends a removal through a shell and sees the selection follow.
 */
#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

#include "ShellTesting.h"

namespace {

static_assert(!std::is_copy_constructible_v<VEnumShell> && !std::is_copy_constructible_v<VSetShell> &&
                  !std::is_copy_constructible_v<VProfileShell>,
              "a copy would share the attached handlers");

// A courier holding one new entity of each kind given.
std::unique_ptr<VCourier> CourierOf(std::initializer_list<int> kinds) {
  auto courier = std::make_unique<VCourier>();
  int n = 0;
  for (int kind : kinds) {
    // The running number gives the items of one courier different names.
    VEntity entity(VString(u"m") + VString::Int(n++), kind);
    courier->Add(&entity);
  }
  return courier;
}

TEST(ItemsShells, PasteTakesEnumeratorsOrMacrosAndNotesInCopyModeOnly) {
  VRoot root;
  auto* unit = new VUnitEntity(u"App");
  root.Add(unit, nullptr);
  VEnumShell enums(AddEntity(unit, u"Colors", IdENUM));
  VSetShell sets(AddEntity(unit, u"Styles", IdSET));
  VProfileShell profiles(AddEntity(&root, u"Prof", IdPROF));
  // The order must match the three columns of accepted below.
  VMembersEnumIfc* shells[] = {&enums, &sets, &profiles};
  // Enumerations and sets take enumerators, profiles take macros, and the notes go along with
  // either. A single foreign kind refuses the whole courier: a macro with an enumerator suits none
  // of the three. Each mode other than copy gives 0 even for kinds that fit.
  const struct {
    std::initializer_list<int> kinds;
    int mode;
    int accepted[3];  // enumeration, set, profile
  } cases[] = {
      {{IdENUI}, VMembersEnumIfc::dmCopy, {1, 1, 0}},
      {{IdENUI}, VMembersEnumIfc::dmDerive, {0, 0, 0}},
      {{IdENUI}, VMembersEnumIfc::dmVariant, {0, 0, 0}},
      {{IdENUI}, VMembersEnumIfc::dmInstantiate, {0, 0, 0}},
      {{IdENUI, IdNOGR, IdNOLE, IdNOAR}, VMembersEnumIfc::dmCopy, {1, 1, 0}},
      {{IdMACR, IdNOAR}, VMembersEnumIfc::dmCopy, {0, 0, 1}},
      {{IdMACR}, VMembersEnumIfc::dmDerive, {0, 0, 0}},
      {{IdMACR, IdENUI}, VMembersEnumIfc::dmCopy, {0, 0, 0}},
      {{IdCLAS}, VMembersEnumIfc::dmCopy, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    auto courier = CourierOf(c.kinds);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(shells[i]->CanPaste(courier.get(), c.mode), c.accepted[i])
          << "shell " << i << " mode " << c.mode << " first kind " << *c.kinds.begin();
  }
  // A null courier is answered with 0, even in copy mode.
  EXPECT_EQ(enums.CanPaste(static_cast<VCourier*>(nullptr), VMembersEnumIfc::dmCopy), 0);
}

TEST(ItemsShells, TheComposerModelIsTheFirstHandlerAndHearsTheMemberCommands) {
  VRoot root;
  auto* unit = new VUnitEntity(u"App");
  root.Add(unit, nullptr);
  VEntity* colors = AddEntity(unit, u"Colors", IdENUM);
  AddEntity(colors, u"Red", IdENUI);
  auto* shell = new VEnumShell(colors);
  NamedShell top(u"");
  top.Attach(shell);
  Journal journal;
  Panel panel(journal, "list");
  shell->Attach(&panel);
  // The panel is attached from outside, yet the selection stays in front, so it hears events
  // before the panel does.
  EXPECT_EQ(shell->GetFirst(), shell->GetMainShell());
  EXPECT_EQ(shell->GetPath(), VPath(u"App::Colors"));
  EXPECT_EQ(shell->GetMembersCount(), 1);
  // The caller owns the adapter, hence the unique_ptr.
  std::unique_ptr<VAttrAdapter> adapter(shell->GetAdapter(u"Red"));
  EXPECT_NE(dynamic_cast<VEnumeratorAdapter*>(adapter.get()), nullptr);
  auto* select = dynamic_cast<VSelectShell*>(shell->GetMainShell());
  ASSERT_NE(select, nullptr);
  select->Select(u"Red", 1);
  // Sent to the shell and not to the selection, so the selection can only learn of it from the
  // events coming down. Both must end up empty.
  ASSERT_EQ(shell->Cmd(new VMembersEnumIfc::VRemoveMember(u"Red")), 1);
  EXPECT_EQ(select->GetSelectedCount(), 0);
  EXPECT_EQ(shell->GetMembersCount(), 0);
  // The panel is destroyed before top and the shell attached to it, so it has to be unlinked here.
  shell->Detach(&panel);
}

}  // namespace
