#pragma once

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "build/EnvFlags.h"
#include "frontend/VExpression.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "prototyper/VObject.h"
#include "prototyper/VPrototyper.h"

// What the chains, the heap and the collection need of one class or class
// variant of the own tree, found once instead of by path at every object:
// its super class, the embedded objects its level introduces, its implicit
// and user methods, its instance size and a fresh instance to copy. Kept
// until the loaded classes change (VEnvironment::GetClassEpoch); a chain
// that runs holds its levels' layouts, so that a change meanwhile leaves
// them valid until it ends.
struct VPrototyper::VClassLayout {
  enum VMethod { ClassInit, UserInit, UserDone, ClassReInit, UserReInit, MethodCount };

  struct VEmbedded {
    VString name;
    VPath cls;
  };

  VEntity* entity = nullptr;
  VPath path;
  VPath super;
  // The super class's layout, once asked for.
  std::shared_ptr<VClassLayout> superLayout;
  int kind = 0;
  int derivesFromRoot = 0;
  // An embedded object member of any level, inherited ones included.
  int embeds = 0;
  // The embedded objects that this level introduces, in the class's order.
  std::vector<VEmbedded> embedded;
  // The instance size; -1 until an instance was made. Its text as the
  // instances' "_memory" holds it while the chains left it alone.
  int size = -1;
  VString sizeText;
  // The member of the per-class statistic, once an object was counted.
  VStatisticItem* statistic = nullptr;
  // A fresh instance (named "") that new ones are copies of; none until
  // one was made, nor when making one logs, which then happens every time.
  std::unique_ptr<VObject> prototype;
  // The members whose values the instances hold, by the prototype's order;
  // made with the prototype.
  std::shared_ptr<const VMemberNames> members;
  // The levels (the class's own and its super classes') whose implicit
  // constructors only give the instance's members constant values, which
  // the prototype was given instead, for an instance made from it to skip
  // them: they are over before any other code of the chain runs. Looked for
  // once, after an instance ran them all.
  std::vector<const VClassLayout*> folded;
  int foldChecked = 0;
  // Whether the class and its super classes have no variants; -1 until asked.
  int noVariants = -1;
  // Whether the destructor chain of an instance runs no code: no level has
  // a destructor of the user, embeds an object or has variants; -1 until
  // asked.
  int quietDone = -1;
  int logsWhenMade = 0;
  // The tags of the prototype, and disposed instances given the prototype's
  // content again when they were kept, for new ones to be instead of
  // copies. Made for the loaded classes of one epoch: a change of them drops
  // the layout.
  int nodes = 0;
  // The prototype holds "Class", "_memory" and variables and properties
  // whose values it knows by index, and nothing else: running code changes
  // no more of such an instance than those, so a kept one is given the
  // prototype's content by them alone.
  int plain = 0;
  uint64_t epoch = 0;
  std::vector<std::unique_ptr<VObject>> spares;
  // When an instance of the class was last made (VPrototyper's count of
  // instances made): the class made longest ago gives its spares up first.
  uint64_t lastMade = 0;

  // The calls of the level's methods: a constructor or destructor of a
  // level runs that level's body, whatever the object (its variant scope
  // for the level comes only after the level's constructors), so the body
  // found once serves every object.
  VCallBinding calls[MethodCount];

  static const VString& NameOf(VMethod method) {
    static const VString* const kNames[MethodCount] = {&AttrClassConstructor, &AttrUserConstructor,
                                                       &AttrUserDestructor, &AttrClassReConstructor,
                                                       &AttrUserReConstructor};
    return *kNames[method];
  }

  // Whether the level has the method (any child of that name). Known for
  // good once the class is initialised: initialising may drop "_Init" and
  // add "_ReInit".
  int Has(VMethod method) {
    if (methods_[method] >= 0) return methods_[method];
    const int found = entity->Find(NameOf(method)) != nullptr;
    if (!(entity->GetEnvFlags() & EnvFlags::kInitPending)) methods_[method] = static_cast<int8_t>(found);
    return found;
  }

  // The tag's attribute of that name: the attributes of objects are plain
  // ones, told by their type alone. An object begins with "Class" and
  // "_memory", as it was made: those are met before any search.
  static VAttribute* AttributeOf(const VTag* tag, const VString& name) {
    VNode* child = tag->VNode::GetFirst();
    VNode* found = nullptr;
    for (int i = 0; child && i < 2 && !found; ++i, child = child->GetNext())
      if (static_cast<VNamedNode*>(child)->GetName() == name) found = child;
    if (!found) found = tag->Find(name);
    if (found && typeid(*found) == typeid(VAttribute)) return static_cast<VAttribute*>(found);
    return dynamic_cast<VAttribute*>(found);
  }

private:
  int8_t methods_[MethodCount] = {-1, -1, -1, -1, -1};
};
