#pragma once

#include <memory>

#include "foundation/VLogSink.h"
#include "model/Model.h"
#include "shells/VMethodShell.h"

class QObject;

QObject* NewEditCtrlExTest();
QObject* NewArgumentsListTest();
QObject* NewCodeInspectorTest();
QObject* NewCodeInspectorFrameTest();

class VMainFrame;
// The prototype of the frame: whether one runs, the body of a method as the
// running prototype holds it (empty when not loaded), and closing its
// window (true once it is gone).
bool IsPrototypeRunning(VMainFrame& frame);
VString PrototypeBody(VMainFrame& frame, const VString& method);
bool ClosePrototype(VMainFrame& frame);
// True once no prototyper window is left.
bool PrototypeWindowGone();

// A member with attributes below the owner, which owns it.
inline VEntity* AddEntity(VTag* owner, const char16_t* name, int kind,
                          std::initializer_list<std::pair<VString, VString>> attrs = {}) {
  auto* entity = new VEntity(name, kind, 0);
  owner->Add(entity, nullptr);
  for (const auto& [attr, value] : attrs) entity->Add(new VAttribute(attr, value), nullptr);
  return entity;
}

// A project with App::Base::Calc( aX int32, aY string ) returning int32,
// the slot Clicked and the inline code App::Helpers.
struct CodeProject {
  class ProjectShell : public VShell {
  public:
    ProjectShell(VStorage* storage, VLogSink* sink) : storage_(storage), sink_(sink) {}
    VStorage* GetStorage() const override { return storage_; }
    VLogSink* GetLogSink() const override { return sink_; }
    VString GetProfile() override { return u"Prof"; }

  private:
    VStorage* storage_;
    VLogSink* sink_;
  };

  VStorage storage{nullptr};
  VLogSink sink;
  ProjectShell project{&storage, &sink};
  VUnitEntity* app = nullptr;
  VEntity* base = nullptr;
  VEntity* calc = nullptr;
  VLogic* body = nullptr;
  VEntity* helpers = nullptr;
  VLogic* inlineText = nullptr;

  explicit CodeProject(const char16_t* code = u"return aX;") {
    AddEntity(storage.GetTree(), u"Prof", IdPROF);
    app = new VUnitEntity(u"App");
    storage.GetTree()->Add(app, nullptr);
    base = AddEntity(app, u"Base", IdCLAS);
    calc = AddEntity(base, u"Calc", IdMETH, {{AttrReturnType, u"int32"}});
    AddEntity(calc, u"aX", IdARGU, {{AttrType, u"int32"}});
    AddEntity(calc, u"aY", IdARGU, {{AttrType, u"string"}});
    body = new VLogic(AttrLogic, code);
    calc->Add(body, nullptr);
    helpers = AddEntity(app, u"Helpers", IdINLI);
    inlineText = new VLogic(AttrLogic, u"$if x\nint y;");
    helpers->Add(inlineText, nullptr);
  }
  VMethodShell* Method(VEntity* method) {
    auto* shell = new VMethodShell(method);
    project.Attach(shell);
    shell->Focus(1);
    return shell;
  }
  VInlineShell* Inline() {
    auto* shell = new VInlineShell(helpers);
    project.Attach(shell);
    shell->Focus(1);
    return shell;
  }
};
