#pragma once

#include "foundation/VHandler.h"
#include "foundation/VString.h"
#include "shells/VCmd.h"
#include "shells/VMemberCmds.h"

// A shell's capability to answer and change the types of the arguments of
// the method it edits. Listing, renaming, removing and pasting arguments go
// through the member enumeration of the same shell.
class VArgsEnumIfc {
public:
  // The first string is the type now in force.
  class VOnChangeArgType : public VEvent {
  public:
    VOnChangeArgType(const VString& argument, const VString& type, const VString& previous)
        : VEvent(0), argument(argument), type(type), previous(previous) {}
    VString argument;
    VString type;
    VString previous;
  };

  // The arguments list is to select and show the argument.
  class VOnMarkArg : public VEvent {
  public:
    explicit VOnMarkArg(const VString& argument) : VEvent(0), argument(argument) {}
    VString argument;
  };

  class VChangeArgType : public VCmd {
  public:
    VChangeArgType(const VString& argument, const VString& type) : argument(argument), type(type) {}
    VChangeArgType(const VChangeArgType& other)
        : VCmd(), argument(other.argument), type(other.type), previous(other.previous) {}
    VChangeArgType& operator=(const VChangeArgType& other) {
      argument = other.argument;
      type = other.type;
      previous = other.previous;
      return *this;
    }
    int Redo() override;
    int Undo() override;

    VString argument;
    VString type;
    VString previous;
  };

  // Inserts an argument "aNewArgument" (made unique) of the type "string".
  class VInsertNewArg : public VMembersEnumIfc::VInsertMember {
  public:
    explicit VInsertNewArg(int position) : VInsertMember(position) {}

  protected:
    VEntity* NewMember(VMembersEnumIfc* members) override;
  };

  virtual VString GetArgType(const VString& argument) = 0;
  // Nonzero when the argument list may not be changed.
  virtual int IsProtected();
  virtual int HasArgs() = 0;

protected:
  // Nonzero on success.
  virtual int ChangeArgType(const VString& argument, const VString& type) = 0;

  ~VArgsEnumIfc() = default;
};
