#pragma once

#include "build/VEnvironment.h"
#include "foundation/VString.h"
#include "model/VEntity.h"

// The C function that implements a method as seen from a class or class
// variant: the C name of the class that holds the nearest definition, "_"
// and the name. A class variant that reaches an implementation of a class
// calls the moved body, "___" and the name; a switch stub stands for the
// implementation above its class. fromSuper starts the search at the super
// class. Empty when no class of the chain defines the method.
VString MethodCName(VEnvironment* environment, VEntity* cls, const VString& method, int fromSuper);
