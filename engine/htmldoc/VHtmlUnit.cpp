/*
 * Writes the page of one unit. Write sorts the members that have a link target by kind and stops
 * before any output when there are none and the unit has no description. Otherwise the class tree
 * comes first, then the boxes of links, the unit's description and the definitions those boxes
 * lead to. Classes get no definition here, because their links go to pages of their own.
 */
#include "htmldoc/VHtmlUnit.h"

#include "htmldoc/VHtmlClassTree.h"
#include "model/VEntity.h"
#include "model/VPath.h"

int VHtmlUnit::Write(const VString& unitPath) {
  VStringList classes(1), enums(1), sets(1), constants(1), resources(1), autoObjects(1);
  struct {
    int id;
    VStringList* list;
  } const kinds[] = {{IdCLAS, &classes},   {IdENUM, &enums},     {IdSET, &sets},
                     {IdCONS, &constants}, {IdRESO, &resources}, {IdAUOB, &autoObjects}};
  if (VEntity* unit = FindEntity(unitPath)) {
    for (VEntity* child = VEntity::FindNext(unit, 0, nullptr); child; child = VEntity::FindNext(unit, 0, child)) {
      const VString path = child->GetPath();
      // The test that decides about links also decides about the page, so a member listed here has
      // a target and a link to a member finds its definition.
      if (MapUnitMemberRef(path).Length() == 0) continue;
      for (const auto& kind : kinds)
        if (child->GetEntityID() == kind.id) kind.list->Add(path);
    }
  }
  struct {
    VStringList* list;
    const char16_t* title;
  } const boxes[] = {{&enums, u"Enumerations"},
                     {&sets, u"Sets"},
                     {&constants, u"Constants"},
                     {&resources, u"Resources"},
                     {&autoObjects, u"Auto Objects"}};
  // Classes are counted apart because they fill the first row as a tree; this sum decides whether
  // the second row is opened at all.
  int others = 0;
  for (const auto& box : boxes) others += box.list->GetCount();
  if (classes.GetCount() == 0 && others == 0 && GetDescriptionOf(unitPath).Length() == 0) return 0;

  const VString caption = VString(u"Unit %0").Format(unitPath);
  WriteHead(caption);
  WriteCaption(caption);
  Generator->Attr(u"ALIGN=center CELLPADDING=8 CELLSPACING=0").EnterTABLE();
  if (classes.GetCount() > 0) {
    Generator->EnterTR().Attr(u"ALIGN=center VALIGN=top").EnterTD();
    Generator->Attr(u"ALIGN=center CELLPADDING=4 CELLSPACING=0").EnterTABLE(u"Members");
    Generator->EnterTR().EnterTH(u"Members").Put(u"Class Overview");
    Generator->LeaveTH().LeaveTR();
    Generator->EnterTR().EnterTD();
    // The tree shares this page's generator, so its output lands in the cell just opened.
    VHtmlClassTree tree(Storage, Options, Generator, LogSink);
    tree.WriteUnitClasses(unitPath);
    Generator->LeaveTD().LeaveTR().LeaveTABLE();
    Generator->LeaveTD().LeaveTR();
  }
  if (others > 0) {
    Generator->EnterTR().EnterTD();
    Generator->Attr(u"ALIGN=center CELLPADDING=8 CELLSPACING=0").EnterTABLE().EnterTR();
    for (const auto& box : boxes) {
      if (box.list->GetCount() == 0) continue;
      Generator->Attr(u"ALIGN=center VALIGN=top").EnterTD();
      WriteTable(box.list, box.title);
      Generator->LeaveTD();
    }
    Generator->LeaveTR().LeaveTABLE();
    Generator->LeaveTD().LeaveTR();
  }
  Generator->LeaveTABLE();

  WriteDescription(unitPath);
  // Enumerations and sets have items to list, so they take the longer form; the other kinds need
  // just declaration and description.
  WriteEnumDefs(&enums);
  WriteEnumDefs(&sets);
  WriteDefs(&constants);
  WriteDefs(&resources);
  WriteDefs(&autoObjects);
  WriteFoot();
  return 1;
}

void VHtmlUnit::WriteTable(VStringList* paths, const VString& title) {
  WriteMemberBox(title, paths, &VHtmlWriter::MapUnitMemberRef);
}

namespace {

// The anchor of a unit member: its name after the unit's "::".
VString AnchorOf(const VString& path) {
  // For "Core::Colors" the separator is found at 4 and the first 6 characters go, leaving
  // "Colors", the part that MapUnitMemberRef puts after the "#". A path without a separator is its
  // own anchor.
  const int at = path.Find(VPath::DoubleColon);
  return at < 0 ? path : path.Remove(0, at + VPath::DoubleColon.Length());
}

}  // namespace

void VHtmlUnit::WriteDefs(VStringList* paths) {
  for (int i = 0; i < paths->GetCount(); ++i) WriteDef(paths->GetString(i), AnchorOf(paths->GetString(i)));
}

void VHtmlUnit::WriteEnumDefs(VStringList* paths) {
  for (int i = 0; i < paths->GetCount(); ++i) WriteEnumDef(paths->GetString(i), AnchorOf(paths->GetString(i)));
}

// Items are collected before any output, so that an enumeration with no described item gets no
// empty table.
void VHtmlUnit::WriteEnumDef(const VString& path, const VString& id) {
  VStringList items(1);
  if (VEntity* entity = FindEntity(path)) {
    for (VEntity* item = VEntity::FindNext(entity, IdENUI, nullptr); item;
         item = VEntity::FindNext(entity, IdENUI, item))
      if (GetDescriptionOf(item->GetPath()).Length() > 0) items.Add(item->GetName());
  }
  Generator->EnterDIV(id, u"Definition");
  WriteDeclaration(path);
  WriteDescription(path);
  if (items.GetCount() > 0) {
    Generator->EnterDIV(VString::Empty, u"Description");
    WriteItemsTable(u"Items", &items, path, VPath::Point);
    Generator->LeaveDIV();
    Generator->EnterP().Put(u"&nbsp");
    Generator->LeaveP();
  }
  Generator->LeaveDIV();
}
