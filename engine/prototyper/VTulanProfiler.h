#pragma once

#include <cstdint>

#include "foundation/VFile.h"
#include "foundation/VList.h"
#include "foundation/VString.h"

// A stopwatch in milliseconds on the monotonic high-resolution clock. Gross
// time runs from Start on; net time leaves out what lies between Suspend and
// Resume.
class VPerfCounter {
public:
  static double GetTime();

  void Start();
  void Suspend();
  void Resume();
  void End();

  double gross = 0;
  double net = 0;
  double mark = 0;
};

// The totals of one method: how often it was measured and how long it took.
class VTulanProfilerItem : public VNamedItem {
public:
  explicit VTulanProfilerItem(const VString& name) : VNamedItem(name) {}
  VTulanProfilerItem(const VTulanProfilerItem& other) = default;

  void Add(const VPerfCounter& counter);
  // The report line: calls, net total, net total as a share of the reference,
  // name; tab-separated with decimal commas and a line feed.
  VString Format(double reference) const;

  int32_t calls = 0;
  double grossTotal = 0;
  double netTotal = 0;
};

// The entries by method name. The entry "<MAIN>" gives the 100 % of the
// report and is not printed. The report goes into "tulanprofiler.txt" beside
// the program when the list goes, and only when it holds entries.
class VTulanProfilerList : public VNamedList {
public:
  static const VString MainEntry;

  VTulanProfilerList() : VNamedList(0) {}
  // The header only: a copy starts without entries.
  VTulanProfilerList(const VTulanProfilerList&) : VNamedList(0) {}
  VTulanProfilerList& operator=(const VTulanProfilerList&) { return *this; }
  ~VTulanProfilerList() override;

  VTulanProfilerItem* At(int index) const { return static_cast<VTulanProfilerItem*>(VList::At(index)); }
  VTulanProfilerItem* Find(const VString& name) const;
  void Add(const VString& name, const VPerfCounter& counter);
  // Writes nothing for an empty list; a failing write is dropped silently.
  void Print(const VFile& file) const;

  static VFile GetReportFile();
};
