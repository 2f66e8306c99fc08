#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "foundation/VException.h"
#include "foundation/VFile.h"
#include "foundation/VList.h"
#include "foundation/VMutex.h"
#include "foundation/VString.h"
#include "foundation/VStringVector.h"

// The record a module's KvGetModuleInfo returns; the module keeps it for its
// whole lifetime. The size field holds sizeof(XModuleInfo).
struct XModuleInfo {
  uint32_t size;
  // The high 16 bits are the major version of the module interface.
  uint32_t version;
  const char16_t* type;  // "BuilderModule", "IntrinsicsModule"
  const char16_t* description;
};

// One entry of the array handed to KvLinkModule. The array ends with an entry
// whose name is empty and whose context and instance are null.
struct XModuleContext {
  char16_t name[128];  // up to 127 units and a zero unit
  void* context;
  void* instance;
};

// The exports of a module, found by these names:
//   XModuleInfo* KvGetModuleInfo();                     required
//   void* KvInitModule(void* engineData);               returns the module context
//   void KvLinkModule(XModuleContext* modules, void* context);
//   void KvUnlinkModule(void* context);
//   void KvDoneModule(void* context, void* engineData);
//   const char16_t* KvGetFeatures();                    comma-separated names
//
// A loaded plug-in module: a shared object accepted only when its information
// record has the expected size, major version and type. It exists only loaded;
// the destructor unloads it. Calls into the module's optional exports are
// guarded: whatever they throw is dropped.
class VModule : public VItem {
public:
  V_EXCEPTION_BEGIN(VInvalidModule)
  static const VString Msg1, Msg2, Msg3, Msg4, Msg5, Msg6, Msg7;
  V_EXCEPTION_END;

  // "Platforms": the folder of the platform packages below the program folder.
  static const VString MainDir;

  // A relative file is looked up below the platform package folder. With a
  // host path the library is opened from there instead (an open descriptor's
  // /proc/self/fd entry), so that what was checked is what gets loaded.
  VModule(const VFile& file, const VString& expectedType, unsigned expectedVersion, void* engineData,
          const std::string& hostPath = std::string());
  VModule(const VModule&) = delete;
  VModule& operator=(const VModule&) = delete;
  ~VModule() override;

  void Init();
  void Link(XModuleContext* modules);
  void Unlink();
  void QueryContext(XModuleContext* entry) const;

  VString GetType() const;
  VString GetDescription() const;
  unsigned GetVersion() const;
  // Without blanks; empty when the module names none.
  VString GetFeatures() const;
  // Throws Msg7 when the module has no export of that name.
  void* GetEntryPoint(const VString& name) const;

  // The file name without folder and extension.
  virtual VString GetName() const;
  const VFile& GetFile() const { return file_; }
  void* GetContext() const { return context_; }
  void* GetInstance() const { return instance_; }

  // The folder of the running program.
  static VFile GetExePath();
  // The program folder and "Platforms".
  static VFile GetMainPath();
  // 'Ombrel.Win32.RGBA8888' lies in 'Platforms/Ombrel/Win32/RGBA8888'.
  static VFile GetPlatformPath(const VString& package);
  // $XDG_DATA_HOME/Korvane (by default ~/.local/share/Korvane); not created here.
  static VFile GetUserPath();
  // The package folder and every folder above it up to last, nearest first.
  static VStringVector GetPackageFolders(const VString& package, const VFile& last);
  // A module file name without the part between the first '[' and the first
  // ']' after it; words gets the comma-separated words of that part, trimmed
  // (none when the brackets are not both there): "Draw[Day,Night]" is Draw.
  static VString SplitFilters(const VString& fileName, VStringVector* words);
  // 1 when a file with these filter words is wanted under the filters: it has
  // none, or one of the filters is among them.
  static int IsWanted(const VStringVector& words, const VStringVector& filters);

protected:
  // Null when the module has no export of that name. Each name is looked up
  // in the library once: the exports of a loaded library do not change.
  void* FindEntryPoint(const VString& name) const;

private:
  const XModuleInfo* GetInfo() const;

  VFile file_;
  void* instance_ = nullptr;
  void* context_ = nullptr;
  void* engineData_;
  struct VNameHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view name) const { return std::hash<std::u16string_view>()(name); }
  };
  // Export name -> address (null: the module has none), filled on first use.
  mutable std::unordered_map<std::u16string, void*, VNameHash, std::equal_to<>> exports_;
  mutable VMutex exportsLock_;
};

// The loaded modules sorted by name, one per name. Owns its modules and
// deletes them from the last to the first.
class VModules : public VList {
public:
  VModules() : VList(0) {}
  ~VModules() override;

  int Add(VModule* module) { return VList::Add(module); }
  VModule* At(int index) const { return static_cast<VModule*>(VList::At(index)); }
  // The first module of that name (case-sensitive), or null.
  VModule* Find(const VString& name) const;
  using VList::Find;
  // Fills at most capacity - 1 entries and the terminating entry behind them;
  // returns the number of entries filled.
  int QueryContext(XModuleContext* modules, int capacity) const;
  void Link(XModuleContext* modules);
  void Unlink();
  // The features of all modules joined with ",".
  VString GetFeatures() const;

protected:
  int Compare(const VItem* a, const VItem* b) const override;
};
