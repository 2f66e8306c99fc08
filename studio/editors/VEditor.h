#pragma once

#include <QRect>

#include "foundation/VString.h"
#include "foundation/VGeometry.h"

class QWidget;
class VView;

// The editor shown below the tab row for the active view. The tab row makes
// one per activation through the view class's meta class, and deletes it
// after Close.
class VEditor {
public:
  VEditor() = default;
  VEditor(const VEditor&) = delete;
  VEditor& operator=(const VEditor&) = delete;
  virtual ~VEditor() = default;

  // Makes the editor's window in parent over rect; false when there is
  // nothing to show. The default only keeps the view.
  virtual bool Create(QWidget* parent, const QRect& rect, VView* view);
  // Destroys the window; the editor is deleted right after. The view may
  // be gone by then (view null).
  virtual void Close() {}
  // Shows the view's content (and restores its state from the view).
  virtual void Open() {}
  // Keeps the editor's state in the view's attributes.
  virtual void SaveState() {}
  virtual void SetPosition(const QRect& rect) { (void)rect; }
  // Gives the editor the keyboard focus.
  virtual void Activate() {}
  virtual void Hide() {}
  virtual QWidget* GetWindow() { return nullptr; }
  virtual void SetPixelAccurate(bool on) { (void)on; }
  virtual void SetMagneticSnap(bool on) { (void)on; }
  // The canvas area a composer shows; empty for other editors.
  virtual VRect GetVisibleComposerArea() const { return VRect(); }

  // The shown view.
  VView* view = nullptr;
  // The next editor in the tab row's queue of hidden editors.
  VEditor* next = nullptr;
};

// The factory of the editors of one view class. Instances are static
// objects; each links itself into one list at construction.
class VEditorMetaClass {
public:
  explicit VEditorMetaClass(const VString& viewClass);
  VEditorMetaClass(const VEditorMetaClass&) = delete;
  VEditorMetaClass& operator=(const VEditorMetaClass&) = delete;
  // Unlinks, so that a short-lived factory leaves no dangling entry.
  virtual ~VEditorMetaClass();

  // A new editor; the caller owns it.
  virtual VEditor* CreateEditor() = 0;

  const VString& GetViewClass() const { return viewClass_; }

  // An editor from the most recently registered factory of the view class
  // (exact comparison); null when none is registered.
  static VEditor* CreateEditorFor(const VString& viewClass);

  VEditorMetaClass* next = nullptr;

private:
  // Zero-initialised before any static factory is constructed.
  static VEditorMetaClass* head_;
  VString viewClass_;
};

// The factory of editor class E for one view class:
// static VEditorMetaClassOf<VMyEditor> meta(u"class");
template <class E>
class VEditorMetaClassOf : public VEditorMetaClass {
public:
  using VEditorMetaClass::VEditorMetaClass;
  VEditor* CreateEditor() override { return new E; }
};
