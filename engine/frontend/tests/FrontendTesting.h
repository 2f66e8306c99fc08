#pragma once

#include <gtest/gtest.h>

#include "foundation/Foundation.h"
#include "frontend/Frontend.h"

// The text a tree prints through DebugPrint.
template <typename Node>
VString Printed(const Node* node) {
  VMemoryStream stream;
  {
    VGenerator out(&stream, 0);
    node->DebugPrint(&out);
  }
  auto* units = static_cast<const char16_t*>(static_cast<const void*>(stream.GetMemory()));
  return VString(units, units + stream.GetSize() / 2);
}

inline VExpression* Node(VToken token, int line, int column, const VString& name = VString::Empty) {
  VExpression* e = new VExpression(token, VStringCursor(line, column, -1));
  e->Name = name;
  return e;
}

// Nodes in use in both pools.
inline int NodesInUse() {
  return VExpression::Allocator().GetUsedBlocks() + VStatement::Allocator().GetUsedBlocks();
}
