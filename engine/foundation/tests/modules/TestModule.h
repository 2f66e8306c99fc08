#pragma once

// What the test modules saw of the engine, written through the engine data.
struct TestModuleProbe {
  int inits = 0;
  int links = 0;
  int linkedModules = 0;  // entries of the last context array
  int unlinks = 0;
  int dones = 0;
  void* doneContext = nullptr;
};
