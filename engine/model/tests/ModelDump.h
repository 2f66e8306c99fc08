/*
 * Turns a loaded model into plain text that a test can compare or reduce to one number. DumpLoad
 * puts the sink's messages first, then passes its string on to DumpTree, which walks the tags
 * depth first and appends to it; DumpHash folds the finished text into 64 bits. The text is
 * compared as a whole, so a changed separator or field order makes stored dumps and hashes stale.
 */
#pragma once

#include <cstdint>
#include <string>
#include <typeinfo>

#include "foundation/Foundation.h"
#include "model/Model.h"

// The tree a load builds as text, one line per tag with every field the
// load sets (not dates and serials, which differ from run to run).
inline void DumpTree(const VTag* tag, int depth, std::string& out) {
  out.append(static_cast<size_t>(depth), ' ');
  // The name of the dynamic class, spelled as the toolchain chooses, so dumps from different
  // compilers need not match.
  out += typeid(*tag).name();
  out += " '" + tag->GetName().ToUtf8() + "' " + std::to_string(tag->GetValue()) + " " +
         std::to_string(tag->GetModified()) + " " + std::to_string(tag->GetCount());
  // The casts are separate tests, not a chain: a tag that matches several classes gets the fields
  // of each, in this order.
  if (auto* root = dynamic_cast<const VRoot*>(tag)) out += " old " + std::to_string(root->GetOldVersion());
  if (auto* entity = dynamic_cast<const VEntity*>(tag))
    out += " " + std::to_string(entity->GetEntityID()) + " " + std::to_string(entity->GetMemberFlags()) + " " +
           std::to_string(entity->GetEnvFlags());
  if (auto* unit = dynamic_cast<const VUnitEntity*>(tag))
    out += " " + std::to_string(unit->GetFileModified()) + " " + std::to_string(unit->GetChangedOutside()) + " " +
           std::to_string(unit->GetOldVersion()) + " " + std::to_string(unit->GetNotLoaded());
  if (auto* attribute = dynamic_cast<const VAttribute*>(tag)) out += " = '" + attribute->GetValue().ToUtf8() + "'";
  if (auto* typed = dynamic_cast<const VTypedAttribute*>(tag)) out += " : '" + typed->GetType().ToUtf8() + "'";
  if (auto* multi = dynamic_cast<const VMultiAttribute*>(tag))
    for (int i = 0; i < multi->GetValues().GetSize(); ++i) out += " ['" + multi->GetValues().Get(i).ToUtf8() + "']";
  if (auto* value = dynamic_cast<const VValue*>(tag))
    out += " = '" + value->GetValue().ToUtf8() + "' " + std::to_string(value->GetNumber());
  if (auto* logic = dynamic_cast<const VLogic*>(tag))
    out += " {" + logic->GetText().ToUtf8() + "} " + std::to_string(logic->GetNumber());
  if (auto* order = dynamic_cast<const VOrderTag*>(tag)) out += " order " + std::to_string(order->GetOrder());
  out += '\n';
  for (const VTag* child = tag->GetFirst(); child; child = child->GetNext()) DumpTree(child, depth + 1, out);
}

// The log's messages, with the folder the files lie in left out, then the tree.
inline std::string DumpLoad(const VLogSink& sink, const VTag* root, const std::string& folder) {
  std::string out;
  for (int i = 0; i < sink.GetCount(0); ++i) {
    std::string line = sink.At(i, 0)->GetLogClass().ToUtf8() + ": " + sink.At(i, 0)->GetMsg().ToUtf8();
    // The check for an empty folder must come first, because find("") matches at 0 forever and the
    // loop would not end.
    for (size_t at; !folder.empty() && (at = line.find(folder)) != std::string::npos;)
      line.replace(at, folder.size(), "<folder>");
    out += line + '\n';
  }
  DumpTree(root, 0, out);
  return out;
}

// FNV-1a, 64 bits.
inline uint64_t DumpHash(const std::string& dump) {
  uint64_t hash = 0xCBF29CE484222325ull;
  // Reading each byte as unsigned keeps values from 128 up from being sign-extended into the upper
  // bits of the hash.
  for (unsigned char c : dump) hash = (hash ^ c) * 0x100000001B3ull;
  return hash;
}
