#include "CTypes.h"
#include "Scribant.h"

// A value that method bodies of one C file use as "_Const<name>": a string,
// colour, point or rect that C cannot spell as an expression.
KV_EXPORT int KvEmitDefine(VBuilder* builder, const VString& name, const VStringVector& values, VEmitter* emitter,
                           void*) {
  if (!builder || !emitter || values.GetSize() < 2) return 1;
  VMemoryStream* written = emitter->GetSectionStream(VEmitter::secDefines);
  VGenerator* out = emitter->GetSection(VEmitter::secDefines);
  if (!written || written->GetSize() == 0) CommentBlock(out, u"Constant values used in this 'C' module only.");
  const VString member = values.GetSize() > 2 ? values.Get(2) : VString();
  builder->InitCodeMetric(member, u"Constants");
  EmitConstValue(builder, emitter, out, member, VString(u"_Const") + name, values.Get(0), values.Get(1), 1);
  builder->DoneCodeMetric();
  return 1;
}
