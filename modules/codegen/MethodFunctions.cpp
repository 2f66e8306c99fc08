// The C functions of methods, slots and property accessors: prototypes,
// bodies with their temporaries, and the wrappers through which a method is
// called as a plain function.
#include <algorithm>
#include <memory>
#include <vector>

#include "CTypes.h"
#include "ClassEmission.h"
#include "ImplementationNames.h"
#include "MemberMarks.h"
#include "TreeRewriting.h"
#include "build/VSyntaxTreeTag.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"

namespace {

using MemberMarks::Has;

VString Attr(const VEntity* entity, const VString& name) { return VAttribute::Attribute(entity, name, VString()); }

VEntity* OwnerOf(VEntity* member) { return dynamic_cast<VEntity*>(member->GetOwner()); }

// These names never get a wrapper, whatever their marks say.
bool IsReserved(const VString& name) { return name == u"Init" || name == u"ReInit" || name == u"Done"; }

// Values the target returns through a hidden first argument.
bool ReturnsThroughArgument(const VString& ctype) { return ctype == u"XRect" || ctype == u"XRef"; }

// The next member is looked up from the current one after the visit, so a visitor must leave the
// member in place.
template <class Visit>
void ForEachMethod(VEntity* entity, Visit visit) {
  for (VEntity* member = VEntity::FindNext(entity, 0, nullptr); member; member = VEntity::FindNext(entity, 0, member))
    if (MemberMarks::IsMethod(member)) visit(member);
}

// Object temporaries are shared by all classes and therefore typed void*; the expressions that use
// them cast to the class.
VString DeclarationType(VBuilder* builder, const VString& name) {
  const VString type = TemporaryType(name);
  return type == u"object" ? VString(u"void*") : CTypeOf(builder, type);
}

}  // namespace

// Takes a span at the current output position. The names become known only while the body is
// translated, yet their declarations have to stand ahead of it.
XTemporaries::XTemporaries(VBuilder* builder, VGenerator* out, int blankLine)
    : builder_(builder), span_(out->Span()), blankLine_(blankLine) {}

// Covers a path that leaves without calling Declare; after an explicit call the span is null and
// nothing is written twice.
XTemporaries::~XTemporaries() { Declare(); }

// Runs of one type share a declaration: "XInt32 _tmpE0, _tmpE1;".
void XTemporaries::Declare() {
  if (!span_) return;
  if (names_.GetCount()) {
    std::vector<VString> names;
    for (int i = 0; i < names_.GetCount(); ++i) names.push_back(names_.GetString(i));
    // Sorting brings names with the same prefix together so that they can share a declaration. The
    // order is by text, so _tmpE10 comes before _tmpE2.
    std::sort(names.begin(), names.end(), [](const VString& a, const VString& b) { return a.View() < b.View(); });
    span_->Put(u"/* List of temporarily used variables */\n");
    VString open;
    for (const VString& name : names) {
      const VString type = DeclarationType(builder_, name);
      if (open.Length() && type == open) {
        span_->Put(VString(u", %0").Format(name));
        continue;
      }
      if (open.Length()) span_->Put(u";\n");
      span_->Put(type + VString(u" %0").Format(name));
      open = type;
    }
    span_->Put(blankLine_ ? u";\n\n" : u";\n");
  }
  // The span is completed even when no temporary was used.
  span_->Complete();
  span_ = nullptr;
}

// A method without a return type attribute counts as void.
VString MethodReturnType(VBuilder* builder, VEntity* method) {
  const VString type = Attr(method, AttrReturnType);
  return type.Length() == 0 || type == u"void" ? VString(u"void") : CTypeOf(builder, type);
}

// One of the two marks is enough. Inherited members are left out because callers use the wrapper
// of the class that first declares the method.
bool HasWrapper(VEntity* method) {
  return !MemberMarks::IsInherited(method) && Has(method, MemberMarks::kUsed | MemberMarks::kVirtual) &&
         !IsReserved(method->GetName());
}

bool UsesInlineAssembler(VBuilder* builder) { return builder->GetMacro(u"EmitInlineAssembler", VString()) == u"true"; }

void EmitMethodPrototypes(VBuilder* builder, VGenerator* out, VEntity* entity) {
  out->SoftNewLine(1);
  ForEachMethod(entity, [&](VEntity* method) {
    EmitMethodHeader(builder, out, method, 0);
    out->Put(u";\n");
    // A switch method that is no stub has two functions: the dispatcher under the plain "_" name,
    // declared above, and its own body under the moved name. A stub has the dispatcher alone.
    if (Has(method, MemberMarks::kSwitchMethod) && !Has(method, MemberMarks::kSwitchStub)) {
      EmitMovedHeader(builder, out, method);
      out->Put(u";\n");
    }
    if (!HasWrapper(method)) return;
    EmitWrapperHeader(builder, out, method, 0);
    out->Put(u";\n");
    // This return leaves only the visitor for this method; the walk goes on with the next one.
    if (Attr(method, AttrGenerator) != u"true") return;
    out->NewLine();
    CommentBlock(out, VString(u"The following define announces the presence of the method %0().")
                          .Format(method->GetPath()));
    // For a class with the C name CoreX and a method Draw this defines _CoreX__Draw_.
    out->Put(VString(u"#define _%0__%1_\n").Format(EntityCName(entity), method->GetName()));
    out->SoftNewLine(1);
  });
}

// Must follow the same conditions as EmitMethodPrototypes, so that each prototype written there
// gets its function: dispatcher, body and wrapper.
void EmitMethodFunctions(VBuilder* builder, VEmitter* source, VEntity* entity) {
  VGenerator* out = source->GetSection(VEmitter::secBody);
  ForEachMethod(entity, [&](VEntity* method) {
    if (Has(method, MemberMarks::kSwitchMethod)) EmitDispatcher(builder, out, method);
    if (!Has(method, MemberMarks::kSwitchStub)) EmitMethodFunction(builder, source, method);
    if (HasWrapper(method)) EmitWrapper(builder, out, method);
  });
}

// Prototype and definition both come through here, so their signatures agree; the caller adds the
// semicolon or the body. The parameters are given the origin class, which is why callers cast
// _this to the origin even for a variant's method.
void EmitMethodHeader(VBuilder* builder, VGenerator* out, VEntity* method, int naked) {
  VString comment = Attr(method, AttrDescription);
  if (comment.Length() == 0) comment = VString(u"'C' function for method : '%0()'").Format(method->GetPath());
  if (Has(method, MemberMarks::kSwitchMethod))
    comment += u"\nPlease note, this function serves as the dispatcher to the methods overriden in the derived "
               u"class variants.";
  out->SoftNewLine(1);
  CommentBlock(out, comment);
  VEntity* owner = OwnerOf(method);
  out->Put(VString(naked ? u"__declspec( naked ) %0 %1_%2( " : u"%0 %1_%2( ")
               .Format(MethodReturnType(builder, method), EntityCName(owner), method->GetName()));
  const int undo = out->Indent(2);
  EmitParameters(builder, out, method, builder->FindOrigin(owner));
  out->Indent(undo);
  out->Put(u" )");
}

void EmitMethodFunction(VBuilder* builder, VEmitter* source, VEntity* method) {
  VGenerator* out = source->GetSection(VEmitter::secBody);
  VEntity* owner = OwnerOf(method);
  out->SoftNewLine(1);
  // The plain name already belongs to the dispatcher, so the body of a switch method goes under
  // the moved name.
  if (Has(method, MemberMarks::kSwitchMethod))
    EmitMovedHeader(builder, out, method);
  else
    EmitMethodHeader(builder, out, method, 0);
  out->NewLine();
  out->Put(u"{\n");
  const int undo = out->Indent(2);
  out->SoftNewLine(0);
  // Preprocessed native code is put first, ahead of what the syntax tree yields.
  if (auto* native = dynamic_cast<VLogic*>(method->Find(AttrPreprocessed))) out->Put(native->GetText());
  VSyntaxTreeTag* verified = VSyntaxTreeTag::Of(method);
  if (verified && verified->GetTree()) {
    // The environment keeps its tree; the rewrites work on a copy.
    VStatement* tree = verified->GetTree()->Clone();
    // Written before the span for temporaries is taken, so _vthis stands ahead of them and of the
    // statements that use it.
    if (TreeUsesVariantMembers(tree)) {
      out->Put(VString(u"register %0 _vthis = (%0)_this->_vthis;\n").Format(EntityCName(owner)));
      out->SoftNewLine(1);
      builder->AddCodeMetric(4, 0);
    }
    XTemporaries temporaries(builder, out);
    // Works on the tree before the rewrites, and both steps take the address of the root because
    // they may replace it.
    MarkUnusedArguments(method, &tree);
    RewriteForCodeGeneration(&tree);
    // Ownership is taken only now, when the root pointer is final.
    std::unique_ptr<VStatement> owned(tree);
    auto* unit = dynamic_cast<VTag*>(owner->GetOwner());
    TranslateMethodBody(builder, source, out, owner, tree, unit ? unit->GetName() : VString(), temporaries.List());
    // Fills the span while the function is still open, now that translation has collected the
    // names.
    temporaries.Declare();
  }
  out->SoftNewLine(0);
  if (out->GetLastChar() != u'\n') out->NewLine();
  builder->AddCodeMetric(4, 0);
  out->Indent(undo);
  out->Put(u"}\n");
}

// An argument without the used mark gets an explicit statement in the tree, and so does _this in a
// method that does not touch its object.
void MarkUnusedArguments(VEntity* method, VStatement** tree) {
  for (VEntity* argument = VEntity::FindNext(method, IdARGU, nullptr); argument;
       argument = VEntity::FindNext(method, IdARGU, argument))
    if (!Has(argument, MemberMarks::kUsedVariant)) AddUnusedArgument(tree, argument->GetName());
  if (!Has(method, MemberMarks::kUsesThis)) AddUnusedArgument(tree, u"_this");
}

// Unlike EmitMethodHeader this passes no class for the parameters, and the wrapper bodies cast
// _this themselves.
void EmitWrapperHeader(VBuilder* builder, VGenerator* out, VEntity* method, int naked) {
  out->SoftNewLine(1);
  CommentBlock(out, VString(Has(method, MemberMarks::kVirtual) ? u"Wrapper function for the virtual method : '%0()'"
                                                               : u"Wrapper function for the non virtual method : '%0()'")
                        .Format(method->GetPath()));
  out->Put(VString(naked ? u"__declspec( naked ) %0 %1__%2( " : u"%0 %1__%2( ")
               .Format(MethodReturnType(builder, method), EntityCName(OwnerOf(method)), method->GetName()));
  const int undo = out->Indent(2);
  EmitParameters(builder, out, method, nullptr);
  out->Indent(undo);
  out->Put(u" )");
}

// Writes the function behind a "__" call. A non-virtual method forwards to its implementation, a
// virtual one goes through the method table, and a variant's virtual method first fetches _vthis
// from the object.
void EmitWrapper(VBuilder* builder, VGenerator* out, VEntity* method) {
  VEntity* owner = OwnerOf(method);
  const VString name = method->GetName();
  const VString implementation = MethodCName(builder, owner, name, 0);
  const VString self = EntityCName(owner);
  const VString origin = EntityCName(builder->FindOrigin(owner));
  const VString result = MethodReturnType(builder, method);
  const bool isVirtual = Has(method, MemberMarks::kVirtual);
  const bool inVariant = owner->GetEntityID() == IdVCLA;
  const bool returns = result != u"void";
  // A naked function has no prologue, so the jump leaves the caller's stack as it was. The target
  // finds the same arguments and returns straight to the caller.
  if (UsesInlineAssembler(builder)) {
    EmitWrapperHeader(builder, out, method, 1);
    out->NewLine();
    out->Put(u"{\n");
    out->Indent(2);
    // The assembler never names the arguments, so they are marked as unused.
    EmitUnusedArgs(out, method);
    out->SoftNewLine(1);
    if (!isVirtual) {
      out->Put(VString(u"__asm jmp %0\n").Format(implementation));
    } else {
      // Each slot adds 4 bytes to a base of 56, so slot 3 lies at offset 68. The base has to match
      // the layout of the generated method table.
      const VString offset = VString::Int(56 + 4 * VmtSlotIndex(builder, owner, method));
      // On entry esp points at the return address and the first argument follows at esp + 4. A
      // result returned through a hidden argument takes that place and moves _this to esp + 8.
      const VString esp = ReturnsThroughArgument(result) ? u"esp + 8" : u"esp + 4";
      if (inVariant)
        out->Put(VString(u"__asm\n{\n  /* Get _vthis pointer */\n  mov eax, DWORD PTR [ %2 ]\n  add eax, __vthis_%1\n"
                         u"  mov eax, DWORD PTR [ eax ]\n\n  /* Call the method via _vthis->VMT */\n"
                         u"  mov eax, DWORD PTR [ eax ]\n  jmp      DWORD PTR [ eax + %0 ]\n}\n")
                     .Format(offset, origin, esp));
      else
        out->Put(VString(u"__asm\n{\n  /* Call the method via _this->VMT */\n  mov eax, DWORD PTR [ %1 ]\n"
                         u"  mov eax, DWORD PTR [ eax ]\n  jmp      DWORD PTR [ eax + %0 ]\n}\n")
                     .Format(offset, esp));
    }
  } else {
    EmitWrapperHeader(builder, out, method, 0);
    out->NewLine();
    out->Put(u"{\n");
    out->Indent(2);
    const VString ret = returns ? VString(u"return ") : VString();
    if (!isVirtual) {
      // A variant's implementation takes the object of its origin class.
      out->Put(ret + VString(u"%0((%1)").Format(implementation, inVariant ? origin : self));
    } else if (inVariant) {
      out->Put(VString(u"register XObject _vthis = ((%0)_this)->_vthis;\n").Format(origin));
      out->SoftNewLine(1);
      // The table is that of the variant, but the object passed on is still _this, cast to the
      // origin class.
      out->Put(ret + VString(u"((%1)_vthis)->_VMT->%0((%2)").Format(name, self, origin));
    } else {
      out->Put(ret + VString(u"((%1)_this)->_VMT->%0((%1)").Format(name, self));
    }
    // The text so far ends with a cast, which applies to the _this written first here: "return
    // CoreX_Draw((CoreX)_this, aX );".
    EmitArguments(out, method);
    out->Put(u" );\n");
  }
  builder->AddCodeMetric(!isVirtual ? 4 : inVariant ? 20 : 12, 0);
  // Both branches indent by 2 without keeping the undo value, so this one line closes either.
  out->Indent(-2);
  out->Put(u"}\n");
}

void EmitUnusedArgs(VGenerator* out, VEntity* method) {
  out->Put(u"KV_UNUSED_ARG( _this );\n");
  for (VEntity* argument = VEntity::FindNext(method, IdARGU, nullptr); argument;
       argument = VEntity::FindNext(method, IdARGU, argument))
    out->Put(VString(u"KV_UNUSED_ARG( %0 );\n").Format(argument->GetName()), VString());
}

// Starts with a bare _this so that the caller can put a cast in front, and keeps the order of the
// method's declared arguments.
void EmitArguments(VGenerator* out, VEntity* method) {
  out->Put(u"_this");
  for (VEntity* argument = VEntity::FindNext(method, IdARGU, nullptr); argument;
       argument = VEntity::FindNext(method, IdARGU, argument))
    out->Put(VString(u", %0").Format(argument->GetName()), VString());
}
