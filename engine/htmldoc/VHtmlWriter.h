#pragma once

#include "foundation/VHtmlGenerator.h"
#include "foundation/VString.h"
#include "foundation/VStringList.h"

class VEntity;
class VHtmlOptions;
class VLogSink;
class VStorage;

// The base of every documentation page writer: the page frame, the lookups
// in the model, the rules that decide what is documented and where it can be
// reached, the turning of references into links, and the definition blocks.
// Paths are scope paths; link targets are file names with an optional
// "#" anchor, empty when the thing is not documented.
class VHtmlWriter {
public:
  VHtmlWriter(VStorage* storage, VHtmlOptions* options, VHtmlGenerator* generator, VLogSink* sink);
  VHtmlWriter(const VHtmlWriter&) = delete;
  VHtmlWriter& operator=(const VHtmlWriter&) = delete;
  ~VHtmlWriter();

  VString GetDescriptionOf(const VString& path);
  VString GetSuperClassOf(const VString& path);

  // The page of a unit or of a class, by its name ("Unit" or "Unit_Class")
  // and ".html"; a name too long for a file is shortened, the same way for
  // the page and for every link to it.
  static VString PageName(const VString& name);
  VString MapUnitRef(const VString& name);
  VString MapUnitMemberRef(const VString& path);
  VString MapClassMemberRef(const VString& classPath, const VString& name);
  VString MapProfileRef(const VString& name);
  // The name without its "$".
  VString MapMacroRef(const VString& name);
  VString MapVariantRef(const VString& name);
  // The target of a name that the text of the entity at scope mentions.
  VString MapSmartRef(const VString& scope, const VString& name);
  // "$macro", "Unit::Member" and "@name" become links; "@@" gives "@".
  // Anything else passes unchanged, so descriptions may hold markup.
  VString ProcessText(const VString& text, const VString& scope);

  // The entity in the project's own notation, with the declared name in a
  // "Name" span; model texts in it are escaped for HTML. Empty for a kind
  // without a declaration.
  VString GetDeclarationOf(const VString& path);

  void WriteHead(const VString& title);
  void WriteCaption(const VString& text);
  void WriteFoot();
  void WriteDeclaration(const VString& path);
  void WriteDescription(const VString& path);
  void WriteDef(const VString& path, const VString& id);

  // "&", "<" and ">" as entities.
  static VString Escape(const VString& text);

protected:
  // Null when the path names no entity.
  VEntity* FindEntity(const VString& path);
  // The nearest class up the super class chain that documents a member of
  // that name; when none does, the most distant one that has it.
  VEntity* FindClassMember(VEntity* cls, const VString& name);
  // The topmost ancestor's own definition of an inherited member.
  VEntity* FindFirstMember(const VString& classPath, VEntity* member);

  // A box with the title and one link per entry, to the target that map
  // gives for the entry.
  void WriteMemberBox(const VString& title, VStringList* entries, VString (VHtmlWriter::*map)(const VString&));
  // Names and descriptions in two columns; the description of a name is that
  // of owner, separator and name, with owner as scope.
  void WriteItemsTable(const VString& nameTitle, VStringList* names, const VString& owner, const VString& separator);

  void WriteArray(VHtmlGenerator* gen, VEntity* entity, VEntity* base);
  void WriteAutoObject(VHtmlGenerator* gen, VEntity* entity);
  void WriteConst(VHtmlGenerator* gen, VEntity* entity);
  void WriteEnum(VHtmlGenerator* gen, VEntity* entity);
  void WriteLanguage(VHtmlGenerator* gen, VEntity* entity);
  void WriteMethod(VHtmlGenerator* gen, VEntity* entity, VEntity* base);
  void WriteObject(VHtmlGenerator* gen, VEntity* entity, VEntity* base);
  void WriteOnGet(VHtmlGenerator* gen, VEntity* entity);
  void WriteOnSet(VHtmlGenerator* gen, VEntity* entity);
  void WriteProfile(VHtmlGenerator* gen, VEntity* entity);
  void WriteProperty(VHtmlGenerator* gen, VEntity* entity, VEntity* base);
  void WriteResource(VHtmlGenerator* gen, VEntity* entity);
  void WriteSet(VHtmlGenerator* gen, VEntity* entity);
  void WriteSlot(VHtmlGenerator* gen, VEntity* entity);
  void WriteStyle(VHtmlGenerator* gen, VEntity* entity);
  void WriteVariable(VHtmlGenerator* gen, VEntity* entity, VEntity* base);
  // The end of a declaration from the entity's values.
  void WriteInitializer(VHtmlGenerator* gen, VEntity* entity);

  VStorage* Storage;
  VHtmlOptions* Options;
  VHtmlGenerator* Generator;
  VLogSink* LogSink;
  // The classes of the ancestor walk in progress; empty between calls.
  VStringList Visiting;

  // Keeps a class in Visiting for the length of one step of a walk, also
  // when an exception passes.
  class VVisit {
  public:
    VVisit(VStringList& list, const VString& path);
    VVisit(const VVisit&) = delete;
    VVisit& operator=(const VVisit&) = delete;
    ~VVisit();

  private:
    VStringList& list_;
    VString path_;
  };

private:
  void WriteName(VHtmlGenerator* gen, const VString& name);
  // Keyword, "native" when it is, the name and ";".
  void WriteCodeMember(VHtmlGenerator* gen, const VString& keyword, const VString& name, VEntity* entity);
  // The opening line, then one line per child and the closing text; ";"
  // when there is no child.
  template <class Line>
  void WriteBlock(VHtmlGenerator* gen, int id, const VString& open, const VString& close, VEntity* owner, Line line);
  void WriteItems(VHtmlGenerator* gen, VEntity* entity);
  void WritePresets(VHtmlGenerator* gen, VEntity* entity);
  int IsDocumented(VEntity* entity);
};
