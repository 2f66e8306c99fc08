/*
 * Answers the settings queries of VEnvironmentIfc from public fields, so a test can set the
 * profile, screen or application by plain assignment. The getters read the fields at each call, so
 * a change takes effect at once. Macros live in a map that owns their values; SetMacro fills it
 * and FindMacro searches it.
 */
#pragma once

#include <map>
#include <memory>
#include <string>

#include "build/VEnvironmentIfc.h"
#include "model/VAttribute.h"

// An environment with settings chosen by the test.
struct SettingsEnvironment : VEnvironmentIfc {
  VString profile{u"Demo"};
  VString platform{u"Test.Linux.RGBA8888"};
  VString bitmapsMode{u"Compressed"};
  VString stringsMode{u"Compressed"};
  VPoint screenSize{480, 272};
  VString orientation{u"Normal"};
  VPath appClass{u"Application::Application"};
  VString appTitle{u"\"Demo\""};
  VString appName{u"DemoApp"};
  VFile projectFile;
  std::map<std::u16string, std::unique_ptr<VValue>> macros;

  void SetMacro(const VString& name, const VString& value) {
    // Setting a name again destroys its former value, so a pointer that FindMacro gave out for
    // that name must not be used afterwards.
    macros[std::u16string(name.View())] = std::make_unique<VValue>(u"Default", value, 0);
  }

  VString GetProfile() const override { return profile; }
  VString GetPlatform() const override { return platform; }
  VString GetBitmapsMode() const override { return bitmapsMode; }
  VString GetStringsMode() const override { return stringsMode; }
  VValue* FindMacro(const VString& name) override {
    auto found = macros.find(std::u16string(name.View()));
    // An unknown macro gives null. Otherwise the map keeps ownership and the caller only borrows
    // the value.
    return found == macros.end() ? nullptr : found->second.get();
  }
  VPoint GetScreenSize() const override { return screenSize; }
  VString GetOrientation() const override { return orientation; }
  VPath GetAppClass() const override { return appClass; }
  VString GetAppTitle() const override { return appTitle; }
  VString GetAppName() const override { return appName; }
  VFile GetProjectFile() const override { return projectFile; }
};
