#pragma once

#include <gtest/gtest.h>

#include "MachineContexts.h"

// A machine over a model of the classes Core::Root and Core::View, run on a
// fiber of its own as in the studio.
struct MachineTest : ::testing::Test {
  TestModel model;
  VOperators operators;
  TestMachineContext context{model, operators};
  VLogSink log;
  VMachine::VMonitor* monitor = nullptr;
  VLogSink* machineLog = &log;
  VPath view;
  int tests = 0;

  MachineTest() {
    LoadInstantOperators(&operators);
    model.Add(u"Core", tokUnit);
    model.Add(u"Core::Root", tokClass, u"Core::Root");
    model.Add(u"Core::View", tokClass, u"Core::View").super = u"Core::Root";
    model.Add(u"Core::View.Owner", tokVariable, u"Core::View");
    model.Add(u"Core::View.Count", tokVariable, u"int32");
    model.Add(u"Core::View.Width", tokProperty, u"int32");
    model.Method(u"Core::View.OnGetWidth", u"return pure Width;", u"int32", {}, {}, tokOnGet).autoCoded = 1;
    model.Method(u"Core::View.OnSetWidth", u"pure Width = value;", VString(), {u"value"}, {u"int32"}, tokOnSet)
        .autoCoded = 1;
    view = model.NewObject(u"Core::View");
  }

  // An outermost call on the interpreter fiber.
  VString Call(const VPath& object, const VString& name, const VStringVector& arguments = VStringVector(),
               const VPath& scope = VPath(u"Core::View")) {
    VMachine machine(&context, monitor, &operators, machineLog);
    VFiber::InitFibers();
    VFiber fiber;
    int done = 0;
    VString result = InvokeOnFiber(fiber, machine, object, name, scope, arguments, &done);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(machine.GetDepth(), 0);
    EXPECT_EQ(machine.GetCurrentFrame(), nullptr);
    return result;
  }
  // Declares Core::View.name with the body and calls it on the view.
  VString Run(const VString& body, const VString& type = VString(), const VStringVector& arguments = VStringVector()) {
    // A new name each time: the context keeps every tree it translated.
    VString name = VString(u"Test") + VString::Int(++tests);
    model.Method(VString(u"Core::View.") + name, body, type);
    VString result = Call(view, name, arguments);
    EXPECT_EQ(TranslationErrors(), "") << body.ToUtf8();
    return result;
  }
  std::string TranslationErrors() const {
    std::string errors;
    for (int i = 0; i < context.translationLog.GetCount(0); ++i)
      if (context.translationLog.At(i, 0)->GetLogClass() != VLogWarning::logClass)
        errors += context.translationLog.At(i, 0)->GetMsg().ToUtf8() + "\n";
    return errors;
  }
  std::vector<LoggedItem> Runtime() const { return Items(log, 0); }
  // The run-time log holds exactly this one message at that line.
  void ExpectOneMessage(const std::string& text, int line) const {
    std::vector<LoggedItem> items = Runtime();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, text);
    EXPECT_EQ(items[0].line, line);
  }
};
