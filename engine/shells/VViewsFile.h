#pragma once

#include "foundation/VGenerator.h"
#include "foundation/VTextFileScanner.h"
#include "shells/VViews.h"

class VBreakpoints;
class VLogSink;

// Reads the session file: version, session attributes, views, breakpoints.
// An error is logged as a fatal error located in the file and ends the
// step it happened in; what was read before it stays.
class VViewsReader : public VTextFileScanner {
public:
  static constexpr int VersionMajor = 1;
  static constexpr int VersionMinor = 0;

  static const VString MsgIdentifierExpected;
  static const VString MsgConstantExpected;
  static const VString MsgDelimiterExpected;
  static const VString MsgWrongVersion;
  static const VString MsgMissingSemicolon;
  static const VString MsgDuplicateAttr;
  static const VString MsgDuplicateView;
  static const VString MsgEmptyView;
  static const VString MsgMissingDoubleColon;

  // The stream holds UTF-16 text; stream and sink (may be null) stay the caller's.
  VViewsReader(VStream* stream, VLogSink* sink, const VFile& file);

  // Each answers 1, or 0 after a logged error.
  using VTextFileScanner::ReadVersion;
  int ReadAttrs(VViewsAttrs* attrs);
  int ReadViews(VViews* views);
  int ReadBreakpoints(VBreakpoints* breakpoints);

protected:
  int IsKnownVersion(const VString& major) const override;
  // Null when no attribute line comes next or the line is faulty.
  VViewsAttr* Attr();
  VView* View();
  VPath ViewPath();
  // 0 for a breakpoint whose line the file cannot mean; it is skipped.
  int Breakpoint(VBreakpoints* breakpoints);
};

// Writes the session file's text as UTF-16 into its stream; the caller
// converts it to the file's form.
class VViewsWriter : public VGenerator {
public:
  static constexpr int VersionMajor = 1;
  static constexpr int VersionMinor = 0;

  VViewsWriter(VStream* stream, VLogSink* sink);

  // Each answers 1, or 0 after logging the stream's failure.
  int WriteVersion();
  int WriteAttrs(VViewsAttrs* attrs);
  int WriteViews(VViews* views);
  int WriteBreakpoints(VBreakpoints* breakpoints);

protected:
  void Attr(VViewsAttr* attr);
  void View(VView* view);
  void Breakpoint(int line, const VPath& path);

private:
  template <class F>
  int Step(F&& write);
  // A blank line is owed before whatever part follows.
  void Part();

  VLogSink* sink_;
  int32_t blankLine_ = 0;
};
