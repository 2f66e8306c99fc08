/*
 * Writes the page of one class: a single table row of boxes leading from the class to its
 * ancestors, followed by the description and the member definitions. Write gathers the documented
 * members and then starts WriteTable, which draws one box and calls itself for the super class.
 * Two lists travel along that recursion: names keeps members visible in ancestors, and Shown stops
 * repeated classes. Shown is not cleared, so an object serves for one page.
 */
#include "htmldoc/VHtmlClass.h"

#include "htmldoc/VHtmlOptions.h"
#include "model/VEntity.h"

VHtmlClass::VHtmlClass(VStorage* storage, VHtmlOptions* options, VHtmlGenerator* generator, VLogSink* sink)
    : VHtmlWriter(storage, options, generator, sink), Shown(1) {}

// Returns 1 even when the path finds no entity; the page then simply has no member definitions.
// Callers therefore decide beforehand whether the class gets a page, as BuildClass does with its
// empty name test.
int VHtmlClass::Write(const VString& classPath) {
  VStringList members(1);
  if (VEntity* cls = FindEntity(classPath)) {
    for (VEntity* child = VEntity::FindNext(cls, 0, nullptr); child; child = VEntity::FindNext(cls, 0, child))
      if (MapClassMemberRef(classPath, child->GetName()).Length() > 0)
        members.Add(classPath + u"." + child->GetName());
  }
  const VString caption = VString(u"Class %0").Format(classPath);
  WriteHead(caption);
  WriteCaption(caption);

  Generator->Attr(u"ALIGN=center CELLPADDING=4 CELLSPACING=8").EnterTABLE().EnterTR().EnterTD();
  // The inner table has one row, left open across the recursion: each class adds its cells to it,
  // and the row is closed after the last ancestor.
  Generator->Attr(u"ALIGN=center CELLPADDING=0 CELLSPACING=0").EnterTABLE().EnterTR();
  VStringList names(1);
  WriteTable(classPath, 0, &names);
  Generator->LeaveTR().LeaveTABLE();
  Generator->LeaveTD().LeaveTR().LeaveTABLE();

  WriteDescription(classPath);
  WriteDefs(&members);
  WriteFoot();
  return 1;
}

void VHtmlClass::WriteTable(const VString& classPath, int ancestor, VStringList* names) {
  // An empty path is the normal end of the chain. The second test handles a circle: if A names B
  // as super class and B names A, the boxes A and B are drawn and the next call for A returns.
  if (classPath.Length() == 0 || Shown.IndexOf(classPath) >= 0) return;
  Shown.Add(classPath);

  VEntity* cls = FindEntity(classPath);
  const bool isClass = cls && cls->GetEntityID() == IdCLAS;
  static const int dataKinds[] = {IdARRA, IdOBJE, IdPROP, IdVARI, 0};
  static const int methodKinds[] = {IdMETH, IdSLOT, 0};
  VStringList data(1), methods(1);
  if (isClass) {
    for (VEntity* child = VEntity::FindNext(cls, 0, nullptr); child; child = VEntity::FindNext(cls, 0, child)) {
      VStringList* list = nullptr;
      if (child->IsEntityID(dataKinds))
        list = &data;
      else if (child->IsEntityID(methodKinds))
        list = &methods;
      else if ((child->GetEntityID() == IdONGE || child->GetEntityID() == IdONSE) && !Options->ExcludeOnGetOnSet)
        list = &methods;
      // Children of other kinds, and onget or onset members when the options exclude them, get no
      // entry.
      if (!list) continue;
      const VString path = classPath + u"." + child->GetName();
      const bool shownBelow = names->IndexOf(child->GetName()) >= 0;
      // An undescribed member is dropped only when the options ask for it and no class drawn
      // earlier lists that name. If "Draw" is described in the class but not in its ancestor, the
      // ancestor's box still shows it.
      if (GetDescriptionOf(path).Length() == 0 && Options->ExcludeUndescribed && !shownBelow) continue;
      list->Add(path);
      if (!shownBelow) names->Add(child->GetName());
    }
  }

  // A path that leads to no class entity still gets a box, in its own style and without members.
  const VString box = !isClass ? u"NoClass" : ancestor ? u"SuperClass" : u"ThisClass";
  VString header;
  // Index 0 exists because empty paths returned above. A leading "$" marks a macro, linked without
  // that sign; the class of this page itself gets no link.
  if (classPath[0] == u'$')
    header = MapMacroRef(classPath.Remove(0, 1));
  else if (ancestor)
    header = MapUnitMemberRef(classPath);

  Generator->Attr(u"ALIGN=center VALIGN=top").EnterTD();
  Generator->Attr(u"CELLSPACING=0 CELLPADDING=4").EnterTABLE(box).EnterTR().EnterTH(box);
  if (header.Length() > 0)
    Generator->EnterA(header, box);
  else
    Generator->EnterSPAN(box);
  Generator->Put(Escape(classPath));
  if (header.Length() > 0)
    Generator->LeaveA();
  else
    Generator->LeaveSPAN();
  Generator->LeaveTH().LeaveTR();
  for (VStringList* list : {&data, &methods}) {
    if (list->GetCount() == 0) continue;
    Generator->EnterTR().Attr(u"ALIGN=left").EnterTD(box);
    WriteTableItems(list, classPath);
    Generator->LeaveTD().LeaveTR();
  }
  Generator->LeaveTABLE().LeaveTD();

  const VString super = GetSuperClassOf(classPath);
  if (super.Length() > 0) {
    Generator->Attr(u"ALIGN=center VALIGN=top").EnterTD();
    Generator->IMG(u"super.gif");
    Generator->LeaveTD();
  }
  // Called even without a super class, since the empty path returns at once and ends the
  // recursion.
  WriteTable(super, 1, names);
}

void VHtmlClass::WriteTableItems(VStringList* paths, const VString& classPath) {
  for (int i = 0; i < paths->GetCount(); ++i) {
    const VString& path = paths->GetString(i);
    // Cuts the class path and the dot: for "Core::Group.Draw" 11 + 1 characters go and "Draw"
    // remains.
    const VString name = path.Remove(0, classPath.Length() + 1);
    const VString target = MapClassMemberRef(classPath, name);
    VEntity* member = FindEntity(path);
    VString text = name;
    if (member && member->GetEntityID() == IdMETH)
      text = name + u"()";
    else if (member && member->GetEntityID() == IdONGE)
      text = VString(u"onget %0").Format(name.Remove(0, 5));
    else if (member && member->GetEntityID() == IdONSE)
      text = VString(u"onset %0").Format(name.Remove(0, 5));
    // A path without an entity has no flags to test and is styled as a new member.
    const VString cls = member && (member->GetMemberFlags() & VEntity::Inherited) ? u"InhMember" : u"NewMember";
    if (target.Length() > 0)
      Generator->EnterA(target, cls).Put(Escape(text));
    else
      Generator->EnterSPAN(cls).Put(Escape(text));
    if (target.Length() > 0)
      Generator->LeaveA();
    else
      Generator->LeaveSPAN();
    Generator->BR();
  }
}

void VHtmlClass::WriteDefs(VStringList* paths) {
  for (int i = 0; i < paths->GetCount(); ++i) {
    const VString& path = paths->GetString(i);
    // Cuts up to and including the first dot, leaving the member name as the second argument.
    WriteDef(path, path.Remove(0, path.Find(u'.') + 1));
  }
}
