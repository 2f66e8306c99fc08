#pragma once

#include <cstdint>

#include "foundation/VException.h"
#include "foundation/VGenerator.h"
#include "foundation/VString.h"
#include "foundation/VStringVector.h"

class VAttribute;
class VEntity;
class VLogSink;
class VRoot;
class VStream;
class VTag;
class VUnitEntity;

// Writes the model in the project text format, always in the current syntax.
// Blank lines are only requested or suppressed, never written directly, so
// that each construct decides the spacing before and after itself.
class VWriter : public VGenerator {
public:
  // The version that "$version" lines carry.
  static constexpr uint32_t VersionMajor = 10;
  static constexpr uint32_t VersionMinor = 0;
  static constexpr int WrapColumn = 81;
  // An onget or onset whose name is not its prefix and a property's name:
  // its text would not read back.
  static const VString MsgAccessorName;

  // The stream receives UTF-16 text; stream and sink (may be null) stay the caller's.
  VWriter(VStream* stream, VLogSink* sink);
  ~VWriter() override;

  // Each returns 1, or 0 after logging the exception that stopped it; the
  // stream then holds what was written before.
  int WriteVersion();
  int WriteDescription(const VString& text);
  int WriteScope(const VString& scope);
  int WriteIncludes(const VStringVector& names);
  // One tag, chosen by its class and kind.
  int Write(VTag* tag);

protected:
  void LogError(const VString& message);
  // Runs a public writer: 1, or 0 after logging what stopped it.
  template <class F>
  int Guarded(F&& write) {
    try {
      write();
      return 1;
    } catch (const VException& e) {
      LogError(e);
      return 0;
    }
  }
  // The error of a construct whose writer is not built yet.
  [[noreturn]] void NotSupported(const VString& construct);

  // Head lines and spacing shared by the construct writers.
  void WriteDescription(VTag* tag);
  void WriteRect(VTag* tag);
  void WriteOutput(VEntity* entity, const VString& defaultValue);
  void WriteMultiLingual(VEntity* entity);
  void WriteVariant(VEntity* entity);
  // For names that run to the end of a keyword line.
  void WriteTextLine(const VString& text);
  // A blank line before the head lines of a definition; returns what
  // EndHead needs to keep a keyword line without head lines close to the
  // one before it.
  int BeginHead();
  void EndHead(int pending);
  // "{" and "}" of a body, with the body indented by 2.
  void OpenBody();
  void CloseBody();
  // "// " lines; a line is broken behind a blank at the wrap column with a
  // '\' that the reader joins back.
  void PutDescription(const VString& text);

  void WriteRoot(VRoot* root);
  // Any entity by its kind; other kinds are not written.
  void WriteEntity(VEntity* entity);

  // Construct writers.
  void WriteUnit(VUnitEntity* unit);
  void WriteProfile(VEntity* entity);
  void WriteLanguage(VEntity* entity);
  void WriteStyle(VEntity* entity);
  void WriteMacro(VEntity* entity);
  void WriteAttribute(VAttribute* attribute);
  void WriteConst(VEntity* entity);
  void WriteVConst(VEntity* entity);
  void WriteEnum(VEntity* entity);
  void WriteSet(VEntity* entity);
  void WriteEnumerator(VEntity* entity);
  void WriteResource(VEntity* entity);
  void WriteVResource(VEntity* entity);
  void WriteResourceItem(VEntity* entity);
  void WriteAutoObject(VEntity* entity);
  void WriteVAutoObject(VEntity* entity);
  void WriteInline(VEntity* entity);
  void WriteNoteGroup(VEntity* entity);
  void WriteNoteLegend(VEntity* entity);
  void WriteNoteArrow(VEntity* entity);
  void WriteClass(VEntity* entity);
  void WriteVClass(VEntity* entity);
  void WriteMethod(VEntity* entity);
  void WriteOnGet(VEntity* entity);
  void WriteOnSet(VEntity* entity);
  void WriteSlot(VEntity* entity);
  void WriteProperty(VEntity* entity);
  void WriteVariable(VEntity* entity);
  void WriteArray(VEntity* entity);
  void WriteObject(VEntity* entity);
  void WriteObjectPreset(VEntity* entity);
  void WriteArgument(VEntity* entity);
  // The members of a class or class variant, or ";" for none.
  void WriteClassMembers(VEntity* entity);

  // Shared by the definitions. The values of a tag after its name: ";",
  // " = value;" or a list. With keep-empty, a lone empty "Default" is written
  // as " = ;".
  void WriteInitializer(VTag* tag, int keepEmpty);
  // The named attribute as a type, closed by '\' when it ends in a sign.
  void WriteTypeExpr(VEntity* entity, const VString& name);
  void WriteDimension(VEntity* entity, const VString& name);
  // "{", the body two columns in, "}".
  void WriteCodeBody(VTag* tag);
  // ";" or the braced "preset" lines of an object.
  void WritePresets(VEntity* entity);
  // The head lines of a member, and its kind's keyword with "inherited " and
  // "native ".
  void WriteMemberHead(VEntity* entity);
  void WriteMemberKeyword(VEntity* entity, int native);

  // The head lines of a definition: description, brick and, as the construct
  // has them, "$output" against "true" or "$variant".
  enum { headPlain, headOutput, headVariant };
  void WriteHead(VEntity* entity, int lines);
  void WriteLanguageOrStyle(VEntity* entity, const VString& keyword);
  // " : " and the origin of a variant, when it has one.
  void WriteOrigin(VEntity* entity);
  void WriteNoteFrame(VEntity* entity, const VString& textName, const VString& keyword);
  void WriteNoteAttribute(VEntity* entity, const VString& name, const VString& defaultValue);
  void WriteEnumeration(VEntity* entity, const VString& keyword);
  void WriteResourceItems(VEntity* entity, int variant);
  void WriteVResourceItem(VEntity* entity);

  VLogSink* sink_;
};
