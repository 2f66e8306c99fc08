#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../../foundation/tests/TempFolder.h"
#include "EditorsTesting.h"
#include "ShellTesting.h"
#include "build/VBuilder.h"
#include "foundation/VScanner.h"
#include "foundation/VStream.h"
#include "model/AttrNames.h"
#include "model/VReader.h"
#include "model/VTemplateFile.h"
#include "model/VWriter.h"
#include "operators/VConvert.h"

// The example project driven through its shells as the studio's panels do:
// sequences of commands of every kind, then Undo of everything, Redo of
// everything and Undo again. Nothing may crash, undo and redo may log no
// error that the states they pass through do not hold, and the project text
// comes back byte for byte each time.

namespace {

VString V(const std::u16string& s) { return VString(s.data(), s.data() + s.size()); }

// Where a command goes: the project view, the unit view or the class view.
enum Where { kRoot, kUnit, kClass };
const char* const whereNames[] = {"project", "unit", "class"};

enum Kind {
  kValue,
  kRename,
  kCopy,
  kTemplate,
  kDelete,
  kPackage,
  kLanguageValue,
  kAddLanguage,
  kMove,
  kSuperClass,
  kRemoveLanguage,
  kRemoveProfile,
  kCut,
  kPaste,
  kUndo,
  kRedo,
  kKinds
};

// One command as a user gives it, replayable on a fresh project. A value
// change sets row b of member a to c, a rename renames a to b, a template
// is folder a and name b of the gallery, a package change sets profile a's
// package to c, a language added is named a and a member moved by cut and
// paste is a. A profile removed is a, a cut is a and its paste goes into
// the view given; an undo or redo is of the view's editor.
struct Step {
  Kind kind;
  Where where;
  std::u16string a, b, c;

  std::string Describe() const {
    auto t = [](const std::u16string& s) {
      const std::string text = Text(V(s));
      return text.size() > 24 ? text.substr(0, 12) + "...(" + std::to_string(text.size()) + ")" : text;
    };
    const std::string w = std::string(whereNames[where]) + ": ";
    switch (kind) {
      case kValue:
      case kLanguageValue:
        return w + t(a) + "." + t(b) + " = " + t(c);
      case kRename:
        return w + "rename " + t(a) + " to " + t(b);
      case kCopy:
        return w + "paste a copy of " + t(a);
      case kTemplate:
        return w + "paste the template " + t(a) + "/" + t(b);
      case kDelete:
        return w + "delete " + t(a);
      case kPackage:
        return w + t(a) + ".PlatformPackage = " + t(c);
      case kAddLanguage:
        return w + "add the language " + t(a);
      case kSuperClass:
        return w + t(a) + ".SuperClass = " + t(c);
      case kRemoveLanguage:
        return w + "remove the language " + t(a);
      case kMove:
        return w + "cut and paste " + t(a);
      case kRemoveProfile:
        return w + "remove the profile " + t(a);
      case kCut:
        return w + "cut " + t(a);
      case kPaste:
        return w + "paste what was cut";
      case kUndo:
        return w + "undo";
      case kRedo:
        return w + "redo";
      default:
        return w + "?";
    }
  }
};

using Steps = std::vector<Step>;

// An undo or redo of an editor in a walk: a walk one way follows a refusal
// the other way too.
struct Move {
  Where where;
  bool redo;
};
using Moves = std::vector<Move>;

// The editors in the order they moved; a move against the walk's way says so.
std::string Describe(const Moves& order, bool redo) {
  std::string text;
  for (const Move& move : order)
    text += (text.empty() ? "" : ", ") + std::string(whereNames[move.where]) +
            (move.redo == redo ? "" : move.redo ? " (redo)" : " (undo)");
  return text;
}

std::string Describe(const Steps& steps) {
  std::string text;
  for (const Step& step : steps) text += "  " + step.Describe() + "\n";
  return text;
}

// The same sequences on every machine.
class Random {
public:
  explicit Random(uint32_t seed) : state_(seed * 2654435761u + 12345u) {}
  int Below(int n) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return n > 0 ? static_cast<int>(state_ % static_cast<uint32_t>(n)) : 0;
  }
  template <class T>
  const T& Pick(const std::vector<T>& from) {
    return from[Below(static_cast<int>(from.size()))];
  }

private:
  uint32_t state_;
};

// The longest name the reader reads back.
const std::u16string longestName = u"L" + std::u16string(VScanner::MaxToken - 1, u'x');

// Stands for a view's panels; tells when its shell let it go.
class ViewPanel : public VHandler {
public:
  void OnDetach(VHandler*) override { closed = true; }
  bool closed = false;
};

// The open example with the project view, the unit view and the class view,
// each with a panel attached and its shell in focus, as when the user keeps
// the unit and the class open. A project that is saved takes a copy of the
// example with a program folder of its own.
class Project {
public:
  explicit Project(const ExampleCopy& copy) : Project(copy.File(), copy.Program()) {}
  explicit Project(const VString& file = VString::FromUtf8(KORVANE_EXAMPLES "/01.Hello views/Hello.kvp"),
                   const VFile& program = VFile())
      : storage(&sink, program) {
    ok = storage.Load(VFile(file));
    sink.Clear(0);
    session = std::make_unique<VSession>(&storage, &sink);
    session->Attach(&panels[kRoot]);
    shells[kRoot] = session.get();
    shells[kUnit] = session->OpenShell(u"Application");
    shells[kClass] = session->OpenShell(u"Application::Application");
    for (int i = kUnit; i <= kClass; ++i) {
      if (!shells[i]) {
        ok = 0;
        continue;
      }
      shells[i]->Attach(&panels[i]);
      shells[i]->Focus(1);
    }
  }
  ~Project() {
    if (!panels[kRoot].closed) session->Detach(&panels[kRoot]);
    session.reset();
  }

  // The project file and the project's own units, each as it would be saved.
  struct File {
    std::string name;
    VString text;
  };
  std::vector<File> Files() {
    session->Flush();
    std::vector<File> files;
    VMemoryStream text(4096);
    VWriter writer(&text, nullptr);
    writer.WriteVersion();
    writer.Write(storage.GetTree());
    text.SetPosition(0);
    files.push_back({"project", text.ReadString()});
    for (VUnitEntity* unit = VUnitEntity::FindNext(storage.GetTree(), nullptr); unit;
         unit = VUnitEntity::FindNext(storage.GetTree(), unit)) {
      if (VAttribute::Attribute(unit, AttrUnitDirectory, VString())[0] == u'$') continue;
      files.push_back({"unit " + ::Text(unit->GetName()), Members(unit)});
    }
    return files;
  }

  // The members of a unit as its file holds them.
  static VString Members(const VTag* unit) {
    VMemoryStream text(4096);
    VWriter writer(&text, nullptr);
    writer.WriteVersion();
    for (VEntity* m = VEntity::FindNext(unit, 0, nullptr); m; m = VEntity::FindNext(unit, 0, m)) writer.Write(m);
    text.SetPosition(0);
    return text.ReadString();
  }

  // All the files in one text.
  static std::string Text(const std::vector<File>& files) {
    std::string text;
    for (const File& file : files) text += "// " + file.name + "\n" + ::Text(file.text);
    return text;
  }
  std::string Text() { return Text(Files()); }

  // The project's text and the members the editors keep out of it: what a
  // step's run finds or leaves, as far as the editors can tell.
  std::string State() {
    std::string text = Text();
    for (const VKeptMember& kept : VCore::KeptMembers(session.get())) {
      VMemoryStream written(1024);
      VWriter writer(&written, nullptr);
      writer.Write(kept.entity);
      written.SetPosition(0);
      text += "// kept by " + ::Text(kept.owner) + "\n" + ::Text(written.ReadString());
    }
    return text;
  }

  // The text of each definition of the project by its path: a class without
  // its members, and each member of a class on its own.
  std::map<std::string, std::string> Parts() {
    session->Flush();
    std::map<std::string, std::string> parts;
    auto write = [&](VTag* tag, const VPath& path) {
      VMemoryStream text(1024);
      VWriter writer(&text, nullptr);
      writer.Write(tag);
      text.SetPosition(0);
      parts[::Text(path)] = ::Text(text.ReadString());
    };
    for (VEntity* entity = VEntity::FindNext(storage.GetTree(), 0, nullptr); entity;
         entity = VEntity::FindNext(storage.GetTree(), 0, entity)) {
      write(entity, entity->GetPath());
      auto* unit = dynamic_cast<VUnitEntity*>(entity);
      if (!unit || VAttribute::Attribute(unit, AttrUnitDirectory, VString())[0] == u'$') continue;
      for (VEntity* m = VEntity::FindNext(unit, 0, nullptr); m; m = VEntity::FindNext(unit, 0, m)) {
        if (m->GetEntityID() != IdCLAS && m->GetEntityID() != IdVCLA) {
          write(m, m->GetPath());
          continue;
        }
        std::unique_ptr<VTag> bare(m->CloneTree());
        while (VEntity* member = VEntity::FindNext(bare.get(), 0, nullptr)) delete member;
        write(bare.get(), m->GetPath());
        for (VEntity* member = VEntity::FindNext(m, 0, nullptr); member; member = VEntity::FindNext(m, 0, member))
          write(member, member->GetPath());
      }
    }
    return parts;
  }

  // The errors logged since the last call, the project's folder written as
  // "<project>", so that copies in other folders log the same.
  std::vector<std::string> Errors() {
    std::vector<std::string> errors;
    const std::string folder = ::Text(storage.GetProjectFile().GetDirectory());
    for (std::string message : Messages(sink)) {
      if (message.rfind("Error", 0) && message.rfind("Fatal", 0)) continue;
      for (size_t at; !folder.empty() && (at = message.find(folder)) != std::string::npos;)
        message.replace(at, folder.size(), "<project>");
      errors.push_back(message);
    }
    sink.Clear(0);
    return errors;
  }

  VMembersEnumIfc* Members(Where where) { return FindMembersEnumIfc(shells[where]); }

  // Runs the step; the number of undo steps it left on its shell's core.
  int Run(const Step& step) {
    using M = VMembersEnumIfc;
    VShell* shell = shells[step.where];
    switch (step.kind) {
      case kValue:
      case kLanguageValue:
        return shell->Cmd(new VAttrsEnumIfc::VChangeValue(V(step.a), VAttrName(V(step.b)), V(step.c)));
      case kPackage:
        return shell->Cmd(new VAttrsEnumIfc::VChangeValue(V(step.a), VAttrName(AttrPlatform), V(step.c)));
      case kRename: {
        // A property takes its own accessors along in a second step.
        int accessors = 0;
        if (step.where == kClass) {
          const VMemberDescr property = Members(kClass)->GetMemberDescr(V(step.a));
          if (property.kind == IdPROP && !(property.state & VMemberDescr::mdInherited))
            for (const char16_t* prefix : {u"OnGet", u"OnSet"}) {
              const VString name = VString(prefix) + V(step.a);
              const VMemberDescr accessor = Members(kClass)->GetMemberDescr(name);
              if (accessor.name == name && (accessor.kind == IdONGE || accessor.kind == IdONSE) &&
                  !(accessor.state & VMemberDescr::mdInherited))
                accessors = 1;
            }
        }
        const int done = shell->Cmd(new M::VRenameMember(V(step.a), V(step.b), 1));
        return done ? done + accessors : 0;
      }
      case kCopy: {
        VCourier courier;
        if (!Members(step.where)->CopyToCourier(V(step.a), &courier)) return 0;
        return Paste(step.where, courier);
      }
      case kTemplate: {
        VCourier courier = Template(step.a, step.b);
        return Paste(step.where, courier);
      }
      case kDelete:
        return shell->Cmd(new M::VRemoveMember(V(step.a)));
      case kMove: {
        // The copy comes back under the name of the member it replaces.
        VCourier courier;
        if (!Members(step.where)->CopyToCourier(V(step.a), &courier)) return 0;
        if (!shell->Cmd(new M::VRemoveMember(V(step.a)))) return 0;
        return 1 + Paste(step.where, courier);
      }
      case kSuperClass:
        return shell->Cmd(new VAttrsEnumIfc::VChangeValue(V(step.a), VAttrName(AttrSuperClass), V(step.c)));
      case kRemoveLanguage:
      case kRemoveProfile:
        return shell->Cmd(new M::VRemoveMember(V(step.a)));
      case kCut: {
        // What was cut stays on the clipboard even where the delete is refused.
        auto courier = std::make_unique<VCourier>();
        if (!Members(step.where)->CopyToCourier(V(step.a), courier.get())) return 0;
        clipboard = std::move(courier);
        return shell->Cmd(new M::VRemoveMember(V(step.a)));
      }
      case kPaste:
        return clipboard ? Paste(step.where, *clipboard) : 0;
      case kAddLanguage: {
        VMemoryStream text;
        text.WriteString(u"$version 10.00\n\n$rect <160,60,300,100>\nlanguage " + V(step.a) + u";\n");
        text.SetPosition(0);
        VCourier courier;
        courier.LoadContent(&text, &sink);
        return Paste(kRoot, courier);
      }
      default:
        return 0;
    }
  }

  // An undo or redo of the step's editor, as its menu gives it: whether it
  // ran, and if not, why as the status bar shows it.
  bool Shift(const Step& step, std::string* why = nullptr) {
    Refusals refusals;
    VShell* shell = shells[step.where];
    if (step.kind == kUndo ? !shell->CanUndo() : !shell->CanRedo()) return false;
    if (step.kind == kUndo)
      shell->Undo();
    else
      shell->Redo();
    if (why) *why = refusals.texts.empty() ? std::string() : refusals.texts.front();
    // KORVANE_UNDO_REFUSALS names a file each refusal of a sequence's own
    // steps is added to, to count them by reason by hand.
    if (why && !refusals.texts.empty())
      if (const char* file = std::getenv("KORVANE_UNDO_REFUSALS"))
        std::ofstream(file, std::ios::app) << refusals.texts.front() << '\n';
    return refusals.texts.empty();
  }

  // How the status bar names the view's editor now.
  std::string EditorName(Where where) {
    auto* core = FindShellIfc<VCore>(shells[where]);
    return core ? ::Text(core->GetEditorName()) : std::string();
  }

  // As the Gallery hands out an installed template.
  VCourier Template(const std::u16string& folder, const std::u16string& name) {
    VMemoryStream text(4096);
    VTemplateFile(VFile(VString::FromUtf8(KORVANE_FIXTURES "/gallery/" + ::Text(V(folder)) + ".KVGF/" +
                                          ::Text(V(name)) + ".KVG")))
        .Load(&text);
    VCourier courier;
    courier.LoadContent(&text, &sink);
    return courier;
  }

  int Paste(Where where, VCourier& courier) {
    VMembersEnumIfc* members = Members(where);
    if (!members->CanPaste(&courier, VMembersEnumIfc::dmCopy)) return 0;
    return shells[where]->Cmd(
        new VMembersEnumIfc::VPasteCourier(courier, members->GetMembersCount(), VMembersEnumIfc::dmCopy));
  }

  // Saves the project as the storage does, the framework's units included.
  void Save() {
    session->Flush();
    saved = storage.Save(storage.GetProjectFile()) || saved;
  }

  // The messages that take the program's own files for changes made
  // outside; the files are looked at as the studio's watch does, once saved.
  std::vector<std::string> ChangedOutside() {
    if (!saved) return {};
    storage.UpdateUnits();
    std::vector<std::string> found;
    const std::string outside = ::Text(VStorage::MsgChangedOutside).substr(13);
    for (const std::string& message : Messages(sink))
      if (message.find(outside) != std::string::npos) found.push_back(message);
    return found;
  }

  VLogSink sink;
  OwnProgramStorage storage;
  std::unique_ptr<VSession> session;
  // What the last cut took.
  std::unique_ptr<VCourier> clipboard;
  bool saved = false;
  ViewPanel panels[3];
  VShell* shells[3] = {};
  int ok = 0;
};

// Makes the next step from what the project holds now, as a user picks it
// from what the panels show.
class Generator {
public:
  // Wide, it also draws undo and redo among the commands.
  explicit Generator(uint32_t seed, bool wide = false) : random_(seed), wide_(wide) {}

  Step Next(Project& project) {
    for (;;) {
      Step step{static_cast<Kind>(random_.Below(kKinds)), kClass, {}, {}, {}};
      if (Make(project, step)) return step;
    }
  }

private:
  // The members of the view that have all the permissions (and the kind).
  static std::vector<std::u16string> MembersWith(Project& project, Where where, int permissions, int kind = 0) {
    std::vector<std::u16string> names;
    VMembersEnumIfc* members = project.Members(where);
    for (int i = 0; i < members->GetMembersCount(); ++i) {
      const VMemberDescr descr = members->GetMemberDescr(i);
      if ((descr.permissions & permissions) == permissions && (!kind || descr.kind == kind))
        names.emplace_back(descr.name.View());
    }
    return names;
  }

  // The rows of a member that the Inspector lets the user edit.
  static std::vector<std::u16string> Rows(Project& project, Where where, const std::u16string& member) {
    std::vector<std::u16string> rows;
    VAttrsEnumIfc* attrs = FindAttrsEnumIfc(project.shells[where]);
    std::unique_ptr<VAttrAdapter> adapter(attrs ? attrs->GetAdapter(V(member), VAttrName()) : nullptr);
    if (!adapter) return rows;
    VAttrList list;
    adapter->LoadAttrList(&list);
    for (int i = 0; i < list.GetCount(); ++i)
      if (!list.At(i)->readOnly) rows.emplace_back(list.At(i)->name.GetText().View());
    return rows;
  }

  bool Make(Project& project, Step& step) {
    // Right and wrong values alike, as users type them.
    static const std::vector<std::u16string> values = {
        u"3",      u"<10,20,110,60>", u"#FF8000FF", u"\"Text\"",    u"true", u"Application::Icon",
        u"Normal", u"",               u"<5,5>",     u"Views::Text", u"0.5"};
    // Free names, names taken by members, units and attributes, the longest.
    static const std::vector<std::u16string> names = {
        u"Delta", u"Count",   u"Logo",  u"Label", u"Icon",   u"Application", u"Views",        u"Color", u"Bounds",
        u"Alpha", u"Caption", u"Panel", u"Init",  u"Delta0", u"Logo4",       u"Application1", u"Icon1", longestName,
        u"OnSetVisible", u"OnGetBounds"};
    static const std::vector<std::u16string> packages = {u"Test.Linux.RGBA8888", u"Test.Linux.Index8",
                                                         u"Test.Stub.RGBA8888"};
    static const std::vector<std::pair<std::u16string, std::u16string>> classTemplates = {
        {u"01.Tulan", u"01.Method"},   {u"01.Tulan", u"02.Slot"},  {u"01.Tulan", u"03.Property"},
        {u"01.Tulan", u"04.Variable"}, {u"01.Tulan", u"05.Array"}, {u"04.Views", u"01.Rectangle"},
        {u"04.Views", u"02.Text"},     {u"04.Views", u"03.Image"}, {u"06.Effects", u"01.Timer"}};
    static const std::vector<std::pair<std::u16string, std::u16string>> unitTemplates = {
        {u"01.Tulan", u"09.Constant"},    {u"01.Tulan", u"12.Bitmap"}, {u"01.Tulan", u"07.Class"},
        {u"01.Tulan", u"10.Enumeration"}, {u"01.Tulan", u"11.Set"}};
    static const std::vector<std::u16string> languages = {u"French", u"German", u"Czech"};
    const Where view = random_.Below(3) ? kClass : kUnit;
    switch (step.kind) {
      case kValue: {
        step.where = static_cast<Where>(random_.Below(3));
        const auto members = MembersWith(project, step.where, 0);
        if (members.empty()) return false;
        step.a = random_.Pick(members);
        const auto rows = Rows(project, step.where, step.a);
        if (rows.empty()) return false;
        step.b = random_.Pick(rows);
        step.c = random_.Pick(values);
        return true;
      }
      case kRename: {
        step.where = static_cast<Where>(random_.Below(3));
        const auto members = MembersWith(project, step.where, VMemberDescr::permRename);
        if (members.empty()) return false;
        step.a = random_.Pick(members);
        step.b = random_.Pick(names);
        return true;
      }
      case kCopy:
      case kDelete:
      case kMove: {
        step.where = view;
        auto members = MembersWith(project, view,
                                   step.kind == kCopy   ? VMemberDescr::permCopy
                                   : step.kind == kMove ? VMemberDescr::permCopy | VMemberDescr::permDelete
                                                        : VMemberDescr::permDelete);
        // The class of the class view stays, or the view would close.
        std::erase(members, std::u16string(project.shells[kClass]->GetPath().GetLastScope().View()));
        if (members.empty()) return false;
        step.a = random_.Pick(members);
        return true;
      }
      case kTemplate: {
        step.where = view;
        const auto& pick = random_.Pick(view == kClass ? classTemplates : unitTemplates);
        step.a = pick.first;
        step.b = pick.second;
        return true;
      }
      case kPackage: {
        step.where = kRoot;
        const auto profiles = MembersWith(project, kRoot, 0, IdPROF);
        if (profiles.empty()) return false;
        step.a = random_.Pick(profiles);
        step.c = random_.Pick(packages);
        return true;
      }
      case kLanguageValue: {
        std::vector<std::u16string> added;
        const VStringVector all = project.storage.GetLanguages();
        for (int i = 0; i < all.GetSize(); ++i)
          if (all.Get(i) != AttrDefault) added.emplace_back(all.Get(i).View());
        auto members = MembersWith(project, kUnit, 0, IdRESO);
        for (const auto& constant : MembersWith(project, kUnit, 0, IdCONS)) members.push_back(constant);
        if (added.empty() || members.empty()) return false;
        step.where = kUnit;
        step.a = random_.Pick(members);
        const bool resource = project.Members(kUnit)->GetMemberDescr(V(step.a)).kind == IdRESO;
        step.b = (resource ? u"FileName." : u"Default.") + random_.Pick(added);
        step.c = resource ? u"\"other.png\"" : random_.Pick(values);
        return true;
      }
      case kAddLanguage:
        step.where = kRoot;
        step.a = random_.Pick(languages);
        return true;
      case kSuperClass: {
        // The class of the class view, or another class of the unit, takes a
        // class of the framework, one of the unit's own (itself and those
        // derived from it among them), a class that is not there, nothing,
        // or a literal typed in the wrong row.
        static const std::vector<std::u16string> framework = {u"Core::Root",  u"Core::Group", u"Core::Timer",
                                                              u"Views::Text", u"Views::Rect", u"Views::Image"};
        static const std::vector<std::u16string> others = {
            u"Application::Application", u"Application::Nowhere", u"Nowhere::Thing", u"", u"#FF8000FF", u"12",
            u"Application::Icon"};
        step.where = kUnit;
        auto classes = MembersWith(project, kUnit, 0, IdCLAS);
        if (classes.empty()) return false;
        step.a = random_.Pick(classes);
        const std::u16string unit(project.shells[kUnit]->GetPath().View());
        switch (random_.Below(3)) {
          case 0:
            step.c = random_.Pick(framework);
            break;
          case 1:
            step.c = unit + u"::" + random_.Pick(classes);
            break;
          default:
            step.c = random_.Pick(others);
        }
        return true;
      }
      case kRemoveLanguage: {
        std::vector<std::u16string> added;
        for (const auto& language : MembersWith(project, kRoot, VMemberDescr::permDelete, IdLANG))
          if (language != std::u16string(AttrDefault.View())) added.push_back(language);
        if (added.empty()) return false;
        step.where = kRoot;
        step.a = random_.Pick(added);
        return true;
      }
      case kRemoveProfile: {
        // The last profile too, which stays; now and then a copy first, so
        // that a removal also runs.
        const auto profiles = MembersWith(project, kRoot, 0, IdPROF);
        if (profiles.empty()) return false;
        step.where = kRoot;
        step.a = random_.Pick(profiles);
        if (profiles.size() == 1 && random_.Below(3) == 0) step.kind = kCopy;
        return true;
      }
      case kCut: {
        step.where = view;
        auto members = MembersWith(project, view, VMemberDescr::permCopy | VMemberDescr::permDelete);
        std::erase(members, std::u16string(project.shells[kClass]->GetPath().GetLastScope().View()));
        if (members.empty()) return false;
        step.a = random_.Pick(members);
        return true;
      }
      case kPaste: {
        // Into the class or the unit, whichever takes it, later than the cut.
        if (!project.clipboard) return false;
        std::vector<Where> into;
        for (Where where : {kUnit, kClass})
          if (project.Members(where)->CanPaste(project.clipboard.get(), VMembersEnumIfc::dmCopy))
            into.push_back(where);
        if (into.empty()) return false;
        step.where = random_.Pick(into);
        return true;
      }
      case kUndo:
      case kRedo: {
        // An editor with a step to take, among the commands of the others.
        if (!wide_) return false;
        std::vector<Where> editors;
        for (Where where : {kRoot, kUnit, kClass})
          if (step.kind == kUndo ? project.shells[where]->CanUndo() : project.shells[where]->CanRedo())
            editors.push_back(where);
        if (editors.empty()) return false;
        step.where = random_.Pick(editors);
        return true;
      }
      default:
        return false;
    }
  }

  Random random_;
  bool wide_;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines around the first difference: "+" got, "-" wanted.
std::string Difference(const std::string& got, const std::string& wanted) {
  const auto a = Lines(got), b = Lines(wanted);
  size_t first = 0;
  while (first < a.size() && first < b.size() && a[first] == b[first]) ++first;
  size_t lastA = a.size(), lastB = b.size();
  while (lastA > first && lastB > first && a[lastA - 1] == b[lastB - 1]) --lastA, --lastB;
  std::string text;
  for (size_t i = first > 3 ? first - 3 : 0; i < first; ++i) text += "    " + a[i] + "\n";
  for (size_t i = first; i < lastA && i < first + 12; ++i) text += "  + " + a[i] + "\n";
  for (size_t i = first; i < lastB && i < first + 12; ++i) text += "  - " + b[i] + "\n";
  return text;
}

// The errors of the states the steps pass through, those between the undo
// steps of one command included: the class's instance starts anew in each,
// so that the class is checked there. The undo goes through the editors in
// the order given, or back along the commands.
// The class editor keeps the profile it was switched to when its own went:
// a state's error may name either.
std::string AnyProfile(std::string error) {
  const std::string required = "The required profile '";
  if (const size_t at = error.find(required); at != std::string::npos)
    error.replace(at + required.size(), error.find('\'', at + required.size()) - at - required.size(), "...");
  return error;
}

// Marks an entry of the errors of the states that holds part of a message.
const std::string kPartOf = "\x01";

std::set<std::string> StateErrors(const Steps& steps, const Moves& order = {}) {
  ExampleCopy copy;
  Project project(copy);
  std::set<std::string> errors;
  auto* cls = static_cast<VClassShell*>(project.shells[kClass]);
  // Under every profile: an undo can switch the editors back to one that a
  // later step breaks.
  auto check = [&] {
    const VString selected = cls->GetProfile();
    std::vector<VString> profiles{selected};
    for (VEntity* p = VEntity::FindNext(project.storage.GetTree(), IdPROF, nullptr); p;
         p = VEntity::FindNext(project.storage.GetTree(), IdPROF, p))
      if (p->GetName() != selected) profiles.push_back(p->GetName());
    for (const VString& profile : profiles) {
      if (profile != cls->GetProfile()) project.shells[kRoot]->SelectProfile(profile);
      cls->ReloadGroupClass();
      cls->Restart();
      for (const std::string& error : project.Errors()) errors.insert(AnyProfile(error));
    }
    if (selected != cls->GetProfile()) {
      project.shells[kRoot]->SelectProfile(selected);
      project.Errors();
    }
  };
  // The undo steps applied (by the step that made them), in the order they
  // were last applied; an undo given among the commands takes its editor's
  // latest one out, a redo puts it back at the end.
  std::vector<std::pair<int, Where>> applied;
  std::vector<int> undone[3];
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    const int at = static_cast<int>(i);
    if (step.kind == kUndo || step.kind == kRedo) {
      if (project.Shift(step)) {
        if (step.kind == kUndo) {
          const auto latest = std::find_if(applied.rbegin(), applied.rend(),
                                           [&](const auto& entry) { return entry.second == step.where; });
          if (latest != applied.rend()) {
            undone[step.where].push_back(latest->first);
            applied.erase(std::next(latest).base());
          }
        } else if (!undone[step.where].empty()) {
          applied.emplace_back(undone[step.where].back(), step.where);
          undone[step.where].pop_back();
        }
      }
    } else if (const int k = project.Run(step); k > 0) {
      applied.insert(applied.end(), k, {at, step.where});
      undone[step.where].clear();
    }
    check();
  }
  // Back along the steps in the reverse order of their last runs.
  std::vector<Where> journal;
  for (const auto& entry : applied) journal.push_back(entry.second);
  // The steps go the way they went before an undo in another order: back
  // along the commands and forward again.
  if (!order.empty()) {
    for (auto where = journal.rbegin(); where != journal.rend(); ++where) project.shells[*where]->Undo();
    for (Where where : journal) project.shells[where]->Redo();
    project.Errors();
  }
  Moves undo = order;
  if (order.empty())
    for (auto where = journal.rbegin(); where != journal.rend(); ++where) undo.push_back({*where, false});
  for (const Move& move : undo) {
    if (move.redo)
      project.shells[move.where]->Redo();
    else
      project.shells[move.where]->Undo();
    check();
  }
  // Where a member is deleted, or cut between the two undo steps of a cut
  // and paste, a running instance may meet the code that names it, while a
  // fresh start can fail earlier on another fault; so with a member's
  // initial value, whose faults the running instance meets as it is
  // initialized again (the entry holds part of the message).
  for (const Step& step : steps) {
    if (step.kind == kMove || step.kind == kDelete || step.kind == kCut) {
      errors.insert("Error: Unknown identifier '" + Text(V(step.a)) + "' found.");
      // A unit member a value of the class names, between the two steps of
      // a cut and paste.
      if (step.where == kUnit && step.kind == kMove)
        errors.insert("Error: Unknown definition 'Application::" + Text(V(step.a)) + "' found.");
    }
    if (step.kind == kValue && step.where == kClass && step.b == u"Default")
      errors.insert(kPartOf + " in the initialization of '" + Text(V(step.a)) + "'.");
    // A bitmap resource says first what it meets first: its file in one
    // language or an attribute, by the order its variants load in.
    if (step.kind == kValue && step.where == kUnit)
      errors.insert(kPartOf + "'" + Text(V(step.c)) + "' specified for the bitmap resource");
    // A member's type given as no type fails the running instance's
    // constructor where it starts again; a fresh start stops earlier, at
    // the type.
    if (step.kind == kValue && step.where == kClass && step.b == u"Type")
      errors.insert(kPartOf + "The constructor of the class 'Application::Application' is failed.");
    // A value passed to the running instance is told what is wrong with it
    // as a literal of the property's type; a fresh start does not say so.
    if (step.kind == kValue && step.where == kClass) {
      errors.insert(kPartOf + " in the initialization of '" + Text(V(step.a)) + "." + Text(V(step.b)) + "'.");
      const VString value = V(step.c);
      for (auto read : {+[](const VString& t) { ToBool(t); }, +[](const VString& t) { ToColor(t); },
                        +[](const VString& t) { ToPoint(t); }, +[](const VString& t) { ToRect(t); },
                        +[](const VString& t) { ToFloat(t); }, +[](const VString& t) { ToInt32(t); },
                        +[](const VString& t) { ToUInt32(t); }, +[](const VString& t) { ToInt64(t); },
                        +[](const VString& t) { ToUInt64(t); }}) {
        try {
          read(value);
        } catch (const VConvertError& error) {
          errors.insert("Error: " + Text(error));
        }
      }
    }
  }
  return errors;
}

// Whether the errors of the states hold the error, whole or in part.
bool Held(const std::set<std::string>& held, const std::string& error) {
  if (held.count(error)) return true;
  return std::any_of(held.begin(), held.end(), [&error](const std::string& entry) {
    return entry.rfind(kPartOf, 0) == 0 && error.find(entry.substr(kPartOf.size())) != std::string::npos;
  });
}

// Why the files do not read back as the same bytes; empty when they do.
std::string ReadBack(const Project& project, const std::vector<Project::File>& files) {
  for (const Project::File& file : files) {
    VLogSink sink;
    VMemoryStream text(4096);
    text.WriteString(file.text);
    text.SetPosition(0);
    // Located as the storage locates it: unit folders are relative to it.
    VReader reader(&text, &sink, project.storage.GetProjectFile());
    std::unique_ptr<VTag> read;
    if (reader.ReadVersion()) {
      if (file.name == "project")
        read.reset(reader.ReadRoot());
      else
        read.reset(reader.ReadUnit());
    }
    if (!read) return file.name + " does not load: " + ::testing::PrintToString(Messages(sink));
    VString again;
    if (file.name == "project") {
      VMemoryStream written(4096);
      VWriter writer(&written, nullptr);
      writer.WriteVersion();
      writer.Write(read.get());
      written.SetPosition(0);
      again = written.ReadString();
    } else {
      again = Project::Members(read.get());
    }
    if (again != file.text)
      return file.name + " loads back as another text:\n" + Difference(Text(again), Text(file.text));
  }
  return {};
}

std::vector<std::string> ResolveErrors(Project& project) { return ResolveErrors(project.session.get(), project.storage); }

// Why the project does not resolve; empty when all is well.
std::string Resolve(Project& project) {
  const std::vector<std::string> errors = ResolveErrors(project);
  return errors.empty() ? std::string() : "the project does not resolve: " + ::testing::PrintToString(errors);
}

// The checks a sequence goes through; a shorter sequence stands for a
// failing one only when it fails the same check.
enum Check : unsigned {
  kUndoRedo = 1,     // undo, redo and undo give the texts back
  kEachUndo = 2,     // each undone step lands on the text before it
  kReadBack = 4,     // after each step the files load back as the same bytes
  kAnyOrder = 8,     // undo in any order across the editors, a refused step
                     // retried after the others, gives the first text back, and
                     // the project as saved loads and resolves
  kErrors = 16,      // undo and redo log only what their states hold
  kAnyRedo = 32,     // redo in any order across the editors after that, a
                     // refused step retried after the others, gives the last
                     // text back
  kOwnFiles = 64,    // a unit renamed and saved leaves no file that is taken
                     // for a change made outside
  kRefusal = 128,    // a command refused changes nothing, no redo stack
                     // included, and the last profile's removal is refused
                     // with the reason; an undo or redo refused among the
                     // commands changes nothing, stays, and names an editor
                     // that has steps to take first
};

// What went wrong; empty when nothing did.
struct Outcome {
  std::string failure;
  Check check = kUndoRedo;
  Steps steps;
};

// Runs the steps given, or as many as the generator makes, checking that
// each leaves files that read back; then undoes the steps applied in the
// reverse order of their last application, each undone step landing on the
// text before it where that is known; redoes them all; undoes them in a
// random order across the editors (the order seed picks it) and redoes them
// in another. In a random order a refused step changes nothing, stays, names
// an editor with steps left to go first, and is tried again after another
// editor's step; every order ends on the first text, then on the last, byte
// for byte. Steps undone among the commands stay undone until the end, when
// each editor's next one is redone and undone again or refused with an
// editor to go first. Clean steps may log no error before that.
Outcome Play(const Steps* given, Generator* generator, int count, bool clean = false, uint32_t orderSeed = 0) {
  Outcome outcome;
  auto fail = [&](Check check, const std::string& what) {
    if (!outcome.failure.empty()) return;
    outcome.failure = what;
    outcome.check = check;
  };
  ExampleCopy copy;
  Project project(copy);
  if (!project.ok) return {"the example did not open", kUndoRedo, {}};
  const std::string first = project.Text();
  project.Errors();
  // One undo step: its editor, the step that made it, the text before its
  // last application (known while no earlier step was taken out from under
  // it) and the state its last run left (empty where the test can not see
  // it, between the sub-steps of a command), so that an undo in that state
  // is known to be exact.
  struct Applied {
    Where where;
    int step, sub;
    std::string before;
    bool known;
    std::string left;
  };
  std::vector<Applied> applied;
  // The steps undone among the commands, per editor, the latest last; the
  // text they were undone from, and as `left` the state the undo left,
  // where their redo is exact.
  std::vector<Applied> undone[3];
  // Wrong input may log errors: undo and redo may log what the states they
  // pass through hold, and why a step waits, nothing else.
  std::set<std::string> logged, unexplained, unexplainedInOrder;
  const std::string waits = "Error: This step can not be ";
  auto check = [&](const std::string& phase, std::set<std::string>& against) {
    for (std::string error : project.Errors()) {
      if (phase != "forward" && error.rfind(waits, 0) == 0) continue;
      error = AnyProfile(error);
      if (clean && &against == &unexplained) fail(kErrors, "logged " + error + " (" + phase + ")");
      if (phase == "forward")
        logged.insert(error);
      else if (!logged.count(error))
        against.insert(error + " (" + phase + ")");
    }
  };
  // Whether a refusal names another editor that has steps to take: in the
  // walks those left to it, among the commands any undo or redo.
  auto names = [&](const std::string& why, Where refused, const int* left) {
    for (int w = kRoot; w <= kClass; ++w) {
      if (w == refused) continue;
      const Where other = static_cast<Where>(w);
      if (left ? left[w] <= 0 : !project.shells[w]->CanUndo() && !project.shells[w]->CanRedo()) continue;
      const std::string name = project.EditorName(other);
      for (const char* after : {" first.", " undone since", ", ", " and "})
        if (!name.empty() && why.find(name + after) != std::string::npos) return true;
    }
    return false;
  };
  const int n = given ? static_cast<int>(given->size()) : count;
  std::string current = first;
  for (int i = 0; i < n; ++i) {
    const Step step = given ? (*given)[i] : generator->Next(project);
    outcome.steps.push_back(step);
    const std::string number = "step " + std::to_string(i + 1);
    if (step.kind == kUndo || step.kind == kRedo) {
      const bool undo = step.kind == kUndo;
      const char* what = undo ? "undo" : "redo";
      if (undo ? !project.shells[step.where]->CanUndo() : !project.shells[step.where]->CanRedo()) continue;
      // The editor's latest step, and whether it is the latest of all or
      // comes back in the state it was undone from.
      auto latest = std::find_if(applied.rbegin(), applied.rend(),
                                 [&](const Applied& a) { return a.where == step.where; });
      const bool tracked = undo ? latest != applied.rend() : !undone[step.where].empty();
      const std::string* left = !tracked ? nullptr : undo ? &latest->left : &undone[step.where].back().left;
      const bool exact = left && !left->empty() && *left == project.State();
      std::string why;
      const bool ran = project.Shift(step, &why);
      // Checked as the walks are: what it logs the states must hold.
      check(what + (" of " + number), unexplained);
      const std::string text = project.Text();
      if (!ran) {
        if (text != current) fail(kRefusal, "the refused " + std::string(what) + " of " + number + " changed the text");
        if (undo ? !project.shells[step.where]->CanUndo() : !project.shells[step.where]->CanRedo())
          fail(kRefusal, "the refused " + std::string(what) + " of " + number + " left its stack");
        if (exact)
          fail(kEachUndo, "the " + std::string(what) + " of " + number + " was refused in the state " +
                              (undo ? "its last run left" : "its undo left") + ": " + why);
        else if (!names(why, step.where, nullptr))
          fail(kRefusal, "the refused " + std::string(what) + " of " + number +
                             " names no other editor with steps to take: " + why);
        continue;
      }
      if (undo ? !project.shells[step.where]->CanRedo() : !project.shells[step.where]->CanUndo())
        fail(kEachUndo, "the " + std::string(what) + " of " + number + " ran and left nothing to " +
                            (undo ? "redo" : "undo"));
      if (!tracked) {
        current = text;
        continue;
      }
      if (undo) {
        const auto at = std::prev(latest.base());
        if (exact && at->known && text != at->before)
          fail(kEachUndo, "the undo of " + number + " in the state its step left gave another text:\n" +
                              Difference(text, at->before));
        // The steps applied after it ran on a state that no longer is.
        for (auto later = std::next(at); later != applied.end(); ++later) later->known = false;
        // An exact undo of a later sub-step of a command lands where the
        // sub-step before it left the project.
        if (exact && at->sub > 0 && at != applied.begin() && std::prev(at)->step == at->step &&
            std::prev(at)->sub == at->sub - 1)
          std::prev(at)->left = project.State();
        Applied taken = *at;
        taken.before = current;
        taken.left = project.State();
        applied.erase(at);
        undone[step.where].push_back(std::move(taken));
      } else {
        Applied back = std::move(undone[step.where].back());
        undone[step.where].pop_back();
        if (exact && text != back.before)
          fail(kEachUndo, "the redo of " + number + " in the state its undo left gave another text:\n" +
                              Difference(text, back.before));
        applied.push_back({step.where, back.step, back.sub, current, true, project.State()});
      }
      current = text;
      continue;
    }
    // A command: refused, it changes nothing and leaves every redo stack.
    bool redoable[3];
    for (int w = kRoot; w <= kClass; ++w) redoable[w] = project.shells[w]->CanRedo();
    const bool lastProfile = step.kind == kRemoveProfile &&
                             project.Members(kRoot)->GetMemberDescr(V(step.a)).kind == IdPROF &&
                             [&] {
                               int profiles = 0;
                               for (int m = 0; m < project.Members(kRoot)->GetMembersCount(); ++m)
                                 profiles += project.Members(kRoot)->GetMemberDescr(m).kind == IdPROF;
                               return profiles == 1;
                             }();
    Refusals refusals;
    const int undos = project.Run(step);
    const std::vector<std::string> said = Messages(project.sink);
    check("forward", unexplained);
    for (int w = kUnit; w <= kClass; ++w)
      if (project.panels[w].closed) {
        outcome.failure = std::string("the ") + whereNames[w] + " view closed";
        return outcome;
      }
    for (int k = 0; k < undos; ++k) applied.push_back({step.where, i, k, k ? std::string() : current, k == 0, {}});
    if (undos) {
      applied.back().left = project.State();
      undone[step.where].clear();
    }
    for (int w = kRoot; w <= kClass; ++w)
      if ((w != step.where || !undos) && redoable[w] && !project.shells[w]->CanRedo())
        fail(kRefusal, number + " emptied the redo stack of the " + whereNames[w] + " editor");
    // A unit renamed is saved at once, under its new name.
    if (step.kind == kRename && step.where == kRoot && undos &&
        dynamic_cast<VUnitEntity*>(project.storage.FindTag(VPath(V(step.b))))) {
      project.Save();
      if (const auto outside = project.ChangedOutside(); !outside.empty())
        fail(kOwnFiles, "after " + number + " " + ::testing::PrintToString(outside));
    }
    const std::vector<Project::File> files = project.Files();
    const std::string text = Project::Text(files);
    if (!undos && text != current) fail(kRefusal, "the refused " + number + " changed the text");
    if (lastProfile) {
      const std::string reason = Text(VMembersEnumIfc::MsgLastProfile.Format(V(step.a)));
      if (undos) fail(kRefusal, "the removal of the last profile in " + number + " was not refused");
      if (std::none_of(said.begin(), said.end(),
                       [&](const std::string& m) { return m.find(reason) != std::string::npos; }) ||
          refusals.texts.empty())
        fail(kRefusal, "the removal of the last profile in " + number + " gave no reason in the log and the status bar");
    }
    current = text;
    if (const std::string why = ReadBack(project, files); !why.empty()) fail(kReadBack, "after " + number + " " + why);
  }
  const std::string last = current;
  int pending = 0;
  for (const auto& steps : undone) pending += static_cast<int>(steps.size());

  // Back along the steps in the reverse order of their last runs, then
  // forward in that order: where an undo or redo among the commands moved a
  // step after later ones, the texts between are those of the steps' runs.
  const std::vector<Applied> byRun = applied;
  for (auto at = byRun.rbegin(); at != byRun.rend(); ++at) {
    const std::string number = "step " + std::to_string(at->step + 1);
    if (std::string why; !project.Shift({kUndo, at->where, {}, {}, {}}, &why))
      fail(kEachUndo, "undoing " + number + " was refused: " + why);
    if (!at->known) continue;
    const std::string text = project.Text();
    if (text != at->before)
      fail(kEachUndo, "undoing " + number + " gave another text:\n" + Difference(text, at->before));
  }
  check("undo", unexplained);
  if (const auto outside = project.ChangedOutside(); !outside.empty())
    fail(kOwnFiles, "after the undo " + ::testing::PrintToString(outside));
  const std::string undoneText = project.Text();
  if (undoneText != first) fail(kUndoRedo, "undo gave another text:\n" + Difference(undoneText, first));
  for (const Applied& entry : byRun)
    if (std::string why; !project.Shift({kRedo, entry.where, {}, {}, {}}, &why))
      fail(kUndoRedo, "redo in the order of the steps' runs was refused: " + why);
  check("redo", unexplained);
  const std::string redone = project.Text();
  if (redone != last) fail(kUndoRedo, "redo gave another text:\n" + Difference(redone, last));

  // Each editor goes through its own steps in turn; the editor is picked at
  // random among those whose next step was not refused since another
  // editor's last step. A refusal that names no editor with steps left is a
  // dead end as well. What the order was, for the messages.
  Random random(orderSeed);
  // The other editors a refusal names to undo ("Undo the later steps of")
  // or to redo ("Redo the steps of ... undone since") first, that have a
  // step to go that way.
  auto namedTo = [&](const std::string& why, Where refused, bool undo) {
    std::vector<Where> named;
    const std::string clause = undo ? "Undo the later steps of " : "Redo the steps of ";
    const size_t from = why.find(clause);
    if (from == std::string::npos) return named;
    const std::string editors = why.substr(from, why.find(undo ? " first." : " undone since", from) - from);
    for (int w = kRoot; w <= kClass; ++w)
      if (w != refused && editors.find(project.EditorName(static_cast<Where>(w))) != std::string::npos &&
          (undo ? project.shells[w]->CanUndo() : project.shells[w]->CanRedo()))
        named.push_back(static_cast<Where>(w));
    return named;
  };
  auto walk = [&](bool redo, Check check, Moves& order) {
    int left[3] = {};
    for (const Applied& entry : applied) ++left[entry.where];
    bool waiting[3] = {};
    // Following refusals back and forth must end.
    int budget = 8 * static_cast<int>(applied.size()) + 8;
    int retry = -1;
    for (;;) {
      std::vector<Where> open;
      bool any = false;
      for (int w = kRoot; w <= kClass; ++w) {
        any = any || left[w] > 0;
        if (left[w] > 0 && !waiting[w]) open.push_back(static_cast<Where>(w));
      }
      if (!any) return;
      if (open.empty()) {
        fail(check, std::string(redo ? "redo" : "undo") + " in the order " + Describe(order, redo) +
                        ": every editor's next step was refused");
        return;
      }
      // The refused step goes first once what it waited for is taken back,
      // unless following a refusal took its editor all the way.
      const Where where = retry >= 0 && left[retry] > 0 ? static_cast<Where>(retry) : random.Pick(open);
      retry = -1;
      const std::string before = project.Text();
      std::string why;
      if (project.Shift({redo ? kRedo : kUndo, where, {}, {}, {}}, &why)) {
        --left[where];
        order.push_back({where, redo});
        for (bool& w : waiting) w = false;
        continue;
      }
      // Refused: nothing changed, and the step waits where it was.
      waiting[where] = true;
      if (project.Text() != before)
        fail(check, std::string("a refused ") + (redo ? "redo" : "undo") + " of the " + whereNames[where] +
                        " editor changed the text");
      if (!(redo ? project.shells[where]->CanRedo() : project.shells[where]->CanUndo()))
        fail(check, std::string("a refused step of the ") + whereNames[where] + " editor left its stack");
      // Followed as the refusal says: first the other editors' steps it
      // names to go the walk's way, then those it names to take back, which
      // are to go the walk's way once more. Either leads to the state the
      // refused step ran in. A named step refused in turn is followed as its
      // own refusal says, a few levels deep, until it goes: taking back a
      // step may first need the later steps of others taken back.
      auto move = [&](Where w, bool undo, std::string& not_) {
        if ((undo != redo && left[w] <= 0) || --budget <= 0 ||
            !project.Shift({undo ? kUndo : kRedo, w, {}, {}, {}}, &not_))
          return false;
        left[w] += undo == redo ? 1 : -1;
        order.push_back({w, !undo});
        return true;
      };
      std::function<bool(const std::string&, Where, int)> follow = [&](const std::string& said, Where refused,
                                                                        int depth) {
        bool moved = false;
        for (const bool undo : {!redo, redo}) {
          for (const Where w : moved ? std::vector<Where>() : namedTo(said, refused, undo)) {
            std::string not_;
            bool went = move(w, undo, not_);
            while (!went && depth > 0 && follow(not_, w, depth - 1)) went = move(w, undo, not_);
            moved = moved || went;
          }
        }
        return moved;
      };
      const bool followed = follow(why, where, 3);
      if (followed) {
        for (bool& w : waiting) w = false;
        retry = where;
        continue;
      }
      if (!names(why, where, left)) {
        fail(check, std::string(redo ? "redo" : "undo") + " in the order " + Describe(order, redo) + ": the " +
                        whereNames[where] + " editor's step was refused naming no editor with steps left: " + why);
        return;
      }
    }
  };
  Moves order;
  walk(false, kAnyOrder, order);
  check("undo in any order", unexplainedInOrder);
  const std::string text = project.Text();
  if (text != first)
    fail(kAnyOrder, "undo in the order " + Describe(order, false) + " gave another text:\n" + Difference(text, first));
  if (outcome.failure.empty()) {
    const std::string resolve = Resolve(project);
    if (!resolve.empty()) fail(kAnyOrder, "after undo in the order " + Describe(order, false) + " " + resolve);
  }
  Moves redoOrder;
  walk(true, kAnyRedo, redoOrder);
  // What the states on the way log is theirs; the end must be the last text.
  project.Errors();
  const std::string again = project.Text();
  if (again != last)
    fail(kAnyRedo, "undo in the order " + Describe(order, false) + ", then redo in the order " + Describe(redoOrder, true) +
                       " gave another text:\n" + Difference(again, last));

  // The steps undone among the commands, after commands of other editors:
  // each editor's next one comes back and goes again exactly, or waits for
  // an editor named that has steps to take.
  if (pending && outcome.failure.empty())
    for (Where where : {kRoot, kUnit, kClass}) {
      if (undone[where].empty()) continue;
      std::string why;
      if (!project.Shift({kRedo, where, {}, {}, {}}, &why)) {
        if (project.Text() != last)
          fail(kAnyRedo, std::string("the refused redo of the ") + whereNames[where] + " editor's undone step changed the text");
        if (!names(why, where, nullptr))
          fail(kAnyRedo, std::string("the redo of the ") + whereNames[where] +
                             " editor's undone step was refused naming no editor with steps to take: " + why);
        continue;
      }
      if (!project.Shift({kUndo, where, {}, {}, {}}, &why))
        fail(kAnyRedo, std::string("the undo of the ") + whereNames[where] +
                           " editor's step just redone was refused: " + why);
      const std::string back = project.Text();
      if (back != last)
        fail(kAnyRedo, std::string("the redo and undo of the ") + whereNames[where] +
                           " editor's undone step gave another text:\n" + Difference(back, last));
    }
  project.Errors();

  if (outcome.failure.empty() && !unexplained.empty()) {
    const std::set<std::string> held = StateErrors(outcome.steps);
    for (const std::string& error : unexplained)
      if (!Held(held, error.substr(0, error.rfind(" (")))) fail(kErrors, "logged " + error);
  }
  if (outcome.failure.empty() && !unexplainedInOrder.empty()) {
    const std::set<std::string> held = StateErrors(outcome.steps, order);
    for (const std::string& error : unexplainedInOrder)
      if (!Held(held, error.substr(0, error.rfind(" (")))) fail(kErrors, "logged " + error);
  }
  return outcome;
}

// The shortest sequence that still fails the same check, one step left out
// at a time.
Steps Shrink(Steps steps, Check check, uint32_t orderSeed) {
  for (bool shorter = true; shorter;) {
    shorter = false;
    for (size_t i = 0; i < steps.size() && !shorter; ++i) {
      Steps fewer = steps;
      fewer.erase(fewer.begin() + static_cast<long>(i));
      const Outcome outcome = Play(&fewer, nullptr, 0, false, orderSeed);
      if (!outcome.failure.empty() && outcome.check == check) {
        steps = fewer;
        shorter = true;
      }
    }
  }
  return steps;
}

// ThreadSanitizer finds nothing more in these runs on one thread and makes
// each many times slower: there a few stand for all.
#if defined(__SANITIZE_THREAD__)
constexpr int sequences = 20;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr int sequences = 20;
#else
constexpr int sequences = 200;
#endif
#else
constexpr int sequences = 200;
#endif

// The seeds go in quarters, so that the suite can run them side by side.
class RandomSequences : public ::testing::TestWithParam<int> {};

TEST_P(RandomSequences, UndoAndRedoToTheSameText) {
  // KORVANE_UNDO_LENGTH draws sequences of another length by hand.
  const char* drawn = std::getenv("KORVANE_UNDO_LENGTH");
  const int length = drawn && std::atoi(drawn) > 0 ? std::atoi(drawn) : 20;
  const int quarter = GetParam();
  // KORVANE_UNDO_SEQUENCES runs more seeds by hand.
  const char* asked = std::getenv("KORVANE_UNDO_SEQUENCES");
  const int total = asked && std::atoi(asked) > 0 ? std::atoi(asked) : sequences;
  // KORVANE_UNDO_SEED replays one seed, in the first quarter.
  const char* one = std::getenv("KORVANE_UNDO_SEED");
  const int only = one ? std::atoi(one) : 0;
  // KORVANE_UNDO_FROM starts the seeds after that many, to spread a long run.
  const char* from = std::getenv("KORVANE_UNDO_FROM");
  const int skipped = from && std::atoi(from) > 0 ? std::atoi(from) : 0;
  std::vector<int> seeds;
  for (int seed = 1 + quarter * total / 4; seed <= (quarter + 1) * total / 4; ++seed)
    if (only <= 0) seeds.push_back(skipped + seed);
  if (only > 0 && quarter == 0) seeds.push_back(only);
  // KORVANE_UNDO_WIDE=1 draws undo and redo among the commands as well: a
  // redo after commands of other editors is often refused yet.
  const char* wide = std::getenv("KORVANE_UNDO_WIDE");
  for (const int seed : seeds) {
    Generator generator(static_cast<uint32_t>(seed), wide && std::atoi(wide) > 0);
    const uint32_t orderSeed = static_cast<uint32_t>(seed) + 7919u;
    const Outcome outcome = Play(nullptr, &generator, length, false, orderSeed);
    if (outcome.failure.empty()) continue;
    const Steps shortest = Shrink(outcome.steps, outcome.check, orderSeed);
    std::string failure = Play(&shortest, nullptr, 0, false, orderSeed).failure;
    if (failure.empty()) failure = outcome.failure + " (not again when replayed)";
    ADD_FAILURE() << "seed " << seed << ": " << failure << "\nshortest sequence:\n" << Describe(shortest);
  }
}

INSTANTIATE_TEST_SUITE_P(UndoSequences, RandomSequences, ::testing::Range(0, 4));

// Sequences that once failed, each at its shortest; clean ones log no error.
struct Known {
  const char* name;
  bool clean;
  Steps steps;
  // Picks the order of the undo across the editors, as the random runs do.
  uint32_t orderSeed = 0;
};

void PrintTo(const Known& known, std::ostream* out) { *out << known.name; }

class KnownSequences : public ::testing::TestWithParam<Known> {};

TEST_P(KnownSequences, UndoAndRedoGiveTheTextBack) {
  const Outcome outcome = Play(&GetParam().steps, nullptr, 0, GetParam().clean, GetParam().orderSeed);
  EXPECT_EQ(outcome.failure, "") << Describe(GetParam().steps);
}

const std::u16string app = u"Application";
const std::u16string package = u"Test.Linux.RGBA8888";

INSTANTIATE_TEST_SUITE_P(
    UndoSequences, KnownSequences,
    ::testing::Values(
        Known{"UndoOfARenameAfterTheMethodItEditedWasDeleted",
              true,
              {{kRename, kClass, u"Label", u"Delta", {}}, {kDelete, kClass, u"Init", {}, {}}}},
        Known{"UndoOfAUnitMemberRenameAfterTheObjectItEditedWasDeleted",
              true,
              {{kRename, kUnit, u"Icon", u"Count", {}},
               {kDelete, kClass, u"Logo", {}, {}},
               {kCopy, kClass, u"Label", {}, {}}}},
        Known{"RenameOfAnOverride", false, {{kRename, kClass, u"Bounds", longestName, {}}}},
        Known{"RenameOntoAnInheritedName", false, {{kRename, kClass, u"Label", u"Count", {}}}},
        Known{"UnitRenameThenPackageChange",
              true,
              {{kRename, kRoot, app, u"Color", {}}, {kPackage, kRoot, u"Linux", {}, u"Test.Linux.Index8"}}},
        Known{"RedoOfARenameAfterAClassMemberRename",
              true,
              {{kRename, kClass, u"Panel", u"Logo4", {}},
               {kRename, kUnit, u"Icon", u"Label", {}},
               {kValue, kClass, u"Logo4", u"Color", u"#FF8000FF"}}},
        Known{"UndoOfAPasteIntoAFailedInstance",
              false,
              {{kDelete, kClass, u"Caption", {}, {}},
               {kTemplate, kClass, u"01.Tulan", u"02.Slot", {}},
               {kCopy, kClass, u"Label", {}, {}}}},
        Known{"PasteAfterTheUnitWasRenamed", true, {{kRename, kRoot, app, u"Logo", {}}, {kCopy, kClass, u"Logo", {}, {}}}},
        Known{"ApplicationClassRenameThenPackageChange",
              true,
              {{kRename, kUnit, app, u"Main", {}}, {kPackage, kRoot, u"Linux", {}, package}}},
        Known{"BitmapRenameThenItsUserDeleted",
              true,
              {{kRename, kUnit, u"Icon", u"Picture", {}}, {kDelete, kClass, u"Logo", {}, {}}}},
        Known{"LanguageValuesOfALanguageJustAdded",
              true,
              {{kCopy, kUnit, u"Icon", {}, {}},
               {kAddLanguage, kRoot, u"Czech", {}, {}},
               {kLanguageValue, kUnit, u"Icon1", u"FileName.Czech", u"\"other.png\""},
               {kLanguageValue, kUnit, u"Icon1", u"FileName.Czech", u"\"other.png\""}}},
        Known{"DeleteAfterTheOrderWasWrittenBack",
              true,
              {{kRename, kRoot, u"Linux", u"Color", {}},
               {kValue, kClass, u"Point3", u"Description", u"Normal"},
               {kDelete, kClass, u"SetCaption", {}, {}}}},
        Known{"SuperClassChangedWhileTheClassIsOpen",
              false,
              {{kValue, kUnit, app, u"SuperClass", u"Application::Icon"}, {kValue, kClass, u"Owner", u"Default", u"3"}}},
        Known{"PasteThatAddsAUnit",
              false,
              {{kCopy, kUnit, u"Icon", {}, {}},
               {kRename, kRoot, app, u"Init", {}},
               {kValue, kUnit, u"Icon1", u"ResourceClass", u"Application::Icon"},
               {kCopy, kUnit, u"Icon1", {}, {}}}},
        Known{"DeleteOfAMemberWithAWrongBrick", false, {{kValue, kUnit, u"Icon", u"Brick", u"3"}, {kDelete, kUnit, u"Icon", {}, {}}}},
        Known{"AnOverrideDeletedUnderAnotherSuperClass",
              false,
              {{kValue, kUnit, app, u"SuperClass", u"<5,5>"},
               {kDelete, kClass, u"Bounds", {}, {}},
               {kMove, kClass, u"Logo", {}, {}}}},
        // The instance's resources checked their values for a language the
        // undo of its addition had taken away.
        Known{"ValuesOfALanguageRemovedWhileTheClassRuns",
              false,
              {{kRename, kUnit, u"Icon", u"Color", {}},
               {kCopy, kUnit, u"Color", {}, {}},
               {kCopy, kClass, u"prev", {}, {}},
               {kAddLanguage, kRoot, u"French", {}, {}},
               {kValue, kClass, u"viewShape", u"Default", u"Views::Text"},
               {kDelete, kClass, u"Init", {}, {}},
               {kAddLanguage, kRoot, u"Czech", {}, {}},
               {kLanguageValue, kUnit, u"Color", u"FileName.Czech", u"\"other.png\""},
               {kValue, kUnit, u"Color1", u"FileName", u"Views::Text"},
               {kCopy, kClass, u"Point5", {}, {}},
               {kValue, kClass, u"prev1", u"Default", u"Normal"},
               {kLanguageValue, kUnit, u"Color", u"FileName.French", u"\"other.png\""}},
              24 + 7919u},
        Known{"LanguageValueMadeAfterTheLanguageWasRenamed",
              false,
              {{kAddLanguage, kRoot, u"Czech", {}, {}},
               {kRename, kRoot, u"Czech", u"Count", {}},
               {kLanguageValue, kUnit, u"Icon", u"FileName.Count", u"\"other.png\""},
               {kDelete, kClass, u"Panel", {}, {}}}},
        Known{"RenameOntoTheNameARemovedMemberNamedBefore",
              false,
              {{kMove, kClass, u"Logo", {}, {}},
               {kDelete, kUnit, u"Icon", {}, {}},
               {kRename, kUnit, app, u"OnSetVisible", {}},
               {kRename, kUnit, u"OnSetVisible", u"Icon", {}}}},
        Known{"AnOverrideRenamedAfterAnAccessorsName",
              false,
              {{kRename, kClass, u"Label", u"OnGetBounds", {}}, {kRename, kClass, u"Bounds", u"Application1", {}}}},
        Known{"ALanguageValueWaitsForItsLanguage",
              false,
              {{kAddLanguage, kRoot, u"German", {}, {}},
               {kAddLanguage, kRoot, u"German", {}, {}},
               {kLanguageValue, kUnit, u"Icon", u"FileName.German1", u"\"other.png\""},
               {kPackage, kRoot, u"Linux", {}, u"Test.Stub.RGBA8888"},
               {kSuperClass, kUnit, app, {}, u"Core::Group"},
               {kSuperClass, kUnit, app, {}, u"Core::Group"},
               {kPackage, kRoot, u"Linux", {}, package},
               {kDelete, kClass, u"Panel", {}, {}}},
              7 + 7919u},
        Known{"AValueForARemovedLanguageWaitsForTheLanguage",
              false,
              {{kAddLanguage, kRoot, u"French", {}, {}},
               {kTemplate, kUnit, u"01.Tulan", u"09.Constant", {}},
               {kLanguageValue, kUnit, u"Constant", u"Default.French", u"Normal"},
               {kRemoveLanguage, kRoot, u"French", {}, {}},
               {kTemplate, kClass, u"01.Tulan", u"01.Method", {}},
               {kDelete, kClass, u"Init", {}, {}},
               {kCopy, kUnit, u"Icon", {}, {}},
               {kCopy, kClass, u"Add", {}, {}},
               {kCopy, kClass, u"DriveLog", {}, {}},
               {kValue, kRoot, u"Application", u"Split", u"Views::Text"},
               {kPackage, kRoot, u"Linux", {}, u"Test.Stub.RGBA8888"},
               {kAddLanguage, kRoot, u"Czech", {}, {}},
               {kSuperClass, kUnit, app, {}, u"Core::Group"},
               {kAddLanguage, kRoot, u"German", {}, {}}},
              70 + 7919u},
        Known{"ALanguageRemovedAfterAValueForIt",
              false,
              {{kAddLanguage, kRoot, u"Czech", {}, {}},
               {kLanguageValue, kUnit, u"Icon", u"FileName.Czech", u"\"other.png\""},
               {kRemoveLanguage, kRoot, u"Czech", {}, {}}},
              358 + 7919u},
        Known{"AUnitRenamedAfterAValueNamingNothingInIt",
              false,
              {{kRename, kUnit, app, u"Logo", {}},
               {kSuperClass, kUnit, u"Logo", {}, u"Application::Application"},
               {kRename, kRoot, app, u"Delta0", {}},
               {kRename, kUnit, u"Icon", u"Logo4", {}}},
              208 + 7919u},
        Known{"ASuperClassThatCameToNameTheClassItself",
              false,
              {{kRename, kRoot, app, u"Alpha", {}},
               {kSuperClass, kUnit, app, {}, u"Core::Root"},
               {kMove, kClass, u"Caption", {}, {}},
               {kSuperClass, kUnit, app, {}, u"Application::Application"},
               {kValue, kUnit, app, u"Generator", u"true"},
               {kAddLanguage, kRoot, u"French", {}, {}},
               {kAddLanguage, kRoot, u"Czech", {}, {}},
               {kRemoveLanguage, kRoot, u"Czech", {}, {}},
               {kTemplate, kClass, u"01.Tulan", u"04.Variable", {}},
               {kMove, kClass, u"SetCaption", {}, {}},
               {kDelete, kClass, u"SetCaption", {}, {}},
               {kRemoveLanguage, kRoot, u"French", {}, {}},
               {kPackage, kRoot, u"Linux", {}, u"Test.Stub.RGBA8888"},
               {kValue, kRoot, u"Default", u"Generator", u"0.5"},
               {kCopy, kClass, u"Logo", {}, {}},
               {kDelete, kClass, u"Bounds", {}, {}},
               {kRename, kClass, u"Caption", u"Bounds", {}},
               {kValue, kRoot, u"Default", u"Generator", u"Normal"}},
              363 + 7919u},
        Known{"AUnitRenamedBackWhileAValueNamesItsOldName",
              false,
              {{kRename, kRoot, app, u"Bounds", {}},
               {kSuperClass, kUnit, app, {}, u"Application::Application"},
               {kSuperClass, kUnit, app, {}, u"Core::Root"},
               {kTemplate, kUnit, u"01.Tulan", u"07.Class", {}}},
              185 + 7919u},
        Known{"ALanguageValueKeepsItsPlaceWhenItsLanguageIsRemoved",
              false,
              {{kAddLanguage, kRoot, u"French", {}, {}},
               {kAddLanguage, kRoot, u"German", {}, {}},
               {kLanguageValue, kUnit, u"Icon", u"FileName.French", u"\"other.png\""},
               {kLanguageValue, kUnit, u"Icon", u"FileName.German", u"\"other.png\""},
               {kRemoveLanguage, kRoot, u"French", {}, {}},
               {kValue, kUnit, u"Icon", u"Dithering", u"0.5"}},
              424 + 7919u},
        Known{"ACutMemberComesBackAfterALanguageRemoval",
              false,
              {{kAddLanguage, kRoot, u"German", {}, {}},
               {kLanguageValue, kUnit, u"Icon", u"FileName.German", u"\"other.png\""},
               {kMove, kClass, u"Label", {}, {}},
               {kRemoveLanguage, kRoot, u"German", {}, {}}},
              1247 + 7919u},
        Known{"AnAccessorCopyKeepsTheInheritedNameItNamed",
              false,
              {{kRename, kClass, u"Caption", u"Delta", {}},
               {kCopy, kClass, u"OnSetBounds", {}, {}},
               {kDelete, kClass, u"Bounds", {}, {}},
               {kRename, kClass, u"Delta", u"Bounds", {}}},
              1249 + 7919u},
        Known{"AValueForARenamedLanguageComesBackWithIt",
              false,
              {{kCopy, kUnit, u"Icon", {}, {}},
               {kAddLanguage, kRoot, u"French", {}, {}},
               {kCopy, kClass, u"Invalidate", {}, {}},
               {kCopy, kClass, u"OnSetVisible", {}, {}},
               {kLanguageValue, kUnit, u"Icon1", u"FileName.French", u"\"other.png\""},
               {kRename, kRoot, u"French", u"Icon", {}}},
              653 + 7919u},
        Known{"ASuperClassNamingNothingKeepsItsUnitsOldName",
              false,
              {{kRename, kUnit, app, u"Label", {}},
               {kRename, kRoot, app, u"Delta", {}},
               {kRename, kUnit, u"Label", u"Views", {}},
               {kCopy, kClass, u"Init", {}, {}},
               {kSuperClass, kUnit, u"Views", {}, u"Application::Application"},
               {kDelete, kClass, u"Panel", {}, {}}},
              720 + 7919u},
        Known{"AnOverrideCutUnderAnotherSuperClass",
              false,
              {{kRename, kClass, u"SetCaption", u"Color", {}},
               {kSuperClass, kUnit, app, {}, u"Views::Text"},
               {kMove, kClass, u"Color", {}, {}},
               {kSuperClass, kUnit, app, {}, u"Core::Timer"}},
              2023 + 7919u},
        Known{"ADeletedResourceAndARenameOntoItsName",
              false,
              {{kTemplate, kUnit, u"01.Tulan", u"11.Set", {}},
               {kRename, kRoot, app, u"Application1", {}},
               {kDelete, kUnit, u"Icon", {}, {}},
               {kRename, kUnit, u"Set", u"Icon", {}}},
              2080 + 7919u},
        Known{"AValueGivenWhereARenameMadeANameOfNothingNameTheMember",
              false,
              {{kDelete, kUnit, u"Icon", {}, {}},
               {kRename, kUnit, app, u"Icon", {}},
               {kValue, kClass, u"Logo", u"Bitmap", u"<10,20,110,60>"},
               {kRename, kRoot, app, u"Logo", {}}},
              1101 + 7919u},
        Known{"AUnitRenamedBackUnderTheSuperClassOfItsClass",
              false,
              {{kRename, kRoot, app, u"OnSetVisible", {}},
               {kSuperClass, kUnit, app, {}, u"Application::Application"},
               {kRename, kRoot, u"OnSetVisible", app, {}},
               {kSuperClass, kUnit, app, {}, u"Views::Image"}},
              3300 + 7919u},
        Known{"ARenameThatWouldMakeTheClassItsOwnAncestor",
              false,
              {{kRename, kUnit, app, u"Init", {}},
               {kSuperClass, kUnit, u"Init", {}, u"Application::Application"},
               {kRename, kUnit, u"Init", app, {}},
               {kSuperClass, kUnit, app, {}, u"Core::Timer"}},
              543 + 7919u},
        Known{"AnOverrideOfNothingInheritedKeepsItsName",
              false,
              {{kValue, kClass, u"next", u"Description", u"0.5"},
               {kSuperClass, kUnit, app, {}, u"Core::Timer"},
               {kRename, kClass, u"next", u"Count", {}}},
              1092 + 7919u},
        Known{"ASuperClassWhoseMemberWouldChangeTheKindOfAnOwnOne",
              false,
              {{kRename, kClass, u"Panel", u"Color", {}},
               {kSuperClass, kUnit, app, {}, u"Views::Text"},
               {kDelete, kClass, u"Bounds", {}, {}},
               {kPackage, kRoot, u"Linux", {}, u"Test.Stub.RGBA8888"},
               {kCopy, kClass, u"SetCaption", {}, {}},
               {kMove, kClass, u"Init", {}, {}}},
              2376 + 7919u},
        Known{"AnOrderASuperClassDroppedComesBackWithIt",
              false,
              {{kRename, kClass, u"Bounds", u"Color", {}},
               {kSuperClass, kUnit, app, {}, u"Views::Text"},
               {kDelete, kClass, u"Color", {}, {}},
               {kSuperClass, kUnit, app, {}, u"Core::Group"}},
              4309 + 7919u},
        Known{"AValueNamingAMemberCutSinceKeepsItsUnitsNameOfNow",
              false,
              {{kTemplate, kClass, u"04.Views", u"02.Text", {}},
               {kValue, kClass, u"Text", u"Point2", u"Application::Icon"},
               {kRename, kRoot, app, u"Alpha", {}},
               {kMove, kUnit, u"Icon", {}, {}},
               {kCopy, kClass, u"Add", {}, {}},
               {kCopy, kUnit, u"Icon", {}, {}}},
              3321 + 7919u},
        Known{"APropertyRenameLeavesAMethodWithItsGettersName",
              false,
              {{kRename, kClass, u"SetCaption", u"OnGetBounds", {}}, {kRename, kClass, u"Bounds", u"Application1", {}}},
              1262 + 7919u},
        Known{"ADeletedMemberComesBackInTheOrderItHadUnderAnotherSuperClass",
              false,
              {{kValue, kClass, u"Visible", u"Description", u""},
               {kSuperClass, kUnit, app, {}, u"Core::Timer"},
               {kDelete, kClass, u"SetCaption", {}, {}},
               {kSuperClass, kUnit, app, {}, u"Core::Root"}},
              1670 + 7919u},
        Known{"ResourceNamingItselfAsItsClass",
              false,
              {{kValue, kUnit, u"Icon", u"ResourceClass", u"Application::Icon"}, {kRename, kRoot, u"Linux", u"Color", {}}}},
        Known{"AClassStepWaitsForTheSuperClassItWasMadeUnder",
              false,
              {{kSuperClass, kUnit, app, {}, u"Core::Group"},
               {kSuperClass, kUnit, app, {}, u"Views::Text"},
               {kPackage, kRoot, u"Linux", {}, u"Test.Stub.RGBA8888"},
               {kRename, kClass, u"Caption", u"Color", {}},
               {kDelete, kClass, u"Color", {}, {}},
               {kAddLanguage, kRoot, u"French", {}, {}}},
              574 + 7919u},
        Known{"ADeletedMemberComesBackAmongItsOwnNeighboursUnderAnotherSuperClass",
              false,
              {{kRename, kRoot, app, u"Delta0", {}},
               {kValue, kClass, u"Visible", u"Default", u""},
               {kSuperClass, kUnit, app, {}, u"Application::Application"},
               {kDelete, kClass, u"SetCaption", {}, {}}},
              2663 + 7919u},
        Known{"APastedMemberComesBackAmongItsOwnNeighboursUnderAnotherSuperClass",
              false,
              {{kMove, kClass, u"Bounds", {}, {}},
               {kDelete, kClass, u"Bounds1", {}, {}},
               {kValue, kClass, u"Bounds", u"Description", u"3"},
               {kSuperClass, kUnit, app, {}, u"Core::Timer"},
               {kMove, kClass, u"SetCaption", {}, {}}},
              3338 + 7919u},
        Known{"ABrickWaitsForTheSuperClassItWasSetUnder",
              false,
              {{kSuperClass, kUnit, app, {}, u"Core::Timer"}, {kValue, kClass, u"Label", u"Brick", u"<10,20,110,60>"}},
              4992 + 7919u},
        Known{"ANameThatNamedNothingWaitsForTheMemberAnotherEditorPutsBack",
              false,
              {{kMove, kUnit, u"Icon", {}, {}},
               {kRename, kUnit, u"Icon", u"Delta", {}},
               {kValue, kClass, u"Panel", u"Point5", u"Application::Icon"},
               {kRename, kUnit, u"Delta", longestName, {}}},
              6622 + 7919u},
        Known{"AResourceItemHoldsNoNames",
              false,
              {{kValue, kUnit, u"Icon", u"Dithering", u"Application::Icon"},
               {kRename, kRoot, app, u"Label", {}},
               {kSuperClass, kUnit, app, {}, u"Core::Timer"},
               {kTemplate, kUnit, u"01.Tulan", u"07.Class", {}},
               {kMove, kClass, u"Panel", {}, {}}},
              7962 + 7919u},
        Known{"TheUndoOfAnOutputFolderGivesBackTheCleaning",
              true,
              {{kValue, kRoot, u"Linux", u"CleanOutputDirectories", u"true"},
               {kValue, kRoot, u"Linux", u"OutputDirectory", u"#FF8000FF"}}},
        Known{"AProfileSettingHoldsNoNames",
              false,
              {{kValue, kRoot, u"Linux", u"OutputFileNameExtension", u"Application::Icon"},
               {kRename, kUnit, u"Icon", longestName, {}}},
              10980 + 7919u},
        Known{"AnUndoMeetsTheCodeThatNamesADeletedMember",
              false,
              {{kAddLanguage, kRoot, u"French", {}, {}},
               {kAddLanguage, kRoot, u"French", {}, {}},
               {kLanguageValue, kUnit, u"Icon", u"FileName.French1", u"\"other.png\""},
               {kRemoveLanguage, kRoot, u"French1", {}, {}},
               {kTemplate, kClass, u"01.Tulan", u"03.Property", {}},
               {kAddLanguage, kRoot, u"German", {}, {}},
               {kLanguageValue, kUnit, u"Icon", u"FileName.German", u"\"other.png\""},
               {kPackage, kRoot, u"Linux", {}, u"Test.Linux.RGBA8888"},
               {kDelete, kClass, u"Caption", {}, {}},
               {kDelete, kClass, u"Property", {}, {}},
               {kMove, kClass, u"Panel", {}, {}}},
              11469 + 7919u},
        Known{"AValueForAPropertyWhosePasteWasRedone",
              true,
              {{kTemplate, kClass, u"01.Tulan", u"03.Property", {}}, {kValue, kClass, u"Property", u"Default", u"7"}}},
        // The last profile stays, with the reason in the log and the status
        // bar; a copy of it can go.
        Known{"TheLastProfileStays",
              false,
              {{kRemoveProfile, kRoot, u"Linux", {}, {}},
               {kRename, kUnit, u"Icon", u"Count", {}},
               {kCopy, kRoot, u"Linux", {}, {}},
               {kRemoveProfile, kRoot, u"Linux", {}, {}},
               {kRemoveProfile, kRoot, u"Linux1", {}, {}}}},
        Known{"ASuperClassDerivedFromTheClass",
              false,
              {{kTemplate, kUnit, u"01.Tulan", u"07.Class", {}},
               {kSuperClass, kUnit, u"Class", {}, u"Application::Application"},
               {kSuperClass, kUnit, app, {}, u"Application::Class"},
               {kSuperClass, kUnit, app, {}, u"Application::Application"},
               {kRename, kClass, u"Bounds", u"Color", {}}}},
        Known{"SuperClassesThatAreNoClass",
              false,
              {{kSuperClass, kUnit, app, {}, u"12"},
               {kRename, kClass, u"Caption", u"Board", {}},
               {kSuperClass, kUnit, app, {}, u""},
               {kSuperClass, kUnit, app, {}, u"Application::Nowhere"},
               {kDelete, kClass, u"Bounds", {}, {}},
               {kSuperClass, kUnit, app, {}, u"Views::Rect"}}},
        Known{"AValueForALanguageRedoneAfterItsRename",
              false,
              {{kCopy, kClass, u"Done", {}, {}},
               {kAddLanguage, kRoot, u"German", {}, {}},
               {kMove, kClass, u"Caption", {}, {}},
               {kLanguageValue, kUnit, u"Icon", u"FileName.German", u"\"other.png\""},
               {kCut, kUnit, u"Icon", {}, {}},
               {kRename, kRoot, u"German", u"OnGetBounds", {}},
               {kPaste, kUnit, {}, {}, {}},
               {kLanguageValue, kUnit, u"Icon", u"FileName.OnGetBounds", u"\"other.png\""}},
              3605 + 7919u},
        Known{"AnInitialValueTheRunningInstanceMeetsAgain",
              false,
              {{kAddLanguage, kRoot, u"French", {}, {}},
               {kLanguageValue, kUnit, u"Icon", u"FileName.French", u"\"other.png\""},
               {kValue, kClass, u"prev", u"Default", u"<5,5>"},
               {kValue, kClass, u"SetCaption", u"Native", u"<5,5>"},
               {kRemoveLanguage, kRoot, u"French", {}, {}}},
              5591 + 7919u},
        Known{"ADeleteRedoneUnderAnotherSuperClassThanItRanUnder",
              false,
              {{kMove, kClass, u"Bounds", {}, {}},
               {kRename, kClass, u"Bounds1", u"Bounds", {}},
               {kSuperClass, kUnit, app, {}, u"Application::Nowhere"},
               {kDelete, kClass, u"Bounds", {}, {}}},
              7464 + 7919u},
        Known{"APasteUndoneTurnsBackOnlyTheReferencesItTurned",
              false,
              {{kCut, kUnit, u"Icon", {}, {}},
               {kRename, kRoot, app, u"Panel", {}},
               {kValue, kClass, u"Caption", u"Type", u"Application::Icon"},
               {kPaste, kUnit, {}, {}, {}}},
              6673 + 7919u},
        Known{"APasteRedoneWhereTheNameItLeftNamesAMember",
              false,
              {{kCut, kUnit, u"Icon", {}, {}},
               {kRename, kRoot, app, u"Panel", {}},
               {kUndo, kUnit, {}, {}, {}},
               {kTemplate, kClass, u"04.Views", u"02.Text", {}},
               {kValue, kRoot, u"Views", u"Split", u"Application::Icon"},
               {kPaste, kUnit, {}, {}, {}},
               {kValue, kUnit, u"Icon1", u"Mode", u"0.5"},
               {kCut, kClass, u"Caption", {}, {}}},
              2657 + 7919u},
        Known{"ACutPastedAfterOtherEditorsSteps",
              false,
              {{kCut, kClass, u"Label", {}, {}},
               {kRename, kUnit, u"Icon", u"Label", {}},
               {kAddLanguage, kRoot, u"French", {}, {}},
               {kPaste, kClass, {}, {}, {}},
               {kCut, kUnit, u"Label", {}, {}},
               {kPaste, kUnit, {}, {}, {}}}},
        Known{"AnErrorOfAStateAfterTheUndoAndRedoAlongTheCommands",
              false,
              {{kPackage, kRoot, u"Linux", {}, u"Test.Stub.RGBA8888"},
               {kValue, kUnit, u"Icon", u"Dithering", u"<5,5>"},
               {kAddLanguage, kRoot, u"Czech", {}, {}},
               {kRename, kRoot, u"Czech", u"Logo", {}},
               {kLanguageValue, kUnit, u"Icon", u"FileName.Logo", u"\"other.png\""},
               {kMove, kClass, u"Label", {}, {}},
               {kCopy, kUnit, u"Icon", {}, {}},
               {kAddLanguage, kRoot, u"French", {}, {}},
               {kRename, kUnit, u"Icon", u"Label", {}}},
              4555 + 7919u},
        // Steps go back in the order of their last runs: a paste undone after
        // another editor's step comes back after it.
        Known{"AStepUndoneAfterAnotherEditorsStep",
              false,
              {{kTemplate, kClass, u"01.Tulan", u"02.Slot", {}}, {kDelete, kUnit, u"Icon", {}, {}}, {kUndo, kClass, {}, {}, {}}}},
        // Another editor's steps that set a class's super class and set it
        // back leave a step of the class in the state its last run left.
        Known{"ASuperClassSetAndSetBackBeforeAnUndoOfTheClass",
              false,
              {{kCut, kClass, u"Init", {}, {}},
               {kSuperClass, kUnit, app, {}, u"Views::Text"},
               {kSuperClass, kUnit, app, {}, u"Core::Root"},
               {kUndo, kClass, {}, {}, {}}}},
        // A member cut and pasted in its place is the same member: texts
        // that named the pasted one name the one its undo brings back.
        Known{"AMemberMovedAndPutBackBeforeTheRemovalOfWhatNamesIt",
              false,
              {{kMove, kUnit, u"Icon", {}, {}},
               {kDelete, kClass, u"Logo", {}, {}},
               {kUndo, kUnit, {}, {}, {}},
               {kUndo, kUnit, {}, {}, {}}}},
        Known{"AMemberMovedAndPutBackBeforeTheRenameOfItsUnit",
              false,
              {{kMove, kUnit, u"Icon", {}, {}},
               {kRename, kRoot, app, u"Color", {}},
               {kUndo, kUnit, {}, {}, {}},
               {kUndo, kUnit, {}, {}, {}}}},
        // A super class set where a class derived from it overrode what the
        // old one did not have: the undo brings back what the command found.
        Known{"ASuperClassUndoneUnderTheOverridesOfADerivedClass",
              false,
              {{kCopy, kClass, u"Caption", {}, {}},
               {kTemplate, kUnit, u"01.Tulan", u"07.Class", {}},
               {kRename, kUnit, app, u"Init", {}},
               {kSuperClass, kUnit, u"Init", {}, u"Application::Class"},
               {kSuperClass, kUnit, u"Class", {}, u"Views::Text"},
               {kRename, kUnit, u"Icon", u"OnGetBounds", {}},
               {kDelete, kClass, u"Caption1", {}, {}}},
              6311 + 7919u},
        Known{"AProfileRemovedAndBroughtBackBeforeASuperClass",
              false,
              {{kCopy, kRoot, u"Linux", {}, {}},
               {kRemoveProfile, kRoot, u"Linux", {}, {}},
               {kUndo, kRoot, {}, {}, {}},
               {kSuperClass, kUnit, app, {}, u"Application::Icon"}},
              2143 + 7919u},
        Known{"ADescriptionIsNoReferenceAPasteAdapts",
              false,
              {{kValue, kClass, u"prev", u"Description", u"Application::Icon"},
               {kCut, kUnit, u"Icon", {}, {}},
               {kRename, kRoot, app, u"Init", {}},
               {kPaste, kUnit, {}, {}, {}}},
              6507 + 7919u},
        // The states along the last runs hold the errors the walk meets.
        Known{"AMoveUndoneAlongTheRunsAfterItsUnitsRenameWasRedone",
              false,
              {{kRename, kRoot, app, u"Icon1", {}},
               {kMove, kUnit, u"Icon", {}, {}},
               {kUndo, kRoot, {}, {}, {}},
               {kRedo, kRoot, {}, {}, {}}},
              2299 + 7919u},
        Known{"AStatesErrorNamesTheProfileOfTheClassEditor",
              false,
              {{kValue, kRoot, u"Linux", u"ApplicationClass", u""},
               {kSuperClass, kUnit, app, {}, u"Application::Nowhere"},
               {kTemplate, kClass, u"04.Views", u"03.Image", {}}},
              2324 + 7919u},
        Known{"AnOwnPropertyDoesNotBecomeAnOverride",
              false,
              {{kRename, kUnit, app, u"Board", {}},
               {kRename, kClass, u"Bounds", u"Color", {}},
               {kSuperClass, kUnit, u"Board", {}, u"Views::Rect"},
               {kRename, kClass, u"Color", u"Bounds", {}}}},
        Known{"AnApplicationClassThatNamedNothing",
              false,
              {{kValue, kRoot, u"Linux", u"ApplicationClass", u"Application::Icon1"},
               {kRename, kUnit, app, u"Icon1", {}}}},
        Known{"APasteUndoneAfterItsUnitsClassWasRenamed",
              false,
              {{kRename, kRoot, u"Linux", u"Board", {}},
               {kRename, kUnit, u"Icon", u"Label", {}},
               {kCut, kClass, u"Label", {}, {}},
               {kDelete, kUnit, u"Label", {}, {}},
               {kRename, kUnit, app, u"Logo4", {}},
               {kPaste, kClass, {}, {}, {}}}},
        Known{"APasteIntoAUnitRenamedAfterTheCut",
              false,
              {{kRename, kUnit, u"Icon", u"Icon1", {}},
               {kRename, kRoot, app, u"Caption", {}},
               {kCut, kUnit, u"Icon1", {}, {}},
               {kRename, kRoot, u"Caption", u"Icon1", {}},
               {kPaste, kUnit, {}, {}, {}},
               {kRename, kRoot, u"Icon1", u"Caption", {}},
               {kUndo, kUnit, {}, {}, {}},
               {kRedo, kUnit, {}, {}, {}}}},
        Known{"AResourceCutBeforeItsUnitTookItsName",
              false,
              {{kCut, kUnit, u"Icon", {}, {}}, {kRename, kRoot, app, u"Icon", {}}, {kPaste, kUnit, {}, {}, {}}}},
        Known{"ARedoOfADeleteUnderTheSuperClassItRanUnder",
              false,
              {{kRename, kClass, u"Logo", u"Color", {}},
               {kDelete, kClass, u"Color", {}, {}},
               {kSuperClass, kUnit, app, {}, u"Views::Rect"},
               {kUndo, kUnit, {}, {}, {}},
               {kUndo, kClass, {}, {}, {}},
               {kRedo, kUnit, {}, {}, {}},
               {kRedo, kClass, {}, {}, {}}}},
        // Put back under the super classes of its last put, a member keeps
        // the place among the stored members that its take noted.
        Known{"APasteRedoneUnderTheSuperClassOfItsLastRunKeepsItsStoredPlace",
              false,
              {{kSuperClass, kUnit, app, {}, u"12"},
               {kSuperClass, kUnit, app, {}, u"Core::Group"},
               {kTemplate, kClass, u"01.Tulan", u"03.Property", {}},
               {kValue, kRoot, u"Core", u"Description", u"Normal"},
               {kCut, kClass, u"Init", {}, {}},
               {kCut, kClass, u"SetCaption", {}, {}},
               {kPackage, kRoot, u"Linux", {}, package},
               {kSuperClass, kUnit, app, {}, u"12"},
               {kDelete, kClass, u"OnSetProperty", {}, {}},
               {kValue, kRoot, u"Default", u"Generator", u"#FF8000FF"},
               {kSuperClass, kUnit, app, {}, u""},
               {kDelete, kClass, u"Logo", {}, {}},
               {kPaste, kClass, {}, {}, {}},
               {kPaste, kClass, {}, {}, {}}},
              184 + 7919u},
        Known{"AnOverrideDeletedWithoutASuperClass",
              false,
              {{kSuperClass, kUnit, app, {}, u""},
               {kTemplate, kUnit, u"01.Tulan", u"07.Class", {}},
               {kDelete, kClass, u"Bounds", {}, {}},
               {kSuperClass, kUnit, app, {}, u"Views::Text"},
               {kRename, kUnit, u"Class", u"Board", {}}}},
        Known{"AnObjectComesBackOverAnInheritedPropertyOfItsName",
              false,
              {{kRename, kClass, u"Logo", u"Color", {}},
               {kDelete, kClass, u"Color", {}, {}},
               {kSuperClass, kUnit, app, {}, u"Views::Text"}}},
        Known{"AClassNamedAfterItsUnitsRename",
              false,
              {{kSuperClass, kUnit, app, {}, u"Ui::Application"}, {kRename, kRoot, app, u"Ui", {}}}},
        Known{"ACopyOfAClassNamedByItsSuperClass",
              false,
              {{kTemplate, kUnit, u"01.Tulan", u"07.Class", {}},
               {kSuperClass, kUnit, u"Class", {}, u"Application::Class1"},
               {kCopy, kUnit, u"Class", {}, {}}}},
        Known{"ALanguageAddedAfterARenameUnderItsFormerName",
              false,
              {{kAddLanguage, kRoot, u"French", {}, {}},
               {kRename, kRoot, u"French", u"Czech", {}},
               {kAddLanguage, kRoot, u"French", {}, {}},
               {kLanguageValue, kUnit, u"Icon", u"FileName.French", u"\"other.png\""}}},
        Known{"ALanguageRemovedBeforeARenameToItsName",
              false,
              {{kAddLanguage, kRoot, u"French", {}, {}},
               {kLanguageValue, kUnit, u"Icon", u"FileName.French", u"\"other.png\""},
               {kRemoveLanguage, kRoot, u"French", {}, {}},
               {kAddLanguage, kRoot, u"Czech", {}, {}},
               {kRename, kRoot, u"Czech", u"French", {}}}},
        Known{"ARenameOntoTheValuesOfARemovedLanguage",
              false,
              {{kAddLanguage, kRoot, u"French", {}, {}},
               {kLanguageValue, kUnit, u"Icon", u"FileName.French", u"\"other.png\""},
               {kRemoveLanguage, kRoot, u"French", {}, {}},
               {kAddLanguage, kRoot, u"Czech", {}, {}},
               {kLanguageValue, kUnit, u"Icon", u"FileName.Czech", u"\"czech.png\""},
               {kRename, kRoot, u"Czech", u"French", {}}}},
        Known{"ACutPastedUnderASuperClassThatIsNoClass",
              false,
              {{kCut, kClass, u"Bounds", {}, {}},
               {kSuperClass, kUnit, app, {}, u"12"},
               {kPaste, kClass, {}, {}, {}},
               {kUndo, kClass, {}, {}, {}},
               {kUndo, kUnit, {}, {}, {}},
               {kUndo, kClass, {}, {}, {}},
               {kRedo, kClass, {}, {}, {}},
               {kRedo, kClass, {}, {}, {}},
               {kRedo, kUnit, {}, {}, {}}}},
        Known{"AValueOfAnOverrideThatNamedNothingRedoneWhereItNamesAMember",
              false,
              {{kRename, kUnit, u"Icon", u"Count", {}},
               {kValue, kClass, u"Count", u"Default", u"Application::Icon"},
               {kCopy, kClass, u"DispatchEvent", {}, {}}},
              2186 + 7919u},
        Known{"AValueRedoneAfterTheMemberItNamedWasRenamedAndDeleted",
              false,
              {{kTemplate, kClass, u"04.Views", u"03.Image", {}},
               {kValue, kClass, u"Point3", u"Default", u"Application::Icon"},
               {kRename, kUnit, u"Icon", u"Delta0", {}},
               {kDelete, kUnit, u"Delta0", {}, {}}},
              5145 + 7919u},
        Known{"AValueUndoneBeforeTheRenameOfTheClassItNames",
              false,
              {{kCut, kClass, u"SetCaption", {}, {}},
               {kValue, kRoot, u"Linux", u"ApplicationClass", u""},
               {kSuperClass, kUnit, app, {}, u"<5,5>"},
               {kRename, kUnit, app, u"OnSetVisible", {}}},
              12711 + 7919u},
        Known{"AProfileBrokenWhileTheClassEditorRanUnderItsCopy",
              false,
              {{kCopy, kRoot, u"Linux", {}, {}},
               {kRemoveProfile, kRoot, u"Linux", {}, {}},
               {kUndo, kRoot, {}, {}, {}},
               {kValue, kRoot, u"Linux", u"Verbose", u"#FF8000FF"}},
              13782 + 7919u},
        Known{"APasteLeavesAUnitsDirectoryAlone",
              false,
              {{kMove, kUnit, u"Icon", {}, {}},
               {kCut, kUnit, u"Icon", {}, {}},
               {kSuperClass, kUnit, app, {}, u"Core::Timer"},
               {kRename, kRoot, app, u"Delta", {}},
               {kPaste, kUnit, {}, {}, {}},
               {kUndo, kUnit, {}, {}, {}},
               {kValue, kRoot, u"Views", u"Directory", u"Application::Icon"},
               {kPaste, kUnit, {}, {}, {}},
               {kCut, kUnit, u"Icon", {}, {}},
               {kRename, kRoot, u"Delta", u"Panel", {}}},
              13791 + 7919u},
        Known{"AnEmptyValueRedoneWhereTheInstanceRunsAgain",
              false,
              {{kDelete, kUnit, u"Icon", {}, {}},
               {kValue, kClass, u"Enabled", u"Default", u""},
               {kUndo, kUnit, {}, {}, {}}},
              18387 + 7919u},
        Known{"AnObjectsValueLeftEmptyWhereTheInstanceRunsAgain",
              false,
              {{kValue, kUnit, u"Icon", u"Mode", u"0.5"},
               {kValue, kClass, u"Label", u"Point2", u""},
               {kMove, kClass, u"Logo", {}, {}}},
              16962 + 7919u},
        Known{"AResourceSaysFirstWhatItMeetsFirst",
              false,
              {{kAddLanguage, kRoot, u"Czech", {}, {}},
               {kLanguageValue, kUnit, u"Icon", u"FileName.Czech", u"\"other.png\""},
               {kValue, kUnit, u"Icon", u"Mode", u"<10,20,110,60>"},
               {kCopy, kClass, u"OnSetBounds", {}, {}},
               {kRemoveLanguage, kRoot, u"Czech", {}, {}}},
              17298 + 7919u},
        Known{"AnUndoKeepsAPastedMemberWhoseNameALaterValueWritesBack",
              false,
              {{kRename, kUnit, u"Icon", u"Application1", {}},
               {kRename, kUnit, u"Application1", u"Label", {}},
               {kMove, kUnit, u"Label", {}, {}},
               {kValue, kClass, u"Logo", u"Bitmap", u"true"},
               {kPackage, kRoot, u"Linux", {}, u"Test.Stub.RGBA8888"}},
              23526 + 7919u},
        Known{"AnEmptyTypeFailsTheConstructorOfTheRunningInstance",
              false,
              {{kValue, kClass, u"Caption", u"Type", u""},
               {kCopy, kRoot, u"Linux", {}, {}},
               {kMove, kUnit, u"Icon", {}, {}},
               {kPackage, kRoot, u"Linux", {}, u"Test.Linux.Index8"}},
              32996 + 7919u},
        Known{"ARedoDoesNotRunUncheckedInAStateItNeverSaw",
              false,
              {{kCopy, kUnit, u"Icon", {}, {}},
               {kDelete, kUnit, u"Icon1", {}, {}},
               {kUndo, kUnit, {}, {}, {}},
               {kValue, kClass, u"Logo", u"Bitmap", u"Application::Icon1"},
               {kUndo, kClass, {}, {}, {}},
               {kRedo, kUnit, {}, {}, {}},
               {kRedo, kClass, {}, {}, {}}}},
        Known{"RenamesBackAndForthUnderSuperClassesThatBreakTheClass",
              false,
              {{kRename, kClass, u"Bounds", u"Logo4", {}},
               {kSuperClass, kUnit, app, {}, u"#FF8000FF"},
               {kRename, kClass, u"Logo4", u"Bounds", {}},
               {kSuperClass, kUnit, app, {}, u"42"},
               {kRename, kClass, u"Bounds", u"Logo5", {}}}},
        Known{"AValueUndoneAfterARenameWritesTheEntityItNamed",
              false,
              {{kValue, kRoot, u"Linux", u"ApplicationClass", u"Application::Icon"},
               {kRename, kUnit, app, u"Views", {}},
               {kUndo, kUnit, {}, {}, {}},
               {kUndo, kRoot, {}, {}, {}},
               {kRedo, kUnit, {}, {}, {}},
               {kRedo, kRoot, {}, {}, {}},
               {kUndo, kUnit, {}, {}, {}},
               {kUndo, kRoot, {}, {}, {}}}},
        Known{"AnUndoAmongTheCommandsLeavesItsStepToRedo",
              false,
              {{kRename, kRoot, app, u"Label", {}},
               {kValue, kClass, u"KeyAnswer", u"Default", u"<10,20,110,60>"},
               {kRename, kUnit, app, u"Color", {}},
               {kSuperClass, kUnit, u"Color", {}, u"Application::Label"},
               {kRename, kRoot, u"Label", u"Caption", {}},
               {kCut, kClass, u"SetCaption", {}, {}},
               {kSuperClass, kUnit, u"Color", {}, u"Views::Text"},
               {kUndo, kClass, {}, {}, {}},
               {kUndo, kUnit, {}, {}, {}}}},
        Known{"AStepIsNotRefusedWhereItsLastRunLeftTheProject",
              false,
              {{kCut, kUnit, u"Icon", {}, {}},
               {kCut, kClass, u"Label", {}, {}},
               {kUndo, kUnit, {}, {}, {}},
               {kRedo, kUnit, {}, {}, {}},
               {kUndo, kUnit, {}, {}, {}},
               {kUndo, kClass, {}, {}, {}},
               {kRedo, kUnit, {}, {}, {}}}},
        // Seed 1719: a cut and paste redone where its first run left a name
        // naming nothing outside the unit's member it moved.
        Known{"ACommandThatRemovesAMemberMayLeaveWhatItsFirstRunLeft",
              false,
              {{kCopy, kRoot, u"Linux", {}, {}},
               {kAddLanguage, kRoot, u"French", {}, {}},
               {kTemplate, kUnit, u"01.Tulan", u"12.Bitmap", {}},
               {kRemoveProfile, kRoot, u"Linux1", {}, {}},
               {kCopy, kRoot, u"Linux", {}, {}},
               {kSuperClass, kUnit, app, {}, u"Core::Timer"},
               {kLanguageValue, kUnit, u"Bitmap", u"FileName.French", u"\"other.png\""},
               {kCut, kUnit, u"Bitmap", {}, {}},
               {kCut, kClass, u"Init", {}, {}},
               {kRemoveProfile, kRoot, u"Linux", {}, {}},
               {kLanguageValue, kUnit, u"Icon", u"FileName.French", u"\"other.png\""},
               {kMove, kUnit, u"Icon", {}, {}},
               {kLanguageValue, kUnit, u"Icon", u"FileName.French", u"\"other.png\""},
               {kValue, kClass, u"Count", u"Default", u"true"},
               {kLanguageValue, kUnit, u"Icon", u"FileName.French", u"\"other.png\""},
               {kValue, kUnit, u"Icon", u"FileName", u"\"Text\""},
               {kLanguageValue, kUnit, u"Icon", u"FileName.French", u"\"other.png\""},
               {kPaste, kClass, {}, {}, {}}},
              1719 + 7919u},
        // Seed 866 of 12 steps: a redo refused until the project editor's
        // rename is redone, which the walk did not follow.
        Known{"ARefusalIsFollowedTheWayItSaysFirst",
              false,
              {{kValue, kClass, u"next", u"Description", u"Application::Icon"},
               {kRename, kRoot, app, u"Icon1", {}},
               {kPackage, kRoot, u"Linux", {}, u"Test.Linux.RGBA8888"},
               {kTemplate, kClass, u"06.Effects", u"01.Timer", {}},
               {kMove, kClass, u"Timer", {}, {}},
               {kDelete, kUnit, u"Icon", {}, {}},
               {kCut, kClass, u"next", {}, {}},
               {kTemplate, kClass, u"01.Tulan", u"03.Property", {}}},
              866 + 7919u},
        // Seed 866 of 12 steps at its shortest: a description that reads
        // like a name counted as one, so the delete's redo went worse by a
        // name that its first run had found naming nothing already.
        Known{"ADescriptionIsNoNameForTheChecks",
              false,
              {{kValue, kClass, u"next", u"Description", u"Application::Icon"},
               {kValue, kRoot, u"Core", u"Brick", u"<10,20,110,60>"},
               {kRename, kRoot, app, u"Icon1", {}},
               {kPackage, kRoot, u"Linux", {}, u"Test.Linux.RGBA8888"},
               {kCopy, kClass, u"Remove", {}, {}},
               {kTemplate, kClass, u"06.Effects", u"01.Timer", {}},
               {kAddLanguage, kRoot, u"Czech", {}, {}},
               {kMove, kClass, u"Timer", {}, {}},
               {kAddLanguage, kRoot, u"German", {}, {}},
               {kDelete, kUnit, u"Icon", {}, {}},
               {kTemplate, kClass, u"01.Tulan", u"03.Property", {}}},
              866 + 7919u},
        // Seed 3434 of the wide draws: the paste's undo, refused after the
        // class editor undid the delete that ran before the paste, named no
        // editor; redoing that delete leads back to the state it ran in.
        Known{"AnUndoRefusedAfterAnEarlierStepWasUndoneNamesItsRedo",
              false,
              {{kCut, kUnit, u"Icon", {}, {}},
               {kDelete, kClass, u"Logo", {}, {}},
               {kPaste, kUnit, {}, {}, {}},
               {kMove, kUnit, u"Icon", {}, {}}},
              3434 + 7919u},
        // Seed 8446 of the wide draws: the paste put back what the deleted
        // Logo, kept by the class editor, named; Logo brought back, the
        // paste's undo in the reverse order of the last runs took it away
        // again, more than the paste's command had seen it do.
        Known{"APastesUndoMayTakeAwayWhatAKeptMemberNamed",
              false,
              {{kCut, kUnit, u"Icon", {}, {}},
               {kDelete, kClass, u"Logo", {}, {}},
               {kPaste, kUnit, {}, {}, {}},
               {kCut, kUnit, u"Icon", {}, {}},
               {kPaste, kUnit, {}, {}, {}},
               {kUndo, kUnit, {}, {}, {}},
               {kUndo, kClass, {}, {}, {}}},
              8446 + 7919u},
        // Seed 10394 of the wide draws: redone in another order than it ran,
        // the unit editor's cut waits for the class editor's cut to be undone,
        // and that undo for the later steps of the project and unit editors;
        // followed in turn, the refusals lead on.
        Known{"ARefusalOfAStepARefusalNamesIsFollowedInTurn",
              false,
              {{kMove, kUnit, u"Icon", {}, {}},
               {kAddLanguage, kRoot, u"French", {}, {}},
               {kPackage, kRoot, u"Linux", {}, u"Test.Linux.Index8"},
               {kLanguageValue, kUnit, u"Icon", u"FileName.French", u"\"other.png\""},
               {kRename, kClass, u"Panel", u"Logo4", {}},
               {kMove, kUnit, u"Icon", {}, {}},
               {kMove, kClass, u"Logo", {}, {}}},
              10394 + 7919u},
        // The paste's redo turns again the value it turned, though the
        // value's override came back as another entity (seed 40802).
        Known{"AnExactRedoOfAPasteTurnsTheValuesItTurned",
              false,
              {{kCut, kUnit, u"Icon", {}, {}},
               {kRename, kRoot, app, u"Icon1", {}},
               {kValue, kClass, u"KeyAnswer", u"Default", u"Application::Icon"},
               {kPaste, kUnit, {}, {}, {}}},
              40802 + 7919u},
        // A profile's application class is a text the check reads (seed
        // 41462).
        Known{"AnApplicationClassThatWouldNameAnotherMemberIsChecked",
              false,
              {{kDelete, kUnit, u"Icon", {}, {}},
               {kCopy, kRoot, u"Linux", {}, {}},
               {kTemplate, kUnit, u"01.Tulan", u"12.Bitmap", {}},
               {kRename, kUnit, u"Bitmap", u"Icon", {}},
               {kValue, kRoot, u"Linux1", u"ApplicationClass", u"Application::Icon"}},
              41462 + 7919u},
        // The code check goes by place: where the initialization of the
        // members stopped at a name of nothing before (the bitmap not loaded,
        // or deleted), the error its undo brings back there is no new one
        // (seeds 59 and 109).
        Known{"AnErrorAnotherErrorHidInTheInitializationIsNoNewOne",
              false,
              {{kValue, kClass, u"Point5", u"Default", u"Application::Icon"},
               {kRename, kUnit, u"Icon", u"Bounds", {}},
               {kAddLanguage, kRoot, u"French", {}, {}},
               {kRename, kUnit, u"Bounds", u"Logo4", {}},
               {kLanguageValue, kUnit, u"Logo4", u"FileName.French", u"\"other.png\""},
               {kAddLanguage, kRoot, u"French", {}, {}},
               {kTemplate, kUnit, u"01.Tulan", u"12.Bitmap", {}}},
              59 + 7919u},
        Known{"AnErrorANameOfNothingHidIsNoNewOne",
              false,
              {{kValue, kClass, u"prev", u"Default", u"Application::Icon"},
               {kMove, kClass, u"Caption", {}, {}},
               {kAddLanguage, kRoot, u"French", {}, {}},
               {kDelete, kUnit, u"Icon", {}, {}},
               {kRemoveLanguage, kRoot, u"French", {}, {}}},
              109 + 7919u},
        // The initialization stops at the first member whose value fails, in
        // the members' order: an error at a later member was hidden there
        // (seed 382).
        Known{"AnErrorAtALaterMemberWasHiddenInTheInitialization",
              false,
              {{kValue, kClass, u"Focus", u"Default", u"<5,5>"},
               {kTemplate, kClass, u"01.Tulan", u"02.Slot", {}},
               {kTemplate, kClass, u"01.Tulan", u"05.Array", {}},
               {kMove, kUnit, u"Icon", {}, {}},
               {kRename, kRoot, app, u"Delta0", {}},
               {kTemplate, kClass, u"01.Tulan", u"05.Array", {}}},
              382 + 7919u},
        // An override without origin under a super class cut and pasted
        // back is the same: the class is another entity of the same name
        // (seeds 1010, 1482, 1629, 1882).
        Known{"AnOverrideUnderASuperClassPastedBackIsTheSame",
              false,
              {{kTemplate, kUnit, u"01.Tulan", u"07.Class", {}},
               {kSuperClass, kUnit, app, {}, u"Application::Class"},
               {kMove, kUnit, u"Class", {}, {}},
               {kAddLanguage, kRoot, u"French", {}, {}}},
              1629 + 7919u},
        // A class keeps the errors of its code under a unit renamed: its
        // steps redo beside the rename (seed 142).
        Known{"AClassKeepsItsCodesErrorsUnderARenamedUnit",
              false,
              {{kCut, kClass, u"Caption", {}, {}},
               {kValue, kClass, u"prev", u"Description", u"Normal"},
               {kRename, kRoot, u"Linux", u"Icon1", {}},
               {kDelete, kClass, u"Bounds", {}, {}},
               {kMove, kClass, u"prev", {}, {}},
               {kPaste, kClass, {}, {}, {}},
               {kRename, kRoot, app, u"Label", {}},
               {kPackage, kRoot, u"Icon1", {}, u"Test.Linux.Index8"},
               {kCopy, kClass, u"Point1", {}, {}},
               {kAddLanguage, kRoot, u"French", {}, {}},
               {kPackage, kRoot, u"Icon1", {}, u"Test.Linux.Index8"},
               {kRemoveLanguage, kRoot, u"French", {}, {}},
               {kMove, kClass, u"prev1", {}, {}},
               {kCopy, kClass, u"prev1", {}, {}}},
              142 + 7919u},
        // An override renamed away from its origin keeps the place of the
        // name of nothing its value holds: its redo is no new problem (seed 2049).
        Known{"AnOverrideRenamedAwayFromItsOriginKeepsItsNameOfNothing",
              false,
              {{kRename, kRoot, app, u"Bounds", {}},
               {kValue, kClass, u"KeyAnswer", u"Default", u"Application::Icon"},
               {kAddLanguage, kRoot, u"German", {}, {}},
               {kRename, kClass, u"KeyAnswer", u"Color", {}},
               {kRename, kClass, u"Color", u"Delta0", {}}},
              2049 + 7919u},
        // Seeds 310, 1135 and 1766 of the wide draws: a class is the same by its
        // entity or by its name in its unit, either: its code's errors under
        // the name it had are those it has under its name of now.
        Known{"AClassIsTheSameUnderTheNameItHadBeforeItsRenameWasUndone",
              false,
              {{kRename, kUnit, app, u"Logo", {}}, {kMove, kClass, u"Caption", {}, {}}, {kUndo, kUnit, {}, {}, {}}},
              310 + 7919u},
        // Seed 1722 of the wide draws: where the profile did not resolve, the
        // code of no class was known, and an undo there may meet what the
        // code has.
        Known{"AStateWhoseProfileDoesNotResolveHidesTheCodesErrors",
              false,
              {{kCut, kClass, u"Label", {}, {}},
               {kDelete, kClass, u"SetCaption", {}, {}},
               {kSuperClass, kUnit, app, {}, u"Views::Text"},
               {kUndo, kClass, {}, {}, {}}},
              1722 + 7919u},
        Known{"AMoveUndoneAlongTheRunsAfterItsClasssRenameWasUndone",
              false,
              {{kDelete, kClass, u"Caption", {}, {}},
               {kRename, kUnit, app, u"OnGetBounds", {}},
               {kMove, kClass, u"SetCaption", {}, {}},
               {kUndo, kUnit, {}, {}, {}}},
              1766 + 7919u},
        Known{"AValueMovedWithItsObjectAfterItsClasssRenameWasUndone",
              false,
              {{kValue, kClass, u"Logo", u"Point3", u"3"},
               {kRename, kUnit, app, u"OnGetBounds", {}},
               {kMove, kClass, u"Logo", {}, {}},
               {kUndo, kUnit, {}, {}, {}}},
              1135 + 7919u},
        // Seed 1473 of the wide draws: an override without origin that the state
        // an undo of another editor led to had comes back with that state.
        Known{"AnOverrideWithoutOriginComesBackWithTheStateAnotherEditorsUndoLedTo",
              false,
              {{kSuperClass, kUnit, app, {}, u"12"},
               {kRename, kUnit, app, u"Delta0", {}},
               {kDelete, kClass, u"Bounds", {}, {}},
               {kSuperClass, kUnit, u"Delta0", {}, u"Views::Text"},
               {kUndo, kClass, {}, {}, {}}},
              1473 + 7919u},
        // Seed 826 of the wide draws: a step's own state whose profile did not
        // resolve hid the code's errors its undo leaves again.
        Known{"AStepsOwnStateWhoseProfileDidNotResolveHidesTheCodesErrors",
              false,
              {{kCopy, kRoot, u"Linux", {}, {}},
               {kValue, kRoot, u"Linux", u"ApplicationName", u"Application::Icon"},
               {kMove, kClass, u"Caption", {}, {}},
               {kRemoveProfile, kRoot, u"Linux", {}, {}},
               {kCopy, kUnit, u"Icon", {}, {}},
               {kRename, kClass, u"Label", u"Delta0", {}}},
              826 + 7919u},
        // A value written as it stands changes nothing: a step before it
        // still runs in the state it left (seed 599, drawn wide).
        Known{"AValueWrittenAsItStandsIsNoRunSince",
              false,
              {{kAddLanguage, kRoot, u"French", {}, {}},
               {kRename, kRoot, u"French", u"Icon", {}},
               {kLanguageValue, kUnit, u"Icon", u"FileName.Icon", u"\"other.png\""},
               {kRename, kRoot, u"Icon", u"Logo", {}},
               {kLanguageValue, kUnit, u"Icon", u"FileName.Logo", u"\"other.png\""},
               {kUndo, kRoot, {}, {}, {}}},
              599 + 7919u},
        // A step that puts a member in or takes it out knows what the
        // profiles name of it: in the state its last run left, its undo
        // brings back only what that state had (seed 2343, drawn wide).
        Known{"AnUndoOfAPasteBringsBackWhatAProfileNamedWithoutIt",
              false,
              {{kValue, kRoot, u"Linux", u"ApplicationClass", u"Application::Icon"},
               {kCopy, kClass, u"Visible", {}, {}},
               {kMove, kUnit, u"Icon", {}, {}},
               {kCopy, kRoot, u"Linux", {}, {}}},
              2343 + 7919u}),
    [](const ::testing::TestParamInfo<Known>& info) { return std::string(info.param.name); });

// The class editor does not write back what it held of a member over what
// a rename in the unit's editor adapted meanwhile.
TEST(UndoSequences, AChangeInTheClassKeepsWhatARenameInItsUnitAdapted) {
  Project project;
  ASSERT_EQ(project.Run({kRename, kUnit, u"Icon", u"Label", {}}), 1);
  ASSERT_EQ(project.Run({kValue, kClass, u"Logo", u"Bounds", u"<1,2,3,4>"}), 1);
  auto* bitmap = dynamic_cast<VValue*>(project.storage.FindTag(VPath(u"Application::Application.Logo.Bitmap.Default")));
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(Text(bitmap->GetValue()), "Application::Label");
}

TEST(UndoSequences, InitDoneAndReInitKeepTheirNames) {
  Project project;
  const std::string before = project.Text();
  EXPECT_EQ(project.Run({kRename, kClass, u"Init", u"Delta", {}}), 0);
  EXPECT_EQ(project.Errors(),
            std::vector<std::string>{"Error: " + Text(VClassShell::KeepsNameMessage.Format(u"Init", u"Delta"))});
  EXPECT_EQ(project.Text(), before);
}

TEST(UndoSequences, ABrickTakesARectangleOnly) {
  Project project;
  const std::string before = project.Text();
  for (const char16_t* value : {u"3", u"", u"Application::Icon"}) {
    EXPECT_EQ(project.Run({kValue, kUnit, u"Icon", u"Brick", value}), 0) << Text(value);
    EXPECT_EQ(project.Errors().size(), 1u) << Text(value);
  }
  EXPECT_EQ(project.Text(), before);
  EXPECT_EQ(project.Run({kValue, kUnit, u"Icon", u"Brick", u"<0,0,100,40>"}), 1);
}

// A name made for a copy reads back from the saved project; an accessor that
// cannot take its property's new name is left out with the reason.
TEST(UndoSequences, NamesMadeByAPasteReadBack) {
  ExampleCopy copy;
  const VString file = copy.File();
  const std::u16string property = u"P" + std::u16string(VScanner::MaxToken - 6, u'p');
  {
    Project project(copy);
    ASSERT_EQ(project.ok, 1);
    ASSERT_EQ(project.Run({kRename, kUnit, u"Icon", longestName, {}}), 1);
    ASSERT_EQ(project.Run({kCopy, kUnit, longestName, {}, {}}), 1);
    ASSERT_EQ(project.Run({kTemplate, kClass, u"01.Tulan", u"03.Property", {}}), 1);
    ASSERT_EQ(project.Run({kRename, kClass, u"Property", property, {}}), 2);
    // The copy's accessors would be one character too long.
    VCourier courier;
    for (const std::u16string& name : {property, u"OnGet" + property, u"OnSet" + property})
      ASSERT_EQ(project.Members(kClass)->CopyToCourier(V(name), &courier), 1);
    project.Errors();
    ASSERT_EQ(project.Paste(kClass, courier), 1);
    const std::vector<std::string> refused = project.Errors();
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0], "Fatal error: " + Text(VMembersEnumIfc::VPasteCourier::MsgNameTooLong.Format(
                                                 VString(u"OnGet") + V(property), VString(u"OnGet") + V(property) + u"1")));
    project.session->Flush();
    ASSERT_EQ(project.storage.Save(VFile(file)), 1);
  }
  VLogSink sink;
  OwnProgramStorage storage(&sink, copy.Program());
  ASSERT_EQ(storage.Load(VFile(file)), 1);
  for (const std::u16string& name : {longestName, longestName.substr(0, longestName.size() - 1) + u"1"})
    EXPECT_NE(storage.FindTag(VPath(u"Application::" + V(name))), nullptr);
  EXPECT_NE(storage.FindTag(VPath(u"Application::Application." + V(property) + u"1")), nullptr);
  for (const std::string& message : Messages(sink))
    EXPECT_TRUE(message.rfind("Error", 0) && message.rfind("Fatal", 0)) << message;
}

}  // namespace


// --- Pastes -------------------------------------------------------------------

namespace {

// A member made by a paste keeps what the Editor stored into it: undoing the
// drop and its placement and redoing both brings the method back as it was,
// not as the template made it.
TEST(UndoSequences, APastedMethodKeepsItsStoredBodyThroughUndoAndRedo) {
  Project project;
  VShell* cls = project.shells[kClass];
  const std::string before = project.Text();
  // Dropped from the Gallery onto the composer: the paste, then its placement.
  VCourier courier = project.Template(u"01.Tulan", u"01.Method");
  ASSERT_EQ(cls->GetMainShell()->Cmd(new VMembersEnumIfc::VPasteCourier(
                courier, project.Members(kClass)->GetMembersCount(), VMembersEnumIfc::dmCopy, VPoint(100, 100))),
            1);
  VShell* method = project.session->OpenShell(u"Application::Application.Method");
  ASSERT_NE(method, nullptr);
  // Ctrl+Enter in the Editor.
  method->Focus(1);
  ASSERT_EQ(FindCodeSourceIfc(method)->ChangeCodeDirect(u"Label.String = \"X\";"), 1);
  method->Focus(0);
  const std::string stored = project.Text();
  ASSERT_NE(stored.find("    Label.String = \"X\";"), std::string::npos);
  for (int i = 0; i < 2; ++i) cls->Undo();
  EXPECT_EQ(cls->CanUndo(), 0);
  EXPECT_EQ(project.Text(), before);
  for (int i = 0; i < 2; ++i) cls->Redo();
  EXPECT_EQ(project.Text(), stored) << Difference(project.Text(), stored);
  EXPECT_EQ(project.Errors(), std::vector<std::string>{});
}

// A member signed as inherited that overrides nothing where it is pasted
// becomes a member of its own with the type, arguments and value of the
// member it was copied from, or is refused with the reason: the class loads
// afterwards either way.
TEST(UndoSequences, APastedOverrideBecomesAMemberOfItsOwn) {
  struct Case {
    const char* name;
    std::u16string copied;  // a member the class's own copy takes, or the text of one
    std::string wanted;     // a line of the class afterwards, or the message
  };
  const std::string refused = Text(VClassShell::NoOriginMessage.Format(
      u"Nowhere", u"Application::Application", GetEntityIdText(IdVARI)));
  const Case cases[] = {
      {"the class's own copy of Init", u"Init", "  method void Init1( arg handle aArg )"},
      {"the text of the override Init", u"inherited method Init()\n{\n  Label.String = \"Y\";\n}\n",
       "  method void Init1( arg handle aArg )\n  {\n    Label.String = \"Y\";\n  }"},
      {"the text of the override Bounds", u"inherited property Bounds = <1,2,3,4>;\n",
       "  property rect Bounds1 = <1,2,3,4>;"},
      {"an override of nothing", u"inherited var Nowhere = 1;\n", "Fatal error: " + refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project;
    const std::string before = project.Text();
    VCourier courier;
    if (c.copied.find(u' ') == std::u16string::npos) {
      ASSERT_EQ(project.Members(kClass)->CopyToCourier(V(c.copied), &courier), 1);
    } else {
      VMemoryStream text;
      text.WriteString(u"$version 10.00\n\n" + V(c.copied));
      text.SetPosition(0);
      courier.LoadContent(&text, &project.sink);
    }
    const int pasted = project.Paste(kClass, courier);
    const std::string after = project.Text();
    auto* cls = static_cast<VClassShell*>(project.shells[kClass]);
    if (c.wanted.rfind("Fatal", 0) == 0) {
      EXPECT_EQ(pasted, 0);
      EXPECT_EQ(project.Errors(), std::vector<std::string>{c.wanted});
      EXPECT_EQ(after, before);
      continue;
    }
    EXPECT_EQ(pasted, 1);
    EXPECT_NE(after.find(c.wanted), std::string::npos) << after;
    EXPECT_EQ(after.find("inherited method Init1"), std::string::npos);
    cls->ReloadGroupClass();
    cls->Restart();
    for (const std::string& error : project.Errors()) ADD_FAILURE() << error;
  }
}

}  // namespace

// --- The running instance -------------------------------------------------------

namespace {

// The class editor's running instance follows a change made in any editor
// that breaks it: the log tells at once, and once, what fails; the change's
// undo brings the instance back without an error.
TEST(UndoSequences, TheRunningInstanceFollowsAChangeThatBreaksIt) {
  struct Case {
    const char* name;
    Step step;
    std::string error;  // the start of the error the change brings
  };
  const Case cases[] = {
      {"a platform package that does not exist",
       {kPackage, kRoot, u"Linux", {}, u"Test.Missing.RGBA8888"},
       "Fatal error: Can not create the prototyping environment."},
      {"a resource the class uses deleted", {kDelete, kUnit, u"Icon", {}, {}},
       "Error: Unknown definition 'Application::Icon' found."},
      {"an object that Init uses deleted", {kDelete, kClass, u"Label", {}, {}},
       "Error: Unknown identifier 'Label' found."},
      {"a bitmap given a missing file", {kValue, kUnit, u"Icon", u"FileName", u"missing.png"},
       "Error: The file 'missing.png' specified in the attribute 'FileName'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project;
    auto* cls = static_cast<VClassShell*>(project.shells[kClass]);
    // A running instance shows a live object of the class.
    auto live = [cls] { return cls->IsValid() && cls->GetPrimaryObject().View().starts_with(u"@"); };
    ASSERT_TRUE(live());
    project.Errors();
    ASSERT_EQ(project.Run(c.step), 1);
    const std::vector<std::string> errors = project.Errors();
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                            [&](const std::string& error) { return error.rfind(c.error, 0) == 0; }),
              1)
        << ::testing::PrintToString(errors);
    EXPECT_EQ(std::set<std::string>(errors.begin(), errors.end()).size(), errors.size())
        << ::testing::PrintToString(errors);
    EXPECT_FALSE(live());
    // Nothing is told twice: a command that touches nothing the instance
    // uses leaves it alone.
    ASSERT_EQ(project.Run({kAddLanguage, kRoot, u"Czech", {}, {}}), 1);
    project.shells[kRoot]->Undo();
    EXPECT_EQ(project.Errors(), std::vector<std::string>{});
    project.shells[c.step.where]->Undo();
    EXPECT_EQ(project.Errors(), std::vector<std::string>{});
    EXPECT_TRUE(live());
  }
}

}  // namespace

// --- Member order -------------------------------------------------------------

namespace {

// A deleted member comes back where it stood among its neighbours even when
// the class was resolved anew in between: the unit's editor changed the
// super class while the class editor deleted, and undoes first.
TEST(UndoSequences, ADeletedMemberComesBackBetweenItsNeighbours) {
  Project project;
  const std::string before = project.Text();
  ASSERT_EQ(project.Run({kValue, kUnit, app, u"SuperClass", u"Application::Icon"}), 1);
  ASSERT_EQ(project.Run({kDelete, kClass, u"Logo", {}, {}}), 1);
  project.shells[kUnit]->Undo();
  project.shells[kClass]->Undo();
  EXPECT_EQ(project.Text(), before) << Difference(project.Text(), before);
}

}  // namespace

// --- Undo out of order ----------------------------------------------------------

namespace {

// Two editors change different definitions; each undoes its own step, the
// first editor first, and a step that waits for the other's is taken after
// it: the text before both comes back and the project resolves.
TEST(UndoSequences, UndoOutOfOrderBringsBackWhatEachStepChanged) {
  struct Case {
    const char* name;
    Steps steps;
  };
  const Case cases[] = {
      {"an override made by a value, then the super class changed",
       {{kValue, kClass, u"Owner", u"Description", u"#FF8000FF"},
        {kValue, kUnit, app, u"SuperClass", u"Core::Timer"}}},
      {"an override renamed, then a super class that does not exist",
       {{kRename, kClass, u"Bounds", u"Color", {}}, {kValue, kUnit, app, u"SuperClass", u"Nowhere::Thing"}}},
      {"an override deleted, then a super class that does not have it",
       {{kDelete, kClass, u"Bounds", {}, {}}, {kValue, kUnit, app, u"SuperClass", u"<5,5>"}}},
      {"the application class renamed, then the platform package changed",
       {{kRename, kUnit, app, u"Board", {}}, {kPackage, kRoot, u"Linux", {}, u"Test.Linux.Index8"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExampleCopy copy;
    Project project(copy);
    ASSERT_EQ(project.ok, 1);
    const std::string before = project.Text();
    project.Errors();
    std::vector<std::pair<Where, int>> undos;
    for (const Step& step : c.steps) {
      const int k = project.Run(step);
      ASSERT_GT(k, 0) << step.Describe();
      undos.emplace_back(step.where, k);
    }
    // A step that waits for the other editor's is taken after it.
    for (size_t at = 0; at < undos.size(); ++at) {
      auto [where, k] = undos[at];
      while (k > 0 && Undo(project.shells[where])) --k;
      if (k > 0 && at + 1 < undos.size()) undos.emplace_back(where, k);
    }
    EXPECT_EQ(project.Text(), before) << Difference(project.Text(), before);
    EXPECT_EQ(Resolve(project), "");
  }
}

}  // namespace
