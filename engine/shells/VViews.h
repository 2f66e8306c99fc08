#pragma once

#include "foundation/VGeometry.h"
#include "foundation/VHandler.h"
#include "foundation/VList.h"
#include "foundation/VString.h"
#include "foundation/VStringVector.h"
#include "model/VPath.h"

class VShell;
class VViews;

// One named text value of a view or of the session.
class VViewsAttr : public VNamedItem {
public:
  VViewsAttr() : VNamedItem(VString()) {}
  VViewsAttr(const VString& name, const VString& value) : VNamedItem(name), value(value) {}
  VViewsAttr(const VViewsAttr& other) = default;

  VString value;
};

// Named values kept sorted by name, each name once; the list owns them. A
// blank value removes its name, so the session file never holds one.
class VViewsAttrs : public VNamedList {
public:
  VViewsAttrs() : VNamedList(0) {}
  VViewsAttrs(const VViewsAttrs& other);
  ~VViewsAttrs() override { DeleteAll(); }

  VViewsAttr* At(int index) const { return static_cast<VViewsAttr*>(VList::At(index)); }
  VViewsAttr* Find(const VString& name) const;
  const VString& Get(const VString& name, const VString& defaultValue = VString::Empty) const;
  // A missing name or a text the literal codec refuses gives the default.
  int GetBool(const VString& name, int defaultValue) const;
  int GetInt32(const VString& name, int defaultValue) const;
  float GetFloat(const VString& name, float defaultValue) const;
  VPoint GetPoint(const VString& name, const VPoint& defaultValue) const;
  VStringVector GetVector(const VString& name, const VStringVector& defaultValue = VStringVector()) const;

  // Line ends become blanks: the file keeps one value per line.
  void Set(const VString& name, const VString& value);
  void SetBool(const VString& name, int value);
  void SetInt32(const VString& name, int value);
  void SetFloat(const VString& name, float value);
  void SetPoint(const VString& name, const VPoint& value);
  void SetVector(const VString& name, const VStringVector& value);
  void Remove(const VString& name);
};

// One open editor: a handler attached to the shell it shows. Attaching it
// opens it; detaching it closes and deletes it.
class VView : public VItem, public VHandler {
public:
  static const VString RootViewClass;

  VView() = default;
  VView(const VString& viewClass, const VPath& path, const VViewsAttrs& attrs)
      : attrs(attrs), viewClass_(viewClass), path_(path) {}

  int OnEvent(VEvent* event) override;
  void OnAttach(VHandler* owner) override;
  void OnDetach(VHandler* owner) override;

  const VString& GetViewClass() const { return viewClass_; }
  const VPath& GetPath() const { return path_; }
  VShell* GetShell() const { return shell_; }

  // 1 when the view is attached to the shell afterwards.
  int Open(VShell* shell);
  // Deletes the view when it was attached; always 1.
  int Close();

  VViewsAttrs attrs;

protected:
  VViews* GetViews() const;

private:
  VString viewClass_;
  VPath path_;
  VShell* shell_ = nullptr;
};

// The open views in display order, the root view first; the list owns them.
class VViews : public VList {
public:
  VViews() : VList(1) {}
  ~VViews() override;

  virtual void OnAttachView(VView* view);
  virtual void OnDetachView(VView* view);
  virtual void OnUpdateView(VView* view, const VPath& oldPath);

  // The root view goes first (0), any other to the end (its index).
  int AddView(VView* view);
  VView* ViewAt(int index) const { return static_cast<VView*>(VList::At(index)); }
  int GetViewsCount() const { return GetCount(); }
  int GetIndexOfView(VView* view) const { return IndexOf(view); }
  VView* FindView(const VPath& path) const;
  // Index 0, the root view, never moves.
  int ExchangeViews(int a, int b);
};
