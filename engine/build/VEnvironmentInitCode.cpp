// Translation of the initialisation code of classes and auto objects, and
// the part of it that runs again when the language changes.
#include <memory>

#include "build/EnvFlags.h"
#include "build/VEnvironment.h"
#include "build/VSyntaxTreeTag.h"
#include "build/VVariantsTag.h"
#include "frontend/VStatement.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"

namespace {

// Variants of variants nest only as deep as a project writes them; the bound
// keeps a broken table from recursing without end.
constexpr int kMaxNesting = 64;

void ClearEnvFlags(VEntity* entity, uint32_t flags) { entity->SetEnvFlags(entity->GetEnvFlags() & ~flags); }

// The tag that holds a verified tree of an entity.
void AddTree(VEntity* entity, const VString& name, std::unique_ptr<VStatement> tree) {
  auto tag = std::make_unique<VTag>(name);
  tag->Add(new VSyntaxTreeTag(AttrVerified, tree.get()), nullptr);
  tree.release();
  entity->Add(tag.release(), nullptr);
}

// The statement alone, without the rest of its chain.
VStatement* CloneAlone(VStatement* statement) {
  VStatement* next = statement->Next;
  statement->Next = nullptr;
  VStatement* copy = nullptr;
  try {
    copy = statement->Clone();
  } catch (...) {
    statement->Next = next;
    throw;
  }
  statement->Next = next;
  return copy;
}

int CountValues(const VTag* owner) {
  int count = 0;
  for (VValue* value = VValue::FindNext(owner, nullptr); value; value = VValue::FindNext(owner, value)) ++count;
  return count;
}

// The member a constant or resource node names: its unit and its name.
VPath MemberOf(const VExpression* node) { return VPath((node->Scope ? node->Scope->Name : VString()) + u"::" + node->Name); }

}  // namespace

VEntity* VEnvironment::InitClass(VEntity* cls) {
  VProfiler::VCounter watch(&initClassWatch_);
  auto* body = dynamic_cast<VLogic*>(cls->Find(AttrClassConstructor));
  if (!body) {
    ClearEnvFlags(cls, EnvFlags::kInitPending);
    return cls;
  }
  const VPath scope = cls->GetPath();
  std::unique_ptr<VStatement> tree(
      TranslateInitCode(body->GetText(), VPath(scope + u"." + AttrClassConstructor), scope));
  if (!tree) return nullptr;
  delete body;
  ClearEnvFlags(cls, EnvFlags::kInitPending);
  if (tree->Token == tokAutoCoded && !tree->Next) return cls;
  std::unique_ptr<VStatement> reInit;
  if (VAttribute::Attribute(cls, AttrMultiLingual, VString()) == u"true") reInit.reset(ExtractReInit(tree.get()));
  AddTree(cls, AttrClassConstructor, std::move(tree));
  if (reInit) AddTree(cls, AttrClassReConstructor, std::move(reInit));
  return cls;
}

VEntity* VEnvironment::InitAutoObject(VEntity* object) {
  auto* body = dynamic_cast<VLogic*>(object->Find(AttrClassConstructor));
  if (!body) {
    ClearEnvFlags(object, EnvFlags::kAutoInitPending);
    return object;
  }
  std::unique_ptr<VStatement> tree(TranslateInitCode(
      body->GetText(), VPath(object->GetPath() + u"." + AttrClassConstructor),
      VPath(VAttribute::Attribute(object, AttrClass, VString()))));
  if (!tree) return nullptr;
  delete body;
  ClearEnvFlags(object, EnvFlags::kAutoInitPending);
  if (tree->Token == tokAutoCoded && !tree->Next) return object;
  AddTree(object, AttrClassConstructor, std::move(tree));
  return object;
}

VStatement* VEnvironment::TranslateInitCode(const VString& text, const VPath& path, const VPath& scope) {
  int verdict = 0;
  return Translate(text, path, scope, 1, 0, verdict);
}

VStatement* VEnvironment::ExtractReInit(VStatement* first) {
  std::unique_ptr<VStatement> chain;
  VStatement* last = nullptr;
  for (VStatement* statement = first; statement; statement = statement->Next) {
    if (statement->Token != tokInit && statement->Token != tokReInit) continue;
    int again = statement->InitOperator == u'+';
    if (!again && statement->InitOperator != u'-')
      again = statement->Expression && IsMultiLingualExp(statement->Expression->Next);
    if (!again) continue;
    VStatement* copy = CloneAlone(statement);
    // Run again through the setter, which the first run bypassed.
    if (copy->Expression && copy->Expression->Token == tokPure) copy->Expression->Token = tokProperty;
    if (last)
      last->Next = copy;
    else
      chain.reset(copy);
    last = copy;
  }
  if (!chain) return nullptr;
  VStatement* result = CloneAlone(first);
  result->Next = chain.release();
  return result;
}

namespace {

// Whether the entity or one of the loaded variants of its table counts as
// multilingual by the test given.
template <class Test>
int AnyVariant(VEnvironment* environment, VEntity* entity, int depth, Test test) {
  VVariantsTag* table = VVariantsTag::Of(entity);
  if (!table || depth >= kMaxNesting) return 0;
  const VStringVector& paths = table->GetVariants();
  for (int i = 0; i < paths.GetSize(); ++i)
    if (paths.Get(i).Length() && test(environment->GetEntity(VPath(paths.Get(i))), depth + 1)) return 1;
  return 0;
}

int MultiLingualConst(VEnvironment* environment, VEntity* entity, int depth) {
  if (!entity) return 0;
  if (CountValues(entity) >= 2) return 1;
  return AnyVariant(environment, entity, depth,
                    [environment](VEntity* variant, int next) { return MultiLingualConst(environment, variant, next); });
}

int MultiLingualRes(VEnvironment* environment, VEntity* entity, int depth) {
  if (!entity) return 0;
  for (VEntity* item = VEntity::FindNext(entity, IdRESI, nullptr); item; item = VEntity::FindNext(entity, IdRESI, item))
    if (CountValues(item) >= 2) return 1;
  return AnyVariant(environment, entity, depth,
                    [environment](VEntity* variant, int next) { return MultiLingualRes(environment, variant, next); });
}

}  // namespace

int VEnvironment::IsMultiLingualConst(VEntity* entity) { return MultiLingualConst(this, entity, 0); }

int VEnvironment::IsMultiLingualRes(VEntity* entity) { return MultiLingualRes(this, entity, 0); }

int VEnvironment::IsMultiLingualExp(const VExpression* expression) {
  // Along the chain in a loop, into the operands by recursion.
  for (const VExpression* node = expression; node; node = node->Next) {
    if (node->Token == tokConstant && IsMultiLingualConst(GetEntity(MemberOf(node)))) return 1;
    if (node->Token == tokResource && IsMultiLingualRes(GetEntity(MemberOf(node)))) return 1;
    if (IsMultiLingualExp(node->Scope) || IsMultiLingualExp(node->Arguments)) return 1;
  }
  return 0;
}
