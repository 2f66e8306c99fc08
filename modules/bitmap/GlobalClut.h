#pragma once

#include <cstdint>
#include <memory>

#include "XGlobalClut.h"
#include "build/VEmitter.h"
#include "build/VEnvironment.h"
#include "foundation/VFile.h"
#include "imaging/VPalette.h"

// The project's one colour table of the Index8 build: read from the
// profile's CLUT file, written once per build as C code, kept in the module
// context for the frames of the build and of the prototyper.
namespace GlobalClut {

constexpr int IndexTableBytes = 16384;
constexpr int ListColumn = 32;

// The number of colours read into the 256 words (zero after the last), or 0
// after a logged error.
int ReadGlobalClut(VEnvironment* environment, uint32_t colors[256]);
// Fills the context for the prototyper; 1, or 0 when the table cannot be read.
int LinkGlobals(VEnvironment* environment, XGlobalClut* context);

// The C file of the table and its entries in the file lists.
template <class Builder>
int EmitGlobals(Builder* builder, XGlobalClut* context) {
  uint32_t colors[256] = {};
  const int count = ReadGlobalClut(builder, colors);
  if (count == 0) return 0;
  auto palette = std::make_unique<VPalette>(colors, count, Mapping4442);

  const VFile clut = builder->GetClutFile();
  const VString extension = builder->GetSrcFilesExtension();
  const VString file = clut.GetFileName() + extension;
  VEmitter* emitter = builder->GetSrcEmitter(file);
  emitter->GetSection(VEmitter::secImports)->Put(u"#include \"kvrte.h\"\n");
  const VString head = builder->GetTemplate(u"head");
  const VString foot = head.Length() ? builder->GetTemplate(u"foot") : VString();
  if (head.Length() == 0 || foot.Length() == 0) return 0;
  VGenerator* top = emitter->GetSection(VEmitter::secHead);
  top->Put(head);
  top->NewLine();
  top->NewLine();
  VGenerator* bottom = emitter->GetSection(VEmitter::secFoot);
  bottom->NewLine();
  bottom->Put(foot);
  bottom->NewLine();

  VGenerator* body = emitter->GetSection(VEmitter::secBody);
  body->SoftNewLine(1);
  body->Put(u"const int KvGlobalClutCount = " + VString::Int(count) + u";\n");
  body->Put(u"unsigned int KvGlobalClut[ 256 ] =\n{\n");
  body->Indent(2);
  body->PutHexDump32(colors, 256, 0, 0, 0);
  body->SoftNewLine(1);
  body->Indent(-2);
  body->Put(u"};\n");
  body->NewLine();
  body->SoftNewLine(1);
  body->Put(VString(u"const unsigned char KvColorIndexTable[ %0 ] =\n{\n").Format(VString::Int(IndexTableBytes)));
  body->Indent(2);
  body->PutHexDump8(palette->GetIndexTable(), IndexTableBytes, 0);
  body->SoftNewLine(1);
  body->Indent(-2);
  body->Put(u"};\n");
  body->NewLine();

  const VFile output = builder->GetEmitterFile(file);
  VGenerator* list = builder->GetEmitter(u"kvfiles.lst")->GetSection(VEmitter::secAfterBody);
  list->Put(u"module " + clut.GetFileName());
  list->Tabulator(ListColumn);
  list->Put(VString(u"file \"%0\";\n").Format(output.GetShortPath()));
  builder->GetEmitter(u"kvfiles.inc")
      ->GetSection(VEmitter::secAfterBody)
      ->Put(VString(u" \\\n\t%0%1").Format(output.GetFileName(), extension));
  builder->GetEmitter(u"kvfiles.cmake")
      ->GetSection(VEmitter::secAfterBody)
      ->Put(VString(u" \n\t\"%0%1\"").Format(output.GetFileName(), extension));

  // The report's CLUT row gathers the metrics of this content type.
  builder->InitCodeMetric(u"*", u"Global CLUT");
  builder->AddCodeMetric(1024 + IndexTableBytes, 0);
  builder->DoneCodeMetric();
  if (context) {
    delete context->palette;
    context->palette = palette.release();
  }
  return 1;
}

}  // namespace GlobalClut
