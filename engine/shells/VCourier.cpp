/*
 * Gathers entities into one model text and frames that text, with the facts gathered beside it, as
 * a stream. The first entity added writes a header of version, description and scope, and later
 * ones append only their definitions. Reading parses the text back into new entities through a
 * reader that is made on demand and shares the content's stream position, so writing has to put
 * that position back. Storing and loading go through the same groups in the same order, parted by
 * markers, and must change together.
 */
#include "shells/VCourier.h"

#include <string>

#include "foundation/VFile.h"
#include "model/VEntity.h"
#include "model/VReader.h"
#include "model/VWriter.h"

constinit const VString VCourier::VInvalidData::Msg{u"Invalid courier stream content"};

namespace {

// Writes an entity so that its errors reach the caller instead of a log.
class VCourierWriter : public VWriter {
public:
  explicit VCourierWriter(VStream* stream) : VWriter(stream, nullptr) {}
  void WriteDefinition(VEntity* entity) { WriteEntity(entity); }
};

// For these kinds the bare name is both link and display name. The closing 0 ends the list.
constexpr int kEntityByName[] = {IdARGU, IdMETH, IdOBJE, IdSLOT, IdARRA, IdVARI, IdLANG, IdPROF,
                                 IdSTYL, IdUNIT, IdRESI, IdNOAR, IdNOGR, IdNOLE, 0};
constexpr int kEntityByPath[] = {IdAUOB, IdCLAS, IdCONS, IdENUM, IdINLI, IdRESO,
                                 IdSET,  IdVAUO, IdVCLA, IdVCON, IdVRES, 0};

// Null gives 0 as well, because dynamic_cast passes null through, so LinkAndName can ask for the
// owner's kind of an entity without owner.
int KindOf(const VTag* tag) {
  auto* entity = dynamic_cast<const VEntity*>(tag);
  return entity ? entity->GetEntityID() : 0;
}

// The link path and display name an entity of its kind travels with.
void LinkAndName(VEntity* entity, VPath& link, VString& name) {
  // A kind that no branch below names leaves link and name empty; Add then records only its kind
  // and its text.
  const VString& n = entity->GetName();
  const int kind = entity->GetEntityID();
  const int ownerKind = KindOf(entity->GetOwner());
  if (entity->IsEntityID(kEntityByName)) {
    link = n;
    name = n;
  } else if (entity->IsEntityID(kEntityByPath)) {
    link = entity->GetPath(0);
    name = link;
  } else if (kind == IdENUI) {
    link = ownerKind == IdSET ? VPath(n) : entity->GetPath(0);
    name = n;
  } else if (kind == IdMACR) {
    link = VString(u"$") + n;
    name = n;
  } else if (kind == IdOBJP || kind == IdPROP) {
    // A property of an object is linked as object name, point, property name; under any other
    // owner its bare name is the link.
    link = ownerKind == IdOBJE ? entity->GetOwner()->GetName() + VPath::Point + n : n;
    name = n;
  } else if (kind == IdONGE) {
    // OnGetCaption links as the property Caption.
    link = n.Middle(5, n.Length());
    name = n;
  } else if (kind == IdONSE) {
    // Dropping the five characters of the prefix turns OnSetCaption into the link "Caption = ".
    link = n.Middle(5, n.Length()) + u" = ";
    name = n;
  }
}

// Reads the courier stream, refusing any count or length that the bytes
// left cannot hold before anything is allocated for it.
class VStreamFields {
public:
  explicit VStreamFields(VStream* stream) : stream_(stream) {}

  int32_t Int() { return stream_->ReadInt32(); }
  void Marker() {
    // A marker that is not where it should be means the fields before it were misread, so reading
    // stops here.
    if (Int() != VCourier::Marker) throw VCourier::VInvalidData();
  }
  // A count of items of at least unit bytes each.
  int32_t Count(int64_t unit) {
    int32_t count = Int();
    // The product is formed in 64 bits, so a huge count can not wrap: 2147483647 items of 4 bytes
    // ask for 8589934588 bytes and are refused.
    if (count < 0 || count * unit > Left()) throw VCourier::VInvalidData();
    return count;
  }
  // The length counts code units of two bytes each, hence the unit of 2; a short read is refused
  // too.
  VString Text() {
    int32_t length = Count(2);
    std::u16string units(static_cast<size_t>(length), u'\0');
    std::string bytes(static_cast<size_t>(length) * 2, '\0');
    if (length > 0 && stream_->ReadData(bytes.data(), length * 2) != length * 2) throw VCourier::VInvalidData();
    // The low byte comes first: 0xAC 0x20 gives 0x20AC. Without the casts to uint8_t a byte from
    // 0x80 up would be sign-extended where char is signed and spoil the high byte.
    for (int32_t i = 0; i < length; ++i)
      units[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    return VString(units.data(), units.data() + units.size());
  }

private:
  int64_t Left() const { return static_cast<int64_t>(stream_->GetSize()) - stream_->GetPosition(); }

  VStream* stream_;
};

// The counterpart of VStreamFields::Text: the length goes out in code units, not in bytes.
void WriteText(VStream* stream, const VString& text) {
  stream->WriteInt32(text.Length());
  stream->WriteString(text);
}

}  // namespace

// --- Construction ----------------------------------------------------------------

VCourier::VCourier(int source1, int source2) : source1_(source1), source2_(source2) {}

VCourier::VCourier(VStream* stream) : VCourier() { Load(stream); }

VCourier::VCourier(const VCourier& other) : source1_(other.source1_), source2_(other.source2_) { CopyFrom(other); }

VCourier& VCourier::operator=(const VCourier& other) {
  // Without this test, assigning a courier to itself would empty it before the copy.
  if (this == &other) return *this;
  Reset();
  // The reader was part way through the text that is being replaced.
  reader_.reset();
  source1_ = other.source1_;
  source2_ = other.source2_;
  CopyFrom(other);
  return *this;
}

// Defined here because the header only declares VReader, and unique_ptr needs the complete type to
// delete it.
VCourier::~VCourier() = default;

// Appends to the content and the links, so the target must be empty when this is called. The
// reader is not copied: it reads the other courier's stream.
void VCourier::CopyFrom(const VCourier& other) {
  // Straight from the source's memory, so that its read position stays.
  if (other.content_.GetSize() > 0) content_.WriteData(other.content_.GetMemory(), other.content_.GetSize());
  kinds_ = other.kinds_;
  for (int i = 0; i < other.links_.GetCount(); ++i) links_.Add(other.links_.GetString(i));
  name_ = other.name_;
  names_ = other.names_;
  namesCache_ = other.namesCache_;
  scope_ = other.scope_;
  description_ = other.description_;
}

void VCourier::Reset() {
  kinds_.RemoveAll();
  links_.RemoveAll();
  content_.Reset();
  names_ = VString();
  // The cache has to go with names_, since GetNames splits again only while the cache is empty.
  namesCache_.SetSize(0);
  scope_ = VString();
  description_ = VString();
}

// --- Filling ---------------------------------------------------------------------

void VCourier::Add(VEntity* entity) {
  VPath link;
  VString name;
  LinkAndName(entity, link, name);
  Add(entity, link, name);
}

void VCourier::Add(VEntity* entity, const VPath& link, const VString& name) {
  // Written aside first, so that a definition that fails to write leaves
  // neither a piece of text nor a kind behind.
  VMemoryStream text(4096);
  {
    VCourierWriter writer(&text);
    // GetNext and LoadContent read version, description and scope in this order from the start of
    // a text, so the header is written once, ahead of the first definition.
    if (content_.GetSize() == 0) {
      writer.WriteVersion();
      writer.SoftNewLine(1);
      if (description_.Length() > 0) {
        writer.WriteDescription(description_);
        writer.SoftNewLine(1);
      }
      writer.WriteScope(scope_);
      writer.SoftNewLine(1);
    }
    writer.WriteDefinition(entity);
  }
  // A reader may be part way through the content.
  int position = content_.GetPosition();
  // Definitions must be appended at the end whatever the position is; afterwards the reader goes
  // on where it was.
  content_.SetPosition(content_.GetSize());
  if (text.GetSize() > 0) content_.WriteData(text.GetMemory(), text.GetSize());
  content_.SetPosition(position);

  kinds_.Add(entity->GetEntityID());
  if (link.Length() > 0) links_.Add(link);
  // "A" and then "B" become "A,B". Names keep the order of adding while links come out sorted, so
  // the two can not be matched by index.
  if (name.Length() > 0) {
    if (names_.Length() > 0) names_ += u",";
    names_ += name;
  }
}

void VCourier::LoadContent(VStream* text, VLogSink* log) {
  Reset();
  VReader reader(text, log, VFile());
  reader.ReadVersion();
  // Description and scope must be set before the loop, because the first Add writes them into the
  // header.
  description_ = reader.ReadDescription();
  scope_ = reader.ReadScope();
  // Add keeps the text and no pointer, so each tag is freed at the end of its turn. Tags that are
  // no entities are dropped.
  while (std::unique_ptr<VTag> tag{reader.Read(nullptr)}) {
    if (auto* entity = dynamic_cast<VEntity*>(tag.get())) Add(entity);
  }
}

// --- Reading ---------------------------------------------------------------------

VStringVector VCourier::GetLinks() const {
  VStringVector links(links_.GetCount());
  for (int i = 0; i < links_.GetCount(); ++i) links.Set(i, links_.GetString(i));
  return links;
}

const VStringVector& VCourier::GetNames() {
  if (names_.Length() > 0 && namesCache_.GetSize() == 0) namesCache_ = VStringVector(names_, -1);
  return namesCache_;
}

int VCourier::IsAllowed(const int* kinds) const {
  // An empty courier is refused here; the loop would otherwise find nothing to object to and allow
  // it.
  if (!kinds || kinds_.GetSize() == 0) return 0;
  for (int i = 0; i < kinds_.GetSize(); ++i) {
    const int held = kinds_.Get(i);
    const int* k = kinds;
    while (*k && *k != held) ++k;
    if (!*k) return 0;
  }
  return 1;
}

// With the ids 7 and 3, the arguments 7 and 0 match, while 7 and 4 do not.
int VCourier::IsSource(int a, int b) const { return !((a != 0 && a != source1_) || (b != 0 && b != source2_)); }

VEntity* VCourier::GetFirst() {
  // Without a reader, GetNext makes a new one and reads the header again, which is why the
  // position has to be 0.
  reader_.reset();
  content_.SetPosition(0);
  return GetNext();
}

VEntity* VCourier::GetNext() {
  if (!reader_) {
    reader_ = std::make_unique<VReader>(&content_, nullptr, VFile());
    if (!reader_->ReadVersion()) return nullptr;
    description_ = reader_->ReadDescription();
    scope_ = reader_->ReadScope();
  }
  // Read gets no owner to attach the tag to, so a tag that is not handed on must be deleted here.
  while (VTag* tag = reader_->Read(nullptr)) {
    if (auto* entity = dynamic_cast<VEntity*>(tag)) return entity;
    delete tag;
  }
  return nullptr;
}

// --- Streaming -------------------------------------------------------------------

void VCourier::Store(VStream* stream) const {
  // An empty courier without a name is stored as 14 integers: seven markers, the two ids and five
  // zeros for lengths and counts.
  stream->WriteInt32(Marker);
  stream->WriteInt32(source1_);
  stream->WriteInt32(source2_);
  stream->WriteInt32(Marker);
  WriteText(stream, name_);
  stream->WriteInt32(Marker);
  stream->WriteInt32(links_.GetCount());
  for (int i = 0; i < links_.GetCount(); ++i) WriteText(stream, links_.GetString(i));
  stream->WriteInt32(Marker);
  WriteText(stream, names_);
  stream->WriteInt32(Marker);
  stream->WriteInt32(kinds_.GetSize());
  for (int i = 0; i < kinds_.GetSize(); ++i) stream->WriteInt32(kinds_.Get(i));
  stream->WriteInt32(Marker);
  stream->WriteInt32(content_.GetSize());
  StoreContent(stream);
  stream->WriteInt32(Marker);
}

void VCourier::StoreContent(VStream* stream) const {
  if (content_.GetSize() > 0) stream->WriteData(content_.GetMemory(), content_.GetSize());
}

void VCourier::Load(VStream* stream) {
  Reset();
  VStreamFields in(stream);
  in.Marker();
  source1_ = in.Int();
  source2_ = in.Int();
  in.Marker();
  name_ = in.Text();
  in.Marker();
  // Even an empty link takes the 4 bytes of its length, so 4 is the least size of an item.
  for (int32_t n = in.Count(4); n > 0; --n) links_.Add(in.Text());
  in.Marker();
  names_ = in.Text();
  in.Marker();
  for (int32_t n = in.Count(4); n > 0; --n) kinds_.Add(in.Int());
  in.Marker();
  int32_t size = in.Count(1);
  if (size > 0) VStream::Copy(content_, *stream, size);
  // GetNext starts a new reader at the current position, so the copied text is wound back to its
  // header.
  content_.SetPosition(0);
  in.Marker();
}
