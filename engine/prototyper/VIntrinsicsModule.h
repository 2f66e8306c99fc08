#pragma once

#include <cstdint>
#include <string>

#include "foundation/VModule.h"
#include "foundation/VString.h"
#include "foundation/VStringVector.h"
#include "prototyper/VIntrinsic.h"

class VColorStatistic;
class VLogSink;
class VOperators;
struct _XDibStruct;

// A native module whose functions become operators "name()" of the operator
// table while it is loaded. Exports beyond those of every module:
//   const XIntrinsicEntry* GetIntrinsicsTable();                    required
//   void InstallLogCall(LogFn log, void* sink);
//   void KvIntrinsicsProlog(void* context), KvIntrinsicsEpilog(void* context);
//   void KvConvertToDisplay(_XDibStruct*, uint32_t bitmap, int32_t x1, int32_t y1,
//                           int32_t x2, int32_t y2, void* context);
//   int32_t KvSupportOfColorStatistic();
//   void KvInstallColorStatisticCallback(ColorFn callback, void* statistic);
//   void KvEstimateMemoryUsage(int32_t flag, int32_t* p1, ..., int32_t* p7);
class VIntrinsicsModule : public VModule {
public:
  using VLogFn = void (*)(VLogSink* sink, const char16_t* text);
  using VColorFn = void (*)(uint32_t argb, void* statistic);

  static const VString ModuleType;
  static const VString ModuleExt;
  static const VString GraphicsEngine;
  static constexpr unsigned ModuleVersion = 0x00070000u;
  static const VString MsgAlreadyRegistered;

  // Throws VModule::VInvalidModule (and VIntrinsic::VInvalidIntrinsic) when
  // the module cannot be used; nothing it registered stays in the table.
  VIntrinsicsModule(const VFile& file, void* data, VOperators* operators, VLogSink* sink,
                    const std::string& hostPath = std::string());
  ~VIntrinsicsModule() override;

  // The file name without extension and without a bracketed part.
  VString GetName() const override;

  void Prolog();
  void Epilog();
  // Throws VModule::VInvalidModule when the module cannot convert.
  void ConvertToDisplay(_XDibStruct* surface, uint32_t bitmap, int x1, int y1, int x2, int y2);
  int DoesSupportColorStatistic();
  int InstallColorStatistic(VColorFn callback, VColorStatistic* statistic);
  void EstimateMemoryUsage(int flag, int* p1, int* p2, int* p3, int* p4, int* p5, int* p6, int* p7);

  // Adds a module's text to the sink as a run-time message, without the line
  // feeds at its end.
  static void LogProc(VLogSink* sink, const char16_t* text);

protected:
  void Register(VOperators* operators);
  void Deregister(VOperators* operators);
  void InstallLogCall(VLogSink* sink);
  const XIntrinsicEntry* GetIntrinsics() const;

private:
  VOperators* operators_;
  const void* base_ = nullptr;
  // Called around every entry into running code: looked up once, at load.
  void (*prolog_)(void*) = nullptr;
  void (*epilog_)(void*) = nullptr;
};

// The intrinsics modules of one prototyper, sorted by name, one per name:
// the project's folders first, then the platform package's folder and every
// folder above it up to the program folder, so a nearer module hides a farther
// one of the same name. Modules outside the program folder load only when the
// user trusts them; the decision is kept as marker files in the user's
// "Intrinsics" folder. Failures are logged, never thrown.
class VIntrinsicsModules : public VModules {
public:
  // 1 and more load, 0 and less refuse; 2 and -2 also keep the answer.
  using VLoadIntrinsicsProc = int (*)(const VFile& file, void* argument);

  static const VString MsgSuppressed;
  static const VString MsgLoading;
  static const VString MarkerDir;

  VIntrinsicsModules(const VString& package, const VStringVector& folders, VOperators* operators,
                     const VStringVector& filters, void* data, VLogSink* sink);
  ~VIntrinsicsModules() override;

  VIntrinsicsModule* At(int index) const { return static_cast<VIntrinsicsModule*>(VModules::At(index)); }
  VIntrinsicsModule* Find(const VString& name) const;
  VIntrinsicsModule* FindGraphicsEngine() const;

  void Prolog();
  void Epilog();

  static void InstallLoadIntrinsicsProc(VLoadIntrinsicsProc proc, void* argument);

protected:
  void LoadModules(const VFile& folder, const VStringVector& filters, void* data);
  void LoadModule(const VFile& file, void* data);
  // Asks the markers and the load callback; 1 to load.
  int IsTrusted(const VFile& file, int descriptor);

private:
  VOperators* operators_;
  VLogSink* sink_;
};
