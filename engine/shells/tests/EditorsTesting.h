#pragma once

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../foundation/tests/TempFolder.h"
#include "ShellTesting.h"
#include "build/VBuilder.h"
#include "build/VBuilderMgr.h"
#include "foundation/VStream.h"
#include "model/VTemplateFile.h"
#include "shells/Shells.h"

// The project, unit and class editors over a copy of the example, driven
// as the studio's panels drive them.

// A copy of the example, open with its project, unit and class editors, each
// with a panel attached and in focus, as the studio keeps them.
class Editors {
public:
  // `edit` changes the copy's files before the project opens.
  explicit Editors(const std::function<void(const TempFolder&)>& edit = {}) {
    CopyExample(folder);
    if (edit) edit(folder);
    file = folder.Text("Example/Hello.kvp");
    ok = storage.Load(VFile(file));
    sink.Clear(0);
    session = std::make_unique<VSession>(&storage, &sink);
    root = session.get();
    unit = Open(u"Application");
    cls = Open(u"Application::Application");
  }
  ~Editors() { session.reset(); }

  VShell* Open(const VString& path) {
    VShell* shell = session->OpenShell(path);
    if (!shell) return nullptr;
    panels.push_back(std::make_unique<VHandler>());
    shell->Attach(panels.back().get());
    shell->Focus(1);
    return shell;
  }

  int Rename(VShell* shell, const VString& from, const VString& to) {
    return shell->Cmd(new VMembersEnumIfc::VRenameMember(from, to, 1));
  }

  std::string Text() { return SavedProjectText(session.get(), storage); }

  // The messages of the classes given ("Error", "Warning", ...) since the last call.
  std::vector<std::string> Logged(std::initializer_list<const char*> classes = {"Error", "Fatal error"}) {
    std::vector<std::string> found;
    for (const std::string& message : Messages(sink))
      for (const char* kind : classes)
        if (message.rfind(std::string(kind) + ": ", 0) == 0) found.push_back(message);
    sink.Clear(0);
    return found;
  }

  // The class's instance starts anew, as at its next reload.
  std::vector<std::string> Reloaded() {
    auto* shell = static_cast<VClassShell*>(cls);
    shell->ReloadGroupClass();
    shell->Restart();
    return Logged();
  }

  int Paste(VShell* shell, const char* folderName, const char* name) {
    VMemoryStream text(4096);
    VTemplateFile(VFile(VString::FromUtf8(std::string(KORVANE_FIXTURES "/gallery/") + folderName + ".KVGF/" + name +
                                          ".KVG")))
        .Load(&text);
    VCourier courier;
    courier.LoadContent(&text, &sink);
    VMembersEnumIfc* members = FindMembersEnumIfc(shell);
    return shell->Cmd(new VMembersEnumIfc::VPasteCourier(courier, members->GetMembersCount(), VMembersEnumIfc::dmCopy));
  }

  // Saves the project and opens it anew; what went wrong.
  std::vector<std::string> SavedAndOpened(VStorage& again, VLogSink& log) {
    session->Flush();
    if (!storage.Save(VFile(file))) return Logged();
    std::vector<std::string> wrong;
    if (!again.Load(VFile(file))) wrong.push_back("not opened");
    for (const std::string& message : Messages(log))
      for (const char* kind : {"Error: ", "Fatal error: ", "Warning: "})
        if (message.rfind(kind, 0) == 0) wrong.push_back(message);
    return wrong;
  }

  TempFolder folder;
  VString file;
  VLogSink sink;
  OwnProgramStorage storage{&sink, ProgramFolder(folder)};
  std::vector<std::unique_ptr<VHandler>> panels;
  std::unique_ptr<VSession> session;
  VShell* root = nullptr;
  VShell* unit = nullptr;
  VShell* cls = nullptr;
  int ok = 0;
};

// The project editor adds a language, as a paste from the Gallery does.
inline int AddLanguage(Editors& e, const VString& name) {
  VMemoryStream text;
  text.WriteString(u"$version 10.00\n\n$rect <160,60,300,100>\nlanguage " + name + u";\n");
  text.SetPosition(0);
  VCourier courier;
  courier.LoadContent(&text, &e.sink);
  return e.root->Cmd(new VMembersEnumIfc::VPasteCourier(courier, FindMembersEnumIfc(e.root)->GetMembersCount(),
                                                        VMembersEnumIfc::dmCopy));
}

// A copy of a member of the editor's entity pasted beside it, as Ctrl+C and
// Ctrl+V give it.
inline int Copy(VShell* shell, const VString& member) {
  VCourier courier;
  VMembersEnumIfc* members = FindMembersEnumIfc(shell);
  if (!members->CopyToCourier(member, &courier)) return 0;
  return shell->Cmd(new VMembersEnumIfc::VPasteCourier(courier, members->GetMembersCount(), VMembersEnumIfc::dmCopy));
}

// F8 on the saved project: the build's messages.
inline std::vector<std::string> Build(const VString& file, const VString& profile, const VFile& program) {
  VLogSink sink;
  OwnProgramStorage storage(&sink, program);
  if (!storage.Load(VFile(file))) return {"not opened"};
  VBuilderMgr manager(&storage, VStringVector(profile), &sink);
  manager.Start();
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (!manager.IsDone() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return Messages(sink);
}


// What the project as saved logs when it is opened fresh and checked for its
// first profile as F8 checks it: why it does not save or load, or the
// errors of its references. The project's folder is written "<project>".
inline std::vector<std::string> ResolveErrors(VShell* session, OwnProgramStorage& storage) {
  session->Flush();
  if (!storage.Save(storage.GetProjectFile())) return {"the project was not saved"};
  VLogSink sink;
  OwnProgramStorage fresh(&sink, storage.GetProgramPath());
  if (!fresh.Load(storage.GetProjectFile())) return {"the project does not load"};
  // Opened as the studio opens it, then built as far as F8 checks it.
  VSession opened(&fresh, &sink);
  if (VEntity* profile = VEntity::FindNext(fresh.GetTree(), IdPROF, nullptr))
    VBuilder(&fresh, profile->GetName(), &sink).Init();
  const std::string folder = Text(storage.GetProjectFile().GetDirectory());
  std::vector<std::string> errors;
  for (std::string message : Messages(sink)) {
    if (message.rfind("Error", 0) && message.rfind("Fatal", 0)) continue;
    for (size_t at; !folder.empty() && (at = message.find(folder)) != std::string::npos;)
      message.replace(at, folder.size(), "<project>");
    errors.push_back(message);
  }
  return errors;
}

// Hears every refusal of an undo or a redo, in any core, while it lives.
class Refusals : public VCore::VObserver {
public:
  Refusals() { VCore::AttachObserver(this); }
  ~Refusals() { VCore::DetachObserver(this); }
  Refusals(const Refusals&) = delete;
  Refusals& operator=(const Refusals&) = delete;
  void OnShellEvent(VShell*, VEvent* event) override {
    if (auto* refused = dynamic_cast<VCore::VOnRefused*>(event)) texts.push_back(Text(refused->text));
  }
  std::vector<std::string> texts;
};

// One undo (redo) of the editor: false when it was refused.
inline bool Undo(VShell* shell) {
  Refusals refusals;
  shell->Undo();
  return refusals.texts.empty();
}
inline bool Redo(VShell* shell) {
  Refusals refusals;
  shell->Redo();
  return refusals.texts.empty();
}

// Every step of the editor back (forward), up to one that is refused; the
// number of steps taken.
inline int UndoAll(VShell* shell) {
  int steps = 0;
  while (shell->CanUndo() && Undo(shell)) ++steps;
  return steps;
}
inline int RedoAll(VShell* shell) {
  int steps = 0;
  while (shell->CanRedo() && Redo(shell)) ++steps;
  return steps;
}
