/*
 * Lets a test call intrinsics by name and read what they logged. The modules object is built over
 * the operators and the log, Call finds an intrinsic among those operators and runs it, and
 * Messages filters the log by class.
 */
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "foundation/VLogSink.h"
#include "operators/Operators.h"
#include "prototyper/VIntrinsic.h"
#include "prototyper/VIntrinsicsModule.h"

// The package that holds GraphicsEngine.kvi and Demo.kvi.
inline const VString kTestPackage(u"Test.Linux.RGBA8888");

inline VStringVector Args(std::initializer_list<VString> values) {
  VStringVector vector(static_cast<int>(values.size()));
  int i = 0;
  for (const VString& value : values) vector.Set(i++, value);
  return vector;
}

// Operators, a log and the intrinsics modules of one package.
struct IntrinsicsWorld {
  VOperators operators;
  VLogSink log;
  // Declared after the operators and the log, whose addresses it is given, so it is destroyed
  // before them.
  std::unique_ptr<VIntrinsicsModules> modules;

  explicit IntrinsicsWorld(const VString& package, const VStringVector& folders = VStringVector(),
                           const VStringVector& filters = VStringVector()) {
    modules = std::make_unique<VIntrinsicsModules>(package, folders, &operators, filters, nullptr, &log);
  }

  VString Call(const VString& name, const VStringVector& arguments = VStringVector()) {
    // Callers pass the bare name: Sin is looked up as Sin().
    VOperator* op = operators.Find(name + u"()");
    // An unknown name throws, so the test fails with that name instead of calling through a null
    // pointer.
    if (!op) throw std::runtime_error("no intrinsic " + name.ToUtf8());
    return op->Call(arguments);
  }

  // The messages of one log class, in order.
  std::vector<std::string> Messages(const VString& logClass) const {
    std::vector<std::string> found;
    for (int i = 0; i < log.GetCount(0); ++i)
      if (log.At(i, 0)->GetLogClass() == logClass) found.push_back(log.At(i, 0)->GetMsg().ToUtf8());
    return found;
  }
};
