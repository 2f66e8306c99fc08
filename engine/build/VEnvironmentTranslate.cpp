// Translation of method bodies, destructor compliance and the live updates
// of a running prototype.
#include <memory>
#include <vector>

#include "build/EnvFlags.h"
#include "build/VEnvironment.h"
#include "build/VPreprocessorContext.h"
#include "build/VSyntaxTreeTag.h"
#include "build/VVerifierContext.h"
#include "foundation/VStream.h"
#include "frontend/VBreakpoints.h"
#include "frontend/VParser.h"
#include "frontend/VVerifier.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VStorage.h"
#include "operators/VOperator.h"

namespace {


// Turns method bodies into verified syntax trees, decides whether a destructor may reach a member,
// and brings edits into a running prototype. Translate by path keeps its tree under the member and
// its verdict in the member's flags, so repeated calls return the kept tree. IsDestructorComplient
// builds on that: it translates a body, walks the tree with VComplianceWalk and is called back for
// each member met, with checkingCompliance_ ending the cycles. The live updates at the end change
// the tree and then start a new class epoch.
int IsCode(const VEntity* entity) {
  const int id = entity ? entity->GetEntityID() : 0;
  return id == IdMETH || id == IdONGE || id == IdONSE || id == IdSLOT;
}

int IsClassEntity(const VEntity* entity) {
  return entity && (entity->GetEntityID() == IdCLAS || entity->GetEntityID() == IdVCLA);
}


// The stream is rewound, so that a reader starts at the first character. The caller owns it.
VStream* TextStream(const VString& text) {
  auto* stream = new VMemoryStream();
  stream->WriteString(text);
  stream->SetPosition(0);
  return stream;
}

}  // namespace

// --- Translation -----------------------------------------------------------------------------

VStatement* VEnvironment::Translate(const VString& text, const VPath& path, const VPath& scope, int autoCoded,
                                    int destructor, int& verdict) {
  VProfiler::VCounter watch(&translateWatch_);
  std::unique_ptr<VStream> input(TextStream(text));
  VPreprocessorContext preprocessorContext(this);
  VPreprocessor preprocessor(&preprocessorContext, sink_, 1);
  std::unique_ptr<VStream> output(preprocessor.Pass(input.get(), path));
  if (!output) return nullptr;
  // The output has just been written, so it is rewound before the parser reads it.
  output->SetPosition(0);
  VParser parser(sink_);
  std::unique_ptr<VStatement> parsed(parser.Pass(output.get(), path, autoCoded));
  output.reset();
  if (!parsed) return nullptr;
  VVerifierContext verifierContext(this);
  VVerifier verifier(&verifierContext, operators_, sink_);
  // The parsed tree is still owned here and is destroyed on return; the caller gets the tree that
  // the verifier hands back.
  return verifier.Pass(parsed.get(), path, scope, destructor, verdict);
}

VStatement* VEnvironment::Translate(const VPath& path) {
  VProfiler::VCounter watch(&translateWatch_);
  VTag* tag = GetTag(path);
  if (!tag) return nullptr;
  // A kept tree is returned at once, so breakpoints are injected and the verdict is recorded only
  // when the tree is built.
  if (VSyntaxTreeTag* verified = VSyntaxTreeTag::Of(tag)) return verified->GetTree();
  auto* body = dynamic_cast<VLogic*>(tag->Find(AttrLogic));
  if (!body) return nullptr;
  const int autoCoded = tag->Find(AttrAutoCoded) != nullptr;
  const int destructor = path.GetLastScope() == AttrUserDestructor;
  VBreakpoints breakpoints;
  // Breakpoints are taken out of the text before it is translated and are put into the finished
  // tree below, except in builder and composer mode.
  const VString text = breakpoints.Extract(body->GetText(), path);
  const VPath scope = tag->GetOwner() ? tag->GetOwner()->GetPath() : VPath();
  int verdict = 0;
  VStatement* tree = Translate(text, path, scope, autoCoded, destructor, verdict);
  // A failure is not kept, so the next call translates the body again.
  if (!tree) return nullptr;
  if (!builderMode_ && !composerMode_) breakpoints.Inject(tree);
  auto* verified = new VSyntaxTreeTag(AttrVerified, tree);
  tag->Add(verified, nullptr);
  tag->ReorderFirst(verified, VTag::VUnheard());
  if (auto* entity = dynamic_cast<VEntity*>(tag)) {
    // A verdict of 0 sets neither flag, which leaves the decision to the tree walk in
    // IsDestructorComplient.
    if (verdict > 0) EnvFlags::Add(entity, EnvFlags::kCompliant);
    if (verdict < 0) EnvFlags::Add(entity, EnvFlags::kNotCompliant);
  }
  return tree;
}

VString VEnvironment::Preprocess(const VPath& path) {
  VEntity* entity = GetEntity(path);
  if (!entity) return VString();
  if (auto* done = dynamic_cast<VLogic*>(entity->Find(AttrPreprocessed))) return done->GetText();
  auto* body = dynamic_cast<VLogic*>(entity->Find(AttrLogic));
  if (!body) return VString();
  VBreakpoints breakpoints;
  const VString result = Preprocess(breakpoints.Extract(body->GetText(), path), path);
  // An empty result is not kept and is worked out again on the next call.
  if (result.Length()) entity->Add(new VLogic(AttrPreprocessed, result), nullptr);
  return result;
}

// Translate hands operators_ to the verifier, so an intrinsic is available to translations that
// run after this call.
void VEnvironment::RegisterIntrinsic(VOperator* intrinsic) { operators_->Add(intrinsic); }

// --- Destructor compliance -------------------------------------------------------------------

namespace {

// Walks a verified tree for members that a destructor may not reach.
class VComplianceWalk {
public:
  VComplianceWalk(VEnvironment* environment, const VPath& context) : environment_(environment), context_(context) {}

  // Follows Next in a loop and recurses only into branches and cases, so the depth grows with the
  // nesting and not with the length of a body. A null statement counts as compliant.
  int Statements(const VStatement* statement) {
    for (; statement; statement = statement->Next) {
      for (const VExpression* e : {statement->Init, statement->Condition, statement->Expression, statement->Declaration})
        if (!Expression(e, 0, 1)) return 0;
      for (const VStatement* s : {statement->True, statement->False, statement->Cases})
        if (!Statements(s)) return 0;
    }
    return 1;
  }

  // Depth first in the tree's order (a node, its Scope, its Arguments, its
  // Next), with a stack of its own: an operator chain is as deep as it is long.
  int Expression(const VExpression* node, int written, int read) {
    // 'written' says that the node is a target of a change and 'read' that its value is used; both
    // may be set at once.
    struct Item {
      const VExpression* node;
      int written, read;
    };
    std::vector<Item> pending{{node, written, read}};
    while (!pending.empty()) {
      const auto [n, w, r] = pending.back();
      pending.pop_back();
      if (!n) continue;
      // A member reached through a Scope is looked up in the type that the scope was cast to, and
      // one without a Scope in the context class.
      const VPath owner = n->Scope ? VPath(n->Scope->Cast) : context_;
      switch (n->Token) {
        case tokMethod:
        case tokSlot:
          if (!environment_->IsDestructorComplient(owner, n->Name, context_)) return 0;
          break;
        case tokProperty:
          // Using a property runs its OnSet or OnGet method, so those are checked in place of the
          // property. In 'Width = 5' only OnSetWidth is asked for; a compound assignment to Width
          // asks for both.
          if (w && !environment_->IsDestructorComplient(owner, u"OnSet" + n->Name, context_)) return 0;
          if (r && !environment_->IsDestructorComplient(owner, u"OnGet" + n->Name, context_)) return 0;
          break;
        default: break;
      }
      const VToken t = n->Token;
      const int modifies = t == tokAssignment || t == tokCompoundAssignment || t == tokPreOperator || t == tokPostOperator;
      // Pushed in reverse, since the last one pushed is taken first: Scope, then Arguments, then
      // Next. Next starts again as read only, so of an operator's arguments only the first counts
      // as changed.
      pending.push_back({n->Next, 0, 1});
      pending.push_back({n->Arguments, modifies, t != tokAssignment});
      // A write to an indexed expression is also a write to what is indexed, which is read as
      // well; for other nodes the scope is only read.
      pending.push_back({n->Scope, w && (t == tokInstantProperty || t == tokIndexOperator), 1});
    }
    return 1;
  }

private:
  VEnvironment* environment_;
  VPath context_;
};

}  // namespace

// A member is compliant when it complies in the variants of the class, in the class itself and
// along its super classes; the first failure ends the search. A path that names no class, or a
// class without such a member, raises no objection.
int VEnvironment::IsDestructorComplient(const VPath& path, const VString& name, const VPath& context) {
  VEntity* cls = FindEntity(path);
  if (!IsClassEntity(cls)) return 1;
  // A member met again while its own check runs counts as compliant, so
  // that methods calling each other end the walk.
  const VString key = path + u"." + name;
  if (checkingCompliance_.IndexOf(key) >= 0) return 1;
  checkingCompliance_.Add(key);
  int result = 1;
  try {
    const VStringVector variants = GetVariantsOf(cls);
    for (int i = 0; result && i < variants.GetSize(); ++i)
      if (variants.Get(i).Length() && !IsDestructorComplient(VPath(variants.Get(i)), name, context)) result = 0;
    auto* member = result ? dynamic_cast<VEntity*>(cls->Find(name)) : nullptr;
    if (IsCode(member)) {
      VStatement* tree = Translate(member->GetPath());
      // Read only after Translate, which may have just set one of the two flags.
      const uint32_t flags = member->GetEnvFlags();
      if (flags & EnvFlags::kNotCompliant) {
        result = 0;
      } else if (!(flags & EnvFlags::kCompliant) && tree && !VComplianceWalk(this, context).Statements(tree)) {
        EnvFlags::Add(member, EnvFlags::kNotCompliant);
        result = 0;
      } else {
        EnvFlags::Add(member, EnvFlags::kCompliant);
      }
    }
    // A variant does not climb from here, because GetSuperClassOf would lead it back to the class
    // it varies.
    if (result && cls->GetEntityID() == IdCLAS) {
      const VPath super = GetSuperClassOf(path);
      if (super.Length()) result = IsDestructorComplient(super, name, context);
    }
  } catch (...) {
    // The key has to go on an exception too, or later checks of this member would find it and
    // return 1 at once. It is searched again, as nested checks add and remove keys of their own.
    checkingCompliance_.Remove(checkingCompliance_.IndexOf(key));
    throw;
  }
  checkingCompliance_.Remove(checkingCompliance_.IndexOf(key));
  return result;
}

// --- Live updates ----------------------------------------------------------------------------

void VEnvironment::UpdateMethods() {
  for (VTag* unit = root_->GetFirst(); unit; unit = unit->GetNext()) {
    if (!dynamic_cast<VUnitEntity*>(unit)) continue;
    for (VTag* tag = unit->GetFirst(); tag; tag = tag->GetNext()) {
      auto* cls = dynamic_cast<VEntity*>(tag);
      if (!IsClassEntity(cls)) continue;
      for (VTag* child = cls->GetFirst(); child; child = child->GetNext()) {
        auto* member = dynamic_cast<VEntity*>(child);
        if (!IsCode(member)) continue;
        // A body the engine wrote itself has no stored twin.
        auto* body = dynamic_cast<VLogic*>(member->Find(AttrLogic));
        if (!body) continue;
        auto* stored = dynamic_cast<VLogic*>(storage_ ? storage_->FindTag(body->GetPath()) : nullptr);
        // Only the numbers are compared: equal numbers leave the body alone, whatever the texts
        // are.
        if (!stored || stored->GetNumber() == body->GetNumber()) continue;
        // The kept tree belongs to the old text; without it the next Translate starts from the new
        // one.
        delete member->Find(AttrVerified);
        body->SetText(stored->GetText());
        // Taking over the number keeps the next call from updating the same body again.
        body->SetNumber(stored->GetNumber());
        NewClassEpoch();
      }
    }
  }
}

int VEnvironment::UnloadClass(const VString& path) {
  VEntity* cls = GetEntity(VPath(path));
  if (!IsClassEntity(cls)) return 0;
  delete cls;
  NewClassEpoch();
  return 1;
}

int VEnvironment::ReloadObject(const VString& path, const VString& name) {
  VEntity* cls = GetEntity(VPath(path));
  if (!IsClassEntity(cls)) return 0;
  VTag* existing = cls->Find(name);
  auto* old = dynamic_cast<VEntity*>(existing);
  // A name held by something other than an object is refused before anything is changed.
  if (existing && (!old || old->GetEntityID() != IdOBJE)) return 0;

  NewClassEpoch();
  // The old member is only taken out: a failed derivation puts it back, so
  // that the class stays as it was.
  VTag* before = old ? old->GetNext() : nullptr;
  // Owns the old member from here on: it is freed on return unless restore hands it back to the
  // class.
  std::unique_ptr<VEntity> kept(old);
  if (old) cls->Remove(old);
  auto restore = [&] {
    while (VTag* added = cls->Find(name)) delete added;
    if (kept) cls->Add(kept.release(), before);
  };
  int result = 1;
  try {
    VEntity* super = GetEntity(GetSuperClassOf(VPath(path)));
    if (auto* member = super ? dynamic_cast<VEntity*>(super->Find(name)) : nullptr) {
      auto* copy = static_cast<VEntity*>(member->CloneTree());
      // Marked as inherited, so that look-ups for the declaring class pass over this copy.
      copy->SetMemberFlags(1);
      cls->Add(copy, before);
    }
    auto* definition = dynamic_cast<VEntity*>(storage_ ? storage_->FindTag(VPath(path + u"." + name)) : nullptr);
    if (definition) result = DeriveObject(cls, definition) != nullptr;
  } catch (...) {
    restore();
    throw;
  }
  // Methods are discarded only if the object is gone for good, with neither a stored definition
  // nor a super class supplying it.
  if (old && !cls->Find(name) && result) result = DiscardMethods(VPath(path));
  return result;
}

int VEnvironment::RemoveObject(const VString& path, const VString& name) {
  VEntity* cls = GetEntity(VPath(path));
  if (!IsClassEntity(cls)) return 0;
  auto* member = dynamic_cast<VEntity*>(cls->Find(name));
  if (!member || member->GetEntityID() != IdOBJE) return 0;
  delete member;
  NewClassEpoch();
  return DiscardMethods(VPath(path));
}

int VEnvironment::RenameMember(const VString& path, const VString& oldName, const VString& newName) {
  VEntity* cls = GetEntity(VPath(path));
  if (!IsClassEntity(cls)) return 0;
  auto* member = dynamic_cast<VEntity*>(cls->Find(oldName));
  // The new name must be free in the class, since look-ups go by name.
  if (!member || member->GetEntityID() != IdOBJE || cls->Find(newName)) return 0;
  member->SetName(newName);
  NewClassEpoch();
  return DiscardMethods(VPath(path));
}
