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
  // The errors of one class by their message: how often, and the text.
  struct VFound {
    int count = 0;
    VString first;
  };
  using VErrors = std::map<std::u16string, VFound>;
  // By the path of each class given that the project holds; a class with no
  // error is left out. Empty where the profile does not resolve at all.
  static std::map<std::u16string, VErrors> Errors(VStorage* storage, const VString& profile,
                                                  const std::vector<VString>& classes);
  // What a run left in the code of the classes that it did not find there,
  // nor in the states `own` had (by class and message): the first such
  // error, or empty.
  static VString More(const std::map<std::u16string, VErrors>& now, const std::map<std::u16string, VErrors>& before,
                      const std::map<std::u16string, std::map<std::u16string, int>>& own);
  // Adds to `into` what `errors` hold, as often as the most of either.
  static void Note(const std::map<std::u16string, VErrors>& errors,
                   std::map<std::u16string, std::map<std::u16string, int>>& into);
};
