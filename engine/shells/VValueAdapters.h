#pragma once

#include "shells/VAttrAdapter.h"
#include "shells/VAttrItem.h"

// The component rows of a point, rectangle or colour value. Each reads the
// compound value through its parent and writes a changed component back as
// a whole new literal, so the model only ever stores whole literals.
// Restoring, undoing and testing a component act on the compound attribute.
class VPointAdapter : public VAttrAdapter {
public:
  VPointAdapter(const VString& prefix, VAttrAdapter* parent) : VAttrAdapter(prefix, parent) {}

  int LoadAttrList(VAttrList* list) override;
  VAttrItem* GetAttrItem(const VString& name) override;
  int ChangeValue(const VString& name, const VString& value, VString* oldValue) override;
  VString GetComment(const VString& name) override;

protected:
  // Each builds its component row from the compound row and the values.
  VAttrItem* GetAttrX(const VAttrItem& row, const int* values);
  VAttrItem* GetAttrY(const VAttrItem& row, const int* values);
};

class VRectAdapter : public VAttrAdapter {
public:
  VRectAdapter(const VString& prefix, VAttrAdapter* parent) : VAttrAdapter(prefix, parent) {}

  int LoadAttrList(VAttrList* list) override;
  VAttrItem* GetAttrItem(const VString& name) override;
  int ChangeValue(const VString& name, const VString& value, VString* oldValue) override;
  VString GetComment(const VString& name) override;

protected:
  VAttrItem* GetAttrX1(const VAttrItem& row, const int* values);
  VAttrItem* GetAttrY1(const VAttrItem& row, const int* values);
  VAttrItem* GetAttrX2(const VAttrItem& row, const int* values);
  VAttrItem* GetAttrY2(const VAttrItem& row, const int* values);
  VAttrItem* GetAttrX(const VAttrItem& row, const int* values);
  VAttrItem* GetAttrY(const VAttrItem& row, const int* values);
  VAttrItem* GetAttrW(const VAttrItem& row, const int* values);
  VAttrItem* GetAttrH(const VAttrItem& row, const int* values);
};

class VColorAdapter : public VAttrAdapter {
public:
  VColorAdapter(const VString& prefix, VAttrAdapter* parent) : VAttrAdapter(prefix, parent) {}

  int LoadAttrList(VAttrList* list) override;
  VAttrItem* GetAttrItem(const VString& name) override;
  int ChangeValue(const VString& name, const VString& value, VString* oldValue) override;
  VString GetComment(const VString& name) override;

protected:
  VAttrItem* GetAttrRed(const VAttrItem& row, const int* values);
  VAttrItem* GetAttrGreen(const VAttrItem& row, const int* values);
  VAttrItem* GetAttrBlue(const VAttrItem& row, const int* values);
  VAttrItem* GetAttrAlpha(const VAttrItem& row, const int* values);
};
