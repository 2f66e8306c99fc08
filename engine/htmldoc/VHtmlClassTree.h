#pragma once

#include "foundation/VNode.h"
#include "htmldoc/VHtmlWriter.h"

// Classes drawn as an indented tree below their super classes: all selected
// units on the class overview page, or one unit's classes on its page.
class VHtmlClassTree : public VHtmlWriter {
public:
  static constexpr int MaxDepth = 32;

  VHtmlClassTree(VStorage* storage, VHtmlOptions* options, VHtmlGenerator* generator, VLogSink* sink);
  ~VHtmlClassTree();

  // 0 and nothing written when no class is documented.
  int WriteAllClasses();
  int WriteUnitClasses(const VString& unit);

protected:
  void AddUnit(const VString& unit);
  // Hangs the class below its super class, adding missing ancestors first.
  void AddClass(const VString& path);
  VNamedNode* FindNode(const VString& name, VNamedNode* node);
  // Ascending without case at every level.
  void SortNodes(VNamedNode* node);
  void DeleteNode(VNamedNode* node);
  void WriteTree(VNamedNode* node);
  void WriteNode(VNamedNode* node);

  VNamedNode* Root;
  int Depth;
  int HasNext[MaxDepth];
  // Whose classes are linked as own classes; empty on the overview.
  VString Unit;
  VStringList Added;
};
