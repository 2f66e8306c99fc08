#pragma once

#include <memory>

#include "foundation/VAtoms.h"
#include "foundation/VFile.h"
#include "foundation/VGenerator.h"
#include "foundation/VList.h"
#include "foundation/VStream.h"
#include "foundation/VStringVector.h"
#include "model/VPath.h"

// An imported or forward-declared member of a generated file.
class VDependency : public VNamedItem {
public:
  explicit VDependency(const VPath& path) : VNamedItem(path) {}

  VPath GetPath() const { return VPath(GetName()); }
};

// Member paths, each once, sorted; owns its items.
class VDependencies : public VNamedList {
public:
  VDependencies() : VNamedList(0) {}
  ~VDependencies() override { DeleteAll(); }

  // A path already present is ignored.
  void Add(const VPath& path);
  VDependency* At(int index) const { return static_cast<VDependency*>(VList::At(index)); }
  VDependency* Find(const VPath& path) const;
};

// One generated file while a build writes it: ten sections of text, joined
// in a fixed order behind a raw byte stream, plus the imports, forward
// declarations, defines and deferred terms that the code generator keeps
// per file.
class VEmitter : public VNamedItem {
public:
  // Of fixed type: a module may hand over any number, and one outside the
  // enumeration means secBody.
  enum VSections : int {
    secHead = 0,
    secImports = 1,
    secForwards = 2,
    secData = 3,
    secDefines = 4,
    secBody = 5,
    secFoot = 6,
    secHelpers = 7,
    secAfterBody = 8,
    secBeforeForwards = 9,
  };
  static constexpr int NoOfSections = 10;

  // A writer of deferred text; not owned by the emitter.
  class VTermIfc {
  public:
    virtual void InitTerm(VEmitter* emitter);
    virtual void DoneTerm(VEmitter* emitter);
    // Writes the deferred text; 0 stops the flush.
    virtual int FlushTerm(VEmitter* emitter);

  protected:
    ~VTermIfc() = default;
  };

  class VTerm : public VNamedItem {
  public:
    VTerm(const VString& name, VTermIfc* ifc) : VNamedItem(name), ifc_(ifc) {}
    ~VTerm() override = default;

    void Init(VEmitter* emitter);
    void Done(VEmitter* emitter);
    int Flush(VEmitter* emitter);
    VTermIfc* GetIfc() const { return ifc_; }

  private:
    VTermIfc* ifc_;
  };

  class VTerms : public VNamedList {
  public:
    VTerms() : VNamedList(0) {}
    ~VTerms() override { DeleteAll(); }

    int Add(VTerm* term) { return VNamedList::Add(term); }
    VTerm* At(int index) const { return static_cast<VTerm*>(VList::At(index)); }
  };

  explicit VEmitter(const VFile& file);
  VEmitter(const VEmitter&) = delete;
  VEmitter& operator=(const VEmitter&) = delete;
  ~VEmitter() override;

  // Made on first request; a value outside the enumeration means secBody.
  VGenerator* GetSection(VSections section);
  VMemoryStream* GetSectionStream(VSections section);
  // Whether the section was ever requested, written or not.
  int HasSection(VSections section) const;
  // Bytes that go to the front of the file unconverted.
  VStream* GetRawStream();

  // Drops the forward declarations the import covers.
  void AddImport(const VPath& path);
  // Ignored when an import covers the path.
  void AddForward(const VPath& path);
  VDependencies* GetImports() const { return imports_.get(); }
  VDependencies* GetForwards() const { return forwards_.get(); }

  // The name of the define holding these values: "0000", "0001", ...
  VString AddDefine(const VStringVector& values);
  VAtoms* GetDefines() const { return defines_.get(); }

  // A name already present throws the list's duplicate error.
  void AddTerm(const VString& name, VTermIfc* ifc);
  VTermIfc* GetTerm(const VString& name) const;
  void RemoveTerm(const VString& name);

  // Lets every term write its text, in name order; 0 when one refused.
  int Flush();
  // The size of the file on disk; 0 when there is none.
  int GetSize() const;
  // Writes the file in the ANSI form unless the disk already holds the same
  // bytes; 1 when it was written.
  int Save();
  VFile GetFile() const { return VFile(GetName()); }

  // The storage slot of a section: its place in the saved file.
  static int SlotOf(VSections section);

private:
  void MakeSection(int slot);

  std::unique_ptr<VMemoryStream> streams_[NoOfSections];
  std::unique_ptr<VStream> raw_;
  std::unique_ptr<VGenerator> generators_[NoOfSections];
  std::unique_ptr<VDependencies> imports_;
  std::unique_ptr<VDependencies> forwards_;
  std::unique_ptr<VAtoms> defines_;
  std::unique_ptr<VTerms> terms_;
};

// The open emitters of a build, by path; owns them.
class VEmitters : public VNamedList {
public:
  VEmitters() : VNamedList(0) {}
  ~VEmitters() override { DeleteAll(); }

  int Add(VEmitter* emitter) { return VNamedList::Add(emitter); }
  VEmitter* At(int index) const { return static_cast<VEmitter*>(VList::At(index)); }
  VEmitter* Find(const VFile& file) const;
  int GetTotalSize() const;
};

// A file handed back before the end of the build, with its size then.
class VCompletedEmitter : public VNamedItem {
public:
  VCompletedEmitter(const VFile& file, int size) : VNamedItem(file), size_(size) {}

  VFile GetFile() const { return VFile(GetName()); }
  int GetSize() const { return size_; }

private:
  int32_t size_;
};

class VCompletedEmitters : public VNamedList {
public:
  VCompletedEmitters() : VNamedList(0) {}
  ~VCompletedEmitters() override { DeleteAll(); }

  int Add(VCompletedEmitter* emitter) { return VNamedList::Add(emitter); }
  VCompletedEmitter* At(int index) const { return static_cast<VCompletedEmitter*>(VList::At(index)); }
  VCompletedEmitter* Find(const VFile& file) const;
  int GetTotalSize() const;
};
