// The declaration of each kind of definition, in the project's own notation.

#include "foundation/VStream.h"
#include "htmldoc/VHtmlWriter.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"

namespace {

// Flags are kept as text in the model, so a missing or different text counts as not set.
const VString kTrue(u"true");

// Model texts go into the page as text, never as markup.
VString AttrOf(const VEntity* entity, const VString& name) {
  // A missing attribute gives an empty text, which leaves a gap in the declaration instead of an
  // error.
  return VHtmlWriter::Escape(VAttribute::Attribute(entity, name, VString::Empty));
}

int IsNative(const VEntity* entity) { return VAttribute::Attribute(entity, AttrNative, VString::Empty) == kTrue; }

// The text of the child value named "Default"; empty without one.
VString DefaultValueOf(const VEntity* entity) {
  // The first value of that name decides; later ones are not looked at.
  for (VValue* value = VValue::FindNext(entity, nullptr); value; value = VValue::FindNext(entity, value))
    if (value->GetName() == AttrDefault) return value->GetValue();
  return VString();
}

}  // namespace

// Returns the declaration as markup. The result is empty when the path finds no entity, and also
// for a kind without a case in the switch below.
VString VHtmlWriter::GetDeclarationOf(const VString& path) {
  VEntity* entity = FindEntity(path);
  if (!entity) return VString();
  VEntity* base = entity;
  // For an inherited member, base becomes the member found by FindFirstMember, and the writers
  // take types and arguments from there while name and values come from the entity itself. If the
  // owner is no entity or nothing is found, base stays the entity.
  if (entity->GetMemberFlags() & VEntity::Inherited) {
    if (VEntity* owner = dynamic_cast<VEntity*>(entity->GetOwner()))
      if (VEntity* first = FindFirstMember(owner->GetPath(), entity)) base = first;
  }
  VMemoryStream stream(4096);
  {
    VHtmlGenerator gen(&stream, 80);
    switch (entity->GetEntityID()) {
      // Only the kinds that receive base have parts read from another entity; the others are
      // described by their own attributes alone.
      case IdARRA: WriteArray(&gen, entity, base); break;
      case IdAUOB: WriteAutoObject(&gen, entity); break;
      case IdCONS: WriteConst(&gen, entity); break;
      case IdENUM: WriteEnum(&gen, entity); break;
      case IdLANG: WriteLanguage(&gen, entity); break;
      case IdMETH: WriteMethod(&gen, entity, base); break;
      case IdOBJE: WriteObject(&gen, entity, base); break;
      case IdONGE: WriteOnGet(&gen, entity); break;
      case IdONSE: WriteOnSet(&gen, entity); break;
      case IdPROF: WriteProfile(&gen, entity); break;
      case IdPROP: WriteProperty(&gen, entity, base); break;
      case IdRESO: WriteResource(&gen, entity); break;
      case IdSET: WriteSet(&gen, entity); break;
      case IdSLOT: WriteSlot(&gen, entity); break;
      case IdSTYL: WriteStyle(&gen, entity); break;
      case IdVARI: WriteVariable(&gen, entity, base); break;
      default: break;
    }
  }
  // The generator's scope has ended and the stream stands behind the written text, so it is
  // rewound before reading.
  stream.SetPosition(0);
  return stream.ReadString();
}

void VHtmlWriter::WriteName(VHtmlGenerator* gen, const VString& name) {
  gen->EnterSPAN(u"Name");
  gen->Put(name);
  gen->LeaveSPAN();
}

// The common form of members whose body is code: a native one gives "slot native Start;", any
// other "slot Start;".
void VHtmlWriter::WriteCodeMember(VHtmlGenerator* gen, const VString& keyword, const VString& name, VEntity* entity) {
  gen->Put(keyword + (IsNative(entity) ? u" native " : u" "));
  WriteName(gen, name);
  gen->Put(u";");
}

// Writes the children of one kind as an indented block, one per line, or just ";" when there are
// none. The callback writes a line without its line break and learns whether it is the last one;
// the text after the closing sign is up to the caller's close argument.
template <class Line>
void VHtmlWriter::WriteBlock(VHtmlGenerator* gen, int id, const VString& open, const VString& close, VEntity* owner,
                             Line line) {
  VEntity* child = VEntity::FindNext(owner, id, nullptr);
  if (!child) {
    gen->Put(u";");
    return;
  }
  gen->NewLine();
  gen->Put(open);
  gen->NewLine();
  gen->Indent(2);
  while (child) {
    // Looked up before the line is written, because the callback needs to know whether another
    // child follows.
    VEntity* next = VEntity::FindNext(owner, id, child);
    line(child, next == nullptr);
    gen->NewLine();
    child = next;
  }
  // Takes back the indent from above; otherwise the closing sign and everything after it would
  // stay shifted.
  gen->Indent(-2);
  gen->Put(close);
}

// Finishes a declaration in one of three forms and always supplies the final semicolon, so callers
// must not add their own.
void VHtmlWriter::WriteInitializer(VHtmlGenerator* gen, VEntity* entity) {
  VValue* first = VValue::FindNext(entity, nullptr);
  // The first value alone decides: if it is blank the declaration ends here, even when more values
  // follow.
  if (!first || first->GetValue().SimpleTrim().Length() == 0) {
    gen->Put(u";");
    return;
  }
  // A single default value fits on the line, as in " = 10;". One value under another name, or
  // several values, take the bracketed list below.
  if (first->GetName() == AttrDefault && !VValue::FindNext(entity, first)) {
    gen->Put(VString(u" = ") + Escape(first->GetValue()) + u";");
    return;
  }
  gen->Put(u" =");
  gen->NewLine();
  gen->Put(u"(");
  gen->NewLine();
  gen->Indent(2);
  for (VValue* value = first; value; value = VValue::FindNext(entity, value)) {
    gen->Put(value->GetName() + u" = " + Escape(value->GetValue()) + u";");
    gen->NewLine();
  }
  gen->Indent(-2);
  gen->Put(u");");
}

// Shared by enum and set, whose declarations differ only in the keyword.
void VHtmlWriter::WriteItems(VHtmlGenerator* gen, VEntity* entity) {
  WriteBlock(gen, IdENUI, u"{", u"}", entity, [&](VEntity* item, bool) {
    gen->Put(VString(u"item ") + item->GetName());
    // Trimmed before the test, so a value of blanks gives "item Red;" and not an empty assignment,
    // while 4 gives "item Red = 4;".
    const VString value = Escape(DefaultValueOf(item).Trim());
    if (value.Length() > 0) gen->Put(VString(u" = ") + value);
    gen->Put(u";");
  });
}

void VHtmlWriter::WritePresets(VHtmlGenerator* gen, VEntity* entity) {
  WriteBlock(gen, IdOBJP, u"{", u"}", entity, [&](VEntity* preset, bool) {
    gen->Put(VString(u"preset ") + preset->GetName());
    // Ends the line with its semicolon, which is why nothing is put after it.
    WriteInitializer(gen, preset);
  });
}

// Type and dimension come from base, the values from the entity: an inherited array can show its
// own values behind the first declaration's type, as in "array int32 Points[ 8 ] = 5;".
void VHtmlWriter::WriteArray(VHtmlGenerator* gen, VEntity* entity, VEntity* base) {
  gen->Put(VString(u"array ") + AttrOf(base, AttrType) + u" ");
  WriteName(gen, entity->GetName());
  gen->Put(VString(u"[ ") + AttrOf(base, AttrDimension) + u" ]");
  WriteInitializer(gen, entity);
}

void VHtmlWriter::WriteAutoObject(VHtmlGenerator* gen, VEntity* entity) {
  gen->Put(VString(u"autoobject ") + AttrOf(entity, AttrClass) + u" ");
  WriteName(gen, entity->GetName());
  WritePresets(gen, entity);
}

void VHtmlWriter::WriteConst(VHtmlGenerator* gen, VEntity* entity) {
  gen->Put(VString(u"const ") + AttrOf(entity, AttrConstantType) + u" ");
  WriteName(gen, entity->GetName());
  WriteInitializer(gen, entity);
}

void VHtmlWriter::WriteEnum(VHtmlGenerator* gen, VEntity* entity) {
  gen->Put(u"enum ");
  WriteName(gen, entity->GetName());
  WriteItems(gen, entity);
}

void VHtmlWriter::WriteLanguage(VHtmlGenerator* gen, VEntity* entity) {
  gen->Put(u"language ");
  WriteName(gen, entity->GetName());
  gen->Put(u";");
}

// Return type and arguments come from base, but the native mark is read from the entity, as each
// implementation has its own.
void VHtmlWriter::WriteMethod(VHtmlGenerator* gen, VEntity* entity, VEntity* base) {
  gen->Put(VString(IsNative(entity) ? u"method native " : u"method ") + AttrOf(base, AttrReturnType) + u" ");
  WriteName(gen, entity->GetName());
  // Handled here because WriteBlock would write only ";" for a method without arguments, and the
  // brackets would be missing.
  if (!VEntity::FindNext(base, IdARGU, nullptr)) {
    gen->Put(u"();");
    return;
  }
  // The comma depends on the last flag: two arguments become "arg int32 aX," and "arg int32 aY",
  // and the block closes with ");".
  WriteBlock(gen, IdARGU, u"(", u");", base, [&](VEntity* arg, bool last) {
    gen->Put(VString(u"arg ") + AttrOf(arg, AttrType) + u" " + arg->GetName() + (last ? u"" : u","));
  });
}

// The class name is taken from base, the presets from the entity, so an inherited object lists
// just the presets it holds itself.
void VHtmlWriter::WriteObject(VHtmlGenerator* gen, VEntity* entity, VEntity* base) {
  gen->Put(VString(u"object ") + AttrOf(base, AttrClass) + u" ");
  WriteName(gen, entity->GetName());
  WritePresets(gen, entity);
}

void VHtmlWriter::WriteOnGet(VHtmlGenerator* gen, VEntity* entity) {
  // The keyword stands for the five character prefix, so "OnGetWidth" is declared as "onget
  // Width;".
  WriteCodeMember(gen, u"onget", entity->GetName().Remove(0, 5), entity);
}

void VHtmlWriter::WriteOnSet(VHtmlGenerator* gen, VEntity* entity) {
  WriteCodeMember(gen, u"onset", entity->GetName().Remove(0, 5), entity);
}

void VHtmlWriter::WriteProfile(VHtmlGenerator* gen, VEntity* entity) {
  gen->Put(u"profile ");
  WriteName(gen, entity->GetName());
  // Trimmed before it is tested, so a blank platform leaves out the colon as well.
  const VString package = VAttribute::Attribute(entity, AttrPlatform, VString::Empty).SimpleTrim();
  if (package.Length() > 0) gen->Put(VString(u" : ") + Escape(package));
  // A macro without a value still gets its line, as "macro Name;", and a profile without macros
  // ends in ";".
  WriteBlock(gen, IdMACR, u"{", u"}", entity, [&](VEntity* macro, bool) {
    gen->Put(VString(u"macro ") + macro->GetName());
    const VString value = Escape(DefaultValueOf(macro).SimpleTrim());
    if (value.Length() > 0) gen->Put(VString(u" = ") + value);
    gen->Put(u";");
  });
}

void VHtmlWriter::WriteProperty(VHtmlGenerator* gen, VEntity* entity, VEntity* base) {
  gen->Put(VString(u"property ") + AttrOf(base, AttrType) + u" ");
  WriteName(gen, entity->GetName());
  WriteInitializer(gen, entity);
}

void VHtmlWriter::WriteResource(VHtmlGenerator* gen, VEntity* entity) {
  gen->Put(VString(u"resource ") + AttrOf(entity, AttrResourceClass) + u" ");
  WriteName(gen, entity->GetName());
  // Each attribute line names its type from the child's own attribute and is completed by
  // WriteInitializer, including the semicolon.
  WriteBlock(gen, IdRESI, u"{", u"}", entity, [&](VEntity* attr, bool) {
    gen->Put(VString(u"attr ") + AttrOf(attr, AttrMeta) + u" " + attr->GetName());
    WriteInitializer(gen, attr);
  });
}

void VHtmlWriter::WriteSet(VHtmlGenerator* gen, VEntity* entity) {
  gen->Put(u"set ");
  WriteName(gen, entity->GetName());
  WriteItems(gen, entity);
}

void VHtmlWriter::WriteSlot(VHtmlGenerator* gen, VEntity* entity) {
  // The name is passed whole, unlike for onget and onset, where a prefix is cut.
  WriteCodeMember(gen, u"slot", entity->GetName(), entity);
}

void VHtmlWriter::WriteStyle(VHtmlGenerator* gen, VEntity* entity) {
  gen->Put(u"style ");
  WriteName(gen, entity->GetName());
  gen->Put(u";");
}

// As with a property, the type comes from base and the initial value from the entity.
void VHtmlWriter::WriteVariable(VHtmlGenerator* gen, VEntity* entity, VEntity* base) {
  gen->Put(VString(u"var ") + AttrOf(base, AttrType) + u" ");
  WriteName(gen, entity->GetName());
  WriteInitializer(gen, entity);
}
