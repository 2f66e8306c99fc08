#pragma once

#include <cstdint>
#include <memory>

#include "foundation/VException.h"
#include "foundation/VIntegerSet.h"
#include "foundation/VStream.h"
#include "foundation/VString.h"
#include "foundation/VStringList.h"
#include "foundation/VStringVector.h"
#include "model/VPath.h"

class VEntity;
class VLogSink;
class VReader;

// Carries model entities between editors (clipboard, drag and drop, the
// undo of removals, gallery templates): the entities as one model text, and
// what a receiver wants to know before it parses it: the kinds, a link path
// and a display name per entity, the name, and the two source ids of the
// windows a copy or drag started in. The ids are the caller's own 32-bit
// numbers, never handles or addresses.
class VCourier {
public:
  V_EXCEPTION_DEFAULT(VInvalidData);

  // "COUR", the frame of every group of the courier stream.
  static constexpr int32_t Marker = 0x434F5552;

  VCourier(int source1 = 0, int source2 = 0);
  // Loads the stream; throws VInvalidData.
  explicit VCourier(VStream* stream);
  VCourier(const VCourier& other);
  // Replaces what the target holds; the name and the ids are copied too.
  VCourier& operator=(const VCourier& other);
  virtual ~VCourier();

  // With the link and display name its kind gives it.
  void Add(VEntity* entity);
  // Writer errors pass to the caller; the courier is unchanged then.
  void Add(VEntity* entity, const VPath& link, const VString& name);
  void SetName(const VString& name) { name_ = name; }
  // Scope and description reach the content only when set before the first Add.
  void SetScope(const VString& scope) { scope_ = scope; }
  void SetDescription(const VString& description) { description_ = description; }
  // Empty again, keeping the name and the ids.
  void Reset();
  // Holds the entities of a model text, each re-written as Add writes it.
  void LoadContent(VStream* text, VLogSink* log);

  // The kind codes held, each once, in the order first added.
  const VIntegerSet& GetContent() const { return kinds_; }
  // In ascending code-unit order.
  VStringVector GetLinks() const;
  const VStringVector& GetNames();
  const VString& GetName() const { return name_; }
  const VString& GetScope() const { return scope_; }
  const VString& GetDescription() const { return description_; }
  // Nonzero when the courier holds something and every kind it holds is in
  // the zero-terminated list.
  int IsAllowed(const int* kinds) const;
  // A 0 argument matches any id.
  int IsSource(int a, int b) const;

  // New entities read from the content, owned by the caller; null at the
  // end. GetFirst starts over and reads the scope and the description.
  VEntity* GetFirst();
  VEntity* GetNext();

  void Store(VStream* stream) const;
  // Reads a courier stream. Outside data: every count and length is checked
  // against what the stream still holds; VInvalidData leaves the fields read
  // before it in place.
  void Load(VStream* stream);
  // The content as model text in UTF-16.
  void StoreContent(VStream* stream) const;

private:
  void CopyFrom(const VCourier& other);

  VMemoryStream content_{4096};
  VIntegerSet kinds_;
  VStringList links_{1};
  int32_t source1_;
  int32_t source2_;
  VString name_;
  VString scope_;
  VString description_;
  VString names_;
  VStringVector namesCache_;
  std::unique_ptr<VReader> reader_;
};
