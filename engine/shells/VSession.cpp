/*
 * Runs an open project: it turns model paths into shells, shows them through views and keeps one
 * view active. Open asks OpenShell for the shell, which builds missing parents on the way down
 * from the session, then wraps it in a view or, for code, announces it with an event. Attaching,
 * renaming, closing and activating views all end in Send, while the activation history is kept in
 * step so that a closed view can hand over to an earlier one. Load and Save carry views, settings
 * and breakpoints through the session file, and ReloadUnit uses the same pair around a reload.
 */
#include "shells/VSession.h"

#include <vector>

#include "foundation/VFileSaver.h"
#include "foundation/VFileStream.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VPathLocator.h"
#include "model/VStorage.h"
#include "shells/VClassShell.h"
#include "shells/VMethodShell.h"
#include "shells/VProtoShell.h"
#include "shells/VSetShell.h"
#include "shells/VShellLocator.h"
#include "shells/VUnitShell.h"
#include "shells/VViewsFile.h"

// Load and Save put this extension on the project file's name, and ReloadUnit gives it to its
// temporary file.
const VString VSession::SessionExt = u"kvs";
const VString VSession::MsgNoSessionFile =
    u"Could not open the project session file '%0'. This is not a problem. Default session settings are used instead.";

namespace {

// Load compares the class of each view it has read with these texts, so changing one would drop
// such views from session files written earlier.
const VString ViewUnit = u"unit";
const VString ViewClass = u"class";
const VString ViewVariantClass = u"vclass";
const VString ViewSet = u"set";
const VString ViewEnum = u"enum";
const VString ViewProfile = u"profile";
// GetViewClass returns a reference, so even the answer for no view must be an object that outlives
// the call.
const VString NoView;

// Save writes the session values under these names and Load reads them back by the same ones.
const VString KeyActive = u"active";
const VString KeyProfile = u"profile";
const VString KeyLanguage = u"language";
const VString KeyStyles = u"styles";

int IsClassKind(int kind) { return kind == IdCLAS || kind == IdVCLA; }

// Starts at the owner, so the entity itself is never the answer, and the nearest match wins. Asked
// for IdCLAS it also accepts a variant class, but asked for IdVCLA it does not accept a plain
// class.
VEntity* OwnerOfKind(VEntity* entity, int kind) {
  for (VTag* tag = entity->GetOwner(); tag; tag = tag->GetOwner()) {
    auto* owner = dynamic_cast<VEntity*>(tag);
    if (owner && (owner->GetEntityID() == kind || (kind == IdCLAS && IsClassKind(owner->GetEntityID()))))
      return owner;
  }
  return nullptr;
}

// Breakpoints whose line lies outside their method's body would land on
// another line; a file edited by hand may hold them.
void DropOutsideBodies(VBreakpoints& breakpoints, VStorage* storage) {
  // Runs backwards because Delete moves the later entries down.
  for (int i = breakpoints.GetCount() - 1; i >= 0; --i) {
    VBreakpoint* breakpoint = breakpoints.At(i);
    VTag* method = nullptr;
    try {
      // A path that cannot be resolved leaves the method null, and its breakpoint is kept, since
      // there is no body to measure it against.
      method = storage->FindTag(breakpoint->GetPath());
    } catch (const VException&) {
    }
    auto* body = method ? dynamic_cast<VLogic*>(method->Find(AttrLogic)) : nullptr;
    if (!body) continue;
    const VString& text = body->GetText();
    // A body has one line more than it has line breaks, and lines count from 0. With one break
    // there are 2 lines, so breakpoints on 0 and 1 stay while -1 and 2 are deleted.
    int lines = 1;
    for (int k = 0; k < text.Length(); ++k)
      if (text[k] == u'\n') ++lines;
    if (breakpoint->GetLine() < 0 || breakpoint->GetLine() >= lines) breakpoints.Delete(i);
  }
}

}  // namespace

// Virtual calls made by New from here reach this class's versions, not those of a derived class,
// which is not built yet.
VSession::VSession(VStorage* storage, VLogSink* sink) : VRootShell(storage, sink) { New(); }

// The views are closed here and not left to the base classes, because OnDetachView uses the
// history and the active view, which are gone once this body and the members' destruction are
// over.
VSession::~VSession() {
  CloseAll();
  VCore::Forget(GetStorage());
}

// --- Handlers and view hooks -----------------------------------------------------

void VSession::Attach(VHandler* handler) {
  VRootShell::Attach(handler);
  // A panel attached late learns the views as if it had been there all along.
  for (int i = 0; i < GetViewsCount(); ++i) {
    VView* view = ViewAt(i);
    VOnView event(view, view->GetPath(), 0);
    handler->OnEvent(&event);
  }
  // The activation is replayed last, so the handler already knows the view that it names. Both
  // replays go to this handler alone; the others have had them.
  if (active_) {
    VOnView event(active_, active_->GetPath(), 3);
    handler->OnEvent(&event);
  }
}

// The history has a new entry, so a preview in progress starts again from zero steps.
void VSession::OnAttachView(VView* view) {
  Send(view, view->GetPath(), 0);
  history_.Add(view->GetPath());
  preview_ = 0;
}

// Another view takes over before the closed event goes out, so active_ does not keep pointing at a
// view that is going away. When the active view closes, handlers see 4 for it, then 3 for the
// previous one if there is one, then 1.
void VSession::OnDetachView(VView* view) {
  if (view == active_) {
    VView* previous = nullptr;
    // Asked before the path is deleted from the history below. It may name the closing view
    // itself, in which case no view becomes active.
    if (history_.GetFirst()) previous = FindView(history_.GetPrev());
    ActivateView(previous == view ? nullptr : previous);
  }
  // A failure in the history must not keep the closed event from the handlers.
  try {
    history_.Delete(view->GetPath());
  } catch (const VException&) {
  }
  Send(view, view->GetPath(), 1);
  preview_ = 0;
}

// The view already has its new path, so the event carries the old one for handlers that look up
// their entry by it.
void VSession::OnUpdateView(VView* view, const VPath& oldPath) {
  try {
    history_.Update(view->GetPath(), oldPath);
  } catch (const VException&) {
  }
  Send(view, oldPath, 5);
}

// The event lives on the stack for the length of the call, so handlers must not keep a pointer to
// it.
void VSession::Send(VView* view, const VString& path, int id) {
  VOnView event(view, path, id);
  Event(&event);
}

// --- Views ---------------------------------------------------------------------

void VSession::New() {
  CloseAll();
  VView* root = AddRootView();
  if (root && root->Open(this)) ActivateView(root);
}

void VSession::CloseAll() {
  // With no active view, the closings below do not each activate a previous view in OnDetachView.
  ActivateView(nullptr);
  // The count is read again before each Close because one closing may take other views with it. If
  // closing index 4 leaves 2 views, 3 and 2 are skipped and the loop goes on at 1.
  for (int i = GetViewsCount() - 1; i >= 0; --i)
    if (i < GetViewsCount()) ViewAt(i)->Close();
}

// Returns the root view that is already listed, if any, so repeated calls do not add a second. It
// does not open the view; New and Load do that.
VView* VSession::AddRootView() {
  for (int i = 0; i < GetViewsCount(); ++i)
    if (ViewAt(i)->GetViewClass() == VView::RootViewClass) return ViewAt(i);
  auto* root = new VView(VView::RootViewClass, VPath::Root, VViewsAttrs());
  AddView(root);
  return root;
}

// The old view is told and loses focus while it is still the active one. The new view is stored
// before its focus and event, so a handler that asks GetActiveView during event 3 gets the new
// one. Null leaves no view active.
void VSession::ActivateView(VView* view) {
  if (view == active_) return;
  if (active_) {
    Send(active_, active_->GetPath(), 4);
    if (VShell* shell = active_->GetShell()) shell->Focus(0);
  }
  active_ = view;
  if (view) {
    if (VShell* shell = view->GetShell()) shell->Focus(1);
    Send(view, view->GetPath(), 3);
  }
  preview_ = 0;
}

// A null answer is not always a failure: the shell of a method or inline code is focused and
// announced by VOnInspect, but has no view to return.
VView* VSession::Open(const VPath& path) {
  if (VView* view = FindView(path)) {
    ActivateView(view);
    history_.Add(path);
    return view;
  }
  VShell* shell = OpenShell(path);
  if (!shell) return nullptr;
  const VString& viewClass = GetViewClass(shell);
  if (viewClass.Length() > 0) {
    auto* view = new VView(viewClass, path, VViewsAttrs());
    AddView(view);
    // A view that cannot open over its shell is deleted again, so no view without a shell stays in
    // the list.
    if (!view->Open(shell)) {
      delete view;
      return nullptr;
    }
    ActivateView(view);
    history_.Add(path);
    return view;
  }
  if (IsCodeShell(shell)) {
    shell->Focus(1);
    VOnInspect event(shell);
    Event(&event);
  }
  return nullptr;
}

// Uses just the first two scopes of the path; deeper ones are dropped. A path without a second
// scope gives null, as does a first scope that is no unit.
VView* VSession::OpenUnit(const VPath& path) {
  VString unit = path.Scope(0);
  VString member = path.Scope(1);
  if (member.Length() == 0) return nullptr;
  VShell* shell = OpenShell(unit);
  if (!shell || KindOf(shell) != IdUNIT) return nullptr;
  VPathLocator locator(unit + VPath::DoubleColon + member);
  return Locate(&locator) ? active_ : nullptr;
}

VView* VSession::OpenOrigin(const VPath& path) {
  VPathLocator locator(path);
  return Locate(&locator) ? active_ : nullptr;
}

// Open is called for its effect and its result ignored, because code shells give no view. For the
// session's own shell the base version is called by name; a virtual call would come back here
// without end.
int VSession::Locate(const VLocator* locator) {
  if (!locator) return 0;
  try {
    VShellLocator place(locator, GetStorage());
    Open(place.GetPath());
    VShell* shell = OpenShell(place.GetPath());
    if (!shell) return 0;
    // The root's own members are shown by the root shell's sub-shells.
    if (shell == this)
      VRootShell::Locate(&place);
    else
      shell->Locate(&place);
    return 1;
  } catch (const VException&) {
    return 0;
  }
}

int VSession::Close(const VPath& path) {
  VView* view = FindView(path);
  // The root view cannot be closed by path; CloseAll is what closes it.
  if (!view || view->GetViewClass() == VView::RootViewClass) return 0;
  return view->Close();
}

int VSession::ExchangeWithNext(const VPath& path) {
  VView* view = FindView(path);
  return view ? ExchangeViews(view->GetIndex(), view->GetIndex() + 1) : 0;
}

int VSession::ExchangeWithPrev(const VPath& path) {
  VView* view = FindView(path);
  return view ? ExchangeViews(view->GetIndex(), view->GetIndex() - 1) : 0;
}

// An empty history has nothing to switch to.
int VSession::ActivateNext() {
  // Unlike Open and PreActivateDone, stepping adds no path to the history.
  if (!history_.GetFirst()) return 0;
  VView* view = FindView(history_.GetNext());
  if (!view) return 0;
  ActivateView(view);
  return 1;
}

int VSession::ActivatePrev() {
  if (!history_.GetFirst()) return 0;
  VView* view = FindView(history_.GetPrev());
  if (!view) return 0;
  ActivateView(view);
  return 1;
}

// Steps add up in preview_ without changing the active view. From 0, two steps forward and one
// back give 1, and the view at that offset in the history gets event 2.
int VSession::Preview(int step) {
  preview_ += step;
  if (!history_.GetFirst()) return 0;
  VView* view = FindView(history_.Peek(preview_));
  if (!view) return 0;
  Send(view, view->GetPath(), 2);
  return 1;
}

int VSession::PreActivateNext() { return Preview(1); }

int VSession::PreActivatePrev() { return Preview(-1); }

int VSession::PreActivateDone() {
  if (preview_ == 0 || !history_.GetFirst()) return 0;
  // The path is copied first because ActivateView resets preview_, after which Peek would answer
  // for another entry.
  VPath path = history_.Peek(preview_);
  VView* view = FindView(path);
  if (!view) return 0;
  ActivateView(view);
  history_.Add(path);
  return 1;
}

int VSession::IsClassView() const {
  return active_ && (active_->GetViewClass() == ViewClass || active_->GetViewClass() == ViewVariantClass);
}

// The root path stands for no class. A class view answers with its own path; a unit view answers
// only when exactly one member is selected and that member is a class or variant class.
VPath VSession::GetClassPath() {
  if (!active_) return VPath::Root;
  if (IsClassView()) return active_->GetPath();
  if (active_->GetViewClass() != ViewUnit || !active_->GetShell()) return VPath::Root;
  VShell* main = active_->GetShell()->GetMainShell();
  auto* selection = dynamic_cast<VSelectShell*>(main);
  if (!selection || selection->GetSelectedCount() != 1) return VPath::Root;
  VMembersEnumIfc* members = FindMembersEnumIfc(main);
  if (!members) return VPath::Root;
  VString name = selection->GetSelectedName(0);
  VPath path = members->GetEntityPath(name);
  auto* entity = dynamic_cast<VEntity*>(GetStorage()->FindTag(path));
  return entity && IsClassKind(entity->GetEntityID()) ? path : VPath::Root;
}

VPath VSession::GetAppClassPath() {
  auto* profile = dynamic_cast<VEntity*>(GetStorage()->FindTag(GetProfile()));
  if (!profile) return VPath::Root;
  auto* attr = dynamic_cast<VAttribute*>(profile->Find(AttrApplicationClass));
  if (!attr) return VPath::Root;
  VPath candidate = attr->GetValue().Trim();
  auto* cls = dynamic_cast<VEntity*>(GetStorage()->FindTag(candidate));
  // A variant class is refused here, unlike in GetClassPath.
  return cls && cls->GetEntityID() == IdCLAS ? candidate : VPath::Root;
}

// --- Shells --------------------------------------------------------------------

VShell* VSession::OpenShell(const VPath& path) {
  VStorage* storage = GetStorage();
  if (!storage) return nullptr;
  VTag* tag = nullptr;
  try {
    tag = storage->FindTag(path);
  } catch (const VException&) {
    return nullptr;
  }
  if (!tag) return nullptr;
  // The tree itself has no shell of its own kind; the session is its shell.
  if (tag == storage->GetTree()) return this;
  auto* entity = dynamic_cast<VEntity*>(tag);
  if (!entity) return nullptr;
  switch (entity->GetEntityID()) {
    case IdCLAS:
    case IdVCLA:
      return OpenClassShell(entity);
    case IdENUM:
      return OpenEnumShell(entity);
    case IdINLI:
      return OpenInlineShell(entity);
    case IdMETH:
    case IdONGE:
    case IdONSE:
    case IdSLOT:
      return OpenMethodShell(entity);
    case IdPROF:
      return OpenProfileShell(entity);
    case IdSET:
      return OpenSetShell(entity);
    case IdUNIT:
      return OpenUnitShell(entity);
    default:
      return nullptr;
  }
}

// Looking for an existing shell first keeps one shell per path, so all callers share its state. A
// new one is attached at once and will be found next time.
VShell* VSession::OpenSubShell(VShell* parent, VEntity* entity) {
  if (!parent) return nullptr;
  if (VShell* shell = parent->FindSubShell(entity->GetPath())) return shell;
  VShell* shell = NewShell(entity);
  if (shell) parent->Attach(shell);
  return shell;
}

VShell* VSession::OpenUnitShell(VEntity* entity) { return OpenSubShell(this, entity); }

VShell* VSession::OpenProfileShell(VEntity* entity) { return OpenSubShell(this, entity); }

// Enums, inlines and sets come through here too, so their shells also sit directly below the
// unit's shell.
VShell* VSession::OpenClassShell(VEntity* entity) {
  VEntity* unit = OwnerOfKind(entity, IdUNIT);
  return unit ? OpenSubShell(OpenUnitShell(unit), entity) : nullptr;
}

VShell* VSession::OpenEnumShell(VEntity* entity) { return OpenClassShell(entity); }

VShell* VSession::OpenInlineShell(VEntity* entity) { return OpenClassShell(entity); }

VShell* VSession::OpenSetShell(VEntity* entity) { return OpenClassShell(entity); }

// Opens the whole chain as needed: the method's class, that class's unit, and the unit below the
// session. The class may be a variant class, since OwnerOfKind accepts both for IdCLAS.
VShell* VSession::OpenMethodShell(VEntity* entity) {
  VEntity* cls = OwnerOfKind(entity, IdCLAS);
  return cls ? OpenSubShell(OpenClassShell(cls), entity) : nullptr;
}

// Kinds whose shells the engine does not have yet give null.
VShell* VSession::NewShell(VEntity* entity) {
  const int kind = entity->GetEntityID();
  if (kind == IdUNIT) return new VUnitShell(entity);
  if (kind == IdCLAS) return new VClassShell(entity);
  if (kind == IdVCLA) return new VVariantClassShell(entity);
  if (kind == IdMETH || kind == IdONGE || kind == IdONSE || kind == IdSLOT) return new VMethodShell(entity);
  if (kind == IdINLI) return new VInlineShell(entity);
  if (kind == IdENUM) return new VEnumShell(entity);
  if (kind == IdSET) return new VSetShell(entity);
  if (kind == IdPROF) return new VProfileShell(entity);
  return nullptr;
}

int VSession::ReloadUnitShell(VShell* unitShell) {
  auto* unit = dynamic_cast<VUnitShell*>(unitShell);
  return unit ? unit->ReloadUnit() : 0;
}

int VSession::ReloadClassShell(VShell* classShell) {
  auto* cls = dynamic_cast<VClassShell*>(classShell);
  return cls ? cls->ReloadGroupClass() : 0;
}

VShell* VSession::NewProtoShell(VHandler* handler, int a, int b, int c) {
  return new VProtoShell(GetStorage(), GetProfile(), GetLanguage(), GetStyles(), handler, a, b, c, GetLogSink());
}

// Looks only at the session's direct children, which is where OpenProtoShell attaches it.
VShell* VSession::FindProtoShell() {
  for (VNode* child = GetFirst(); child; child = child->GetNext())
    if (auto* proto = dynamic_cast<VProtoShell*>(child)) return proto;
  return nullptr;
}

// Asks for the interface and not for VProtoShell, so any shell that implements it will do.
void VSession::RemoveProtoBreakpoints(VShell* protoShell) {
  if (auto* proto = dynamic_cast<VProtoIfc*>(protoShell)) proto->RemoveAllBreakpoints();
}

void VSession::UpdateProtoBreakpoints(VShell* protoShell, const VString& methodPath) {
  if (auto* proto = dynamic_cast<VProtoIfc*>(protoShell)) proto->UpdateBreakpoints(methodPath);
}

// Looks the path up in the storage each time, so a shell whose member is gone gives 0 instead of
// its former kind.
int VSession::KindOf(VShell* shell) const {
  if (!shell || !GetStorage()) return 0;
  try {
    auto* entity = dynamic_cast<VEntity*>(GetStorage()->FindTag(shell->GetPath()));
    return entity ? entity->GetEntityID() : 0;
  } catch (const VException&) {
    return 0;
  }
}

const VString& VSession::GetViewClass(VShell* shell) {
  // These two are recognised by the type of the shell, before its path is looked up in the model.
  if (dynamic_cast<VRootShell*>(shell)) return VView::RootViewClass;
  if (dynamic_cast<VSetShell*>(shell)) return ViewSet;
  switch (KindOf(shell)) {
    case IdUNIT:
      return ViewUnit;
    case IdVCLA:
      return ViewVariantClass;
    case IdCLAS:
      return ViewClass;
    case IdSET:
      return ViewSet;
    case IdENUM:
      return ViewEnum;
    case IdPROF:
      return ViewProfile;
    default:
      return NoView;
  }
}

int VSession::IsCodeShell(VShell* shell) {
  switch (KindOf(shell)) {
    case IdMETH:
    case IdONGE:
    case IdONSE:
    case IdSLOT:
    case IdINLI:
      return 1;
    default:
      return 0;
  }
}

int VSession::ReloadClass(const VPath& path) {
  VShell* shell = OpenShell(path);
  return shell && IsClassKind(KindOf(shell)) ? ReloadClassShell(shell) : 0;
}

// The open views are saved to a temporary session file, the unit is reloaded, and the views are
// opened again over the new shells. Load runs even when the reload answers 0, and that answer is
// what the caller gets.
int VSession::ReloadUnit(const VPath& path) {
  VShell* shell = OpenShell(path);
  if (!shell || KindOf(shell) != IdUNIT) return 0;
  VTempFile temp(SessionExt);
  // Without the saved state the reload would lose every open view.
  if (!Save(temp)) return 0;
  int result = ReloadUnitShell(shell);
  Load(temp);
  Update();
  try {
    temp.Delete();
  } catch (const VException&) {
  }
  return result;
}

// --- Prototyper ----------------------------------------------------------------

VShell* VSession::OpenProtoShell(const VPath& classPath, VHandler* handler, int a, int b, int c) {
  auto* cls = dynamic_cast<VEntity*>(GetStorage()->FindTag(classPath));
  if (!cls || !IsClassKind(cls->GetEntityID())) return nullptr;
  VShell* shell = NewProtoShell(handler, a, b, c);
  // This goes through the session's own Attach, so the prototyper's shell also learns the views
  // already open.
  if (shell) Attach(shell);
  return shell;
}

// Without a prototyper this deletes null, which does nothing.
void VSession::CloseProtoShell() { delete FindProtoShell(); }

// --- Breakpoints ---------------------------------------------------------------

void VSession::ExtractBreakpoints() {
  breakpoints_.DeleteAll();
  breakpoints_.Extract(GetStorage());
}

void VSession::InjectBreakpoints() { breakpoints_.Inject(GetStorage()); }

void VSession::RemoveAllBreakpoints() {
  VShell* proto = FindProtoShell();
  breakpoints_.DeleteAll();
  breakpoints_.Extract(GetStorage());
  if (proto) RemoveProtoBreakpoints(proto);
  Update();
}

void VSession::UpdateBreakpoints(const VString& methodPath) {
  if (VShell* proto = FindProtoShell()) UpdateProtoBreakpoints(proto, methodPath);
}

// --- Session file --------------------------------------------------------------

int VSession::Load(const VFile& projectFile) {
  // Everything old goes before the file is read. An unreadable file does not stop the rest:
  // settings are still selected and the root view still opens, and only the result tells the
  // caller.
  CloseAll();
  VViews::DeleteAll();
  attrs.DeleteAll();
  breakpoints_.DeleteAll();
  // The breakpoints held by the model are pulled into the list only to be thrown away, so that
  // those of the file replace them.
  breakpoints_.Extract(GetStorage());
  breakpoints_.DeleteAll();

  VFile file = projectFile;
  file.SetExtension(SessionExt);
  int result = LoadFile(file);

  SelectProfile(attrs.Get(KeyProfile));
  SelectLanguage(attrs.Get(KeyLanguage));
  SelectStyles(attrs.GetVector(KeyStyles));
  // Must come after reading and before Inject, or breakpoints outside their bodies would reach the
  // model.
  DropOutsideBodies(breakpoints_, GetStorage());
  breakpoints_.Inject(GetStorage());

  // Reuses a root view that came with the file and adds one otherwise.
  VView* root = AddRootView();
  // The views are copied out first, because deleting one below would change the list during the
  // walk.
  std::vector<VView*> listed;
  for (int i = 0; i < GetViewsCount(); ++i)
    if (ViewAt(i) != root) listed.push_back(ViewAt(i));
  root->Open(this);
  // Members that are gone or changed their kind lose their views silently.
  for (VView* view : listed) {
    VShell* shell = OpenShell(view->GetPath());
    if (!shell || GetViewClass(shell) != view->GetViewClass() || !view->Open(shell)) delete view;
  }
  // The view is normally open by now, so this just activates it. If the stored path gives no view,
  // the project's root is shown instead.
  if (!Open(attrs.Get(KeyActive))) Open(VPath::Root);
  return result;
}

int VSession::LoadFile(const VFile& file) {
  VMemoryStream text(4096);
  try {
    VFileStream::ReadText(file, text);
  } catch (const VException& e) {
    // A file that is there but refused says why.
    if (file.Exists()) LogWarning(e.GetSentence());
    LogWarning(MsgNoSessionFile.Format(file.GetFullPath()));
    return 0;
  }
  VViewsReader reader(&text, GetLogSink(), file);
  // The sections are read in the order Save writes them, and the first that fails ends the
  // reading. What was read before it stays in place.
  return reader.ReadVersion() && reader.ReadAttrs(&attrs) && reader.ReadViews(this) &&
         reader.ReadBreakpoints(&breakpoints_);
}

int VSession::Save(const VFile& projectFile) {
  attrs.Set(KeyActive, active_ ? active_->GetPath() : VPath::Root);
  attrs.Set(KeyProfile, GetProfile());
  attrs.Set(KeyLanguage, GetLanguage());
  attrs.SetVector(KeyStyles, GetStyles());
  // Refreshes the list from the model and then puts the breakpoints back, so that saving does not
  // take them away from the project.
  breakpoints_.DeleteAll();
  breakpoints_.Extract(GetStorage());
  breakpoints_.Inject(GetStorage());

  VMemoryStream text(4096);
  {
    // The block ends the writer's life before the text is rewound and converted.
    VViewsWriter writer(&text, GetLogSink());
    writer.WriteVersion();
    writer.WriteAttrs(&attrs);
    writer.WriteViews(this);
    writer.WriteBreakpoints(&breakpoints_);
  }

  VFile file = projectFile;
  file.SetExtension(SessionExt);
  // A read-only session file gives 0 even if its contents would not change.
  if (file.Exists() && file.IsReadOnly()) return 0;
  VMemoryStream bytes(4096);
  // Writing left the position at the end, so the text is rewound before it is converted.
  text.SetPosition(0);
  VStream::Unicode2Ansi(bytes, text);
  if (file.Exists()) {
    try {
      // Equal contents count as saved and the file stays untouched. The old file's stream is
      // closed on leaving this block, before the replacement; if it cannot be read, the new data
      // is written anyway.
      VFileStream old(file, VStream::amRead);
      if (VStream::Compare(old, bytes)) return 1;
    } catch (const VException&) {
    }
  }
  // A temporary file renamed over the old one: a failed write keeps the old session.
  try {
    VFileSaver::WriteData(file, bytes);
    return 1;
  } catch (const VException&) {
    return 0;
  }
}
