#pragma once

#include "foundation/VStringVector.h"
#include "shells/VProfilerIfc.h"
#include "shells/VProtoIfc.h"
#include "shells/VShell.h"

class VLogSink;
class VStorage;

// The shell of the prototyper window: the prototype interface of the
// session's debuggable prototype and its memory profiler. Profile, language
// and styles are fixed when it is made; later selections of the studio do
// not reach the running prototype.
class VProtoShell : public VShell, public VProtoIfc, public VProfilerIfc {
public:
  VProtoShell(VStorage* storage, const VString& profile, const VString& language, const VStringVector& styles,
              VHandler* handler, int colorStatistic, int trackUpdates, int classLoading, VLogSink* sink);
  // Ends the prototype while the profiler and the shell still hear its
  // last events.
  ~VProtoShell() override;

  // Feeds the profiler from a garbage collection before the handlers hear
  // of it.
  int OnEvent(VEvent* event) override;
  void OnDetach(VHandler* owner) override;
  // Never: a running prototype window would lose its shell. It goes by the
  // session's close or a detach.
  int Reclaim() override;
  VStorage* GetStorage() const override { return storage_; }
  VLogSink* GetLogSink() const override { return sink_; }
  VString GetProfile() override { return profile_; }
  VString GetLanguage() override { return language_; }
  VStringVector GetStyles() override { return styles_; }

  // The profiler's rows, not the attached handlers.
  using VProfilerIfc::GetCount;

  // The help keyword of a profiler row: the path of the nearest framework
  // class of the row's class; empty for the summary row and other classes.
  void GetHelpContext(int row, VString& out);

private:
  VStorage* storage_;
  VLogSink* sink_;
  VString profile_;
  VString language_;
  VStringVector styles_;
};
