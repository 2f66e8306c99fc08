/*
 * Holds what the page writers share: model lookups, link targets, references in texts and
 * recurring HTML blocks. The Map methods return a page with or without an anchor, or empty text
 * when there is nothing to link to, and callers also use that emptiness to decide what gets
 * documented. Descriptions and declarations pass through ProcessText, which asks the Map methods
 * for targets, before they are split into lines and written. Mapping never touches Generator, so a
 * writer without one can still answer for links. Visiting is shared by the recursive class lookups
 * and keeps them from going in circles.
 */
#include "htmldoc/VHtmlWriter.h"

#include "foundation/VFile.h"
#include "htmldoc/VHtmlOptions.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VPath.h"
#include "model/VStorage.h"

namespace {

// ASCII only: an accented letter or a hyphen ends a reference in ProcessText.
bool IsIdentifierChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

bool IsInherited(const VEntity* entity) { return (entity->GetMemberFlags() & VEntity::Inherited) != 0; }

VEntity* AsEntity(VTag* tag) { return dynamic_cast<VEntity*>(tag); }

bool IsKind(const VEntity* entity, int id) { return entity && entity->GetEntityID() == id; }

// The unit that holds a unit member, or null.
VEntity* OwnerUnit(const VEntity* member) {
  VEntity* owner = AsEntity(member->GetOwner());
  return IsKind(owner, IdUNIT) ? owner : nullptr;
}

const VString kLinkOpen(u"<A CLASS=Default HREF=\"%0\">");

}  // namespace

// Marks a class as being searched for as long as the object lives. The destructor takes the mark
// away on early returns and exceptions too, so Visiting is clean for the next lookup.
VHtmlWriter::VVisit::VVisit(VStringList& list, const VString& path) : list_(list), path_(path) { list_.Add(path_); }

VHtmlWriter::VVisit::~VVisit() {
  int index = list_.IndexOf(path_);
  if (index >= 0) list_.Remove(index);
}

VHtmlWriter::VHtmlWriter(VStorage* storage, VHtmlOptions* options, VHtmlGenerator* generator, VLogSink* sink)
    : Storage(storage), Options(options), Generator(generator), LogSink(sink), Visiting(0) {}

VHtmlWriter::~VHtmlWriter() = default;

VString VHtmlWriter::Escape(const VString& text) { return VHtmlGenerator::Escape(text); }

// --- Lookups -----------------------------------------------------------------

VEntity* VHtmlWriter::FindEntity(const VString& path) { return AsEntity(Storage->FindTag(VPath(path))); }

// Trimmed, so a description of blanks alone counts as none. An unknown path gives the same empty
// result.
VString VHtmlWriter::GetDescriptionOf(const VString& path) {
  VEntity* entity = FindEntity(path);
  return entity ? VAttribute::Attribute(entity, AttrDescription, VString::Empty).SimpleTrim() : VString();
}

VString VHtmlWriter::GetSuperClassOf(const VString& path) {
  VEntity* entity = FindEntity(path);
  return IsKind(entity, IdCLAS) ? VAttribute::Attribute(entity, AttrSuperClass, VString::Empty).Trim() : VString();
}

// Looks for the member in the class and then up its superclasses, and prefers one that can be
// linked. If Button's Draw has no description but its superclass's Draw has, the latter is
// returned. When none can be linked, the one found farthest up comes back, so the caller still
// learns that the name exists.
VEntity* VHtmlWriter::FindClassMember(VEntity* cls, const VString& name) {
  if (!cls) return nullptr;
  VEntity* member = AsEntity(cls->Find(name));
  const VString path = cls->GetPath();
  if (member && MapClassMemberRef(path, name).Length() > 0) return member;
  // A class met again means that the superclasses form a circle; the search ends here instead of
  // recursing forever.
  if (Visiting.IndexOf(path) >= 0) return nullptr;
  VEntity* found;
  {
    VVisit visit(Visiting, path);
    found = FindClassMember(FindEntity(VAttribute::Attribute(cls, AttrSuperClass, VString::Empty).Trim()), name);
  }
  return found ? found : member;
}

// Finds where a member was first declared: the recursion reaches the topmost class before any
// class looks at its own members, so the farthest declaration wins over later overrides. Name and
// kind must both match, and entries flagged as inherited do not count as declarations.
VEntity* VHtmlWriter::FindFirstMember(const VString& classPath, VEntity* member) {
  VEntity* cls = FindEntity(classPath);
  if (!IsKind(cls, IdCLAS) || !member || Visiting.IndexOf(classPath) >= 0) return nullptr;
  VVisit visit(Visiting, classPath);
  if (VEntity* found = FindFirstMember(GetSuperClassOf(classPath), member)) return found;
  VEntity* own = AsEntity(cls->Find(member->GetName()));
  if (own && own->GetEntityID() == member->GetEntityID() && !IsInherited(own)) return own;
  return nullptr;
}

// --- Link targets ------------------------------------------------------------

// Described itself, or holding a described child.
int VHtmlWriter::IsDocumented(VEntity* entity) {
  if (VAttribute::Attribute(entity, AttrDescription, VString::Empty).SimpleTrim().Length() > 0) return 1;
  for (VEntity* child = VEntity::FindNext(entity, 0, nullptr); child; child = VEntity::FindNext(entity, 0, child))
    if (VAttribute::Attribute(child, AttrDescription, VString::Empty).SimpleTrim().Length() > 0) return 1;
  return 0;
}

// Room for the five characters of ".html" is kept free, so the limit holds for the whole file
// name. Files and links must both get their names here, or they would differ for long names.
VString VHtmlWriter::PageName(const VString& name) {
  static const VString extension(u".html");
  return VFile::FitName(name, VFile::LongestName - extension.Length()) + extension;
}

// A class Button in unit Core maps to the page of "Core_Button", while an enumeration Colors maps
// to "#Colors" on the page of "Core". The result is empty for other kinds, for members not held
// directly by a unit, for units not chosen and, if the options ask for it, for undescribed
// members.
VString VHtmlWriter::MapUnitMemberRef(const VString& path) {
  static const int kinds[] = {IdRESO, IdCONS, IdCLAS, IdENUM, IdSET, IdAUOB, 0};
  VEntity* entity = FindEntity(path);
  if (!entity || !entity->IsEntityID(kinds)) return VString();
  VEntity* unit = OwnerUnit(entity);
  if (!unit || !Options->IsUnit(unit->GetName())) return VString();
  if (Options->ExcludeUndescribed && !IsDocumented(entity)) return VString();
  if (IsKind(entity, IdCLAS)) return PageName(unit->GetName() + u"_" + entity->GetName());
  return PageName(unit->GetName()) + u"#" + entity->GetName();
}

VString VHtmlWriter::MapUnitRef(const VString& name) {
  if (!Options->IsUnit(name)) return VString();
  VEntity* unit = FindEntity(name);
  if (!IsKind(unit, IdUNIT)) return VString();
  // A unit has a page if it is described or if one member has a link target; the loop ends at the
  // first such member.
  int documented = GetDescriptionOf(name).Length() > 0;
  for (VEntity* child = VEntity::FindNext(unit, 0, nullptr); child && !documented;
       child = VEntity::FindNext(unit, 0, child))
    documented = MapUnitMemberRef(child->GetPath()).Length() > 0;
  return documented ? PageName(name) : VString();
}

VString VHtmlWriter::MapClassMemberRef(const VString& classPath, const VString& name) {
  VEntity* cls = FindEntity(classPath);
  if (!IsKind(cls, IdCLAS)) return VString();
  VEntity* unit = OwnerUnit(cls);
  if (!unit || !Options->IsUnit(unit->GetName())) return VString();
  VEntity* member = AsEntity(cls->Find(name));
  if (!member) return VString();
  // This option drops the two kinds even when they are described, so it is tested on its own.
  if (Options->ExcludeOnGetOnSet && (IsKind(member, IdONGE) || IsKind(member, IdONSE))) return VString();
  if (Options->ExcludeUndescribed &&
      VAttribute::Attribute(member, AttrDescription, VString::Empty).SimpleTrim().Length() == 0)
    return VString();
  return PageName(unit->GetName() + u"_" + cls->GetName()) + u"#" + name;
}

VString VHtmlWriter::MapProfileRef(const VString& name) {
  if (!Options->Profiles || !IsKind(FindEntity(name), IdPROF)) return VString();
  return VString(u"_profiles.html#%0").Format(name);
}

// Leads to the first profile that holds the macro: if that is Debug, the target is
// "_profiles.html#Debug".
VString VHtmlWriter::MapMacroRef(const VString& name) {
  if (!Options->Profiles) return VString();
  VTag* root = Storage->GetTree();
  for (VEntity* profile = VEntity::FindNext(root, IdPROF, nullptr); profile;
       profile = VEntity::FindNext(root, IdPROF, profile))
    if (IsKind(AsEntity(profile->Find(name)), IdMACR))
      return VString(u"_profiles.html#%0").Format(profile->GetName());
  return VString();
}

VString VHtmlWriter::MapVariantRef(const VString& name) {
  if (!Options->Variants) return VString();
  VEntity* entity = FindEntity(name);
  if (!IsKind(entity, IdLANG) && !IsKind(entity, IdSTYL)) return VString();
  return VString(u"_variants.html#%0").Format(name);
}

// Resolves a bare name as seen from the scope, going outwards: the enclosing class with its
// superclasses, its unit, then units, variants and profiles by name. The first target found wins.
VString VHtmlWriter::MapSmartRef(const VString& scope, const VString& name) {
  VEntity* entity = FindEntity(scope);
  while (entity && !IsKind(entity, IdUNIT) && !IsKind(entity, IdCLAS)) entity = AsEntity(entity->GetOwner());
  if (IsKind(entity, IdCLAS)) {
    // A member found here hides anything outside the class with the same name, even if the member
    // itself has no target and the result is empty.
    if (VEntity* member = FindClassMember(entity, name))
      return MapClassMemberRef(member->GetOwner()->GetPath(), name);
    entity = AsEntity(entity->GetOwner());
  }
  if (IsKind(entity, IdUNIT)) {
    VString target = MapUnitMemberRef(entity->GetName() + VPath::DoubleColon + name);
    if (target.Length() > 0) return target;
  }
  VString target = MapUnitRef(name);
  if (target.Length() == 0) target = MapVariantRef(name);
  if (target.Length() == 0) target = MapProfileRef(name);
  return target;
}

// Replaces references by links in one pass. Text before mark is already in the result, and text
// from mark on is still to be copied, so whatever is not recognised passes through unchanged.
// "$name" links a macro, "unit::name" a unit member and "@name" whatever MapSmartRef finds; "@@"
// stands for a plain "@". A macro or member reference that equals the scope is not linked, so a
// block does not point at itself.
VString VHtmlWriter::ProcessText(const VString& text, const VString& scope) {
  const int n = text.Length();
  VString result;
  int mark = 0;
  auto identifierEnd = [&](int from) {
    while (from < n && IsIdentifierChar(text[from])) ++from;
    return from;
  };
  // A link over text[start, end) when there is a target; the mark stays otherwise.
  auto link = [&](const VString& target, int start, int end) {
    if (target.Length() == 0) return;
    result += text.Middle(mark, start - mark) + kLinkOpen.Format(target) + text.Middle(start, end - start) + u"</A>";
    mark = end;
  };
  for (int i = 0; i < n;) {
    const char16_t c = text[i];
    if (c == u'$') {
      const int end = identifierEnd(i + 1);
      const VString name = text.Middle(i + 1, end - i - 1);
      // The link starts at i, so the "$" stays visible as part of it.
      link(name != scope ? MapMacroRef(name) : VString(), i, end);
      i += 1;
    } else if (c == u':' && text[i + 1] == u':') {
      // Walks back over the unit's name but not past mark, since that text is already in the
      // result. In "see Core::Button" the colons are at 8, start becomes 4 and end 16.
      int start = i;
      while (start > mark && IsIdentifierChar(text[start - 1])) --start;
      const int end = identifierEnd(i + 2);
      const VString reference = text.Middle(start, end - start);
      link(reference != scope ? MapUnitMemberRef(reference) : VString(), start, end);
      i += 2;
    } else if (c == u'@' && text[i + 1] == u'@') {
      // Copies up to and including the first "@" and skips the second, so "a@@b" gives "a@b".
      result += text.Middle(mark, i + 1 - mark);
      mark = i + 2;
      i += 2;
    } else if (c == u'@') {
      // The "@" is dropped whether or not a target is found; without one the bare name remains as
      // plain text.
      result += text.Middle(mark, i - mark);
      mark = i + 1;
      const int end = identifierEnd(i + 1);
      link(MapSmartRef(scope, text.Middle(i + 1, end - i - 1)), i + 1, end);
      i += 1;
    } else {
      ++i;
    }
  }
  return result + text.Middle(mark, n - mark);
}

// --- Page frame and definition blocks ----------------------------------------

void VHtmlWriter::WriteHead(const VString& title) {
  Generator->Put(VString(u"<!DOCTYPE HTML SYSTEM>\n<HTML>\n<HEAD>\n"
                         u"  <META http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">\n"
                         u"  <TITLE>%0</TITLE>\n"
                         u"  <LINK REL=Stylesheet HREF=\"_stylesheet.css\">\n"
                         u"</HEAD>\n<BODY CLASS=Document>\n")
                     .Format(title));
  // Undone by WriteFoot, so the two have to be called as a pair around the page.
  Generator->Indent(2);
}

void VHtmlWriter::WriteCaption(const VString& text) {
  Generator->EnterP(u"Caption");
  Generator->Put(text, VString::Empty);
  Generator->LeaveP();
}

void VHtmlWriter::WriteFoot() {
  Generator->Indent(-2);
  Generator->Put(u"</BODY>\n");
}

namespace {

// Calls line(text, endedWithLineFeed) for every line of the text.
template <class F>
void ForEachLine(const VString& text, F line) {
  // "a\nb" gives "a" with true and "b" with false. A line feed at the very end adds no empty line
  // after it, and empty text makes no call.
  int start = 0;
  while (start < text.Length()) {
    int end = text.Find(u'\n', start);
    if (end < 0) {
      line(text.Middle(start, text.Length() - start), false);
      return;
    }
    line(text.Middle(start, end - start), true);
    start = end + 1;
  }
}

int LeadingBlanks(const VString& line) {
  // The loop has no length check: on a line of nothing but blanks it relies on reading at Length()
  // to give something other than a blank.
  int n = 0;
  while (line[n] == u' ') ++n;
  return n;
}

}  // namespace

// Turns each line into a paragraph, or into a list item if it starts with a single "-".
// Neighbouring items share one list, and an empty line between them does not end it, because it
// returns before the list is closed. A line starting with "--" is an ordinary paragraph.
void VHtmlWriter::WriteDescription(const VString& path) {
  const VString text = ProcessText(GetDescriptionOf(path), path);
  bool listOpen = false;
  ForEachLine(text, [&](const VString& raw, bool) {
    const int blanks = LeadingBlanks(raw);
    const VString line = raw.Middle(blanks, raw.Length() - blanks);
    if (line.Length() == 0) return;
    if (line[0] == u'-' && line[1] != u'-') {
      if (!listOpen) Generator->EnterUL(u"Description");
      listOpen = true;
      Generator->EnterLI(u"Description");
      Generator->Put(line.Middle(1, line.Length() - 1).SimpleTrim(), VString::Empty);
      Generator->LeaveLI();
      return;
    }
    if (listOpen) Generator->LeaveUL();
    listOpen = false;
    Generator->EnterP(u"Description");
    Generator->Put(line, VString::Empty);
    Generator->LeaveP();
  });
  // A text that ends with an item still has its list open.
  if (listOpen) Generator->LeaveUL();
}

// Rebuilds the line structure in HTML, where leading blanks and line feeds would be lost. One or
// two blanks become a padding of 1em, three or more 2em, and a line feed becomes a BR. A line of
// blanks alone leaves just its break.
void VHtmlWriter::WriteDeclaration(const VString& path) {
  const VString text = ProcessText(GetDeclarationOf(path), path);
  VString rebuilt;
  ForEachLine(text, [&](const VString& line, bool lineFeed) {
    const int blanks = LeadingBlanks(line);
    if (blanks < line.Length()) {
      const VString rest = line.Middle(blanks, line.Length() - blanks);
      if (blanks == 0)
        rebuilt += rest;
      else
        rebuilt += VString(blanks <= 2 ? u"<SPAN STYLE=\"padding-left: 1em\">"
                                       : u"<SPAN STYLE=\"padding-left: 2em\">") +
                   rest + u"</SPAN>";
    }
    if (lineFeed) rebuilt += u"<BR>\n";
  });
  if (rebuilt.Length() == 0) return;
  Generator->EnterP(u"Declaration");
  Generator->Put(rebuilt, VString::Empty);
  Generator->LeaveP();
}

void VHtmlWriter::WriteDef(const VString& path, const VString& id) {
  Generator->EnterDIV(id, u"Definition");
  WriteDeclaration(path);
  WriteDescription(path);
  Generator->LeaveDIV();
}

// The caller chooses the Map method that turns an entry into its target, so the entries must be in
// the form that method looks up: full paths for unit members, bare names for profiles, macros and
// variants.
void VHtmlWriter::WriteMemberBox(const VString& title, VStringList* entries,
                                 VString (VHtmlWriter::*map)(const VString&)) {
  Generator->Attr(u"ALIGN=center CELLPADDING=4 CELLSPACING=0").EnterTABLE(u"Members");
  Generator->EnterTR().EnterTH(u"Members").Put(title);
  Generator->LeaveTH().LeaveTR();
  Generator->EnterTR().EnterTD(u"Members");
  for (int i = 0; i < entries->GetCount(); ++i) {
    const VString& entry = entries->GetString(i);
    Generator->EnterA((this->*map)(entry), u"NewMember").Put(Escape(entry));
    Generator->LeaveA().BR();
  }
  Generator->LeaveTD().LeaveTR().LeaveTABLE();
}

// The description is looked up under owner, separator and name together, but its references are
// resolved from the owner, as in the owner's own description.
void VHtmlWriter::WriteItemsTable(const VString& nameTitle, VStringList* names, const VString& owner,
                                  const VString& separator) {
  Generator->Attr(u"ALIGN=center CELLSPACING=0 CELLPADDING=2").EnterTABLE(u"Items");
  Generator->EnterTR().EnterTH(u"Items1").Put(nameTitle);
  Generator->LeaveTH().EnterTH(u"Items2").Put(u"Description");
  Generator->LeaveTH().LeaveTR();
  for (int i = 0; i < names->GetCount(); ++i) {
    const VString& name = names->GetString(i);
    Generator->EnterTR().EnterTD(u"Items1").Put(name);
    Generator->LeaveTD().EnterTD(u"Items2").Put(ProcessText(GetDescriptionOf(owner + separator + name), owner),
                                                VString::Empty);
    Generator->LeaveTD().LeaveTR();
  }
  Generator->LeaveTABLE();
}
