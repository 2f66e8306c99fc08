/*
 * Draws classes as an indented tree, one table row per class with small images forming the lines.
 * AddUnit and AddClass first build nodes below Root, SortNodes then orders each level, and
 * WriteTree and WriteNode call each other to print it. These two share Depth and HasNext, which
 * describe the path from the top to the current row. Root and Added are never reset, so an object
 * serves for one tree.
 */
#include "htmldoc/VHtmlClassTree.h"

#include "htmldoc/VHtmlOptions.h"
#include "model/VEntity.h"
#include "model/VPath.h"

VHtmlClassTree::VHtmlClassTree(VStorage* storage, VHtmlOptions* options, VHtmlGenerator* generator, VLogSink* sink)
    : VHtmlWriter(storage, options, generator, sink), Root(new VNamedNode()), Depth(0), HasNext{}, Added(1) {}

VHtmlClassTree::~VHtmlClassTree() { DeleteNode(Root); }

// The child is detached before it is deleted, because the loop ends only when the node has no
// first child left.
void VHtmlClassTree::DeleteNode(VNamedNode* node) {
  while (VNode* child = node->GetFirst()) {
    node->Remove(child);
    DeleteNode(static_cast<VNamedNode*>(child));
  }
  delete node;
}

void VHtmlClassTree::AddUnit(const VString& unit) {
  VEntity* entity = FindEntity(unit);
  if (!entity || entity->GetEntityID() != IdUNIT) return;
  for (VEntity* cls = VEntity::FindNext(entity, IdCLAS, nullptr); cls; cls = VEntity::FindNext(entity, IdCLAS, cls)) {
    const VString path = cls->GetPath();
    // A class without a page is not added for its own sake, but AddClass can still bring it in as
    // an ancestor of another class.
    if (MapUnitMemberRef(path).Length() > 0) AddClass(path);
  }
}

void VHtmlClassTree::AddClass(const VString& path) {
  if (path.Length() == 0) return;
  const VString super = GetSuperClassOf(path);
  VNamedNode* parent = FindNode(super, Root);
  if (Added.IndexOf(path) >= 0) return;
  // Noted before the recursion, which is what ends a circle. If A and B name each other as super
  // class, adding A leads to B, B asks for A and gets nothing, so B goes below Root and A below B.
  Added.Add(path);
  if (!parent) {
    AddClass(super);
    parent = FindNode(super, Root);
    if (!parent) parent = Root;
  }
  parent->Add(new VNamedNode(path), nullptr);
}

// Searches depth first through the whole subtree and returns null when no node has the name.
VNamedNode* VHtmlClassTree::FindNode(const VString& name, VNamedNode* node) {
  if (node->GetName() == name) return node;
  for (VNode* child = node->GetFirst(); child; child = child->GetNext())
    if (VNamedNode* found = FindNode(name, static_cast<VNamedNode*>(child))) return found;
  return nullptr;
}

void VHtmlClassTree::SortNodes(VNamedNode* node) {
  for (bool moved = true; moved;) {
    moved = false;
    for (VNode* child = node->GetFirst(); child && child->GetNext();) {
      VNode* next = child->GetNext();
      // Neighbours are exchanged until a pass moves nothing. The comparison must stay strict,
      // since exchanging equal names would keep the loop running forever.
      if (static_cast<VNamedNode*>(child)->GetName().CompareI(static_cast<VNamedNode*>(next)->GetName()) < 0) {
        node->Remove(child);
        // The child goes behind its former neighbour; a null position appends it at the end. It
        // stays the current child and is compared with its next neighbour.
        node->Add(child, next->GetNext());
        moved = true;
      } else {
        child = next;
      }
    }
  }
  for (VNode* child = node->GetFirst(); child; child = child->GetNext()) SortNodes(static_cast<VNamedNode*>(child));
}

void VHtmlClassTree::WriteTree(VNamedNode* node) {
  // Depth indexes HasNext, so levels from MaxDepth on are left out rather than written past the
  // array.
  if (Depth >= MaxDepth) return;
  for (VNode* child = node->GetFirst(); child; child = child->GetNext()) {
    // Must be set before WriteNode, which reads this entry to choose the branch image of the row.
    HasNext[Depth] = child->GetNext() != nullptr;
    WriteNode(static_cast<VNamedNode*>(child));
  }
}

void VHtmlClassTree::WriteNode(VNamedNode* node) {
  Generator->EnterTR().Attr(u"ALIGN=left").EnterTD();
  Generator->Attr(u"ALIGN=left HSPACE=0").IMG(u"treeP.gif");
  // Top classes have no line images, so column i describes level i + 1. For a class at Depth 2
  // that is the last child of a parent with more siblings, HasNext[1] is 1 and HasNext[2] is 0,
  // giving tree1 and then tree2.
  for (int i = 0; i < Depth; ++i) {
    const bool last = i == Depth - 1;
    // A line passing down, a branch with more siblings below, nothing, a branch to the last sibling.
    const char16_t* image =
        HasNext[i + 1] ? (last ? u"tree3.gif" : u"tree1.gif") : (last ? u"tree2.gif" : u"tree0.gif");
    Generator->Attr(u"ALIGN=left").IMG(image);
  }
  const VString& name = node->GetName();
  const VString target = name[0] == u'$' ? MapMacroRef(name.Remove(0, 1).Trim()) : MapUnitMemberRef(name);
  if (target.Length() > 0) {
    // With Unit "Core", "Core::Group" is an own class, while an ancestor from another unit gets
    // the other style. An empty Unit makes every linked class an own one.
    const int own = Unit.Length() == 0 || Unit == name.Left(name.Find(VPath::DoubleColon));
    Generator->EnterA(target, own ? u"Class" : u"OtherClass").Put(Escape(name));
    Generator->LeaveA();
  } else {
    Generator->EnterSPAN(u"OtherClass").Put(Escape(name));
    Generator->LeaveSPAN();
  }
  Generator->LeaveTD().LeaveTR();
  ++Depth;
  WriteTree(node);
  --Depth;
}

int VHtmlClassTree::WriteAllClasses() {
  for (int i = 0; i < Options->Units.GetSize(); ++i) AddUnit(Options->Units.Get(i));
  // Left before any output, so that BuildPage creates no file for an empty overview.
  if (!Root->GetFirst()) return 0;
  SortNodes(Root);
  WriteHead(u"Class Overview");
  WriteCaption(u"Class Overview");
  Generator->Attr(u"ALIGN=center CELLPADDING=8 CELLSPACING=0").EnterTABLE(u"Classes").EnterTR().EnterTD();
  Generator->Attr(u"ALIGN=left BORDER=0 CELLPADDING=0 CELLSPACING=0").EnterTABLE();
  WriteTree(Root);
  Generator->LeaveTABLE();
  Generator->LeaveTD().LeaveTR().LeaveTABLE();
  WriteFoot();
  return 1;
}

// Writes only the table, without head or foot, as it becomes a part of a page. Unit has to be set
// before the tree is written because WriteNode compares against it.
int VHtmlClassTree::WriteUnitClasses(const VString& unit) {
  Unit = unit;
  AddUnit(unit);
  if (!Root->GetFirst()) return 0;
  SortNodes(Root);
  Generator->Attr(u"ALIGN=left BORDER=0 CELLPADDING=0 CELLSPACING=0").EnterTABLE();
  WriteTree(Root);
  Generator->LeaveTABLE();
  return 1;
}
