/*
 * Collects the text of one output file in memory and writes it to disk only when it differs from
 * what is there. Text goes through generators into section streams, which are made on first use
 * and saved in slot order, whatever order they were filled in. Terms are named hooks that are told
 * when they are added, flushed and removed. Save does not flush them, so Flush has to come first
 * if their output is to be in the file.
 */
#include "build/VEmitter.h"

#include <climits>
#include <cstdint>

#include "foundation/VFileSaver.h"
#include "foundation/VFileStream.h"

namespace {

constexpr int kCapacity = 4096;
constexpr int kWrapColumn = 80;

// Storage slot of each section value: the saved file holds the slots in order.
constexpr int kSlots[VEmitter::NoOfSections] = {0, 1, 5, 2, 3, 7, 9, 6, 8, 4};

int Clamp(int64_t value) { return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value); }

}  // namespace

// --- dependencies ----------------------------------------------------------

void VDependencies::Add(const VPath& path) {
  if (IndexOf(path) >= 0) return;
  // The pointer is released only after the list has taken the item, so an exception in Add does
  // not leak it.
  auto dependency = std::make_unique<VDependency>(path);
  VNamedList::Add(dependency.get());
  dependency.release();
}

VDependency* VDependencies::Find(const VPath& path) const {
  int index = IndexOf(path);
  return index >= 0 ? At(index) : nullptr;
}

// --- terms -----------------------------------------------------------------

void VEmitter::VTermIfc::InitTerm(VEmitter*) {}
void VEmitter::VTermIfc::DoneTerm(VEmitter*) {}
// Success by default, so that a term with nothing to write does not stop VEmitter::Flush.
int VEmitter::VTermIfc::FlushTerm(VEmitter*) { return 1; }

void VEmitter::VTerm::Init(VEmitter* emitter) {
  if (ifc_) ifc_->InitTerm(emitter);
}

// Clearing the interface makes a second Done harmless and lets Flush report 0 from then on.
void VEmitter::VTerm::Done(VEmitter* emitter) {
  if (ifc_) ifc_->DoneTerm(emitter);
  ifc_ = nullptr;
}

int VEmitter::VTerm::Flush(VEmitter* emitter) { return ifc_ ? ifc_->FlushTerm(emitter) : 0; }

// --- emitter ---------------------------------------------------------------

VEmitter::VEmitter(const VFile& file)
    : VNamedItem(file.GetPath()),
      imports_(std::make_unique<VDependencies>()),
      forwards_(std::make_unique<VDependencies>()),
      defines_(std::make_unique<VAtoms>()),
      terms_(std::make_unique<VTerms>()) {}

VEmitter::~VEmitter() {
  // The terms end while the sections still exist, since DoneTerm gets the emitter and may write to
  // it.
  for (int i = 0; i < terms_->GetCount(); ++i) terms_->At(i)->Done(this);
  terms_.reset();
  // Each generator writes into the stream of its slot: generators go first.
  for (auto& generator : generators_) generator.reset();
}

// Section value 2 is kept in slot 5, for example. A value out of range falls back to the slot of
// the body.
int VEmitter::SlotOf(VSections section) {
  int value = static_cast<int>(section);
  return value >= 0 && value < NoOfSections ? kSlots[value] : kSlots[secBody];
}

// Stream and generator are always made as a pair, so testing the stream is enough.
void VEmitter::MakeSection(int slot) {
  if (streams_[slot]) return;
  streams_[slot] = std::make_unique<VMemoryStream>(kCapacity);
  generators_[slot] = std::make_unique<VGenerator>(streams_[slot].get(), kWrapColumn);
}

VGenerator* VEmitter::GetSection(VSections section) {
  int slot = SlotOf(section);
  MakeSection(slot);
  return generators_[slot].get();
}

VMemoryStream* VEmitter::GetSectionStream(VSections section) {
  int slot = SlotOf(section);
  MakeSection(slot);
  return streams_[slot].get();
}

// Asks without creating the section, unlike the two getters above.
int VEmitter::HasSection(VSections section) const { return streams_[SlotOf(section)] ? 1 : 0; }

VStream* VEmitter::GetRawStream() {
  if (!raw_) raw_ = std::make_unique<VMemoryStream>(kCapacity);
  return raw_.get();
}

void VEmitter::AddImport(const VPath& path) {
  // An import makes the forwards it covers needless. The loop runs backwards because Delete shifts
  // the later entries.
  for (int i = forwards_->GetCount() - 1; i >= 0; --i) {
    if (forwards_->At(i)->GetPath().IsSubPath(path)) forwards_->Delete(i);
  }
  imports_->Add(path);
}

void VEmitter::AddForward(const VPath& path) {
  // The counterpart of the check in AddImport, so the result is the same whichever of the two
  // comes first.
  for (int i = imports_->GetCount() - 1; i >= 0; --i) {
    if (path.IsSubPath(imports_->At(i)->GetPath())) return;
  }
  forwards_->Add(path);
}

VString VEmitter::AddDefine(const VStringVector& values) { return defines_->Add(values, VString()); }

void VEmitter::AddTerm(const VString& name, VTermIfc* ifc) {
  auto term = std::make_unique<VTerm>(name, ifc);
  terms_->Add(term.get());
  // InitTerm runs when the term is already in the list, so GetTerm can find it from there.
  term.release()->Init(this);
}

VEmitter::VTermIfc* VEmitter::GetTerm(const VString& name) const {
  int index = terms_->IndexOf(name);
  return index >= 0 ? terms_->At(index)->GetIfc() : nullptr;
}

void VEmitter::RemoveTerm(const VString& name) {
  int index = terms_->IndexOf(name);
  if (index < 0) return;
  terms_->At(index)->Done(this);
  terms_->Delete(index);
}

// Stops at the first term that reports 0; the terms after it are not flushed.
int VEmitter::Flush() {
  for (int i = 0; i < terms_->GetCount(); ++i) {
    if (!terms_->At(i)->Flush(this)) return 0;
  }
  return 1;
}

int VEmitter::GetSize() const {
  try {
    return Clamp(GetFile().GetSize());
  } catch (const VException&) {
    // A file whose size cannot be read counts as empty.
    return 0;
  }
}

// Returns 1 if the file was written and 0 if it already had this content, in which case it is left
// untouched. The raw stream comes first and is copied as it is; the sections follow, converted
// from Unicode.
int VEmitter::Save() {
  VMemoryStream image(kCapacity);
  if (raw_) {
    raw_->SetPosition(0);
    VStream::Copy(image, *raw_);
  }
  for (auto& stream : streams_) {
    if (!stream) continue;
    stream->SetPosition(0);
    VStream::Unicode2Ansi(image, *stream);
  }

  const VFile file = GetFile();
  if (file.Exists() && !file.IsDirectory()) {
    try {
      VFileStream old(file, VStream::amRead);
      int equal = VStream::Compare(old, image);
      // Closed before the write below replaces the same file.
      old.Close();
      if (equal) return 0;
    } catch (const VException&) {
      // Unreadable: written anew below.
    }
  }
  VFile folder(file.GetDirectory());
  // An empty folder path means there is no folder to create.
  if (folder.GetPath().Length() != 0 && !folder.Exists()) folder.CreateDirectory();
  // Through a temporary file, so that a failed write leaves the old file whole.
  VFileSaver::WriteData(file, image);
  return 1;
}

// --- lists -----------------------------------------------------------------

VEmitter* VEmitters::Find(const VFile& file) const {
  int index = IndexOf(file.GetPath());
  return index >= 0 ? At(index) : nullptr;
}

int VEmitters::GetTotalSize() const {
  // Summed in 64 bits and clamped at the end, so many large files cannot overflow the total.
  int64_t total = 0;
  for (int i = 0; i < GetCount(); ++i) total += At(i)->GetSize();
  return Clamp(total);
}

VCompletedEmitter* VCompletedEmitters::Find(const VFile& file) const {
  // The lookup works on the file path, which has to be spelled as it was when the entry was added.
  int index = IndexOf(file.GetPath());
  return index >= 0 ? At(index) : nullptr;
}

int VCompletedEmitters::GetTotalSize() const {
  int64_t total = 0;
  for (int i = 0; i < GetCount(); ++i) total += At(i)->GetSize();
  return Clamp(total);
}
