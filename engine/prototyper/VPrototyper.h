#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "build/VEnvironment.h"
#include "foundation/VIndexVector.h"
#include "foundation/VStringStatistic.h"
#include "prototyper/VResources.h"
#include "prototyper/VStatisticList.h"
#include "prototyper/VMachine.h"
#include "prototyper/VObservers.h"
#include "prototyper/VPendingSignals.h"
#include "prototyper/VSignalDelivery.h"

class VColorStatistic;
class VIntrinsicsModule;
class VIntrinsicsModules;
class VMachineContext;
class VObject;
class VPendingSignals;
class VUnitEntity;
class VVariantScope;

// The environment in which a project runs inside the studio, as the
// prototyper of an application or as the live instance behind the composer.
// Adds the interpreter with its context, the object heap "_heap", the
// constructor and destructor chains and the platform's intrinsics modules.
// Used on the interpreter fiber only.
class VPrototyper : public VEnvironment {
public:
  static const VString MsgNoGraphicsEngine;
  static const VString MsgNoColorStatistic;
  static const VString MsgColorStatisticFile;
  static const VString MsgColorStatisticOn;
  static const VString MsgNoClass;
  static const VString MsgInitFailed;
  static const VString MsgRootCreated;
  static const VString MsgRootEmbedded;
  static const VString MsgEmbedRecursion;
  static const VString MsgAutoObjectRecursion;
  static const VString MsgAutoObjectFailed;
  static const VString MsgMissingMemberClass;
  static const VString MsgInvalidObject;
  static const VString MsgVariantRecursion;
  static const VString MsgVariantNoBase;
  static const VString MsgVariantInvalidBase;
  static const VString MsgObjectNameTaken;

  // A composer flag keeps the caches off for the prototyper's life.
  VPrototyper(VStorage* storage, const VString& profile, VMachine::VMonitor* monitor, int composer,
              int colorStatistic, VLogSink* sink);
  ~VPrototyper() override;

  int Init() override;
  virtual int IsInitialized() const;
  virtual int DetachObserver(const VPath& slot, const VPath& target, unsigned long id);
  virtual int NotifyObservers(const VPath& target, unsigned long id);
  int AttachObserver(const VPath& slot, const VPath& target, unsigned long id);
  int PostSignal(const VPath& slot, const VString& sender, int idle);

  // --- Signals and observers ---
  // One pass over the posted queue; the idle queue becomes the posted one.
  // 1 when every slot call succeeded; never throws.
  int ProcessSignals();
  int AnyPendingSignals() const;
  void CancelSignals();
  void CancelObservers();
  VPendingSignals* GetPostedSignals() const { return posted_.get(); }
  VPendingSignals* GetIdleSignals() const { return idle_.get(); }
  VObservers* GetObservers() const { return observers_.get(); }

  // The bracket around every entry into running code: the modules' prolog
  // when the nesting leaves 0, their epilog when it gets back there. A force
  // flag calls them regardless and leaves the nesting alone.
  void Prolog(int force);
  void Epilog(int force);

  const VPath& GetRootObject() const { return rootObject_; }
  const VPath& GetPrimaryObject() const { return primaryObject_; }
  const VPath& GetPrimaryClass() const { return primaryClass_; }
  const VString& GetLanguage() const { return language_; }
  // The active styles; the profile's styles are VEnvironment::GetStyles.
  const VStringVector& GetStyles() const { return activeStyles_; }
  VUnitEntity* GetHeap() const { return heap_; }
  int GetGCCounter() const { return gcCounter_; }
  int GetMemoryUsageIncrease() const { return memoryGrowth_; }
  int GetCallNesting() const { return nesting_; }
  VIntrinsicsModule* FindGraphicsEngine() const;
  VIntrinsicsModules* GetIntrinsicsModules() const { return intrinsics_.get(); }
  VMachine* GetMachine() const { return machine_.get(); }
  VMachineContext* GetContext() const { return context_.get(); }

  // --- Garbage collection and resources ---
  static const VString MsgResourceInitFailed;
  // The figures of the memory estimate, in the memory monitor's order.
  static constexpr int EstimateCount = 25;
  // Disposes of everything that neither the root object nor a pending signal
  // reaches, records the per-class figures and, in prototyper mode, makes
  // the memory estimate; the number of objects disposed of.
  int StartGC(const VPath& root);
  void CollectConstString(const VString& text);
  const VStatisticList& GetStatistic() const { return statistic_; }
  // Figure n (1 to 25) is element n - 1.
  const int32_t* GetMemoryEstimate() const { return estimate_; }
  VResources& GetResources() { return resources_; }
  // The object of a resource in the current language, created on first use;
  // "null" when its constructor failed, empty when none could be made.
  VPath LoadResource(const VPath& resource, const VPath& cls, const VPath& location, const VStringCursor& position);
  using VEnvironment::LoadResource;

  // --- Objects ---
  VPath NewObject(const VPath& cls, const VPath& location, const VStringCursor& position, int primary);
  VPath NewObject(const VPath& owner, const VPath& cls, const VString& member);
  VPath LoadAutoObject(const VPath& autoObject, const VPath& cls, const VPath& location,
                       const VStringCursor& position);
  int DeleteObject(const VPath& path);
  VObject* GetObject(const VPath& path);
  static VPath GetObjectPath(const VObject* object);

  // --- Calls ---
  // The method from the object's current class; "" after a failure.
  VString Invoke(const VPath& object, const VString& method, const VStringVector& arguments);
  // Runs the code as a temporary method of the object's class.
  VString Execute(const VPath& object, const VString& code);
  VString ReadVariable(const VPath& object, const VString& name, const VString& defaultValue);

  // --- Lookups of running code ---
  VPath LocateMethod(const VPath& object, const VString& name, const VPath& cls, int super, int plain);
  VValue* FindValue(const VPath& member, VTag* start);
  // The value node of a variable or property that the object at the path
  // ("@" and its number) holds itself, found by its class's index of such
  // members; null when the object has no such index or no such member.
  VValue* FindOwnValue(const VString& object, const VString& name);
  // The running top-level object that the path names by its number, or null.
  VObject* FindNumberedObject(const VString& object);
  VValue* FindValue(const VPath& array, const VIndexVector& indices);
  VValue* FindConstant(const VPath& path);
  static int IsValidIndex(const VString& dimensions, const VIndexVector& indices);
  VVariantScope* GetVariantScope(const VPath& object, const VPath& cls);
  // 1 when neither the class nor any super class of it has variants: what is
  // found from the class holds for every object of it.
  int HasNoVariants(const VString& cls);
  VPath ResolveVariant(const VPath& path);
  void SetLanguage(const VString& language);
  void SetStyles(const VStringVector& styles);

  // --- Live edits and breakpoints ---
  // Renames the object and every reference to it or into it; 0 without it.
  int RenameObject(const VPath& oldPath, const VPath& newPath);
  // Takes the breakpoints of the project's body of a loaded method over into
  // its loaded body and verified tree; 0 when either body is missing.
  int UpdateBreakpoints(const VPath& method);
  void RemoveAllBreakpoints();

  // --- Classes and class variants loaded on demand ---
  VEntity* LoadClass(const VPath& cls, int variants);
  // The class at the path, which an edit unloaded while objects of it live,
  // loaded again on demand as new loads it; null when the project has no
  // class there. Asked only where the loaded classes hold none.
  VEntity* ReloadClass(const VString& cls);

  using VEnvironment::FindValue;
  using VEnvironment::LoadAutoObject;

protected:
  using VEnvironment::LoadClass;
  using VEnvironment::LoadClassVariant;
  // The class variant built from its base class, appended to the unit.
  VEntity* LoadClassVariant(VEntity* variant, VTag* unit);
  // The scope of the class's variant in the object, with the members the
  // variant brings; null when the object or the variant is missing.
  VVariantScope* InstantVariant(const VPath& object, const VPath& variant, const VPath& cls);
  void RenameObject(VTag* tag, const VPath& oldPath, const VPath& newPath);
  // An edit of the loaded classes deletes trees and parameter lists that
  // call sites hold and may change what a method lookup finds: nothing the
  // context and the call sites kept before it is used after it.
  void OnClassesEdited() override;

  VObject* InstantObject(VEntity* cls, const VString& name);
  int DisposeObject(const VPath& path);
  void NullObject(VTag* tag, const VPath& path);
  // Disposes every object whose mark differs from the given one.
  int ReclaimObjects(uint32_t mark);
  // Appends a new top-level object to the heap with its number and locator.
  VObject* AddTopObject(VEntity* cls, const VString& name, const VPath& location, const VStringCursor& position);
  // Deletes an object whose creation failed and every trace of it.
  void UndoObject(VObject* object, const VPath& path);

  int InvokeConstructor(const VPath& object, const VPath& cls, const VStringVector& arguments,
                        VVariantScope* scope);
  int InvokeDestructor(const VPath& object, const VPath& cls, VVariantScope* scope);
  int InvokeReConstructor(const VPath& object, const VPath& cls, VVariantScope* scope);
  int InvokeAutoObjectInit(const VPath& object, const VPath& autoObject);
  // Sets "Class" of the object, or the current class of the scope.
  void SetLevel(const VPath& object, VVariantScope* scope, const VString& cls);

  int ActivateColorStatistic(VIntrinsicsModule* engine);
  VFile GetColorStatisticFile() const;

  // The mark phase follows a worklist, not the call stack: object graphs may
  // be deeper than the stack. The members' markers put what they reach on
  // the worklist of the MarkObject that runs them.
  void MarkObject(VObject* object, uint32_t mark);
  void MarkMembers(VTag* tag);
  void MarkClassValues(VEntity* member);
  void MarkRefValues(VEntity* member);
  void MarkStringValues(VEntity* member);
  int MarkPendingSignals(VPendingSignals* queue, uint32_t mark);
  void ReclaimObservers(uint32_t mark);
  void ReclaimSignals(uint32_t mark, VPendingSignals* queue);
  // The top-level object that owns the member at the reference, or null.
  VObject* FindOwnerObject(const VString& reference);

private:
  // The call-nesting bracket of the chains; an exception still leaves.
  class VRunning;
  struct VClassLayout;
  using VLayoutRef = std::shared_ptr<VClassLayout>;

  // The layout of the class or class variant (or any entity) at the path of
  // the own tree, made on first use; null when nothing is loaded there.
  VLayoutRef FindLayout(const VString& cls);
  // A new instance of the layout's class: a copy of its prototype when it
  // has one, which folded tells.
  VObject* InstantObject(VClassLayout& layout, const VString& name, int* folded);
  // Gives the prototype of the instances' layout the values that the
  // constant implicit constructors of its first levels write.
  void FoldInits(VClassLayout& instance);
  // InstantObject of the entity; logged tells whether making it logged.
  VObject* MakeObject(VEntity* cls, const VString& name, int* logged);
  // The next object number that no live object answers to.
  uint32_t NextObjectNumber();
  // Gives the new top-level object its number, which a numbered one (named
  // by NameByNumber of that number) also answers to, and appends it to the heap.
  VObject* PlaceTopObject(VObject* object, uint32_t number, int numbered, int size, const VPath& location,
                          const VStringCursor& position);
  // Takes the registration of the number that the object's name gives away,
  // when it is the object's own: a number given up may have been taken by
  // another object since.
  void ReleaseNumber(VObject* object);
  // The "Class" attribute of the object at the path; NoteLevel remembers it
  // for the chain that is about to run on the object.
  VAttribute* ClassAttribute(const VPath& object);
  VAttribute* NoteLevel(const VPath& path, VObject* object);
  // An instance made from a folded prototype names its layout: the folded
  // levels' implicit constructors are skipped.
  int InvokeConstructor(const VPath& object, const VLayoutRef& layout, const VStringVector& arguments,
                        VVariantScope* scope, const VClassLayout* instance = nullptr);
  int InvokeDestructor(const VPath& object, const VLayoutRef& layout, VVariantScope* scope);
  // The layout of the layout's super class, found once; null without one.
  VLayoutRef SuperLayout(VClassLayout& layout);
  // Runs one of the level's constructors or destructors (a VClassLayout::VMethod) on the object.
  VString InvokeLevel(const VPath& object, VClassLayout& layout, int method, const VStringVector& arguments,
                      int plain);
  int DisposeObject(VObject* object, const VPath& path, const VLayoutRef& layout);
  // Whether disposing of an instance of the layout's class runs no code, so
  // that its destructor chain, which would only set its class level after
  // level, is skipped.
  int RunsNoDestructor(VClassLayout& layout);
  // Takes a disposed top-level object off the heap and keeps it, with the
  // content of the layout's prototype, for the next instance; 0 when it is
  // not kept and still stands where it was.
  int Recycle(VClassLayout& layout, VObject* object);
  // Deletes kept objects of other classes than the taker's, of the class
  // made longest ago first, until at least that many tags went back to the
  // pools, where the taker's new instance finds them.
  void GiveBackSpares(int nodes, const VClassLayout* taker);

  VStatisticList statistic_;
  int32_t estimate_[EstimateCount] = {};
  VResources resources_{this};
  VStringStatistic liveStrings_;
  VStringStatistic constStrings_;
  std::vector<VObject*> marking_;

  int colorStatisticOn_;
  VString language_;
  VStringVector activeStyles_;
  std::unique_ptr<VMachineContext> context_;
  VMachine::VMonitor* monitor_;
  std::unique_ptr<VMachine> machine_;
  VUnitEntity* heap_ = nullptr;
  uint32_t objectCounter_ = 0;
  int memoryGrowth_ = 0;
  int gcCounter_ = 0;
  VPath rootObject_;
  VPath primaryObject_;
  VPath primaryClass_;
  std::unique_ptr<VIntrinsicsModules> intrinsics_;
  int nesting_ = 0;
  std::unique_ptr<VColorStatistic> colorStatistic_;
  std::unique_ptr<VPendingSignals> posted_ = std::make_unique<VPendingSignals>();
  std::unique_ptr<VPendingSignals> idle_ = std::make_unique<VPendingSignals>();
  std::unique_ptr<VObservers> observers_ = std::make_unique<VObservers>();
  // Set while a pass of ProcessSignals runs.
  int processing_ = 0;
  VSignalDelivery delivery_;
  std::unordered_map<VString, VLayoutRef> layouts_;
  VLayoutRef lastLayout_;
  uint64_t layoutEpoch_ = 0;
  // Counts the objects taken off the heap or renamed: a pointer to an
  // object's tag found before is valid while the count stands.
  uint64_t heapEdits_ = 0;
  // The object whose own members were asked for last, by the path's text:
  // constructors write one member after the other.
  struct VOwnMemo {
    VString path;
    VObject* object = nullptr;
    uint64_t edits = 0;
  } ownMemo_;
  // Buffers of constant strings recorded already, by their address.
  static constexpr size_t kConstSeen = 64;
  const char16_t* constSeen_[kConstSeen] = {};
  // The "Class" attribute that the chains met last, and for which object.
  struct VLevelMemo {
    VString object;
    VAttribute* attribute = nullptr;
    uint64_t edits = 0;
  } levelMemo_;
  // The "Class" attribute that SetLevel set last, and the machine's count of
  // invocations then.
  struct VLevelSet {
    VAttribute* attribute = nullptr;
    uint64_t invocations = 0;
  } levelSet_;
  // Counts the sweeps, so that each visits every object once.
  uint32_t sweeps_ = 0;
  // One object of the heap as a sweep met it. An object that answers to its
  // number is found again by it after code changed the heap; any other by
  // its name, kept here.
  struct VSweepEntry {
    VObject* object;
    uint32_t number;
    VPath path;
  };
  std::vector<VSweepEntry> sweepBatch_;
  // The tags of the disposed objects kept for new instances, over all
  // layouts, and how many may be kept: as many as a heap of a hundred
  // thousand objects of several dozen tags holds. Deleted, they would stay
  // with the tag pools all the same, so one class's burst keeps them; a
  // class that makes new instances without spares of its own takes them
  // from the others (GiveBackSpares), so that bursts of several classes in
  // turn need the tags of one. Kept objects hold their class's first
  // content, none of the values that running code gave them.
  int spareNodes_ = 0;
  static constexpr int kSpareNodes = 1 << 23;
  // Instances made, and the layout that gives its spares up now.
  uint64_t instancesMade_ = 0;
  VLayoutRef giver_;
};
