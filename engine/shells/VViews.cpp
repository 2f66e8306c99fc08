/*
 * Keeps the open editor views in display order, along with the named text values they carry. Typed
 * getters parse the stored text on demand, and typed setters format a value and pass it to Set. A
 * view lives by its attachment: Open attaches it to a shell, Close detaches it, and the detach
 * handler deletes it. Attach, detach and update events are passed on to the owning list through
 * virtual hooks.
 */
#include "shells/VViews.h"

#include <string>
#include <utility>

#include "operators/VConvert.h"
#include "shells/VShell.h"

const VString VView::RootViewClass = u"Project";

// --- Attributes ----------------------------------------------------------------

VViewsAttrs::VViewsAttrs(const VViewsAttrs& other) : VNamedList(0) {
  // Copies the items themselves, because each list deletes its own on destruction.
  for (int i = 0; i < other.GetCount(); ++i) Add(new VViewsAttr(*other.At(i)));
}

VViewsAttr* VViewsAttrs::Find(const VString& name) const {
  int index = IndexOf(name);
  return index < 0 ? nullptr : At(index);
}

// The result refers to the stored value or to defaultValue itself, so it must not outlive either.
const VString& VViewsAttrs::Get(const VString& name, const VString& defaultValue) const {
  VViewsAttr* attr = Find(name);
  return attr ? attr->value : defaultValue;
}

namespace {

template <class T, class Convert>
T Typed(const VViewsAttrs& attrs, const VString& name, T defaultValue, Convert convert) {
  VViewsAttr* attr = attrs.Find(name);
  if (!attr) return defaultValue;
  try {
    return convert(attr->value);
  } catch (const VException&) {
    // Unreadable text counts as a missing value, so a damaged entry can't stop the caller.
    return defaultValue;
  }
}

}  // namespace

int VViewsAttrs::GetBool(const VString& name, int defaultValue) const {
  return Typed(*this, name, defaultValue, [](const VString& text) { return ToBool(text); });
}

int VViewsAttrs::GetInt32(const VString& name, int defaultValue) const {
  return Typed(*this, name, defaultValue, [](const VString& text) { return static_cast<int>(ToInt32(text)); });
}

float VViewsAttrs::GetFloat(const VString& name, float defaultValue) const {
  return Typed(*this, name, defaultValue, [](const VString& text) { return ToFloat(text); });
}

VPoint VViewsAttrs::GetPoint(const VString& name, const VPoint& defaultValue) const {
  return Typed(*this, name, defaultValue, [](const VString& text) { return ToPoint(text); });
}

// Does not go through Typed: the default serves a missing name alone.
VStringVector VViewsAttrs::GetVector(const VString& name, const VStringVector& defaultValue) const {
  VViewsAttr* attr = Find(name);
  return attr ? VStringVector(attr->value, -1) : defaultValue;
}

void VViewsAttrs::Set(const VString& name, const VString& value) {
  std::u16string units(value.Get(), value.Length());
  bool blank = true;
  for (char16_t& c : units) {
    // Replaced one for one, so a CR LF pair becomes two spaces. The blank test comes after this,
    // which makes a value of nothing but line ends blank too.
    if (c == u'\r' || c == u'\n') c = u' ';
    if (c != u' ' && c != u'\t') blank = false;
  }
  if (blank) {
    Remove(name);
    return;
  }
  VString text(units.data(), units.data() + units.size());
  if (VViewsAttr* attr = Find(name))
    attr->value = text;
  else
    Add(new VViewsAttr(name, text));
}

void VViewsAttrs::SetBool(const VString& name, int value) { Set(name, FromBool(value)); }
void VViewsAttrs::SetInt32(const VString& name, int value) { Set(name, FromInt32(value)); }
void VViewsAttrs::SetFloat(const VString& name, float value) { Set(name, FromFloat(value)); }
void VViewsAttrs::SetPoint(const VString& name, const VPoint& value) { Set(name, FromPoint(value)); }
void VViewsAttrs::SetVector(const VString& name, const VStringVector& value) { Set(name, value.CommaList(1)); }

void VViewsAttrs::Remove(const VString& name) {
  int index = IndexOf(name);
  if (index >= 0) Delete(index);
}

// --- View ----------------------------------------------------------------------

VViews* VView::GetViews() const { return dynamic_cast<VViews*>(VItem::GetList()); }

int VView::OnEvent(VEvent* event) {
  if (auto* update = dynamic_cast<VShell::VOnUpdate*>(event)) {
    // Saved before the path is overwritten, so the list can tell what the view was called until
    // now.
    VPath oldPath = path_;
    if (VShell* shell = update->GetShell()) path_ = shell->GetPath();
    if (VViews* views = GetViews()) views->OnUpdateView(this, oldPath);
  }
  return VHandler::OnEvent(event);
}

void VView::OnAttach(VHandler* owner) {
  // Set before the list is told, so that its hook can already ask the view for its shell.
  shell_ = dynamic_cast<VShell*>(owner);
  if (VViews* views = GetViews()) views->OnAttachView(this);
}

void VView::OnDetach(VHandler*) {
  // The hook runs while the shell is still known. Nothing may touch the view after the delete
  // below.
  if (VViews* views = GetViews()) views->OnDetachView(this);
  shell_ = nullptr;
  delete this;
}

int VView::Open(VShell* shell) {
  if (shell) shell->Attach(this);
  // Also 1 when shell is null but the view was attached earlier.
  return shell_ != nullptr;
}

int VView::Close() {
  // The view may be gone after this call, so no member may be used past it.
  if (shell_) shell_->Detach(this);
  return 1;
}

// --- View list -----------------------------------------------------------------

VViews::~VViews() { DeleteAll(); }

void VViews::OnAttachView(VView*) {}
void VViews::OnDetachView(VView*) {}
void VViews::OnUpdateView(VView*, const VPath&) {}

int VViews::AddView(VView* view) {
  if (view->GetViewClass() == VView::RootViewClass) {
    Insert(view, 0);
    return 0;
  }
  Insert(view, GetCount());
  return GetCount() - 1;
}

VView* VViews::FindView(const VPath& path) const {
  for (int i = 0; i < GetCount(); ++i)
    if (ViewAt(i)->GetPath() == path) return ViewAt(i);
  return nullptr;
}

int VViews::ExchangeViews(int a, int b) {
  if (a <= 0 || b <= 0 || a >= GetCount() || b >= GetCount() || a == b) return 0;
  if (a > b) std::swap(a, b);
  VItem* low = At(a);
  VItem* high = At(b);
  // Taking out the higher index first keeps the lower one valid, and the lower is filled first on
  // the way back. With R A B C and a = 1, b = 3, the list becomes R A B, R B, R C B and then R C B
  // A.
  Remove(b);
  Remove(a);
  Insert(high, a);
  Insert(low, b);
  return 1;
}
