/*
 * Splits a point, rectangle or colour literal into int32 rows for its components and turns an
 * edited component back into a literal. Shared functions do the work for the three adapters,
 * steered by tables that pair a component's label with a getter and a setter on an array of up to
 * four ints. A read fetches the compound row from the parent, parses it and builds component rows
 * from the numbers. A change parses the compound afresh, sets one component, formats the array and
 * hands the text to the parent under the prefix. No parsed values are kept between calls.
 */
#include "shells/VValueAdapters.h"

#include <memory>

#include "foundation/VException.h"
#include "operators/VConvert.h"
#include "shells/VShell.h"

namespace {

// One component: its label, the step of its sort key, its help text, how it
// is read from the values and how a number is applied to them.
struct Component {
  const char16_t* label;
  const char16_t* step;
  // A reference, so the string must live as long as the table that names it.
  const VString& comment;
  int (*get)(const int* v);
  void (*set)(int* v, int n);
};

// A compound type: its stored values and components in listing order.
struct Kind {
  // Throws VException when the text is no literal of the type; Convert relies on that to reject a
  // value.
  void (*read)(const VString& text, int* v);
  VString (*write)(const int* v);
  const Component* components;
  // Must match the length of components, since the loops over the table are bounded by it alone.
  int count;
};

const VString pointX = u"The X coordinate of the point.";
const VString pointY = u"The Y coordinate of the point.";
const VString rectX1 = u"The X coordinate of the left edge of the rectangle.";
const VString rectY1 = u"The Y coordinate of the top edge of the rectangle.";
const VString rectX2 = u"The X coordinate of the right edge of the rectangle.";
const VString rectY2 = u"The Y coordinate of the bottom edge of the rectangle.";
const VString rectX =
    u"The X coordinate of the origin of the rectangle.\nBy changing this coordinate, the whole rectangle moves. The "
    u"size of the rectangle still keep unchanged.";
const VString rectY =
    u"The Y coordinate of the origin of the rectangle.\nBy changing this coordinate, the whole rectangle moves. The "
    u"size of the rectangle still keep unchanged.";
const VString rectW = u"The width of the rectangle. The width results in the subtraction 'x2 - x1'.";
const VString rectH = u"The height of the rectangle. The height results in the subtraction 'y2 - y1'.";
const VString colorRed = u"The 'red' component of the color value in range of 0 .. 255.";
const VString colorGreen = u"The 'green' component of the color value in range of 0 .. 255.";
const VString colorBlue = u"The 'blue' component of the color value in range of 0 .. 255.";
const VString colorAlpha = u"The 'alpha' component of the color value in range of 0 .. 255.";

template <int I>
int Get(const int* v) {
  return v[I];
}
template <int I>
void Set(int* v, int n) {
  v[I] = n;
}
// Moves the edge pair (I, I + 2) so that edge I becomes n, size kept.
template <int I>
void Move(int* v, int n) {
  // The far edge goes first because it needs the old v[I]. With left 10 and right 110, moving x to
  // 30 gives 110 - 10 + 30 = 130, and the width stays 100. Unsigned arithmetic lets extreme
  // coordinates wrap where signed overflow would be undefined.
  v[I + 2] = static_cast<int>(static_cast<unsigned>(v[I + 2]) - static_cast<unsigned>(v[I]) + static_cast<unsigned>(n));
  v[I] = n;
}
// Negative when the edges are swapped: left 50 and right 20 give -30.
template <int I>
int Size(const int* v) {
  return static_cast<int>(static_cast<unsigned>(v[I + 2]) - static_cast<unsigned>(v[I]));
}
// Keeps the near edge and derives the far one: left 10 and a width of 50 give a right edge of 60.
template <int I>
void Resize(int* v, int n) {
  v[I + 2] = static_cast<int>(static_cast<unsigned>(v[I]) + static_cast<unsigned>(n));
}

// The row builders at the end pick components by fixed index, so an entry that moves within one of
// these tables needs its index changed there too.
const Component pointComponents[] = {
    {u"x", u"x", pointX, Get<0>, Set<0>},
    {u"y", u"y", pointY, Get<1>, Set<1>},
};
// Eight ways to see four stored values. Setting x1 shifts the left edge alone and so alters w,
// while setting x carries the right edge along. The steps number x, y, w and h from 1 to 4 and the
// edges from 5 to 8, so the sort keys run in another order than the table.
const Component rectComponents[] = {
    {u"x1", u"5", rectX1, Get<0>, Set<0>}, {u"y1", u"6", rectY1, Get<1>, Set<1>},
    {u"x2", u"7", rectX2, Get<2>, Set<2>}, {u"y2", u"8", rectY2, Get<3>, Set<3>},
    {u"x", u"1", rectX, Get<0>, Move<0>},  {u"y", u"2", rectY, Get<1>, Move<1>},
    {u"w", u"3", rectW, Size<0>, Resize<0>}, {u"h", u"4", rectH, Size<1>, Resize<1>},
};
const Component colorComponents[] = {
    {u"red", u"1", colorRed, Get<0>, Set<0>},
    {u"green", u"2", colorGreen, Get<1>, Set<1>},
    {u"blue", u"3", colorBlue, Get<2>, Set<2>},
    {u"alpha", u"4", colorAlpha, Get<3>, Set<3>},
};

const Kind pointKind = {[](const VString& text, int* v) { ToPoint(text, &v[0], &v[1]); },
                        [](const int* v) { return FromPoint(v[0], v[1]); }, pointComponents, 2};
const Kind rectKind = {[](const VString& text, int* v) { ToRect(text, &v[0], &v[1], &v[2], &v[3]); },
                       [](const int* v) { return FromRect(v[0], v[1], v[2], v[3]); }, rectComponents, 8};
const Kind colorKind = {[](const VString& text, int* v) { ToColor(text, &v[0], &v[1], &v[2], &v[3]); },
                        [](const int* v) { return FromColor(v[0], v[1], v[2], v[3]); }, colorComponents, 4};

const Component* FindComponent(const Kind& kind, const VString& name) {
  for (int i = 0; i < kind.count; ++i)
    if (name == kind.components[i].label) return &kind.components[i];
  return nullptr;
}

// The compound row from the parent and its values; null when there is no
// row or its value is no literal of the kind. An empty value is all zeros.
std::unique_ptr<VAttrItem> Convert(const Kind& kind, VAttrAdapter* parent, const VString& prefix, int* v) {
  std::unique_ptr<VAttrItem> row(parent ? parent->GetAttrItem(prefix) : nullptr);
  if (!row) return nullptr;
  // Cleared before the early return, so an empty value can be edited from zero: setting x to 5 on
  // an empty point writes the literal for 5, 0.
  v[0] = v[1] = v[2] = v[3] = 0;
  if (row->value.Trim().Length() == 0) return row;
  try {
    kind.read(row->value, v);
  } catch (const VException&) {
    // Callers must not use v after a null result, as it may be half filled.
    return nullptr;
  }
  return row;
}

VAttrItem* BuildRow(const VAttrItem& row, const Component& c, const int* v) {
  // The modified, read-only and error states come from the compound row, since a component has no
  // stored state of its own.
  return new VAttrItem(VAttrName(row.name, c.label), c.label, row.sortKey + VAttrName::Point + c.step, u"int32",
                       VString::Int(c.get(v)), row.modified, 0, row.isAttribute, row.readOnly, row.error,
                       row.indent + 1);
}

// Adds the full set of components or none, so a compound that can't be read is listed without
// children.
int LoadComponents(const Kind& kind, VAttrAdapter* parent, const VString& prefix, VAttrList* list) {
  int v[4];
  auto row = Convert(kind, parent, prefix, v);
  if (!row) return 0;
  for (int i = 0; i < kind.count; ++i) list->Add(BuildRow(*row, kind.components[i], v));
  return kind.count;
}

VAttrItem* ComponentItem(const Kind& kind, VAttrAdapter* parent, const VString& prefix, const VString& name) {
  int v[4];
  auto row = Convert(kind, parent, prefix, v);
  const Component* c = FindComponent(kind, name);
  // Null for an unknown label as well as for an unreadable compound.
  return row && c ? BuildRow(*row, *c, v) : nullptr;
}

int ChangeComponent(const Kind& kind, VAttrAdapter* self, VAttrAdapter* parent, const VString& prefix,
                    const VString& name, const VString& text, VString* oldValue) {
  int v[4];
  // A non-null row also proves that parent is set, which the last call depends on.
  if (!Convert(kind, parent, prefix, v)) return 0;
  int32_t number = 0;
  try {
    ToInt32(text, &number);
  } catch (const VException& e) {
    // Text that is no number is reported if there is a shell, and the stored value stays as it
    // was.
    if (VShell* shell = self->GetShell()) shell->LogFatalError(e);
    return 0;
  }
  const Component* c = FindComponent(kind, name);
  if (!c) return 0;
  c->set(v, number);
  // The other components keep the values just read: on a point 3, 4 a new y of 9 writes 3, 9.
  // oldValue goes to the parent too, so it concerns the whole literal.
  return parent->ChangeValue(prefix, kind.write(v), oldValue);
}

}  // namespace

// GetComment tries the component's own text first, then the parent's for the prefix, and uses the
// base class when there is no parent.
#define V_COMPONENT_ADAPTER(Adapter, kind)                                                         \
  int Adapter::LoadAttrList(VAttrList* list) { return LoadComponents(kind, parent, prefix, list); } \
  VAttrItem* Adapter::GetAttrItem(const VString& name) { return ComponentItem(kind, parent, prefix, name); } \
  int Adapter::ChangeValue(const VString& name, const VString& value, VString* oldValue) {          \
    return ChangeComponent(kind, this, parent, prefix, name, value, oldValue);                      \
  }                                                                                                  \
  VString Adapter::GetComment(const VString& name) {                                               \
    const Component* c = FindComponent(kind, name);                                                 \
    if (c) return c->comment;                                                                        \
    return parent ? parent->GetComment(prefix) : VAttrAdapter::GetComment(name);                   \
  }

V_COMPONENT_ADAPTER(VPointAdapter, pointKind)
V_COMPONENT_ADAPTER(VRectAdapter, rectKind)
V_COMPONENT_ADAPTER(VColorAdapter, colorKind)
#undef V_COMPONENT_ADAPTER

#define V_COMPONENT_ROW(Adapter, Name, components, index) \
  VAttrItem* Adapter::Name(const VAttrItem& row, const int* values) { return BuildRow(row, components[index], values); }

V_COMPONENT_ROW(VPointAdapter, GetAttrX, pointComponents, 0)
V_COMPONENT_ROW(VPointAdapter, GetAttrY, pointComponents, 1)
V_COMPONENT_ROW(VRectAdapter, GetAttrX1, rectComponents, 0)
V_COMPONENT_ROW(VRectAdapter, GetAttrY1, rectComponents, 1)
V_COMPONENT_ROW(VRectAdapter, GetAttrX2, rectComponents, 2)
V_COMPONENT_ROW(VRectAdapter, GetAttrY2, rectComponents, 3)
V_COMPONENT_ROW(VRectAdapter, GetAttrX, rectComponents, 4)
V_COMPONENT_ROW(VRectAdapter, GetAttrY, rectComponents, 5)
V_COMPONENT_ROW(VRectAdapter, GetAttrW, rectComponents, 6)
V_COMPONENT_ROW(VRectAdapter, GetAttrH, rectComponents, 7)
V_COMPONENT_ROW(VColorAdapter, GetAttrRed, colorComponents, 0)
V_COMPONENT_ROW(VColorAdapter, GetAttrGreen, colorComponents, 1)
V_COMPONENT_ROW(VColorAdapter, GetAttrBlue, colorComponents, 2)
V_COMPONENT_ROW(VColorAdapter, GetAttrAlpha, colorComponents, 3)
#undef V_COMPONENT_ROW
