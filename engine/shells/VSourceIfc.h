#pragma once

#include "foundation/VHandler.h"
#include "foundation/VStream.h"
#include "foundation/VString.h"
#include "model/VPath.h"
#include "shells/VCmd.h"

// The editable code text of a method, an inline code member or an inspector
// row, as the studio's code editor finds it by the lookup walk.
class VCodeSourceIfc {
public:
  // Which configuration the code editor takes.
  enum VCodeStyle {
    csProtected = 0,    // plain text, always protected
    csPlain = 1,        // plain text
    csExpression = 2,   // the language's colouring, no breakpoints
    csMethod = 3,       // the language's colouring with breakpoints
    csInline = 4        // the editor's inline configuration
  };

  // The first text is always the one now in force.
  class VOnChangeCode : public VEvent {
  public:
    VOnChangeCode(const VString& code, const VString& previous) : VEvent(0), code(code), previous(previous) {}
    VString code;
    VString previous;
  };

  class VOnMarkCode : public VEvent {
  public:
    explicit VOnMarkCode(const VStringCursor& cursor) : VEvent(0), cursor(cursor) {}
    VStringCursor cursor;
  };

  // The undoable form of ChangeCodeDirect.
  class VChangeCode : public VCmd {
  public:
    explicit VChangeCode(const VString& code) : code(code) {}
    int Redo() override;
    int Undo() override;

    VString previous;
    VString code;
  };

  virtual VString GetCode() = 0;
  // Without an undo step; the editor calls it while the user types.
  virtual int ChangeCodeDirect(const VString& code) = 0;
  virtual VCodeStyle GetStyle() = 0;
  virtual int IsCodeProtected() = 0;
  virtual void RestoreModified() = 0;
  // The editor's own undo history, kept by the shell without reading it.
  virtual void SaveEditHistory(VStream& stream) = 0;
  virtual void LoadEditHistory(VStream& stream) = 0;

protected:
  // Nonzero when the text changed; 0 when it equals the current one.
  virtual int ChangeCode(const VString& code) = 0;

  ~VCodeSourceIfc() = default;
};

// The declaration line above the code: the member's name and type. The base
// has no declaration and refuses changes.
class VDeclSourceIfc {
public:
  class VOnChangeDeclType : public VEvent {
  public:
    VOnChangeDeclType(const VString& type, const VString& previous) : VEvent(0), type(type), previous(previous) {}
    VString type;
    VString previous;
  };

  class VOnMarkDeclType : public VEvent {
  public:
    explicit VOnMarkDeclType(const VStringCursor& cursor) : VEvent(0), cursor(cursor) {}
    VStringCursor cursor;
  };

  class VChangeDeclType : public VCmd {
  public:
    explicit VChangeDeclType(const VString& type) : type(type) {}
    int Redo() override;
    int Undo() override;

    VString type;
    VString previous;
  };

  virtual VString GetDeclName();
  virtual VString GetDeclType();
  virtual VString GetDeclaration();

protected:
  virtual int ChangeDeclType(const VString& type);

  ~VDeclSourceIfc() = default;
};

// Where the inherited definition of a member, or with an empty name of the
// edited entity itself, lives.
class VAncestorsEnumIfc {
public:
  virtual VPath GetAncestor(const VString& name) = 0;
  virtual VPath GetFirstAncestor(const VString& name) = 0;
  virtual int HasAncestor(const VString& name) = 0;

protected:
  ~VAncestorsEnumIfc() = default;
};

// The copy of the code editor's undo history that a code source keeps while
// no editor shows it.
class VKeptEditHistory {
public:
  // Keeps the rest of the stream from its current position.
  void Save(VStream& stream);
  // Writes the whole kept copy into the stream.
  void Load(VStream& stream);
  int IsEmpty() const { return memory_.GetSize() == 0; }

private:
  VMemoryStream memory_;
};
