/*
 * Deletes the tag here, where VTag is complete; after Disarm, delete gets null.
 */
#include "build/VAutoDestructor.h"

#include "model/VTag.h"

VAutoDestructor::~VAutoDestructor() {
  delete tag_;
  tag_ = nullptr;
}
