// Variant tables: building them, eliminating what cannot matter for the
// profile, and discarding variants.
#include <vector>

#include "build/VEnvironment.h"
#include "build/VVariantsTag.h"
#include "foundation/VLogSink.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VPathLocator.h"

// Filled with the path of the element, its kind and the path of the variant being added. The
// 'first variant' is therefore the newcomer, and MsgSecondVariant names the one that already holds
// the slot.
constinit const VString VEnvironment::MsgSameCondition{
    u"At least two variants of the %1 '%0' do define the same variant condition. Therefore Korvane doesn't know which "
    u"of these variants should be used when at the runtime the condition is fulfilled. Double click on this message "
    u"to inspect the variant condition of the first variant '%2'."};
constinit const VString VEnvironment::MsgSecondVariant{
    u"Double click on this message to inspect the variant condition of the second %0 variant '%1'."};

namespace {

const VString kTrue(u"true");
const VString kDefault(u"default");

// Member kinds that keep a class variant alive even when they are inherited, see IsRedundant. The
// list is passed without its length and ends in 0.
constexpr int kCode[] = {IdMETH, IdONGE, IdONSE, IdSLOT, 0};

VPath ConditionPath(const VString& variant) { return VPath(variant + u"." + AttrVariant); }

int FirstSlot(const VStringVector& table, const VString& path) { return table.Find(path); }

// The distinct paths of the table other than the one kept.
VStringVector Others(const VStringVector& table, const VString& kept) {
  // Find gives the first slot of a path, so a variant that stands in several slots is taken once:
  // slots A, empty, A, B with B kept give A alone. An empty kept path leaves nothing more out.
  std::vector<VString> paths;
  for (int i = 0; i < table.GetSize(); ++i) {
    const VString& path = table.Get(i);
    if (path.Length() == 0 || path == kept || table.Find(path) != i) continue;
    paths.push_back(path);
  }
  VStringVector result(static_cast<int>(paths.size()));
  for (size_t i = 0; i < paths.size(); ++i) result.Set(static_cast<int>(i), paths[i]);
  return result;
}

}  // namespace

// The entity's own variants go first, since the table that names them is lost with the entity.
// DiscardVariants calls back into this method, so nested tables are followed down. A null entity,
// such as from a path that does not resolve, is passed over.
void VEnvironment::DiscardVariant(VEntity* entity) {
  if (!entity) return;
  if (VVariantsTag* table = VVariantsTag::Of(entity)) DiscardVariants(Others(table->GetVariants(), VString()));
  delete entity;
  NewClassEpoch();
}

void VEnvironment::DiscardVariants(const VStringVector& paths) {
  for (int i = 0; i < paths.GetSize(); ++i) DiscardVariant(GetEntity(VPath(paths.Get(i))));
}

// Claims a slot for each condition and returns their number, or 0 when a slot is taken. Conditions
// become slots first, then all slots are tested, and only then written, so a conflict or an
// unknown style leaves the table as it was. For 'default' and the style with index 3, both free,
// it fills two slots and returns 2.
int VEnvironment::AddVariant(VStringVector& table, const VPath& path, const VString& kind, VEntity* variant,
                             const VPath& variantPath, const VStringVector& conditions) {
  std::vector<int> slots;
  for (int i = 0; i < conditions.GetSize(); ++i) {
    const VString& word = conditions.Get(i);
    if (word == kDefault) {
      slots.push_back(VVariantsTag::DefaultSlot);
    } else if (word == kTrue) {
      slots.push_back(VVariantsTag::TrueSlot);
    } else {
      // The index of a style is its slot, and ElimVariant also uses it as the bit number in its
      // mask.
      const int style = styles_.Find(word);
      if (style < 0) throw VStringVector::VInvalidIndex();
      slots.push_back(style);
    }
  }
  for (int slot : slots) {
    const VString& taken = table.Get(slot);
    if (taken.Length() == 0) continue;
    LogError(MsgSameCondition.Format(path, kind, variantPath),
             VCursorLocator::New(ConditionPath(variantPath), VStringCursor()));
    LogError(MsgSecondVariant.Format(kind, taken), VCursorLocator::New(ConditionPath(taken), VStringCursor()));
    return 0;
  }
  for (int slot : slots) table.Set(slot, variantPath);
  if (VTag* scope = FindTag(variantPath.GetMainScope())) scope->Add(variant, nullptr);
  return static_cast<int>(slots.size());
}

// With merges at 0 an unconditional class variant displaces its siblings but remains an entity of
// its own.
int VEnvironment::ElimClassVariant(VEntity* entity, VEntity* owner, uint32_t mask) {
  return ElimVariant(entity, owner, mask, 0);
}

int VEnvironment::ElimAutoObjectVariant(VEntity* entity, VEntity* owner, uint32_t mask) {
  return ElimVariant(entity, owner, mask, 0);
}

// With merges at 1 an unconditional variant is merged into the constant itself and then discarded.
int VEnvironment::ElimConstVariant(VEntity* entity, VEntity* owner, uint32_t mask) {
  return ElimVariant(entity, owner, mask, 1);
}

int VEnvironment::ElimResourceVariant(VEntity* entity, VEntity* owner, uint32_t mask) {
  return ElimVariant(entity, owner, mask, 1);
}

// Reduces the entity's table depth first and returns nonzero when the entity adds nothing to its
// owner, which tells the calling level to discard it. The mask holds the style bits of variants
// that have stayed, here or further out. If slots 0 and 2 stay, it grows from 0 to 1 and then to
// 5, and a variant for style 2 nested below a later sibling is dropped, as 5 & 4 is not 0.
int VEnvironment::ElimVariant(VEntity* entity, VEntity* owner, uint32_t mask, int merges) {
  VVariantsTag* tag = VVariantsTag::Of(entity);
  VStringVector table = tag ? tag->GetVariants() : VStringVector(VVariantsTag::Slots);
  if (table.GetSize() != VVariantsTag::Slots) table = VStringVector(VVariantsTag::Slots);
  int stayed = 0;
  for (int again = 1; again;) {
    again = 0;
    // The unconditional variant.
    while (table.Get(VVariantsTag::TrueSlot).Length()) {
      // A copy, because the table it is read from is replaced below.
      const VString unconditional = table.Get(VVariantsTag::TrueSlot);
      if (!merges) {
        DiscardVariants(Others(table, unconditional));
        table = VStringVector(VVariantsTag::Slots);
        table.Set(VVariantsTag::TrueSlot, unconditional);
        // The slot is still filled here, so only the break ends the loop.
        break;
      }
      VEntity* variant = GetEntity(VPath(unconditional));
      delete tag;
      tag = nullptr;
      VVariantsTag* moved = VVariantsTag::Of(variant);
      if (moved) {
        // The nested table leaves the variant before the variant is discarded. Otherwise
        // DiscardVariant would find it there and delete the nested variants, which now belong to
        // the entity.
        variant->Remove(moved);
        entity->Add(moved, nullptr);
        tag = moved;
      }
      if (variant && entity->GetEntityID() != IdRESO && entity->GetEntityID() != IdVRES) {
        MergeValues(entity, variant);
      } else if (variant) {
        // The values of a resource lie in its items, so they are merged between items of the same
        // name. An item that the entity lacks is skipped.
        for (VEntity* item = VEntity::FindNext(variant, IdRESI, nullptr); item;
             item = VEntity::FindNext(variant, IdRESI, item))
          if (auto* own = dynamic_cast<VEntity*>(entity->Find(item->GetName()))) MergeValues(own, item);
      }
      // Collected before the table is replaced, the merged variant included. If the moved table
      // has an unconditional variant too, the loop merges that one next.
      VStringVector old = Others(table, VString());
      table = moved ? moved->GetVariants() : VStringVector(VVariantsTag::Slots);
      DiscardVariants(old);
      if (!moved) break;
    }
    // The walk over the slots, the default one only after a variant has stayed.
    stayed = 0;
    for (int i = 0; i < VVariantsTag::Slots; ++i) {
      if (i == VVariantsTag::DefaultSlot && stayed == 0) break;
      const VString path = table.Get(i);
      if (path.Length() == 0) continue;
      VEntity* variant = GetEntity(VPath(path));
      if (!variant) continue;
      const uint32_t bit = i < VVariantsTag::TrueSlot ? 1u << i : 0u;
      // A variant that fills several slots is examined at the first slot still naming it. At later
      // ones only the mask can rule it out.
      const int redundant = (bit && (mask & bit)) ||
                            (FirstSlot(table, path) == i && ElimVariant(variant, entity, mask, merges) != 0);
      if (redundant) {
        table.Set(i, VString());
        if (table.Find(path, i + 1) < 0) DiscardVariant(variant);
      } else {
        mask |= bit;
        ++stayed;
      }
    }
    // The default variant stands in for the unconditional one.
    if (table.Get(VVariantsTag::DefaultSlot).Length()) {
      // If nothing stayed, another round treats the default as the unconditional variant.
      // Otherwise it simply ends up in the true slot of the finished table.
      table.Set(VVariantsTag::TrueSlot, table.Get(VVariantsTag::DefaultSlot));
      table.Set(VVariantsTag::DefaultSlot, VString());
      again = stayed == 0;
    }
  }
  // Looked up again, because merging may have deleted the tag or moved another one in.
  tag = VVariantsTag::Of(entity);
  if (stayed) {
    if (tag)
      tag->SetVariants(table);
    else
      entity->Add(new VVariantsTag(table), nullptr);
  } else {
    delete tag;
  }
  return IsRedundant(entity, owner, stayed);
}

// Besides answering, this marks values of constants and resources with the number 1 when they
// repeat what would apply anyway. The marks stay even when the answer is 0.
int VEnvironment::IsRedundant(VEntity* entity, VEntity* owner, int stayed) {
  switch (entity->GetEntityID()) {
    case IdVCLA: {
      if (stayed || entity->Find(AttrClassConstructor)) return 0;
      // One own member, or one of the kCode kinds, is enough to keep the class. A class with only
      // inherited properties is redundant.
      for (VEntity* member = VEntity::FindNext(entity, 0, nullptr); member;
           member = VEntity::FindNext(entity, 0, member))
        if (member->GetMemberFlags() == 0 || member->IsEntityID(kCode)) return 0;
      return 1;
    }
    case IdVAUO: return !stayed && !entity->Find(AttrClassConstructor);
    case IdCONS:
    case IdVCON: {
      auto* ownDefault = dynamic_cast<VValue*>(entity->Find(AttrDefault));
      int unmarked = 0;
      for (VValue* value = VValue::FindNext(entity, nullptr); value; value = VValue::FindNext(entity, value)) {
        if (value->GetNumber()) continue;
        const VValue* other = owner ? dynamic_cast<VValue*>(owner->Find(value->GetName())) : nullptr;
        // A name that the owner lacks falls back to the constant's own default, unless variants
        // stayed. The default is not compared with itself, or it would be marked every time.
        if (!other && !stayed && ownDefault && value != ownDefault) other = ownDefault;
        if (other && other->GetValue() == value->GetValue())
          value->SetNumber(1);
        else
          ++unmarked;
      }
      return !stayed && !unmarked;
    }
    case IdRESO:
    case IdVRES: {
      int unmarked = 0;
      for (VEntity* item = VEntity::FindNext(entity, IdRESI, nullptr); item;
           item = VEntity::FindNext(entity, IdRESI, item)) {
        auto* ownerItem = owner ? dynamic_cast<VEntity*>(owner->Find(item->GetName())) : nullptr;
        auto* itemDefault = dynamic_cast<VValue*>(item->Find(AttrDefault));
        for (VValue* value = VValue::FindNext(item, nullptr); value; value = VValue::FindNext(item, value)) {
          if (value->GetNumber()) continue;
          auto* other = ownerItem ? dynamic_cast<VValue*>(ownerItem->Find(value->GetName())) : nullptr;
          int same = other && other->GetValue() == value->GetValue();
          if (!same && owner && !stayed && itemDefault && value != itemDefault &&
              itemDefault->GetValue() == value->GetValue()) {
            // The item's default may stand in only if no item of the owner has a value of this
            // name. If another item of the owner has one, the value stays unmarked.
            int named = 0;
            for (VEntity* any = VEntity::FindNext(owner, IdRESI, nullptr); any && !named;
                 any = VEntity::FindNext(owner, IdRESI, any))
              named = any->Find(value->GetName()) != nullptr;
            same = !named;
          }
          if (same)
            value->SetNumber(1);
          else
            ++unmarked;
        }
      }
      return !stayed && !unmarked;
    }
    default: return 0;
  }
}
