/*
 * Chooses a model path from an entity's variant table, style slots first and the two fallback
 * slots after them, and finds or copies the tag that holds the table.
 */
#include "build/VVariantsTag.h"

#include "model/AttrNames.h"

V_TAG_POOL_DEFINE(VVariantsTag)

VVariantsTag::VVariantsTag(const VStringVector& variants) : VTag(AttrVariantsTag), variants_(variants) {}

VTag* VVariantsTag::Clone() const { return new VVariantsTag(variants_); }

VVariantsTag* VVariantsTag::Of(const VTag* entity) {
  return entity ? dynamic_cast<VVariantsTag*>(entity->Find(AttrVariantsTag)) : nullptr;
}

VString VVariantsTag::Select(const VStringVector& table, const VStringVector& styles, const VStringVector& active) {
  const int slots = table.GetSize() < TrueSlot ? table.GetSize() : TrueSlot;
  // The table and the style list may both be shorter than 32; the loop stops at the shorter one.
  for (int slot = 0; slot < slots && slot < styles.GetSize(); ++slot)
    if (table.Get(slot).Length() && active.Find(styles.Get(slot)) >= 0) return table.Get(slot);
  return GetStatic(table);
}

VString VVariantsTag::GetStatic(const VStringVector& table) {
  for (int slot : {TrueSlot, DefaultSlot})
    if (slot < table.GetSize() && table.Get(slot).Length()) return table.Get(slot);
  return VString();
}
