// The implicit constructor of a class and the initialisation of an auto
// object, written as source text with initialisation pragmas.
#include "build/VClass.h"
#include "build/VEnvironment.h"
#include "foundation/VGenerator.h"
#include "foundation/VStream.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VOrderList.h"

namespace {

// Writes initialisation code as source text and attaches it to the tree as a constructor body.
// SyntheseConstructor reads the values from a definition but resolves member types through the
// class itself, in two passes with the view order between them. SyntheseAutoObjectInit does the
// simpler job for the presets of an auto object. Both collect their lines in a VInitText, return
// the text, and add no body when it is empty.
const VString kOwnLine(u"$_pi_ %0=%1;\n");
const VString kInheritedLine(u"$_ri_ %0=%1;\n");
const VString kOwnElement(u"$_pi_ %0%1=%2;\n");
const VString kInheritedElement(u"$_ri_ %0%1=%2;\n");
const VString kPresetLine(u"$_ri_ %0.%1=%2;\n");
const VString kAddLine(u"Add( %0, %1 );\n");
const VString kRestackLine(u"Restack( %0, %1 );\n");

// A value is given when anything but blanks is left; it is written as stored.
int IsPresent(const VValue* value) { return value && value->GetValue().SimpleTrim().Length() > 0; }

VValue* DefaultOf(const VEntity* entity) { return dynamic_cast<VValue*>(entity->Find(AttrDefault)); }

// The index part of an element's value name: from its first '[' on.
VString IndexPart(const VString& name) {
  const int bracket = name.Find(u'[');
  // For 'Items[2]' the bracket is at 5 of 8 characters, so the last 3, '[2]', are returned.
  return bracket < 0 ? VString() : name.Right(name.Length() - bracket);
}

// The text written through a generator, read back once it is complete.
class VInitText {
public:
  VInitText() : stream_(4096), generator_(new VGenerator(&stream_, 80)) {}
  void Put(const VString& line) { generator_->Put(line); }
  VString Take() {
    // The generator is ended before the stream is rewound, so nothing is written while it is read.
    // Put must not follow Take, since the generator is then gone.
    generator_.reset();
    stream_.SetPosition(0);
    return stream_.ReadString();
  }

private:
  VMemoryStream stream_;
  // Declared after the stream it writes to, so it is created after it and destroyed before it.
  std::unique_ptr<VGenerator> generator_;
};

}  // namespace

VString VEnvironment::SyntheseConstructor(VEntity* cls, VEntity* definition) {
  const VPath owner = cls->GetPath();
  VInitText text;
  // Value types first; references may name views that are only added after them.
  auto members = [&](int references) {
    // The walk takes members of any kind, and the switch picks those that can carry a value.
    for (VEntity* member = VEntity::FindNext(definition, 0, nullptr); member;
         member = VEntity::FindNext(definition, 0, member)) {
      const VString& name = member->GetName();
      const int inherited = member->GetMemberFlags() != 0;
      switch (member->GetEntityID()) {
        case IdPROP:
        case IdVARI: {
          // Leaves the member to the other pass when its type does not belong to this one. The
          // type comes from the owner's chain, because an overriding member need not be its
          // declaring one.
          if (IsObjectRefType(GetTypeOf(owner, name)) != references) break;
          VValue* value = DefaultOf(member);
          if (IsPresent(value)) text.Put((inherited ? kInheritedLine : kOwnLine).Format(name, value->GetValue()));
          break;
        }
        case IdARRA: {
          if (IsObjectRefType(GetTypeOf(owner, name)) != references) break;
          // Each element gets a line of its own: an own array Items with a value named 'Items[2]'
          // holding 5 gives '$_pi_ Items[2]=5;'.
          for (VValue* value = VValue::FindNext(member, nullptr); value; value = VValue::FindNext(member, value))
            if (IsPresent(value))
              text.Put((inherited ? kInheritedElement : kOwnElement)
                           .Format(name, IndexPart(value->GetName()), value->GetValue()));
          break;
        }
        case IdOBJE: {
          // The type of an object member is its class, and the type of a preset is then looked up
          // in that class.
          const VPath objectClass(GetTypeOf(owner, name));
          for (VEntity* preset = VEntity::FindNext(member, IdOBJP, nullptr); preset;
               preset = VEntity::FindNext(member, IdOBJP, preset)) {
            if (IsObjectRefType(GetTypeOf(objectClass, preset->GetName())) != references) continue;
            VValue* value = DefaultOf(preset);
            if (IsPresent(value)) text.Put(kPresetLine.Format(name, preset->GetName(), value->GetValue()));
          }
          break;
        }
        default: break;
      }
    }
  };
  members(0);
  const VPath super = GetSuperClassOf(owner);
  // The super class is tested, not the class itself, so ClassGroup gets no view order of its own.
  if (super.Length() && IsDerivedFrom(super, VPath(ClassGroup))) {
    VClass view(storage_, definition, profile_, sink_);
    VOrderList order;
    view.ExtractViewOrder(order);
    for (int i = 0; i < order.GetCount(); ++i) {
      const VOrderItem* item = order.At(i);
      // The sign is turned round: an order of 2 is written as -2. An own view gets its Add line
      // even at offset 0, while an inherited view already in place needs no Restack.
      const int offset = -item->GetOrder();
      if (!item->IsInherited())
        text.Put(kAddLine.Format(item->GetMember(), VString::Int(offset)));
      else if (offset != 0)
        text.Put(kRestackLine.Format(item->GetMember(), VString::Int(offset)));
    }
  }
  // The reference pass has to stay behind the Add lines, since its values may name the views added
  // there.
  members(1);
  const VString result = text.Take();
  if (result.Length()) cls->Add(new VLogic(AttrClassConstructor, result), nullptr);
  return result;
}

VString VEnvironment::SyntheseAutoObjectInit(VEntity* object, VEntity* definition) {
  VInitText text;
  for (VEntity* preset = VEntity::FindNext(definition, IdOBJP, nullptr); preset;
       preset = VEntity::FindNext(definition, IdOBJP, preset)) {
    VValue* value = DefaultOf(preset);
    // The preset is written without an object name, as in '$_ri_ Width=10;', because the text
    // belongs to the object itself.
    if (IsPresent(value)) text.Put(kInheritedLine.Format(preset->GetName(), value->GetValue()));
  }
  const VString result = text.Take();
  if (result.Length()) object->Add(new VLogic(AttrClassConstructor, result), nullptr);
  return result;
}
