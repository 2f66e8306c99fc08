#pragma once

#include <cstdint>
#include <vector>

#include "prototyper/VMachine.h"

class VAttribute;
class VPrototyper;
class VValue;

// The interpreter's view of a prototyper. Method lookups and member accesses
// go through two caches of 1024 sets of 4 ways; everything else is forwarded.
// A variable entry points into the object heap without owning the node, so
// the prototyper clears the caches wherever nodes may go away.
class VMachineContext : public VMachine::VContext {
public:
  static constexpr int SetCount = 1024;
  static constexpr int WayCount = 4;

  struct VMethodCacheEntry {
    uint32_t key = 0;
    VString object;
    VString method;
    VString scope;
    int super = 0;
    int plain = 0;
    VPath result;  // empty: free
  };
  struct VVariableCacheEntry {
    uint32_t key = 0;
    VString object;
    VString scopeClass;
    VString member;
    VStringVector indices;
    VValue* value = nullptr;  // null: free
  };
  // Hits and misses since construction, for the benchmarks.
  struct VStatistic {
    uint64_t methodHits = 0, methodMisses = 0, variableHits = 0, variableMisses = 0;
  };

  explicit VMachineContext(VPrototyper* prototyper);
  VMachineContext(const VMachineContext& other);
  VMachineContext& operator=(const VMachineContext& other);
  ~VMachineContext() override;

  void EnableCache(int enable) override;
  void ClearCache() override;
  // Renewed by ClearCache, by EnableCache and by RenewEpoch; 0 while disabled.
  uint64_t GetCacheEpoch() const override;
  // For a change that the method cache sees by its keys and call sites do not:
  // the class in effect for a variant scope.
  void RenewEpoch();
  VPath FindMethod(const VPath& object, const VString& name, const VPath& scope, int super, int plain) override;
  VPath GetClassOf(const VPath& object) override;
  VPath GetSuperClassOf(const VPath& cls) override;
  VPath GetVariantClassOf(const VPath& object, const VString& scopeClass) override;
  VPath GetVariantScopeOf(const VPath& object, const VString& scopeClass) override;
  VPath GetMainScopeOf(const VPath& path) override;
  VString GetVariantNameOf(const VPath& path) override;
  const VString& GetValue(const VString& object, const VString& scopeClass, const VString& name,
                          const VStringVector& indices) override;
  const VString& GetValue(const VString& object, const VString& scopeClass, const VString& name) override;
  int SetValue(const VString& object, const VString& scopeClass, const VString& name, const VStringVector& indices,
               const VString& value) override;
  int SetValue(const VString& object, const VString& scopeClass, const VString& name, const VString& value) override;
  VString* LocateValue(const VString& object, const VString& scopeClass, const VString& name) override;
  int HoldsForEveryReceiver(const VPath& scope) override;
  int IsOfClass(const VString& object, const VString& cls) override;
  VStatement* GetSyntaxTree(const VPath& method) override;
  VStringVector& GetParameterList(const VPath& method) override;
  int PostSignal(const VPath& slot, const VString& sender, int idle) override;
  int AttachObserver(const VPath& slot, const VPath& target, unsigned long id) override;
  int DetachObserver(const VPath& slot, const VPath& target, unsigned long id) override;
  int NotifyObservers(const VPath& target, unsigned long id) override;
  VPath NewObject(const VPath& cls, const VPath& location, const VStringCursor& position) override;
  VString GetConstant(const VPath& constant) override;
  VPath GetAutoObject(const VPath& autoObject, const VPath& type, const VPath& location,
                      const VStringCursor& position) override;
  VString GetLanguage() override;
  void SetLanguage(const VString& language) override;
  VStringVector GetStyles() override;
  void SetStyles(const VStringVector& styles) override;
  VString GetEnumValue(const VString& enumeration, const VString& literal) override;
  VString GetEnumLiteral(const VString& enumeration, const VString& number) override;
  VString GetSetValue(const VString& set, const VString& literal) override;
  VString GetSetLiteral(const VString& set, const VString& number) override;
  VString GetZero(const VString& type) const override;
  VPath GetResource(const VPath& resource, const VPath& type, const VPath& location,
                    const VStringCursor& position) override;
  void CollectConstString(const VString& text) override;

  int GetDisableDepth() const { return disabled_; }
  const VStatistic& GetStatistic() const { return statistic_; }
  void ResetStatistic() { statistic_ = VStatistic(); }
  // The set whose way the cursor replaces next, 0 to 3.
  int GetMethodCursor(int set) const { return methodCursors_[set]; }
  int GetVariableCursor(int set) const { return variableCursors_[set]; }
  const VMethodCacheEntry& GetMethodEntry(int index) const { return methods_[index]; }

  static constexpr int RecentCount = 64;

  static uint32_t Hash(const VString& text);
  static int SetIndex(uint32_t key);

protected:
  // The value node of the member (or element), through the variable cache.
  VValue* LookupValue(const VString& object, const VString& scopeClass, const VString& name,
                      const VStringVector* indices);
  VValue* FindValue(const VString& object, const VString& scopeClass, const VString& name,
                    const VStringVector* indices);
  // Through the sets of the variable cache only.
  VValue* CachedValue(const VString& object, const VString& scopeClass, const VString& name,
                      const VStringVector* indices);

private:
  // The "Class" a running top-level object found by its number was made with.
  const VAttribute* NumberedClass(const VString& object);
  // A member met lately, found again by the buffers of its texts without
  // hashing them; the entry shares the buffers, so the same buffer holds the
  // same text. It answers only in the epoch it was made in.
  struct VRecentEntry {
    VString object;
    VString scopeClass;
    VString member;
    uint64_t epoch = 0;
    VValue* value = nullptr;
  };
  static size_t RecentIndex(const VString& object, const VString& scopeClass, const VString& name);

  VPrototyper* prototyper_;
  int disabled_ = 0;
  uint64_t epoch_ = VMachine::NewEpoch();
  VVariableCacheEntry* variables_;
  int variableCursors_[SetCount] = {};
  VMethodCacheEntry* methods_;
  int methodCursors_[SetCount] = {};
  VStatistic statistic_;
  VRecentEntry recent_[RecentCount];
  // The entries stored into since the last clear (methods' with kMethodEntry
  // added), so that a clear after a few stores does not walk all of them;
  // beyond kMostFilled stores the clear walks every entry.
  static constexpr int32_t kMethodEntry = 1 << 30;
  static constexpr size_t kMostFilled = 256;
  void NoteFilled(int32_t entry) {
    if (filled_.size() < kMostFilled) filled_.push_back(entry);
    else filledAll_ = 1;
  }
  std::vector<int32_t> filled_;
  int filledAll_ = 0;
};
