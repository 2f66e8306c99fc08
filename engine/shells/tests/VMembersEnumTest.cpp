/*
 * Exercises the enumeration that presents the entities below a tag as a numbered list of members.
 * A small subclass opens its operations, and helpers build owner trees in which attributes stand
 * between the members, so that a position expected in a test also proves that attributes are
 * skipped. Most tests change the list through the enumeration and then check names, indexes and
 * modified counts on the owner itself. The later ones work from tables: one for the shapes derived
 * from a member's literals, one for the permissions that follow from kind, name and storage.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ShellTesting.h"
#include "model/Model.h"

namespace {

// Opens the operations the member commands and shells call.
class Members : public VMembersEnum {
public:
  using VMembersEnum::VMembersEnum;
  using VMembersEnum::CanRenameMemberTo;
  using VMembersEnum::CountMembers;
  using VMembersEnum::GetEntity;
  using VMembersEnum::InsertMember;
  using VMembersEnum::IsAttrIdentifier;
  using VMembersEnum::RemoveMember;
  using VMembersEnum::RenameMember;
  using VMembersEnum::RestackMember;
  using VMembersEnum::RestoreMember;
  using VMembersEnum::StoreMember;
};

// The owner takes the new entity, and callers only borrow the returned pointer; nothing here
// deletes it. With an empty attribute name the value is ignored and the member stays without
// attributes.
VEntity* AddMember(VTag* owner, const char16_t* name, int kind, const VString& attribute = VString(),
                   const VString& value = VString()) {
  auto* member = new VEntity(name, kind);
  owner->Add(member, nullptr);
  if (attribute.Length() > 0) member->Add(new VAttribute(attribute, value), nullptr);
  return member;
}

// The member names in enumeration order.
std::vector<std::string> Names(VMembersEnum& members) {
  std::vector<std::string> names;
  // Goes through the index lookup for each position, so comparing the result checks the lookup as
  // well as the order.
  for (int i = 0; i < members.GetMembersCount(); ++i) names.push_back(Text(members.GetMemberDescr(i).name));
  return names;
}

using NameList = std::vector<std::string>;

// A class with attributes standing between its members, which count for nothing.
std::unique_ptr<VEntity> MakeClass() {
  std::unique_ptr<VEntity> owner(new VEntity(u"View", IdCLAS));
  // Makes the first child an attribute: A is child 1 but member 0. With the attribute added after
  // each member, member i is child 2i + 1, so C is member 2 and child 5.
  owner->Add(new VAttribute(AttrDescription, u"a view"), nullptr);
  for (const char16_t* name : {u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H"}) {
    AddMember(owner.get(), name, IdVARI, AttrType, u"int32");
    owner->Add(new VAttribute(VString(u"#") + name, u""), nullptr);
  }
  // Building the tree may leave modified marks; clearing them lets a later count of 1 be put down
  // to the operation under test.
  owner->ClearModified();
  return owner;
}

// The order of the two fields matters: members is built from the raw pointer that owner already
// holds, and is destroyed before it.
struct ClassMembers : ::testing::Test {
  std::unique_ptr<VEntity> owner = MakeClass();
  Members members{owner.get()};
};

TEST_F(ClassMembers, IndexAndNameLookupsAgreeInAnyOrderOfRequests) {
  ASSERT_EQ(members.GetMembersCount(), 8);
  const NameList all = {"A", "B", "C", "D", "E", "F", "G", "H"};
  // Repeats, short steps both ways, jumps and requests past either end.
  for (int index : {5, 5, 7, 6, 0, 7, 2, -1, 8, 3, 1, 100, 4, 0}) {
    VEntity* member = members.GetEntity(index);
    if (index < 0 || index >= 8) {
      EXPECT_EQ(member, nullptr) << index;
      continue;
    }
    ASSERT_NE(member, nullptr) << index;
    EXPECT_EQ(Text(member->GetName()), all[static_cast<size_t>(index)]) << index;
  }
  // Lookups by name and by index alternate from here on, since either kind must give right answers
  // after the other.
  EXPECT_EQ(members.FindMember(u"F"), 5);
  EXPECT_EQ(Text(members.GetMemberDescr(4).name), "E");
  EXPECT_EQ(members.FindMember(u"C"), 2);
  EXPECT_EQ(members.FindMember(u"#C"), -1);  // an attribute is no member
  EXPECT_EQ(members.FindMember(u"Z"), -1);
  EXPECT_EQ(Text(members.GetEntity(3)->GetName()), "D");
}

TEST_F(ClassMembers, DescriptionCarriesTypeAndBasePermissions) {
  VMemberDescr descr = members.GetMemberDescr(u"B");
  EXPECT_EQ(Text(descr.name), "B");
  EXPECT_EQ(descr.kind, IdVARI);
  EXPECT_EQ(Text(descr.type), "int32");
  // The icon type is the same text as the type for a plain variable.
  EXPECT_EQ(Text(descr.iconType), "int32");
  EXPECT_EQ(descr.state, VMemberDescr::mdNew);
  EXPECT_EQ(descr.permissions, 2311);

  // An unknown name gives a description whose state is still mdNew, so only the kind of 0 tells it
  // from a real member.
  VMemberDescr none = members.GetMemberDescr(u"Z");
  EXPECT_EQ(none.kind, 0);
  EXPECT_EQ(none.state, VMemberDescr::mdNew);
  EXPECT_EQ(none.permissions, 0);
  EXPECT_EQ(members.GetEnumEntityId(), IdCLAS);
  EXPECT_EQ(Text(members.GetEntityPath(u"B")), Text(owner->Find(u"B")->GetPath(0)));
  EXPECT_EQ(members.GetEntityPath(u"Z").Length(), 0);
}

TEST_F(ClassMembers, InsertGoesBeforeTheMemberAtThePositionOrAppends) {
  // Starts at -1 to prove that the call writes it. The second insertion passes nullptr, as the
  // result is optional.
  int cover = -1;
  // Position 8 equals the member count, so there is no member to go before and the new one is
  // appended.
  ASSERT_EQ(members.InsertMember(new VEntity(u"Last", IdVARI), 8, VString(), 0, &cover), 1);
  EXPECT_EQ(cover, 0);
  // Position 0 means before A, whatever attributes stand in front of A among the children. A then
  // moves from 0 to 1.
  ASSERT_EQ(members.InsertMember(new VEntity(u"First", IdVARI), 0, VString(), 0, nullptr), 1);
  EXPECT_EQ(members.FindMember(u"A"), 1);
  EXPECT_EQ(members.FindMember(u"First"), 0);
  EXPECT_EQ(members.GetMembersCount(), 10);
  EXPECT_EQ(Names(members), (NameList{"First", "A", "B", "C", "D", "E", "F", "G", "H", "Last"}));
  EXPECT_EQ(owner->Find(u"Last")->GetModified(), 1);
  EXPECT_EQ(owner->Find(u"Last")->GetOwner(), owner.get());

  Members detached(nullptr);
  // Can live on the stack because an insertion without a tag answers 0 and leaves the entity with
  // the caller.
  VEntity orphan(u"X", IdVARI);
  EXPECT_EQ(detached.InsertMember(&orphan, 0, VString(), 0, nullptr), 0);
}

TEST_F(ClassMembers, RemovalKeepsTheOwnerModifiedAndNamesTheMemberWithoutItsAddress) {
  VEntity* removed = members.GetEntity(u"C");
  // Taken while the member is still in the owner. After the removal the pointer is not used again;
  // only identities are compared.
  const VMemberIdentity before(removed);
  int cover = -1;
  VMemberIdentity identity = members.RemoveMember(u"C", &cover);
  ASSERT_TRUE(identity);
  EXPECT_TRUE(identity == before);
  EXPECT_EQ(cover, 0);
  EXPECT_GE(owner->GetModifiedState(), 1);
  EXPECT_EQ(members.GetMembersCount(), 7);
  EXPECT_EQ(members.FindMember(u"D"), 2);

  // New members, whatever block the pool hands them, are not the removed one.
  for (int i = 0; i < 4; ++i) {
    // Has the name and kind of the removed member and is freed at the end of each round, so
    // neither these nor a reused address may make the identity match.
    std::unique_ptr<VEntity> next(new VEntity(u"C", IdVARI));
    EXPECT_FALSE(identity.Is(next.get()));
  }
  EXPECT_FALSE(members.RemoveMember(u"C", nullptr));
  // A default identity stands for no member and so must not match a living one.
  EXPECT_FALSE(VMemberIdentity().Is(members.GetEntity(0)));
}

TEST_F(ClassMembers, RenameKeepsPlaceAndCountsAsChange) {
  // A is taken by another member, so the answer is 0; Q is free, so it is 1.
  EXPECT_EQ(members.CanRenameMemberTo(u"B", u"A"), 0);
  EXPECT_EQ(members.CanRenameMemberTo(u"B", u"Q"), 1);
  VEntity* renamed = members.RenameMember(u"B", u"Q", nullptr);
  ASSERT_NE(renamed, nullptr);
  EXPECT_EQ(members.FindMember(u"Q"), 1);
  EXPECT_EQ(members.FindMember(u"B"), -1);
  EXPECT_EQ(renamed->GetModified(), 1);
  // B no longer exists after the first rename, and a missing source gives nullptr.
  EXPECT_EQ(members.RenameMember(u"B", u"R", nullptr), nullptr);
}

TEST_F(ClassMembers, RestackMovesAmongMembersOnly) {
  struct Case {
    const char16_t* name;
    // Counted in members: positive moves towards the end, negative towards the start. B at 1 moved
    // by 2 lands at 3, giving A, C, D, B; E at 4 moved by -3 lands at 1. The constant roTopMost
    // means the last place and roBackMost the first.
    int distance;
    // Zero when the member already stands at the wanted end or does not exist; the order must then
    // be unchanged.
    int result;
    NameList order;
  };
  const Case cases[] = {
      {u"H", VMembersEnumIfc::roTopMost, 0, {"A", "B", "C", "D", "E", "F", "G", "H"}},
      {u"A", VMembersEnumIfc::roBackMost, 0, {"A", "B", "C", "D", "E", "F", "G", "H"}},
      {u"A", VMembersEnumIfc::roTopMost, 1, {"B", "C", "D", "E", "F", "G", "H", "A"}},
      {u"F", VMembersEnumIfc::roBackMost, 1, {"F", "A", "B", "C", "D", "E", "G", "H"}},
      {u"B", 2, 1, {"A", "C", "D", "B", "E", "F", "G", "H"}},
      {u"E", -3, 1, {"A", "E", "B", "C", "D", "F", "G", "H"}},
      {u"Z", 1, 0, {"A", "B", "C", "D", "E", "F", "G", "H"}},
  };
  for (const Case& c : cases) {
    // Assigning the new class destroys the old one, to which members still points, so the tag has
    // to be set before members is used again.
    owner = MakeClass();
    members.SetMembersEnumTag(owner.get());
    EXPECT_EQ(members.RestackMember(c.name, c.distance), c.result) << Text(c.name);
    EXPECT_EQ(Names(members), c.order) << Text(c.name);
    if (c.result) {
      EXPECT_EQ(owner->GetModifiedState(), 1) << Text(c.name);
    }
  }
}

TEST(MembersEnum, RestackOfTheFirstOfThreeToTheTop) {
  VEntity owner(u"Colors", IdENUM);
  for (const char16_t* name : {u"Red", u"Green", u"Blue"}) AddMember(&owner, name, IdENUI);
  Members members(&owner);
  // Without attributes in between, Red goes from 0 to 2. The second call finds it there already
  // and answers 0.
  EXPECT_EQ(members.RestackMember(u"Red", VMembersEnumIfc::roTopMost), 1);
  EXPECT_EQ(members.FindMember(u"Red"), 2);
  EXPECT_EQ(members.RestackMember(u"Red", VMembersEnumIfc::roTopMost), 0);
}

TEST_F(ClassMembers, StoredMemberComesBackAtItsIndexWithItsAttributes) {
  // A second attribute beside the type, to show that the courier carries more than what MakeClass
  // gives each variable.
  owner->Find(u"D")->Add(new VAttribute(AttrBricksRect, u"<1,2,3,4>"), nullptr);
  VCourier courier;
  ASSERT_EQ(members.StoreMember(u"D", &courier), owner->Find(u"D"));
  // Storing leaves the member in the list, so its index can still be read. It must be read before
  // the removal, after which the lookup would give -1.
  const int index = members.FindMember(u"D");
  ASSERT_TRUE(members.RemoveMember(u"D", nullptr));
  int cover = -1;
  VEntity* restored = members.RestoreMember(&courier, index, &cover);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(cover, 0);
  EXPECT_EQ(members.FindMember(u"D"), 3);
  EXPECT_EQ(members.GetMembersCount(), 8);
  EXPECT_EQ(Text(VAttribute::Attribute(restored, AttrBricksRect, VString())), "<1,2,3,4>");
  EXPECT_EQ(Text(VAttribute::Attribute(restored, AttrType, VString())), "int32");
  EXPECT_EQ(restored->GetModified(), 1);

  // An empty courier restores nothing, and a name that is not found stores nothing.
  VCourier empty;
  EXPECT_EQ(members.RestoreMember(&empty, 0, nullptr), nullptr);
  EXPECT_EQ(members.StoreMember(u"Z", &courier), nullptr);
  EXPECT_EQ(members.CopyToCourier(u"Z", &courier), 0);
  EXPECT_EQ(members.CopyToCourier(u"A", &courier), 1);
}

TEST_F(ClassMembers, UniqueNamesCountOnFromTheTrailingNumber) {
  AddMember(owner.get(), u"Button", IdOBJE);
  AddMember(owner.get(), u"Text", IdOBJE);
  AddMember(owner.get(), u"Text3", IdOBJE);
  // Holds a name that no member has but that must not be handed out. Button is taken and Button1
  // avoided, which leaves Button2; Text3 goes on to Text4, while Text gets the first free number,
  // 1. Label is free and comes back as it is.
  VStringVector avoid(u"Button1", -1);
  EXPECT_EQ(Text(members.GetUniqueName(u"Button", avoid, 0, VScanner::MaxToken)), "Button2");
  EXPECT_EQ(Text(members.GetUniqueName(u"Text", VStringVector(), 0, VScanner::MaxToken)), "Text1");
  EXPECT_EQ(Text(members.GetUniqueName(u"Text3", VStringVector(), 0, VScanner::MaxToken)), "Text4");
  EXPECT_EQ(Text(members.GetUniqueName(u"Label", VStringVector(), 0, VScanner::MaxToken)), "Label");
  Members detached(nullptr);
  EXPECT_EQ(detached.GetUniqueName(u"Label", VStringVector(), 0, VScanner::MaxToken).Length(), 0);
}

TEST_F(ClassMembers, AttributeNamesOfTheTagAreReserved) {
  AddMember(owner.get(), u"Note", IdNOGR, AttrDescription, u"the note's text");
  EXPECT_EQ(members.IsAttrIdentifier(AttrDescription), 1);
  EXPECT_EQ(members.IsAttrIdentifier(u"A"), 0);
  EXPECT_EQ(members.IsAttrIdentifier(u"Missing"), 0);
  // Note was added straight to the owner, not through the enumeration, so the members are counted
  // anew before it is looked up.
  members.CountMembers();
  EXPECT_EQ(Text(members.GetMemberComment(u"Note")), "the note's text");
  // A has no description of its own, and that of the owner must not stand in for it.
  EXPECT_EQ(members.GetMemberComment(u"A").Length(), 0);
  EXPECT_EQ(members.GetMemberComment(u"Z").Length(), 0);
}

TEST(MembersEnum, WithoutTagEveryQueryIsEmpty) {
  Members members(nullptr);
  EXPECT_EQ(members.GetMembersCount(), 0);
  EXPECT_EQ(members.FindMember(u"A"), -1);
  EXPECT_EQ(members.GetMemberDescr(0).kind, 0);
  EXPECT_EQ(members.GetMemberShape(0).GetType(), VShape::Empty);
  EXPECT_EQ(members.GetEnumEntityId(), 0);
  EXPECT_FALSE(members.RemoveMember(u"A", nullptr));
  EXPECT_EQ(members.RestackMember(u"A", 1), 0);
  VCourier courier;
  EXPECT_EQ(members.RestoreMember(&courier, 0, nullptr), nullptr);
}

// The composer's boxes and lines, from the members' literals.
TEST(MembersEnum, ShapesFollowTheirMinimaAndLimits) {
  struct Case {
    int kind;
    // Null for a member without any literal, which must get the default shape of its kind.
    const char16_t* attribute;
    const char16_t* value;
    // Lines are at least 60 long. A Point2 of <3,4> has length 5 and is stretched twelvefold to
    // <36,48>; two equal points give a horizontal line, so <5,5> ends at <65,5>. At 2147483647
    // there is no room to the right and the line keeps length zero.
    VShape shape;
    const char16_t* value2 = nullptr;  // of "Point2", beside "Point1"
  };
  // Bricks come out 40 high and 56 to 4096 wide, after swapped edges are put in order. Graphic
  // notes are shrunk in proportion once their area exceeds 2048 by 2048: 8000 by 1000 becomes 5792
  // by 724, but 8000 by 100 stays. For the widest bounds the expected width fits a height first
  // raised to 40: 4294967295 by 40 shrinks by about 0.00494 to 21221686 by 0.
  const Case cases[] = {
      {IdVARI, u"Brick", u"<10,20,30,200>", VShape(VRect(10, 20, 66, 60), false)},
      {IdVARI, u"Brick", u"<0,0,5000,10>", VShape(VRect(0, 0, 4096, 40), false)},
      {IdVARI, u"Brick", u"<30,200,10,20>", VShape(VRect(10, 20, 66, 60), false)},
      {IdMETH, u"Brick", u"not a rectangle", VShape(VRect(0, 0, 56, 40), false)},
      {IdMETH, nullptr, nullptr, VShape(VRect(0, 0, 56, 40), false)},
      {IdNOGR, nullptr, nullptr, VShape(VRect(0, 0, 56, 40), false)},
      {IdNOGR, u"Bounds", u"<7,9,4007,4009>", VShape(VRect(7, 9, 2055, 2057), false)},
      {IdNOGR, u"Bounds", u"<0,0,100000,100000>", VShape(VRect(0, 0, 2048, 2048), false)},
      {IdNOGR, u"Bounds", u"<0,0,8000,1000>", VShape(VRect(0, 0, 5792, 724), false)},
      {IdNOGR, u"Bounds", u"<0,0,8000,100>", VShape(VRect(0, 0, 8000, 100), false)},
      {IdNOGR, u"Bounds", u"<-2147483648,0,2147483647,10>",
       VShape(VRect(-2147483647 - 1, 0, -2147483647 - 1 + 21221686, 0), false)},
      {IdNOLE, nullptr, nullptr, VShape(VRect(0, 0, 100, 60), false)},
      {IdNOLE, u"Bounds", u"<5,5,300,200>", VShape(VRect(5, 5, 300, 200), false)},
      {IdNOAR, nullptr, nullptr, VShape(VPoint(0, 0), VPoint(60, 0))},
      {IdNOAR, u"Point1", u"<5,5>", VShape(VPoint(5, 5), VPoint(65, 5)), u"<5,5>"},
      {IdNOAR, u"Point1", u"<2147483647,5>", VShape(VPoint(2147483647, 5), VPoint(2147483647, 5)), u"<2147483647,5>"},
      {IdNOAR, u"Point2", u"<3,4>", VShape(VPoint(0, 0), VPoint(36, 48))},
      {IdNOAR, u"Point2", u"<100,-7>", VShape(VPoint(0, 0), VPoint(100, -7))},
      {IdNOAR, u"Point2", u"<2147483647,2147483647>", VShape(VPoint(0, 0), VPoint(2147483647, 2147483647))},
  };
  for (const Case& c : cases) {
    VEntity owner(u"Unit", IdUNIT);
    VEntity* member = AddMember(&owner, u"M", c.kind, c.attribute ? VString(c.attribute) : VString(),
                                c.value ? VString(c.value) : VString());
    if (c.value2) member->Add(new VAttribute(AttrPoint2, c.value2), nullptr);
    Members members(&owner);
    const VShape shape = members.GetMemberShape(u"M");
    std::string what = Text(c.value ? VString(c.value) : VString(u"(none)"));
    EXPECT_EQ(shape.GetType(), c.shape.GetType()) << what;
    EXPECT_TRUE(shape == c.shape) << what << ": " << shape.GetOutline().left << "," << shape.GetOutline().top << ","
                                  << shape.GetOutline().right << "," << shape.GetOutline().bottom;
  }
}

// A shell that offers the enumeration and knows a storage, as the root shell does.
class MembersShell : public NamedShell, public VMembersEnum {
public:
  // The storage is borrowed and may be null, which gives a shell that knows none.
  MembersShell(VTag* tag, VStorage* storage) : NamedShell(u"Root"), VMembersEnum(tag), storage_(storage) {}
  VStorage* GetStorage() const override { return storage_; }

private:
  VStorage* storage_;
};

TEST(MembersEnum, PermissionsByKindAndName) {
  VRoot root;
  AddMember(&root, u"Default", IdLANG);
  AddMember(&root, u"German", IdLANG);
  AddMember(&root, u"Win", IdPROF);
  AddMember(&root, u"Core", IdUNIT);
  AddMember(&root, u"Flat", IdUNIT);
  AddMember(&root, u"Mine", IdUNIT);
  AddMember(&root, u"Note", IdNOGR);
  AddMember(&root, u"Legend", IdNOLE);
  AddMember(&root, u"Arrow", IdNOAR);
  using D = VMemberDescr;
  const int base = 2311;
  const int open = D::permOpen | D::permEnter;
  // The storage matters only for Core and Flat: with it Core loses delete and rename, Flat just
  // rename. Default loses both either way.
  struct Case {
    const char16_t* name;
    int withStorage;
    int without;
  };
  const Case cases[] = {
      {u"Default", base & ~(D::permDelete | D::permRename), base & ~(D::permDelete | D::permRename)},
      {u"German", base, base},
      {u"Win", base | open, base | open},
      {u"Core", (base & ~(D::permDelete | D::permRename)) | open, base | open},
      {u"Flat", (base & ~D::permRename) | open, base | open},
      {u"Mine", base | open, base | open},
      {u"Note", base | open, base | open},
      {u"Legend", base | open, base | open},
      {u"Arrow", base, base},
  };
  VStorage storage(nullptr);
  // Three enumerations share one root: a shell with a storage, a shell without, and one that is no
  // shell at all. The last two must agree.
  MembersShell shell(&root, &storage);
  MembersShell bare(&root, nullptr);
  Members plain(&root);
  for (const Case& c : cases) {
    EXPECT_EQ(shell.GetMemberDescr(c.name).permissions, c.withStorage) << Text(c.name);
    EXPECT_EQ(bare.GetMemberDescr(c.name).permissions, c.without) << Text(c.name);
    EXPECT_EQ(plain.GetMemberDescr(c.name).permissions, c.without) << Text(c.name);
  }
  EXPECT_EQ(shell.GetEnumEntityId(), 0);  // the project root is no entity

  // Panels below find the enumeration by the interface walk.
  NamedShell panel(u"Panel");
  shell.Attach(&panel);
  EXPECT_EQ(FindMembersEnumIfc(&panel), static_cast<VMembersEnumIfc*>(&shell));
  // The panel is declared after the shell and destroyed first, so it has to be detached while both
  // exist.
  shell.Detach(&panel);
}

}  // namespace
