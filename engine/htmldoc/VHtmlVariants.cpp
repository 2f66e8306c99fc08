/*
 * Writes languages and styles on a shared page. Write fills the lists in a single pass: the
 * separate ones feed the boxes of links, the joint one the definitions, which therefore follow the
 * order of that list and not the kind. With both kinds missing it stops before any output.
 */
#include "htmldoc/VHtmlVariants.h"

#include "model/VEntity.h"
#include "model/VStorage.h"

int VHtmlVariants::Write() {
  VStringList all(1), languages(1), styles(1);
  // The zero ends the list of kinds.
  static const int kinds[] = {IdLANG, IdSTYL, 0};
  VTag* root = Storage->GetTree();
  for (VEntity* entity = VEntity::FindNext(root, kinds, nullptr); entity;
       entity = VEntity::FindNext(root, kinds, entity)) {
    all.Add(entity->GetName());
    (entity->GetEntityID() == IdLANG ? languages : styles).Add(entity->GetName());
  }
  if (all.GetCount() == 0) return 0;

  WriteHead(u"Languages and Styles");
  WriteCaption(u"Languages and Styles");
  Generator->Attr(u"ALIGN=center CELLPADDING=8 CELLSPACING=0").EnterTABLE();
  struct {
    VStringList* list;
    const char16_t* title;
  } const boxes[] = {{&languages, u"Languages"}, {&styles, u"Styles"}};
  for (const auto& box : boxes) {
    // A kind without entries gets no box.
    if (box.list->GetCount() == 0) continue;
    Generator->Attr(u"ALIGN=center VALIGN=top").EnterTD();
    WriteTable(box.list, box.title);
    Generator->LeaveTD();
  }
  Generator->LeaveTABLE();
  WriteDefs(&all);
  WriteFoot();
  return 1;
}

void VHtmlVariants::WriteTable(VStringList* names, const VString& title) {
  Generator->Attr(u"ALIGN=center CELLPADDING=8 CELLSPACING=0").EnterTABLE().EnterTR();
  Generator->Attr(u"ALIGN=center VALIGN=top").EnterTD();
  WriteMemberBox(title, names, &VHtmlWriter::MapVariantRef);
  Generator->LeaveTD().LeaveTR().LeaveTABLE();
}

// The bare name is the id, matching what MapVariantRef puts after the "#".
void VHtmlVariants::WriteDefs(VStringList* names) {
  for (int i = 0; i < names->GetCount(); ++i) WriteDef(names->GetString(i), names->GetString(i));
}
