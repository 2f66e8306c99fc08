/*
 * Writes the one page on which profiles and macros are documented. Write collects the names first,
 * so that a project without profiles causes no output, then sets the boxes of links side by side
 * in one table row and the definitions below. A macro has no definition block of its own: its link
 * leads to a profile that holds it.
 */
#include "htmldoc/VHtmlProfiles.h"

#include "model/VEntity.h"
#include "model/VPath.h"
#include "model/VStorage.h"

int VHtmlProfiles::Write() {
  VStringList profiles(1), macros(1);
  VTag* root = Storage->GetTree();
  for (VEntity* profile = VEntity::FindNext(root, IdPROF, nullptr); profile;
       profile = VEntity::FindNext(root, IdPROF, profile)) {
    profiles.Add(profile->GetName());
    // A macro name found in several profiles is listed once.
    for (VEntity* macro = VEntity::FindNext(profile, IdMACR, nullptr); macro;
         macro = VEntity::FindNext(profile, IdMACR, macro))
      if (macros.IndexOf(macro->GetName()) < 0) macros.Add(macro->GetName());
  }
  if (profiles.GetCount() == 0) return 0;

  WriteHead(u"Profiles and Macros");
  WriteCaption(u"Profiles and Macros");
  Generator->Attr(u"ALIGN=center CELLPADDING=8 CELLSPACING=0").EnterTABLE().EnterTR();
  WriteProfileTable(&profiles);
  if (macros.GetCount() > 0) WriteMacroTable(&macros);
  Generator->LeaveTR().LeaveTABLE();
  WriteProfileDefs(&profiles);
  WriteFoot();
  return 1;
}

void VHtmlProfiles::WriteProfileTable(VStringList* names) {
  Generator->Attr(u"ALIGN=center VALIGN=top").EnterTD();
  WriteMemberBox(u"Profiles", names, &VHtmlWriter::MapProfileRef);
  Generator->LeaveTD();
}

void VHtmlProfiles::WriteMacroTable(VStringList* names) {
  Generator->Attr(u"ALIGN=center VALIGN=top").EnterTD();
  WriteMemberBox(u"Macros", names, &VHtmlWriter::MapMacroRef);
  Generator->LeaveTD();
}

// The name serves as the id too, since MapProfileRef puts the bare name after the "#".
void VHtmlProfiles::WriteProfileDefs(VStringList* names) {
  for (int i = 0; i < names->GetCount(); ++i) WriteProfileDef(names->GetString(i), names->GetString(i));
}

// Macros without a description stay out of the table, whatever ExcludeUndescribed says, as their
// row would have an empty second column.
void VHtmlProfiles::WriteProfileDef(const VString& profile, const VString& id) {
  VStringList macros(1);
  if (VEntity* entity = FindEntity(profile)) {
    for (VEntity* macro = VEntity::FindNext(entity, IdMACR, nullptr); macro;
         macro = VEntity::FindNext(entity, IdMACR, macro))
      if (GetDescriptionOf(profile + VPath::DoubleColon + macro->GetName()).Length() > 0) macros.Add(macro->GetName());
  }
  Generator->EnterDIV(id, u"Definition");
  WriteDeclaration(profile);
  WriteDescription(profile);
  if (macros.GetCount() > 0) {
    Generator->EnterP(u"Description");
    WriteItemsTable(u"Macros", &macros, profile, VPath::DoubleColon);
    Generator->LeaveP();
  }
  Generator->LeaveDIV();
}
