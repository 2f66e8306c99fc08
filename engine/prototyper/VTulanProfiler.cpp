/*
 * Turns clock readings into call counts and times per name and writes them out as a table. A
 * counter is started, may be suspended and resumed in pairs, and is ended; its figures then go to
 * the item of that name, made on first use. The list prints what it has gathered when it is
 * destroyed, with shares taken from the main entry's gross time.
 */
#include "prototyper/VTulanProfiler.h"

#include <time.h>

#include <charconv>

#include "foundation/VFileStream.h"
#include "foundation/VModule.h"
#include "foundation/VStream.h"

const VString VTulanProfilerList::MainEntry(u"<MAIN>");

namespace {
// Milliseconds per clock unit, fixed on first use: the clock counts
// nanoseconds whatever its resolution.
double Factor() {
  static const double factor = 1000.0 / 1e9;
  return factor;
}

// The number with that many decimals, never in the locale's form.
VString Fixed(double value, int decimals) {
  char buffer[64];
  // to_chars writes no closing zero, so the length comes from the end pointer it returns.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return VString::FromUtf8(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}
}  // namespace

double VPerfCounter::GetTime() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec)) * Factor();
}

void VPerfCounter::Start() {
  gross = 0;
  net = 0;
  mark = GetTime();
}

// The stretch since mark counts for both totals, and mark moves on so that Resume can add the
// pause to gross alone. With Start at 0, Suspend at 5, Resume at 8 and End at 10, gross is 5 + 3 +
// 2 = 10 and net is 5 + 2 = 7.
void VPerfCounter::Suspend() {
  const double now = GetTime();
  const double d = now - mark;
  mark = now;
  gross += d;
  net += d;
}

void VPerfCounter::Resume() {
  const double now = GetTime();
  gross += now - mark;
  mark = now;
}

void VPerfCounter::End() {
  const double d = GetTime() - mark;
  gross += d;
  net += d;
}

void VTulanProfilerItem::Add(const VPerfCounter& counter) {
  ++calls;
  grossTotal += counter.gross;
  netTotal += counter.net;
}

VString VTulanProfilerItem::Format(double reference) const {
  VString line = VString::Int(calls) + u"\t" + Fixed(netTotal, 4) + u"\t" + Fixed(netTotal * 100 / reference, 2) +
                 u"%\t" + GetName() + u"\n";
  // Decimal commas in both numbers.
  for (int replaced = 0, at = 1; replaced < 2; ++replaced) {
    // The call count has no point, so the first two points belong to the two numbers and later
    // ones in the name stay. For example, 3 calls with net 1.5 against a reference of 6 give 3,
    // 1,5000 and 25,00%.
    at = line.Find(u'.', at);
    if (at < 0) break;
    line = line.Left(at) + u"," + line.Middle(at + 1, line.Length() - at - 1);
  }
  return line;
}

VTulanProfilerList::~VTulanProfilerList() {
  // Printing reads the items, so it comes before they are deleted.
  if (GetCount()) Print(GetReportFile());
  DeleteAll();
}

VFile VTulanProfilerList::GetReportFile() {
  VFile file(u"tulanprofiler.txt");
  file.SetDirectory(VModule::GetExePath().GetPath());
  return file;
}

VTulanProfilerItem* VTulanProfilerList::Find(const VString& name) const {
  const int index = IndexOf(name);
  return index >= 0 ? At(index) : nullptr;
}

void VTulanProfilerList::Add(const VString& name, const VPerfCounter& counter) {
  VTulanProfilerItem* item = Find(name);
  if (!item) {
    item = new VTulanProfilerItem(name);
    VNamedList::Add(item);
  }
  item->Add(counter);
}

void VTulanProfilerList::Print(const VFile& file) const {
  const VTulanProfilerItem* main = Find(MainEntry);
  // Without a main entry the reference is 1, and the share column shows the net time times 100.
  const double reference = main ? main->grossTotal : 1.0;
  if (!GetCount()) return;
  try {
    VMemoryStream text(4096);
    for (int i = 0; i < GetCount(); ++i)
      if (At(i) != main) text.WriteString(At(i)->Format(reference));
    text.SetPosition(0);
    VFileStream out(file, VStream::amWrite);
    VStream::Unicode2Ansi(out, text);
    // Closing inside the try block lets an exception from it end in the same handler as one from
    // writing.
    out.Close();
  } catch (...) {
    // A profile that cannot be written is no reason to disturb the studio.
  }
}
