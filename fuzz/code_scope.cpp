// Asks the source-scope resolver every kind of question about arbitrary
// text: no question may throw, and the prepared text keeps every position.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/Foundation.h"
#include "model/Model.h"
#include "shells/VCodeScope.h"

namespace {

VEntity* AddMember(VTag* owner, const char16_t* name, int kind, const VString& attr = VString(),
                   const VString& value = VString()) {
  auto* entity = new VEntity(name, kind);
  owner->Add(entity, nullptr);
  if (attr.Length() > 0) entity->Add(new VAttribute(attr, value), nullptr);
  return entity;
}

// Classes that derive from each other, a variant, and named types, so that
// the lookups have something to find and a loop to survive.
VStorage* Project() {
  static VStorage* storage = [] {
    auto* project = new VStorage(nullptr);
    auto* unit = new VUnitEntity(u"App");
    project->GetTree()->Add(unit, nullptr);
    VEntity* base = AddMember(unit, u"Base", IdCLAS, AttrSuperClass, u"App::View");
    AddMember(base, u"count", IdVARI, AttrType, u"int32");
    AddMember(base, u"items", IdARRA, AttrType, u"string");
    AddMember(base, u"child", IdOBJE, AttrClass, u"App::View");
    AddMember(base, u"Width", IdPROP, AttrType, u"rect");
    AddMember(base, u"OnSetWidth", IdONSE);
    AddMember(base, u"Press", IdSLOT);
    VEntity* run = AddMember(base, u"Run", IdMETH, AttrReturnType, u"App::Base");
    AddMember(run, u"a", IdARGU, AttrType, u"int32");
    VEntity* view = AddMember(unit, u"View", IdCLAS, AttrSuperClass, u"App::Base");
    view->Add(new VEntity(u"Run", IdMETH, VEntity::Inherited), nullptr);
    AddMember(unit, u"Wide", IdVCLA, AttrVariantOf, u"App::View");
    AddMember(unit, u"Max", IdCONS, AttrConstantType, u"int32");
    AddMember(unit, u"Flags", IdSET);
    AddMember(unit, u"Colors", IdENUM);
    return project;
  }();
  return storage;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  // The first byte chooses the edited member, the rest is its text.
  static const char16_t* const members[][2] = {
      {u"App::View", u"Run"}, {u"App::Base", u"Run"}, {u"App::Wide", u"OnSetWidth"}, {u"App::Base", u"Press"}};
  const auto& member = members[size > 0 ? data[0] % 4 : 0];
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (size > 0) bytes.remove_prefix(1);
  const VString code = VString::FromUtf8(bytes);

  VCodeScope scope(code, Project(), member[0], member[1]);
  const VString& text = scope.GetText();
  if (text.Length() != code.Length()) __builtin_trap();
  for (int i = 0; i < code.Length(); ++i)
    if (text[i] != code[i] && text[i] != u' ') __builtin_trap();

  // A few dozen places: spread over the text, and behind each dot or colon.
  std::vector<int> positions = {-1, code.Length(), code.Length() + 1};
  for (int i = 0; i < 24; ++i) positions.push_back(code.Length() * i / 24);
  for (int i = 0, marks = 0; i < code.Length() && marks < 24; ++i)
    if (code[i] == u'.' || code[i] == u':' || code[i] == u'[') {
      positions.push_back(i);
      positions.push_back(i + 1);
      ++marks;
    }
  for (int p : positions) {
    const int kind = scope.ClassifyIdentifier(p);
    if (kind != 0 && (kind & (kind - 1)) != 0) __builtin_trap();
    scope.GetOperandType(p);
    scope.GetScopedNameBeforeDot(p);
    scope.GetSetLiteralType(p);
    scope.GetUnitBeforeScope(p);
  }
  return 0;
}
