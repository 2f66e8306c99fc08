/*
 * Holds the default messages, and closes a message with a period; an empty one becomes a period
 * alone.
 */
#include "foundation/VException.h"

constinit const VString VException::Msg{u"Generic exception"};
constinit const VString VOutOfMemory::Msg{u"Out of memory exception"};
constinit const VString VAssertion::Msg{u"Assertion exception"};

VString VException::GetSentence() const {
  return Length() > 0 && (*this)[Length() - 1] == u'.' ? VString(*this) : *this + u".";
}
