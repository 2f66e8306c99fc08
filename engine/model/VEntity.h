#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/VDate.h"
#include "model/VTag.h"

// A kind code: four ASCII characters as a big-endian number, the first in the
// most significant byte.
constexpr int MakeEntityID(const char (&code)[5]) {
  return static_cast<int>(static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24 |
                          static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16 |
                          static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8 |
                          static_cast<uint32_t>(static_cast<unsigned char>(code[3])));
}

constexpr int IdARGU = MakeEntityID("ARGU");
constexpr int IdARRA = MakeEntityID("ARRA");
constexpr int IdAUOB = MakeEntityID("AUOB");
constexpr int IdCLAS = MakeEntityID("CLAS");
constexpr int IdCONS = MakeEntityID("CONS");
constexpr int IdENUI = MakeEntityID("ENUI");
constexpr int IdENUM = MakeEntityID("ENUM");
constexpr int IdINLI = MakeEntityID("INLI");
constexpr int IdLANG = MakeEntityID("LANG");
constexpr int IdMACR = MakeEntityID("MACR");
constexpr int IdMETH = MakeEntityID("METH");
constexpr int IdNOAR = MakeEntityID("NOAR");
constexpr int IdNOGR = MakeEntityID("NOGR");
constexpr int IdNOLE = MakeEntityID("NOLE");
constexpr int IdOBJE = MakeEntityID("OBJE");
constexpr int IdOBJP = MakeEntityID("OBJP");
constexpr int IdONGE = MakeEntityID("ONGE");
constexpr int IdONSE = MakeEntityID("ONSE");
constexpr int IdPROF = MakeEntityID("PROF");
constexpr int IdPROP = MakeEntityID("PROP");
constexpr int IdRESI = MakeEntityID("RESI");
constexpr int IdRESO = MakeEntityID("RESO");
constexpr int IdSET = MakeEntityID("SET ");
constexpr int IdSLOT = MakeEntityID("SLOT");
constexpr int IdSTYL = MakeEntityID("STYL");
constexpr int IdTHIS = MakeEntityID("THIS");
constexpr int IdUNIT = MakeEntityID("UNIT");
constexpr int IdVARI = MakeEntityID("VARI");
constexpr int IdVAUO = MakeEntityID("VAUO");
constexpr int IdVCLA = MakeEntityID("VCLA");
constexpr int IdVCON = MakeEntityID("VCON");
constexpr int IdVRES = MakeEntityID("VRES");

// Every definition of the language: a tag with a kind code. Lists of kind
// codes end with 0.
class VEntity : public VTag {
  V_TAG_POOL(VEntity);

  // Bit 0 of the member flags marks a definition written as "inherited".
  static constexpr uint32_t Inherited = 0x1;

  VEntity(const VString& name, int id, uint32_t memberFlags = 0, uint32_t envFlags = 0)
      : VTag(name), id_(id), memberFlags_(memberFlags), envFlags_(envFlags), serial_(NextSerial(this)) {}
  // A new entity, with a serial of its own.
  VEntity(const VEntity& other, VSameName same)
      : VTag(other, same), id_(other.id_), memberFlags_(other.memberFlags_), envFlags_(other.envFlags_),
        serial_(NextSerial(this)) {}
  ~VEntity() override;

  // Matches the description of the definition followed by its name.
  void SearchString(const VSearchString& search, VLogSink* sink) const override;
  VTag* Clone() const override;

  int GetEntityID() const { return id_; }
  void SetEntityID(int id) {
    if (id_ == id) return;
    id_ = id;
    Touch();
  }
  // The matching code when this entity's code is in the list, else 0.
  int IsEntityID(const int* ids) const;

  // The flags the reader sets; the build environment adds further bits.
  uint32_t GetMemberFlags() const { return memberFlags_; }
  void SetMemberFlags(uint32_t flags) {
    if (memberFlags_ == flags) return;
    memberFlags_ = flags;
    Touch();
  }
  void SetMemberFlags(uint32_t flags, VUnheard) { memberFlags_ = flags; }
  // The flags that only the build environment sets; the reader leaves them 0.
  uint32_t GetEnvFlags() const { return envFlags_; }
  void SetEnvFlags(uint32_t flags) { envFlags_ = flags; }

  // Unique among all entities the process ever made, never 0: names an
  // entity after its deletion without keeping its address.
  uint64_t GetSerial() const { return serial_; }
  // While a scope lives, the entities its thread makes take the serials 1, 2,
  // ... of the scope, not the process's: work done apart can then take the
  // serials it would have had in order. Reserve gives the first of n new
  // serials of the process; Place moves a scope serial into that block.
  class VSerialScope {
  public:
    VSerialScope();
    ~VSerialScope();
    VSerialScope(const VSerialScope&) = delete;
    VSerialScope& operator=(const VSerialScope&) = delete;
    uint64_t GetCount() const { return made_.size(); }
    // The entities the scope numbered, by serial less one; an entity deleted
    // on the thread while the scope was current left a null behind.
    const std::vector<VEntity*>& GetMade() const { return made_; }
    // The scope of the calling thread, or null.
    static VSerialScope* Current();

  private:
    friend class VEntity;
    VSerialScope* outer_;
    std::vector<VEntity*> made_;
  };
  static uint64_t ReserveSerials(uint64_t n);
  void PlaceSerial(uint64_t first) { serial_ += first - 1; }

  // The number of entity siblings before this one.
  int GetEntityIndex() const;
  // Moves the child entities of the listed kinds to the front, in order.
  int OrderEntities(const int* ids);
  // Moves the children that are no entities to the front, in order.
  int OrderNonEntities();
  // Moves this entity n entity places toward the end (n > 0) or the front
  // (n < 0), passing other siblings uncounted. Returns the part of n that
  // did not fit.
  int ReorderEntity(int n);

  static int CountEntities(const VTag* tag);
  // Steps n entities from start (the first entity when null); null past the ends.
  static VEntity* FindEntity(const VTag* tag, int n, VEntity* start);
  // The next entity child after child (from the start when null) of the kind,
  // or of any kind for 0.
  static VEntity* FindNext(const VTag* tag, int id, const VTag* child);
  static VEntity* FindNext(const VTag* tag, const int* ids, const VTag* child);
  static VEntity* FindPrev(const VTag* tag, int id, const VTag* child);
  static VEntity* FindPrev(const VTag* tag, const int* ids, const VTag* child);
  // The entity of the serial at any depth below the tag; null where none is.
  static VEntity* FindSerial(const VTag* tag, uint64_t serial);

private:
  static uint64_t NextSerial(VEntity* made);

  int32_t id_;
  uint32_t memberFlags_;
  uint32_t envFlags_;
  uint64_t serial_;
};

// The entry of one unit below the root. The storage owns the meaning of its
// date and state words.
class VUnitEntity : public VEntity {
  V_TAG_POOL(VUnitEntity);

  explicit VUnitEntity(const VString& name) : VEntity(name, IdUNIT) {}

  VTag* Clone() const override;
  // Members follow a unit after "::".
  VPath GetPath(int trailing = 0) const override;

  // The date of the unit file when it was last read, written or checked.
  const VDate& GetLastChange() const { return lastChange_; }
  void SetLastChange(const VDate& date) { lastChange_ = date; }
  // Nonzero: the unit must be written although its content may be unchanged.
  int GetFileModified() const { return fileModified_; }
  void SetFileModified(int n) { fileModified_ = n; }
  // Nonzero: the unit file changed on disk behind the storage's back.
  int GetChangedOutside() const { return changedOutside_; }
  void SetChangedOutside(int n) { changedOutside_ = n; }
  // Set when the unit was read from an older format version.
  int GetOldVersion() const { return oldVersion_; }
  void SetOldVersion(int oldVersion) { oldVersion_ = oldVersion; }
  // Set while the unit's file could not be read: its members are not what
  // the file holds, so the unit must not be written over that file.
  int GetNotLoaded() const { return notLoaded_; }
  void SetNotLoaded(int notLoaded) { notLoaded_ = notLoaded; }
  // The unit file or folder that the unit was last read from or written to;
  // empty until then. Its last-change date is that file's date.
  const VString& GetDiskPath() const { return diskPath_; }
  void SetDiskPath(const VString& path) { diskPath_ = path; }

  static VUnitEntity* FindNext(const VTag* owner, const VTag* child);

  // Changes when anything in the unit changes; no other unit, not even one
  // made later at the same address, has it.
  uint64_t GetVersion() const { return version_.Get(); }

  // The tags below the unit whose texts hold "::" (attribute values, values,
  // bodies), in the order of a walk, as the unit's last read found them; null
  // once anything in the unit changed since. A reader of every name of a
  // project need not walk the units that stand as they were read.
  const std::vector<const VTag*>* GetScopedTexts() const {
    return scopedAt_ == version_.Get() ? &scoped_ : nullptr;
  }
  void SetScopedTexts(std::vector<const VTag*> tags) {
    scoped_ = std::move(tags);
    scopedAt_ = version_.Get();
  }

protected:
  bool OnChanged() override {
    version_.Count();
    return true;
  }

private:
  VVersion version_;
  std::vector<const VTag*> scoped_;
  // The version the scoped texts were noted at; no version is 0.
  uint64_t scopedAt_ = 0;
  VDate lastChange_{0u};
  int32_t fileModified_ = 0;
  int32_t changedOutside_ = 0;
  int32_t oldVersion_ = 0;
  int32_t notLoaded_ = 0;
  VString diskPath_;
};

// The keyword text of a kind; empty for an unknown kind or a null entity.
const VString& GetEntityIdText(int id);
const VString& GetEntityIdText(const VEntity* entity);
// The value of the kind's type attribute (a member's type, a superclass).
VString GetDataTypeText(const VEntity* entity);
// The keyword text and the data type text, a blank between.
VString GetEntityTypeText(const VEntity* entity);

// An ASCII letter, then ASCII letters, digits and '_'.
int IsValidIdentifier(const VString& text);
// One of the words the language and its generated C code reserve.
int IsReservedIdentifier(const VString& text);
