/*
 * Frames the verification of one member body: sets up state from the context, runs the walk over a
 * private copy of the tree, applies the final checks and turns exceptions into log items. Pass
 * drives it in the order Init, Block, Done, and hands out the rewritten tree only if all three
 * succeed. LogError logs and then throws, which ends the body, while LogWarning lets it go on. The
 * relinking helpers at the end edit the tree through references to the owning links, so nodes can
 * be swapped without knowing their parent.
 */
#include "frontend/VVerifier.h"

#include <exception>
#include <memory>

#include "foundation/VLogSink.h"
#include "frontend/VVerifierText.h"
#include "model/VPathLocator.h"
#include "operators/VOperator.h"

using namespace VVerifierText;

// --- Context base answers ----------------------------------------------------------

VToken VVerifier::VContext::SetScope(const VPath&) { return tokNone; }
VToken VVerifier::VContext::DescendScope() { return tokNone; }
VToken VVerifier::VContext::FindSuper() { return tokNone; }
VToken VVerifier::VContext::Find(const VString&) { return tokNone; }
VString VVerifier::VContext::GetVariantName() { return VString(); }
VString VVerifier::VContext::GetType() { return VString(); }
int VVerifier::VContext::NoOfDimensions() { return 0; }
VIndexVector VVerifier::VContext::GetDimensions() { return VIndexVector(); }
VStringVector VVerifier::VContext::GetParameterNames() { return VStringVector(); }
VStringVector VVerifier::VContext::GetParameterTypes() { return VStringVector(); }
int VVerifier::VContext::IsNative() { return 0; }
int VVerifier::VContext::IsPrototyper() { return 0; }
VStringVector VVerifier::VContext::GetConstValues() { return VStringVector(); }
int VVerifier::VContext::IsMultiVariant() { return 0; }
VToken VVerifier::VContext::GetToken() { return tokNone; }
VPath VVerifier::VContext::GetScope() { return VPath(); }
void VVerifier::VContext::Reset() {}
VString VVerifier::VContext::GetEnumValue(const VPath&, const VString&) { return VString(); }
VString VVerifier::VContext::GetSetValue(const VPath&, const VString&) { return VString(); }
int VVerifier::VContext::IsClass(const VPath&) { return 0; }
int VVerifier::VContext::IsDestructorComplient(const VPath&, const VString&) { return 1; }
VString VVerifier::VContext::GetZero(const VString&) { return VString(); }
VString VVerifier::VContext::GetPlatform() { return VString(); }

// --- Frame -------------------------------------------------------------------------

VVerifier::VVerifier(VContext* context, VOperators* operators, VLogSink* log)
    : context_(context), operators_(operators), log_(log) {}

VVerifier::~VVerifier() = default;

VStatement* VVerifier::Pass(const VStatement* tree, const VPath& memberPath, const VPath& classPath, int inDestructor,
                            int& compliance) {
  std::unique_ptr<VStatement> clone;
  VString internal;
  try {
    Init(memberPath, classPath, inDestructor);
    clone.reset(tree ? tree->Clone() : nullptr);
    // Block may replace or remove the first statement through this link, which would leave a
    // unique_ptr holding a deleted node. Ownership therefore sits in the raw root during the walk
    // and goes back to clone on both ways out.
    VStatement* root = clone.release();
    try {
      Block(root);
    } catch (...) {
      clone.reset(root);
      throw;
    }
    clone.reset(root);
    // A body whose statements all fall away (zero initialisations) is the
    // empty method the parser gives for an empty text: no tree is a failure.
    if (!clone) clone.reset(new VStatement(tokEmptyMethod, VStringCursor(0, 0, -1)));
    Done(clone.get());
    // Written after Done, since Done can still raise an error and a failed body must leave the
    // caller's value alone.
    compliance = compliance_;
    symbols_.DeleteAll();
    return clone.release();
  } catch (const VSyntaxError&) {
    // Logged where it was raised.
  } catch (const VException& e) {
    // Text in internal is what triggers the fatal log item below. A syntax error leaves it empty
    // and so is not logged twice.
    internal = e;
  } catch (const std::exception& e) {
    internal = VString::FromUtf8(e.what());
  } catch (...) {
    internal = VString(u"unknown exception");
  }
  // Nothing may fail silently: every other failure is an internal error.
  if (internal.Length() > 0 && log_) {
    std::unique_ptr<VLocator> locator(VPathLocator::New(memberPath_));
    std::unique_ptr<VLogItem> item(new VLogFatalError(MsgInternalError.Format(internal), locator.release()));
    log_->Add(item.get(), -1);
    // The log owns the item once Add has returned; until then the unique_ptr frees it if Add
    // throws.
    item.release();
  }
  symbols_.DeleteAll();
  return nullptr;
}

// The order of the table matters, because callers work with the positions: signed integers are 0
// to 3, unsigned ones 4 to 7, so uint16 is 5 and bool is 8. Inserting a type in the middle would
// shift the rest.
int VVerifier::TypeIndex(const VString& type) {
  static const char16_t* const kTypes[] = {u"int8",   u"int16",  u"int32", u"int64", u"uint8",  u"uint16",
                                           u"uint32", u"uint64", u"bool",  u"float", u"char",   u"string",
                                           u"point",  u"rect",   u"color", u"slot",  u"object", u"language",
                                           u"styles", u"class",  u"set",   u"any",   u"handle", nullptr};
  return type.IsToken(kTypes);
}

// One verifier can serve many bodies, so the counters and flags of the previous one are cleared
// first. The context is a cursor: SetScope has to move it to the member before the type, the
// native flag and the parameters are asked for.
void VVerifier::Init(const VPath& memberPath, const VPath& classPath, int inDestructor) {
  context_->Reset();
  symbols_.DeleteAll();
  unreachable_ = loopDepth_ = switchDepth_ = defaultDepth_ = lastCaseDepth_ = expressionDepth_ = 0;
  foldedUnits_ = 0;
  verified_ = nullptr;
  platform_ = context_->GetPlatform();
  javaScript_ = platform_.Find(u".WebGL.") > 0;
  compliance_ = 1;
  memberPath_ = memberPath;
  initName_ = VString();
  inDestructor_ = inDestructor;
  if (classPath.Length() == 0) {
    // A body of no class: class lookups must find nothing.
    scopeToken_ = tokNone;
    // With void as the return type, Done does not ask such a body for a return value.
    returnType_ = u"void";
    native_ = 1;
    classPath_ = VPath(u"void");
    return;
  }
  scopeToken_ = context_->SetScope(memberPath);
  returnType_ = context_->GetType();
  native_ = context_->IsNative();
  prototyper_ = context_->IsPrototyper();
  classPath_ = classPath;
  if (returnType_.Length() == 0) returnType_ = u"void";
  VStringVector names = context_->GetParameterNames();
  VStringVector types = context_->GetParameterTypes();
  for (int i = 0; i < names.GetSize(); ++i) {
    // A name without a matching type gets an empty type rather than reading past the end of types.
    auto* symbol = new VSymbol(tokParameter, names.Get(i), i < types.GetSize() ? types.Get(i) : VString());
    // The caller supplies the value, so reading a parameter must not ask for a zero.
    symbol->Initialize();
    // Add throws on a duplicate name without having taken the symbol; the owner then frees it.
    std::unique_ptr<VSymbol> owner(symbol);
    symbols_.Add(symbol);
    owner.release();
  }
}

// Runs after the walk, whose results it reads: the unreachable_ count and the usage flags of the
// parameters. The symbols may go only after the warnings have been given.
void VVerifier::Done(VStatement* tree) {
  // A count still at 0 means that control can run off the end of a body that owes a value.
  if (returnType_ != VString(u"void") && unreachable_ == 0)
    LogError(MsgAllControlPathsReturnValueMethod.Format(memberPath_));
  if (scopeToken_ != tokOnSet && scopeToken_ != tokSlot && memberPath_.GetLastScope() != VString(u"Init")) {
    for (int i = 0; i < symbols_.GetCount(); ++i) {
      VSymbol* symbol = symbols_.At(i);
      if (symbol->GetToken() == tokParameter && !symbol->IsUsed())
        LogWarning(MsgParameterBodyMethodAvoidWarningBuild.Format(symbol->GetName()));
    }
  }
  symbols_.DeleteAll();
  // A leading tokAutoCoded is made specific to its accessor, and its Declaration gets a node
  // naming the property. The name comes from the statement after it: the expression itself for
  // OnGet, the first argument of the expression for OnSet. In other scopes the token stays as it
  // is.
  if (!tree || tree->Token != tokAutoCoded || !tree->Next) return;
  VStatement* following = tree->Next;
  VExpression* property = nullptr;
  if (scopeToken_ == tokOnGet) {
    tree->Token = tokAutoOnGet;
    property = following->Expression;
  } else if (scopeToken_ == tokOnSet) {
    tree->Token = tokAutoOnSet;
    property = following->Expression ? following->Expression->Arguments : nullptr;
  } else {
    return;
  }
  // Allocated before the old Declaration is deleted, so that a failed allocation leaves the tree
  // intact.
  auto* accessor = new VExpression(tokNone, following->Cursor);
  delete tree->Declaration;
  tree->Declaration = accessor;
  if (!property) return;
  // VariantName "A" and Name "Color" give "[A].Color"; without a variant it is plain "Color".
  accessor->Name = property->VariantName.Length() > 0
                       ? VString(u"[%0].%1").Format(property->VariantName, property->Name)
                       : property->Name;
}

// --- Logging -------------------------------------------------------------------------

namespace {

// The owner covers the case that Add throws; after a normal return the item belongs to the log.
void AddItem(VLogSink* log, VLogItem* item) {
  std::unique_ptr<VLogItem> owner(item);
  log->Add(item, -1);
  owner.release();
}

}  // namespace

// Edits a copy, so memberPath_ keeps naming the member while initName_ redirects the location of
// the message.
static VPath LocatorPath(const VPath& member, const VString& initName) {
  VPath path = member;
  if (initName.Length() > 0) {
    path.Descend();
    path.Ascend(initName);
  }
  return path;
}

// The cast chooses between the expression and statement overloads; a bare nullptr would be
// ambiguous.
void VVerifier::LogError(const VString& message) { LogError(message, static_cast<const VExpression*>(nullptr)); }

void VVerifier::LogError(const VString& message, const VExpression* node) {
  if (log_) {
    VStringCursor cursor = node ? node->Cursor : VStringCursor(0, 0, 0);
    AddItem(log_, new VLogError(message, VCursorLocator::New(LocatorPath(memberPath_, initName_), cursor)));
  }
  // Thrown with or without a log, so callers can rely on LogError not returning.
  throw VSyntaxError(message);
}

void VVerifier::LogError(const VString& message, const VStatement* node) {
  if (log_) {
    VStringCursor cursor = node ? node->Cursor : VStringCursor(0, 0, 0);
    AddItem(log_, new VLogError(message, VCursorLocator::New(LocatorPath(memberPath_, initName_), cursor)));
  }
  throw VSyntaxError(message);
}

void VVerifier::LogWarning(const VString& message) { LogWarning(message, static_cast<const VExpression*>(nullptr)); }

void VVerifier::LogWarning(const VString& message, const VExpression* node) {
  if (!log_) return;
  VStringCursor cursor = node ? node->Cursor : VStringCursor(0, 0, 0);
  AddItem(log_, new VLogWarning(message, VCursorLocator::New(LocatorPath(memberPath_, initName_), cursor)));
}

void VVerifier::LogWarning(const VString& message, const VStatement* node) {
  if (!log_) return;
  VStringCursor cursor = node ? node->Cursor : VStringCursor(0, 0, 0);
  AddItem(log_, new VLogWarning(message, VCursorLocator::New(LocatorPath(memberPath_, initName_), cursor)));
}

// The mark comes first and sticks, as Lower only turns 1 into 0. Outside a destructor the body
// goes on with compliance -1; inside one LogError ends it.
void VVerifier::Unsafe(const VString& message, const VExpression* node) {
  Unsafe();
  if (inDestructor_) LogError(message, node);
}

// --- Relinking -----------------------------------------------------------------------

void VVerifier::Insert(VStatement*& link, VStatement* statement) {
  // Takes a single statement: its former Next is overwritten. Afterwards link refers to the new
  // statement and the old one follows it.
  statement->Next = link;
  link = statement;
}

namespace {

// Next is cut before the delete because a node's destructor frees the rest of its chain.
// Afterwards link already holds the successor, so a walk must not advance past it.
template <typename Node>
void RemoveNode(Node*& link) {
  Node* old = link;
  if (!old) return;
  link = old->Next;
  old->Next = nullptr;
  delete old;
}

// Moves the node at replacement to link and deletes the one there. The replacement may come from
// the old node's own children: if A is followed by C and has children X and Y, replacing A by X
// leaves X followed by C, and Y is deleted with A. A null replacement is allowed only when link is
// null too.
template <typename Node>
void ReplaceNode(Node*& link, Node*& replacement) {
  if (&link == &replacement || link == replacement) return;
  Node* node = replacement;
  replacement = node->Next;
  Node* old = link;
  // Read after replacement has advanced, so that replacement may be the old node's own Next: in A,
  // B, C the new B then points to C and not to itself.
  node->Next = old ? old->Next : nullptr;
  link = node;
  if (old) {
    old->Next = nullptr;
    delete old;
  }
}

}  // namespace

void VVerifier::Remove(VStatement*& link) { RemoveNode(link); }
void VVerifier::Replace(VStatement*& link, VStatement*& replacement) { ReplaceNode(link, replacement); }
void VVerifier::Remove(VExpression*& link) { RemoveNode(link); }
void VVerifier::Replace(VExpression*& link, VExpression*& replacement) { ReplaceNode(link, replacement); }
