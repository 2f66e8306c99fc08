#pragma once

#include <map>
#include <string>
#include <vector>

#include "foundation/VString.h"

class VStorage;

// What the verifier finds in the code of classes of the project, as the
// prototyper translates it under one profile: the initialization of the
// class's members and the bodies of its methods. A step is checked against
// it, so that it leaves no class it touched unable to run.
class VCodeCheck {
public:
  // The error one part of a class's code stopped at (the initialization
  // of its members, a method): the verifier stops at the first, which may
  // hide what follows it. Where, as the member it lies in (relative to the
  // class) and the line and column there.
  struct VFound {
    VString message;
    std::u16string member;
    int line = 0;
    int column = 0;
    // A qualified name naming nothing: the check of the names sees those,
    // and what the name would have given is not known.
    bool nothing = false;
    // Whether a state that stopped here hid `later` or had it there too.
    bool Hides(const VFound& later) const;
  };
  // By part: the initialization as an empty name, each method by its name.
  using VErrors = std::map<std::u16string, VFound>;
  // By class. A class's key has two parts: its entity, whatever it is
  // called, and its name in its unit, whatever the unit is called; either
  // makes two the same class. A state whose profile does not resolve holds
  // an empty key alone: what its classes' code has is not known.
  using VCode = std::map<std::u16string, VErrors>;
  // What a step's states had, each part as often as it stopped elsewhere.
  using VKept = std::map<std::u16string, std::map<std::u16string, std::vector<VFound>>>;

  // The classes given that the project holds and that have errors; where
  // the profile does not resolve at all, the empty key alone. `erring` gets
  // their paths.
  static VCode Errors(VStorage* storage, const VString& profile, const std::vector<VString>& classes,
                      std::vector<VString>* erring = nullptr);
  // The first error a run left that neither the state before nor the
  // states `own` had or hid, or empty; a state that did not resolve hid
  // every error.
  static VString More(const VCode& now, const VCode& before, const VKept& own);
  // Adds to `into` what `errors` hold.
  static void Note(const VCode& errors, VKept& into);
};
