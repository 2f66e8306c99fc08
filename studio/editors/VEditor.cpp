/*
 * Links editor factories into one list, newest first, so a later factory for the same view class
 * hides an earlier one.
 */
#include "editors/VEditor.h"

bool VEditor::Create(QWidget*, const QRect&, VView* shown) {
  view = shown;
  return shown != nullptr;
}

VEditorMetaClass* VEditorMetaClass::head_ = nullptr;

VEditorMetaClass::VEditorMetaClass(const VString& viewClass) : next(head_), viewClass_(viewClass) { head_ = this; }

VEditorMetaClass::~VEditorMetaClass() {
  // link points at the pointer to change, so the head needs no special case.
  for (VEditorMetaClass** link = &head_; *link; link = &(*link)->next)
    if (*link == this) {
      *link = next;
      break;
    }
}

VEditor* VEditorMetaClass::CreateEditorFor(const VString& viewClass) {
  for (VEditorMetaClass* meta = head_; meta; meta = meta->next)
    if (meta->viewClass_ == viewClass) return meta->CreateEditor();
  return nullptr;
}
