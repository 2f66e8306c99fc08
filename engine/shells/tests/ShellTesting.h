#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../../foundation/tests/TempFolder.h"
#include "foundation/VLogSink.h"
#include "foundation/VStream.h"
#include "model/AttrNames.h"
#include "model/VWriter.h"
#include "model/Model.h"
#include "model/tests/UnitText.h"
#include "shells/Shells.h"

// What the test objects did, in order.
using Journal = std::vector<std::string>;

inline std::string Text(const VString& s) { return s.ToUtf8(); }

// A panel that writes what it hears into a journal under its name.
class Panel : public VHandler {
public:
  Panel(Journal& journal, std::string name) : journal_(journal), name_(std::move(name)) {}

  int OnEvent(VEvent* event) override {
    std::string what = "event";
    if (auto* update = dynamic_cast<VShell::VOnUpdate*>(event))
      what = "update " + Name(update->GetShell());
    else if (dynamic_cast<VShell::VOnFlush*>(event))
      what = "flush";
    else if (auto* profile = dynamic_cast<VShell::VOnSelectProfile*>(event))
      what = "profile " + Text(profile->GetProfile());
    else if (auto* styles = dynamic_cast<VShell::VOnSelectStyles*>(event))
      what = "styles " + Text(styles->GetStyles().CommaList(1));
    journal_.push_back(name_ + ": " + what);
    if (detachOnEvent && GetOwner()) static_cast<VHandler*>(GetOwner())->Detach(this);
    return takes;
  }
  void OnAttach(VHandler* owner) override { journal_.push_back(name_ + ": attach " + Name(owner)); }
  void OnDetach(VHandler* owner) override { journal_.push_back(name_ + ": detach " + Name(owner)); }

  // Gives shells readable names in the journal.
  static std::string Name(const VHandler* shell) {
    auto* named = dynamic_cast<const VShell*>(shell);
    return named ? Text(named->GetPath()) : "?";
  }

  int takes = 0;
  bool detachOnEvent = false;

private:
  Journal& journal_;
  std::string name_;
};

// A shell that answers its own path and, at a root, a log sink.
template <class Base>
class Named : public Base {
public:
  explicit Named(const char16_t* path, VLogSink* sink = nullptr) : path_(path), sink_(sink) {}
  VPath GetPath() const override { return path_; }
  VLogSink* GetLogSink() const override { return sink_ ? sink_ : Base::GetLogSink(); }

private:
  VPath path_;
  VLogSink* sink_;
};

using NamedShell = Named<VShell>;
using NamedCore = Named<VCore>;

// A storage with a program folder of its own: the framework's units that
// its saves write are not the ones that tests running beside it read.
class OwnProgramStorage : public VStorage {
public:
  explicit OwnProgramStorage(VLogSink* sink, const VFile& program = VFile()) : VStorage(sink), program_(program) {}
  VFile GetProgramPath() const override {
    return program_.GetPath().Length() ? program_ : VStorage::GetProgramPath();
  }

private:
  VFile program_;
};

// The folder "Program" of the test's folder, holding a copy of the framework.
inline VFile ProgramFolder(const TempFolder& folder) { return VFile(folder.Text("Program")); }
inline void CopyFramework(const TempFolder& folder) {
  std::filesystem::create_directories(folder.Path("Program"));
  std::filesystem::copy(KORVANE_FIXTURES "/framework", folder.Path("Program/Wevra"),
                        std::filesystem::copy_options::recursive);
}

// The example copied to the folder "Example", beside a program folder of
// its own.
inline void CopyExample(const TempFolder& folder) {
  std::filesystem::copy(KORVANE_EXAMPLES "/01.Hello views", folder.Path("Example"),
                        std::filesystem::copy_options::recursive);
  CopyFramework(folder);
}

struct ExampleCopy {
  ExampleCopy() { CopyExample(folder); }
  VString File() const { return folder.Text("Example/Hello.kvp"); }
  VFile Program() const { return ProgramFolder(folder); }
  TempFolder folder;
};

// The messages of one log list, each as "class: message".
inline std::vector<std::string> Messages(const VLogSink& sink, int list = 0) {
  std::vector<std::string> messages;
  for (int i = 0; i < sink.GetCount(list); ++i) {
    VLogItem* item = sink.At(i, list);
    messages.push_back(Text(item->GetLogClass()) + ": " + Text(item->GetMsg()));
  }
  return messages;
}

// The project file and the project's own units (not the framework's) as a
// save writes them, after the shells below the session handed in their edits.
// The units of the program's folder are left out: they are no one's to edit.
inline std::string SavedProjectText(VShell* session, VStorage& storage) {
  session->Flush();
  VMemoryStream text(4096);
  VWriter writer(&text, nullptr);
  writer.WriteVersion();
  writer.Write(storage.GetTree());
  for (VUnitEntity* unit = VUnitEntity::FindNext(storage.GetTree(), nullptr); unit;
       unit = VUnitEntity::FindNext(storage.GetTree(), unit)) {
    if (VAttribute::Attribute(unit, AttrUnitDirectory, VString())[0] == u'$') continue;
    writer.WriteDescription(u"unit " + unit->GetName());
    for (VEntity* m = VEntity::FindNext(unit, 0, nullptr); m; m = VEntity::FindNext(unit, 0, m)) writer.Write(m);
  }
  const auto* bytes = static_cast<const uint8_t*>(text.GetMemory());
  std::u16string units(static_cast<size_t>(text.GetSize() / 2), u'\0');
  for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return Text(VString(units.data(), units.data() + units.size()));
}

// A member with attributes below the owner, which owns it.
inline VEntity* AddEntity(VTag* owner, const char16_t* name, int kind,
                          std::initializer_list<std::pair<VString, VString>> attrs = {}, uint32_t flags = 0) {
  auto* entity = new VEntity(name, kind, flags);
  owner->Add(entity, nullptr);
  for (const auto& [attr, value] : attrs) entity->Add(new VAttribute(attr, value), nullptr);
  return entity;
}

// Hears the value changes announced through a shell, as member/row/phase.
class HeardChanges : public VHandler {
public:
  int OnEvent(VEvent* event) override {
    if (auto* change = dynamic_cast<VAttrsEnumIfc::VOnChangeValue*>(event))
      heard.push_back(Text(change->member) + "/" + Text(change->name) + "/" + std::to_string(change->phase));
    return 0;
  }
  std::vector<std::string> heard;
};

// An editor whose members named in `views` are views with the given shapes,
// as a running instance would report them.
class ViewsEditor : public VCore, public VMembersEnum {
public:
  explicit ViewsEditor(VTag* tag) : VMembersEnum(tag) {}
  VMemberDescr GetMemberDescr(int index) override {
    VMemberDescr descr = VMembersEnum::GetMemberDescr(index);
    if (views.count(Text(descr.name))) descr.state |= VMemberDescr::mdCoreView;
    return descr;
  }
  VMemberDescr GetMemberDescr(const VString& name) override { return GetMemberDescr(FindMember(name)); }
  VShape GetMemberShape(int index) override {
    auto it = views.find(Text(VMembersEnum::GetMemberDescr(index).name));
    return it == views.end() ? VMembersEnum::GetMemberShape(index) : it->second;
  }
  VShape GetMemberShape(const VString& name) override { return GetMemberShape(FindMember(name)); }

  std::map<std::string, VShape> views;
};

// A views editor that keeps what every command it is handed would change
// instead of running it, and answers `answer`.
class RecordingEditor : public ViewsEditor {
public:
  explicit RecordingEditor(VTag* tag) : ViewsEditor(tag) {}
  int Cmd(VCmd* cmd) override {
    ++commands;
    Collect(cmd);
    delete cmd;
    return answer;
  }

  std::vector<std::string> changes;
  int commands = 0;
  int answer = 1;

private:
  void Collect(VNode* node) {
    if (auto* change = dynamic_cast<VAttrsEnumIfc::VChangeValue*>(node))
      changes.push_back(Text(change->member) + "." + Text(change->name.GetText()) + "=" + Text(change->newValue));
    if (auto* remove = dynamic_cast<VMembersEnumIfc::VRemoveMember*>(node)) changes.push_back("remove " + Text(remove->name));
    if (auto* restack = dynamic_cast<VMembersEnumIfc::VRestackMember*>(node))
      changes.push_back("restack " + std::to_string(restack->distance));
    if (auto* paste = dynamic_cast<VMembersEnumIfc::VPasteCourier*>(node))
      changes.push_back("paste " + std::to_string(paste->mode) + " at " + std::to_string(paste->point.x) + "," +
                        std::to_string(paste->point.y));
    for (VNode* child = node->GetFirst(); child; child = child->GetNext()) Collect(child);
  }
};

// A composer with a running instance of a 480 x 272 canvas on a 720 x 576
// screen; the tables are open to the test.
class RunningComposer : public VComposerShell {
public:
  using VComposerShell::vertSnaps;

protected:
  int GetInstance(VRect& bounds, VPoint& screen) override {
    bounds = VRect(0, 0, 480, 272);
    screen = VPoint(720, 576);
    return 1;
  }
};
