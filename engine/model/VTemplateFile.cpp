#include "model/VTemplateFile.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/VFileSaver.h"
#include "foundation/VFileStream.h"
#include "foundation/VModule.h"
#include "foundation/VStream.h"
#include "model/VEntity.h"
#include "model/VReader.h"
#include "model/VTag.h"
#include "model/VWriter.h"

constinit const VString VTemplateFolder::MainDir{u"Templates"};
constinit const VString VTemplateFolder::IconsDir{u"Icons"};
constinit const VString VTemplateFolder::Ext{u"KVGF"};
constinit const VString VTemplateFile::Ext{u"KVG"};

namespace {

VFile Base(int user) { return user ? VModule::GetUserPath() : VModule::GetExePath(); }

bool IsFolder(const VFile& folder) { return folder.Exists() && folder.IsDirectory(); }
// A dangling link is neither.
bool IsFile(const VFile& file) { return file.Exists() && !file.IsDirectory(); }

// Templates copied by hand may carry their extension in lower case.
VFile Entry(const VFile& folder, const VString& name, const VString& extension) {
  VFile exact(folder, name, extension);
  if (exact.Exists() || !IsFolder(folder)) return exact;
  VFiles entries;
  entries.AddDirectory(folder, VFile(name, u"*"));
  for (int i = 0; i < entries.GetCount(); ++i) {
    VFile entry = entries.At(i);
    if (entry.GetFileName() == name && entry.GetExtension().CompareI(extension) == 0) return entry;
  }
  return exact;
}

VStringVector Names(const VFile& folder, const VString& extension, bool folders) {
  std::vector<VString> names;
  if (IsFolder(folder)) {
    VFiles entries;
    if (folders)
      entries.AddSubDirectories(folder, VFile(u"*"));
    else
      entries.AddDirectory(folder, VFile(u"*"));
    for (int i = 0; i < entries.GetCount(); ++i) {
      VFile entry = entries.At(i);
      if (entry.GetExtension().CompareI(extension) != 0 || (!folders && !IsFile(entry))) continue;
      // The same name with the extension in two cases is one entry.
      VString name = entry.GetFileName();
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  }
  VStringVector result(static_cast<int>(names.size()));
  for (int i = 0; i < result.GetSize(); ++i) result.Set(i, names[i]);
  return result;
}

// Writes the text through a temporary file, so that a failed write leaves the
// old template as it was; a refused target reads like a file that cannot be
// created, as opening it for writing would say.
void Replace(const VFile& file, VStream& text) {
  try {
    VFileSaver::WriteText(file, text);
  } catch (const VFileSaver::VSaveError&) {
    throw VFileStream::VFileError(VFileStream::VFileError::Msg2.Format(file));
  }
}

// A silent reader over a template, past its version line and description.
class VTemplateReader {
public:
  explicit VTemplateReader(VTemplateFile& file) : reader_(Loaded(file, &text_), nullptr, VFile()) {
    version_ = reader_.ReadVersion();
    description_ = reader_.ReadDescription();
  }

  VReader& Reader() { return reader_; }
  int GetVersion() const { return version_; }
  const VString& GetDescription() const { return description_; }
  // Read yields null at the end of the text and at an error alike; after an
  // error a reader reads nothing more, so its version check fails too.
  int ReadToEnd() { return version_ != 0 && reader_.IsEOF() && reader_.ReadVersion() != 0; }

private:
  static VStream* Loaded(VTemplateFile& file, VStream* text) {
    file.Load(text);
    return text;
  }

  VMemoryStream text_{4096};
  VReader reader_;
  int version_;
  VString description_;
};

}  // namespace

// --- Folders --------------------------------------------------------------------

VTemplateFolder::VTemplateFolder(const VString& folder, int user) : path_(Entry(GetMainPath(user), folder, Ext)) {}

VFile VTemplateFolder::GetMainPath(int user) { return VFile(Base(user), MainDir, VString()); }

VFile VTemplateFolder::GetIconsPath(int user) { return VFile(Base(user), IconsDir, VString()); }

VStringVector VTemplateFolder::GetFolders(int user) { return Names(GetMainPath(user), Ext, true); }

VStringVector VTemplateFolder::GetTemplates() const { return Names(path_, VTemplateFile::Ext, false); }

// --- Files ----------------------------------------------------------------------

VTemplateFile::VTemplateFile(const VString& folder, const VString& name, int user)
    : path_(Entry(VTemplateFolder(folder, user).GetPath(), name, Ext)) {}

void VTemplateFile::Create() { VFileStream(path_, VStream::amWrite).Close(); }

void VTemplateFile::Load(VStream* stream) {
  VMemoryStream text(4096);
  VFileStream::ReadText(path_, text);
  VStream::Copy(*stream, text);
  stream->SetPosition(0);
}

void VTemplateFile::Store(VStream* stream) { Replace(path_, *stream); }

VString VTemplateFile::GetTemplateDescr() { return VTemplateReader(*this).GetDescription(); }

VString VTemplateFile::GetTemplateType() {
  VTemplateReader text(*this);
  text.Reader().ReadScope();
  std::unique_ptr<VTag> first(text.Reader().Read(nullptr));
  return GetEntityTypeText(dynamic_cast<VEntity*>(first.get()));
}

void VTemplateFile::SetTemplateDescr(const VString& description) {
  VTemplateReader text(*this);
  VString scope = text.Reader().ReadScope();
  if (text.GetDescription() == description) return;

  VMemoryStream output(4096);
  {
    VWriter writer(&output, nullptr);
    int written = writer.WriteVersion();
    writer.SoftNewLine(1);
    if (description.Length() > 0) {
      written &= writer.WriteDescription(description);
      writer.SoftNewLine(1);
    }
    written &= writer.WriteScope(scope);
    writer.SoftNewLine(1);
    while (std::unique_ptr<VTag> definition{text.Reader().Read(nullptr)}) written &= writer.Write(definition.get());
    // A definition that does not read or write would be lost.
    if (!written || !text.ReadToEnd()) return;
  }
  Replace(path_, output);
}
