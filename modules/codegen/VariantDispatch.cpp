// Methods that class variants override are dispatched at run time: the
// origin class's function asks the attached variant first and otherwise
// runs the class's own implementation, which moves to C___M.
#include "CTypes.h"
#include "ClassEmission.h"
#include "ImplementationNames.h"
#include "MemberMarks.h"
#include "build/VVariantsTag.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"

namespace {

using MemberMarks::Has;

VEntity* OwnerOf(VEntity* member) { return member ? dynamic_cast<VEntity*>(member->GetOwner()) : nullptr; }

// Visits the methods marked for dispatch in the order in which FindNext gives them. The dispatch
// table and the variants' entries both use this walk, so their order agrees. A null class visits
// nothing.
template <class Visit>
void ForEachSwitchMethod(VEntity* cls, Visit visit) {
  if (!cls) return;
  for (VEntity* member = VEntity::FindNext(cls, 0, nullptr); member; member = VEntity::FindNext(cls, 0, member))
    if (MemberMarks::IsMethod(member) && Has(member, MemberMarks::kSwitchMethod)) visit(member);
}

}  // namespace

std::vector<XVariantRow> VariantRows(VBuilder* builder, VEntity* entity) {
  VStringVector variants = builder->GetVariantsOf(entity);
  // The "default" variant stands in for the static one when there is none;
  // the style list is never read past its styles.
  if (variants.GetSize() > 33) {
    // Positions 0 to 31 belong to the styles of the same index, and 32 to the static variant.
    // GetStatic has to see the list before position 33 is cleared.
    variants.Set(32, VVariantsTag::GetStatic(variants));
    variants.Set(33, VString());
  }
  const VStringVector& styles = builder->GetStyles();
  std::vector<XVariantRow> rows;
  for (int i = 0; i < variants.GetSize() && i <= 32; ++i) {
    const VString path = variants.Get(i);
    // An empty path means that no variant exists for this style; the position is skipped without
    // shifting the others.
    if (path.Length() == 0) continue;
    if (i == 32)
      rows.push_back({VString(), path});
    else if (i < styles.GetSize())
      rows.push_back({styles.Get(i), path});
  }
  return rows;
}

int EmitVariantLines(VBuilder* builder, VEmitter* source, VGenerator* out, VEntity* entity, const VString& styleLine,
                     const VString& staticLine) {
  const std::vector<XVariantRow> rows = VariantRows(builder, entity);
  for (const XVariantRow& row : rows) {
    // The file that lists a variant includes its declaration.
    source->AddImport(VPath(row.Path));
    out->Put((row.Style.Length() ? styleLine : staticLine).Format(row.Style, CNameOfPath(row.Path)));
  }
  // Counts only the variant lines written; EmitVariantsTable adds one more itself.
  return static_cast<int>(rows.size());
}

void EmitDispatcherTable(VBuilder* builder, VGenerator* out, VEntity* cls) {
  const VString name = EntityCName(cls);
  out->SoftNewLine(1);
  CommentBlock(out, VString(u"Variant Dispatch Method Table for the class : '%0'").Format(cls->GetPath()));
  out->Put(VString(u"KV_DEFINE_DISPATCHER( %0, %1 )\n").Format(name, EntityCName(builder->FindSuper(cls))));
  out->SoftNewLine(0);
  const int undo = out->Indent(2);
  EmitDispatchDeclarations(builder, out, cls);
  out->Indent(undo);
  out->Put(VString(u"KV_END_OF_DISPATCHER( %0 )\n").Format(name));
}

void EmitDispatchDeclarations(VBuilder* builder, VGenerator* out, VEntity* entity) {
  // The methods are taken from the origin class, also when the entity is itself a variant.
  ForEachSwitchMethod(builder->FindOrigin(entity),
                      [&](VEntity* method) { EmitVmtDeclaration(builder, out, entity, method); });
}

void EmitDispatchEntries(VBuilder* builder, VGenerator* out, VEntity* variant) {
  ForEachSwitchMethod(builder->FindOrigin(variant), [&](VEntity* method) {
    EmitVmtEntry(builder, out, variant, method->GetName());
  });
}

void EmitDispatcher(VBuilder* builder, VGenerator* out, VEntity* method) {
  VEntity* cls = OwnerOf(method);
  const VString name = method->GetName();
  const VString self = EntityCName(cls);
  const VString result = MethodReturnType(builder, method);
  const bool stub = Has(method, MemberMarks::kSwitchStub);
  // A stub stands for the implementation inherited from above its class.
  VString fallback = self + u"___" + name;
  VString cast;
  if (stub) {
    VEntity* super = builder->FindSuper(cls);
    // With nothing implemented in this class, the call goes to the inherited method. Its _this has
    // the type of the class that owns the last definition found, hence the cast.
    fallback = MethodCName(builder, super, name, 0);
    cast = EntityCName(OwnerOf(super ? builder->FindLast(super, name) : nullptr));
  }
  // The assembler form jumps instead of calling, so the arguments and the return address stay in
  // place for the target, which returns straight to the original caller.
  if (UsesInlineAssembler(builder)) {
    EmitMethodHeader(builder, out, method, 1);
    out->NewLine();
    out->Put(u"{\n");
    out->Indent(2);
    EmitUnusedArgs(out, method);
    out->SoftNewLine(1);
    // On entry the return address lies at esp and _this normally follows at esp + 4. For these
    // struct results a hidden pointer to the result comes first and moves _this to esp + 8.
    const VString esp = result == u"XRect" || result == u"XRef" ? u"esp + 8" : u"esp + 4";
    out->Put(VString(u"__asm\n{\n  /* Get _vthis pointer */\n  mov eax, DWORD PTR [ %3 ]\n  add eax, __vthis_%2\n"
                     u"  mov eax, DWORD PTR [ eax ]\n\n  /* Is a variant attached (_vthis != 0)? */\n"
                     u"  or  eax, eax\n  jz  L1\n\n  /* Has the variant finalized its initialization? */\n"
                     u"  mov eax, DWORD PTR [ eax ]\n  or  eax, eax\n  jz  L1\n\n"
                     u"  /* Call the method via _vthis->VMT */\n  jmp      DWORD PTR [ eax + %0 ]\n\n L1:\n"
                     u"  jmp      %1\n}\n")
                 .Format(VString::Int(56 + 4 * DispatchSlotIndex(cls, method)), fallback, self, esp));
  } else {
    EmitMethodHeader(builder, out, method, 0);
    out->NewLine();
    out->Put(u"{\n");
    out->Indent(2);
    out->Put(u"register XObject _vthis = _this->_vthis;\n");
    out->SoftNewLine(1);
    // C does not let a void function return an expression, so both calls get the keyword only when
    // there is a result.
    const VString ret = result != u"void" ? VString(u"return ") : VString();
    // An attached variant without a _VMT has not finished its initialization; until then the
    // class's own implementation runs.
    out->Put(VString(u"if ( _vthis && _vthis->_VMT )\n  %2((const struct _dmt_%1*)(_vthis->_VMT))->%0( ")
                 .Format(name, self, ret));
    EmitArguments(out, method);
    out->Put(u" );\n");
    // The cast is written directly before the argument list and so applies to its first argument.
    out->Put(stub ? VString(u"else\n  %1%0((%2)").Format(fallback, ret, cast)
                  : VString(u"else\n  %1%0( ").Format(fallback, ret));
    EmitArguments(out, method);
    out->Put(u" );\n");
  }
  // Both forms are counted with the same fixed size.
  builder->AddCodeMetric(40, 0);
  out->Indent(-2);
  out->Put(u"}\n");
}

void EmitMovedHeader(VBuilder* builder, VGenerator* out, VEntity* method) {
  VEntity* cls = OwnerOf(method);
  const VString self = EntityCName(cls);
  out->SoftNewLine(1);
  CommentBlock(out, VString(u"Implementation of the method : '%0()'. The implementation has been moved here, because "
                            u"the origin function %1_%2() does serve as the dispatcher to the derived class variants "
                            u"only.")
                        .Format(method->GetPath(), self, method->GetName()));
  out->Put(VString(u"%0 %1___%2( ").Format(MethodReturnType(builder, method), self, method->GetName()));
  const int undo = out->Indent(2);
  EmitParameters(builder, out, method, cls);
  out->Indent(undo);
  // Only the header ends here; the caller has to supply the body.
  out->Put(u" )");
}

void EmitVariantsTable(VBuilder* builder, VEmitter* source, VEntity* entity) {
  VGenerator* out = source->GetSection(VEmitter::secBody);
  const VString name = EntityCName(entity);
  out->SoftNewLine(1);
  CommentBlock(out, VString(u"Variants derived from the class : '%0'").Format(entity->GetPath()));
  out->Put(VString(u"KV_DEFINE_CLASS_VARIANTS( %0 )\n").Format(name));
  out->SoftNewLine(0);
  const int undo = out->Indent(2);
  // One entry is counted beyond the variant lines, so even an empty table has a size: two variants
  // make 3 entries, counted as 24 and 12.
  const int entries = EmitVariantLines(builder, source, out, entity, u"KV_CLASS_VARIANT( %0, %1 ),\n",
                                       u"KV_STATIC_CLASS_VARIANT( %1 ),\n") + 1;
  out->Indent(undo);
  out->Put(VString(u"KV_END_OF_CLASS_VARIANTS( %0 )\n").Format(name));
  builder->AddCodeMetric(8 * entries, 4 * entries);
}
