#pragma once

#include <memory>

#include "build/VCodeMetrics.h"
#include "build/VEmitter.h"
#include "build/VEnvironmentIfc.h"
#include "foundation/VDate.h"
#include "foundation/VHtmlGenerator.h"

class VLogSink;

// The HTML page that closes a profile's build: the settings it was built
// with, the estimated memory per content type, the detail tables of the code
// metrics and the generated files with their sizes.
class VBuildReport {
public:
  // Where the page's links point; neutral addresses of our own choosing.
  static const VString DocumentationAddress;
  static const VString ProductSite;
  static const VString MakerName;
  static const VString MakerSite;
  static const VString Authors[2];
  static const VString Notice;

  // The stream and the log are not owned.
  VBuildReport(VStream* stream, VLogSink* log);
  VBuildReport(const VBuildReport&) = delete;
  VBuildReport& operator=(const VBuildReport&) = delete;
  virtual ~VBuildReport();

  // The profile, platform and conversion modes are read from the
  // environment; null lists count as empty.
  void WriteReport(VEnvironmentIfc* environment, VEmitters* emitters, VCompletedEmitters* completed,
                   VCodeMetrics* metrics);

  // The time the page names as the date of code generation; by default the
  // time the report was made.
  void SetDate(const VDate& date) { date_ = date; }

protected:
  void WriteHead();
  void WriteFoot();
  void WriteSummaryHead();
  void WriteSummaryFoot();
  // Title and description are HTML; the value too, so callers escape texts.
  void WriteSummaryInfo(const VString& title, const VString& description, const VString& value);
  void WriteSummarySize(const VString& title, const VString& description, int bytes);
  void WriteSummaryHint(const VString& text);
  void WriteCodeMetrics(VCodeMetrics* list, const VString& id, const VString& firstHeader);
  void WriteFiles(VEmitters* emitters, VCompletedEmitters* completed);

private:
  // A text on a line of its own.
  void Line(const VString& text);
  void Cell(const VString& text, int header);
  void SummaryRow(const VString& cls, const VString& title, const VString& description, const VString& value);

  std::unique_ptr<VHtmlGenerator> generator_;
  [[maybe_unused]] VLogSink* log_;
  VDate date_;
};
