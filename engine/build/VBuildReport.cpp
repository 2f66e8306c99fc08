/*
 * Writes the code generation report of a build as one HTML page. WriteReport drives it: it splits
 * the metrics by content type, writes the page head, a summary table, one detail table for each
 * non-empty group and the foot with the sorting script. Everything goes through the one
 * generator_, so elements have to be left in the reverse order of entering them. Style selectors,
 * script, link targets and table ids depend on each other by plain text, so a change to one of
 * them has to be carried through to the others.
 */
#include "build/VBuildReport.h"

#include <cstdint>

// The addresses and names that the page links to and credits. They are
// placeholders of our own, kept together here.
constinit const VString VBuildReport::DocumentationAddress{u"https://docs.korvane.example"};
constinit const VString VBuildReport::ProductSite{u"https://www.korvane.example"};
// WriteFoot puts the maker, the authors and the notice into the page unescaped, so a character
// with a meaning in HTML has to be written as an entity here.
constinit const VString VBuildReport::MakerName{u"Ombrel Systems"};
constinit const VString VBuildReport::MakerSite{u"https://www.ombrel.example"};
constinit const VString VBuildReport::Authors[2] = {VString(u"the Korvane engine team"),
                                                    VString(u"the Korvane studio team")};
constinit const VString VBuildReport::Notice{u"Copyright Ombrel Systems. All rights reserved."};

namespace {

constexpr int kWrapColumn = 80;

// Each row holds a selector and its properties, separated by a bar and without semicolons;
// WriteHead splits them and adds the semicolons. A value can therefore not contain a bar itself.
// The selectors count on the markup written below: the DIV classes Summary, CodeMetrics and Files,
// the row class HintRow, the order of columns, and the total as the last row.
const char16_t* const kStyles[][2] = {
    {u"*", u"margin: 0|padding: 0|box-sizing: border-box|-moz-box-sizing: border-box"},
    {u"html", u"background-color: #FFFFFF"},
    {u"body",
     u"font-family: Segoe UI, Segoe, Helvetica Neue, Helvetica, Tahoma, Verdana, Arial, sans-serif|margin-left: 0em|"
     u"margin-right: 0em|-webkit-font-smoothing: antialiased"},
    {u"div.CodeMetrics table, div.Files table",
     u"border-collapse: collapse|margin-left: auto|margin-right: auto|margin-top: 2em|margin-bottom: 2em|"
     u"border-spacing: 0"},
    {u"div.CodeMetrics th, div.Files th",
     u"border: 1px solid #DDDDDD|background-color: #F4F4F4|padding: 0.5em|-webkit-touch-callout: none|"
     u"-webkit-user-select: none|-khtml-user-select: none|-moz-user-select: none|-ms-user-select: none|"
     u"user-select: none|cursor: pointer|color: #666666"},
    {u"div.CodeMetrics th:hover, div.Files th:hover", u"border: 1px solid #CCCCCC|background-color: #E4E4E4"},
    {u"div.CodeMetrics th:active, div.Files th:active",
     u"border: 1px solid #BBBBBB|background-color: #C4C4C4|color: #000000"},
    {u"div.CodeMetrics td, div.Files td",
     u"border: 1px solid #DDDDDD|padding-left: 0.5em|padding-right: 0.5em|padding-top: 0.25em|"
     u"padding-bottom: 0.25em"},
    {u"div.CodeMetrics tr:nth-child(odd), div.Files tr:nth-child(odd)", u"background-color: #F8F8F8"},
    {u"div.CodeMetrics tr td:nth-child(3)", u"text-align: right"},
    {u"div.CodeMetrics tr td:nth-child(2)", u"text-align: center"},
    {u"div.Files tr td:nth-child(2)", u"text-align: center"},
    {u"div.Files tr td:nth-child(3)", u"text-align: right"},
    {u"div.CodeMetrics tr:last-child, div.Files tr:last-child", u"font-size: 100%|font-weight: bold"},
    {u"div.CodeMetrics tr:last-child td, div.Files tr:last-child td", u"padding: 0.5em"},
    {u"div.Summary", u"margin-left:  2em|margin-right: 2em"},
    {u"div.Summary table",
     u"border-collapse: collapse|margin-left: auto|margin-right: auto|margin-top: 2em|margin-bottom: 2em|"
     u"border-spacing: 0"},
    {u"div.Summary tr p:nth-child(1)", u"line-height: 180%|margin-top: -0.3em"},
    {u"div.Summary tr p:nth-child(2)", u"margin-top: -0.5em|margin-bottom: 0.2em"},
    {u"div.Summary td", u"padding-left: 0.5em|padding-right: 0.5em|padding-top: 0.3em|padding-bottom: 0.3em"},
    {u"div.Summary td p:nth-child(1)", u"padding-top: 0.25em|padding-bottom: 0.25em"},
    {u"div.Summary td p:nth-child(2)", u"color: #999999|padding-top: 0.25em|font-size: 80%|line-height: 145%"},
    {u"div.Summary tr td:nth-child(1)", u""},
    {u"div.Summary tr td:nth-child(2)", u"text-align: right"},
    {u"th", u"font-weight: normal"},
    {u"div.Summary tr", u"border-top: 1px solid #DDDDDD|border-bottom: 1px solid #DDDDDD"},
    {u"div.Summary tr.HintRow p",
     u"padding-top: 1em|padding-bottom: 1em|line-height: 145%|color: #FF0000|font-size: 80%"},
    {u"div.footer",
     u"height: 4em|background-color: #FFFFFF|margin-top: 1em|margin-bottom: 2em|padding-top: 0em|text-align: center"},
    {u"div.footer p.footer-1",
     u"margin-bottom: 0.1em|font-size: 80%|padding-top: 1em|color: #999999|line-height: 145%"},
    {u"div.footer p.footer-2",
     u"margin-top: 0.1em|margin-bottom: 0.1em|font-size: 80%|color: #999999|line-height: 145%"},
    {u"div.footer p.footer-3",
     u"margin-top: 0.1em|padding-bottom: 2em|font-size: 80%|color: #999999|line-height: 145%"},
    {u"div.Caption", u"margin-top: 3em|padding-bottom: 0em|text-align: center"},
    {u"div.Caption p:nth-child(1)", u"font-size: 180%|color: #000000"},
    {u"div.Caption p:nth-child(2)", u"margin-top: 0.5em|font-size: 100%|color: #999999"},
    {u"a.LocalLink",
     u"text-decoration: none|border-radius: 0.5em|padding-top: 0.0em|padding-bottom: 0.15em|padding-left: 0.5em|"
     u"padding-right: 0.5em|margin-left: 2em|border: 1px solid #E4E4E4|background-color: #F8F8F8|color: #888888|"
     u"font-size: 80%"},
    {u"a.LocalLink:hover", u"border: 1px solid #CCCCCC|background-color: #E4E4E4|color: #444444"},
    {u"a.LocalLink:active", u"border: 1px solid #BBBBBB|background-color: #C4C4C4|color: #000000"},
};

// Sorts a table by the clicked column: numbers as numbers, other texts by
// the locale; the header row stays first and the total row last.
const char16_t* const kScript[] = {
    u"if (!Array.from) {",
    u"  Array.from = function (list) {",
    u"    var result = [];",
    u"    for (var i = 0; i != list.length; i++)",
    u"      result.push(list[i]);",
    u"    return result;",
    u"  };",
    u"}",
    u"function cellText(cell) {",
    u"  var text = cell.innerText !== undefined ? cell.innerText : cell.textContent;",
    u"  return (text || '').trim();",
    u"}",
    u"Array.from(document.getElementsByTagName('TH')).forEach(function (th) {",
    u"  th.addEventListener('click', function () {",
    u"    var body = th.parentNode.parentNode;",
    u"    var rows = Array.from(body.rows);",
    u"    rows.shift();",
    u"    var total = rows.pop();",
    u"    var column = Array.from(th.parentNode.cells).indexOf(th);",
    u"    var descending = th.getAttribute('data-order') !== 'descending';",
    u"    th.setAttribute('data-order', descending ? 'descending' : 'ascending');",
    u"    rows.sort(function (a, b) {",
    u"      var x = cellText(a.cells[column]), y = cellText(b.cells[column]);",
    u"      var order = x !== '' && y !== '' && !isNaN(x) && !isNaN(y) ? x - y : x.localeCompare(y);",
    u"      return descending ? -order : order;",
    u"    });",
    u"    rows.forEach(function (row) { body.appendChild(row); });",
    u"    if (total) body.appendChild(total);",
    u"  });",
    u"});",
};

// The page may carry a fragment, as in platform-package#4, since it is simply appended to the
// address after a slash. Neither page nor text is escaped. The quote character surrounds the
// address, so the address must not contain it.
VString Link(const VString& page, const VString& text, char16_t quote = u'"') {
  VString q(quote, 1);
  return VString(u"<a href=") + q + VBuildReport::DocumentationAddress + u"/" + page + q + u">" + text + u"</a>";
}

// Follows directly on a text begun with kUsageFor, hence the leading blank: the two read as usage
// for Classes only, then the link. %0 is the id of the detail table to jump to and must equal the
// id given to WriteCodeMetrics.
const VString kLocalLink{u" only <a class=LocalLink href='#%0'>Show&nbsp;detailed&nbsp;list</a>"};
const VString kUsageFor{u"Estimated memory (flash) usage for "};

}  // namespace

VBuildReport::VBuildReport(VStream* stream, VLogSink* log)
    : generator_(std::make_unique<VHtmlGenerator>(stream, kWrapColumn)), log_(log) {}

VBuildReport::~VBuildReport() = default;

// Expects finished HTML, because titles and descriptions bring their own links, breaks and
// entities. Texts from the model or the environment have to pass VHtmlGenerator::Escape before
// they get here.
void VBuildReport::Line(const VString& text) {
  generator_->Put(text);
  generator_->SoftNewLine(1);
}

// Writes from the document type to the caption and leaves BODY open for WriteFoot to close. The
// lines carry their indentation in the text, so this has to run before WriteReport raises the
// indent of the generator.
void VBuildReport::WriteHead() {
  VHtmlGenerator& g = *generator_;
  for (const char16_t* text : {u"<!DOCTYPE HTML PUBLIC>", u"<HTML>", u"<HEAD>",
                               u"  <META http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">",
                               u"  </META>", u"  <TITLE>Korvane Code Generation Report</TITLE>", u"  <STYLE>"})
    g.NewLine(text);
  for (const auto& style : kStyles) {
    g.NewLine(VString(u"    ") + style[0]);
    g.NewLine(u"    {");
    VString properties(style[1]);
    // Cuts the properties at the bars. For "margin: 0|padding: 0", 20 characters long, the first
    // round finds the bar at 9, writes "margin: 0;" and goes on at 10. The second finds none,
    // takes the rest up to 20, and from becomes 21, which ends the loop. An empty text skips the
    // loop and gives a rule with empty braces.
    for (int from = 0; from < properties.Length();) {
      int end = properties.Find(u'|', from);
      if (end < 0) end = properties.Length();
      g.NewLine(VString(u"      ") + properties.Middle(from, end - from) + u";");
      from = end + 1;
    }
    g.NewLine(u"    }");
  }
  for (const char16_t* text : {u"  </STYLE>", u"</HEAD>", u"<BODY>", u"  <DIV CLASS=Caption>",
                               u"    <P>Code Generation Report</p>", u"    <P>created by Korvane Studio</p>",
                               u"  </DIV>", u""})
    g.NewLine(text);
}

void VBuildReport::WriteFoot() {
  VHtmlGenerator& g = *generator_;
  // Format fills the address into %0 and the visible text into %1. The address stands in single
  // quotes and must not contain one; the target opens the page in a new tab or window.
  auto site = [](const VString& address, const VString& text) {
    return VString(u"<a href='%0' target='_blank'>%1</a>").Format(address, text);
  };
  g.NewLine(u"    <div class='footer'>");
  g.NewLine(VString(u"      <p class='footer-1'>") + site(ProductSite, u"Korvane") + u" is a product of " +
            site(MakerSite, MakerName) + u"</p>");
  g.NewLine(VString(u"      <p class='footer-2'>Concept and implementation by <span class='autor'>") + Authors[0] +
            u"</span> and <span class='autor'>" + Authors[1] + u"</span></p>");
  g.NewLine(VString(u"      <p class='footer-3'><span>") + Notice + u"</span></p>");
  g.NewLine(u"    </div>");
  g.NewLine(u"    <SCRIPT>");
  // The script looks up the header cells as soon as it runs, so it has to stand after all tables.
  // Placed in the head it would find none, and no column could be sorted.
  for (const char16_t* line : kScript) g.NewLine(VString(u"      ") + line);
  g.NewLine(u"    </SCRIPT>");
  g.NewLine(u"  </BODY>");
}

// Opens the DIV and the table that the summary rows go into; no row may be written before this or
// after WriteSummaryFoot. The first argument is the id, the second the class that the styles
// select.
void VBuildReport::WriteSummaryHead() {
  generator_->EnterDIV(u"Summary", u"Summary");
  generator_->EnterTABLE();
}

void VBuildReport::WriteSummaryFoot() {
  generator_->LeaveTABLE();
  generator_->LeaveDIV();
}

// Writes one row of two cells: title and description on the left, the value on the right. The
// class names the row for the styles, which so far have a rule of their own for HintRow only.
void VBuildReport::SummaryRow(const VString& cls, const VString& title, const VString& description,
                              const VString& value) {
  VHtmlGenerator& g = *generator_;
  g.EnterTR(cls).EnterTD().EnterP();
  Line(title);
  g.LeaveP();
  // An empty description gets no paragraph at all, since the styles would give even an empty
  // second paragraph its own padding and margins.
  if (description.Length() != 0) {
    g.EnterP();
    Line(description);
    g.LeaveP();
  }
  g.LeaveTD().EnterTD();
  Line(value);
  g.LeaveTD().LeaveTR();
}

void VBuildReport::WriteSummaryInfo(const VString& title, const VString& description, const VString& value) {
  SummaryRow(u"InfoRow", title, description, value);
}

void VBuildReport::WriteSummarySize(const VString& title, const VString& description, int bytes) {
  // Rounds up to whole kilobytes, so anything above zero shows as at least 1 KB: 1 and 1024 bytes
  // give 1, 1025 gives 2048 / 1024 = 2, and 0 stays 0. The sum is 64-bit because adding 1023 to an
  // int near its maximum would overflow.
  int64_t kilobytes = (static_cast<int64_t>(bytes) + 1023) / 1024;
  SummaryRow(u"SizeRow", title, description, VString::Int(static_cast<long long>(kilobytes)) + u"&nbsp;KB");
}

// Unlike the other summary rows this one has a single cell and no value. Its class HintRow selects
// the small red print.
void VBuildReport::WriteSummaryHint(const VString& text) {
  VHtmlGenerator& g = *generator_;
  g.EnterTR(u"HintRow").Attr(u"colspan='2'").EnterTD().EnterP();
  Line(text);
  g.LeaveP().LeaveTD().LeaveTR();
}

// The choice of element matters beyond the looks: the script makes every TH clickable, so a table
// becomes sortable by having header cells. The summary uses plain cells only and stays in its
// order.
void VBuildReport::Cell(const VString& text, int header) {
  if (header)
    generator_->EnterTH();
  else
    generator_->EnterTD();
  Line(text);
  if (header)
    generator_->LeaveTH();
  else
    generator_->LeaveTD();
}

void VBuildReport::WriteCodeMetrics(VCodeMetrics* list, const VString& id, const VString& firstHeader) {
  // Without entries there is no table and no element with this id. WriteReport writes the link to
  // it under the same count test, so a link and its table appear or vanish together.
  if (!list || list->GetCount() == 0) return;
  VHtmlGenerator& g = *generator_;
  g.EnterDIV(id, u"CodeMetrics").EnterTABLE().EnterTR();
  Cell(firstHeader, 1);
  Cell(u"Content Type", 1);
  Cell(u"Size (Bytes)", 1);
  g.LeaveTR();
  for (int i = 0; i < list->GetCount(); ++i) {
    const VCodeMetric* metric = list->At(i);
    g.EnterTR();
    Cell(VHtmlGenerator::Escape(metric->GetMember()), 0);
    Cell(VHtmlGenerator::Escape(metric->GetContent()), 0);
    Cell(VString::Int(metric->GetCodeSize()), 0);
    g.LeaveTR();
  }
  // The script takes the last row out before sorting and puts it back at the end, and the styles
  // print it bold. Without this row the last metric would be treated as the total. The empty
  // middle cell keeps the sum in the size column.
  g.EnterTR();
  Cell(u"TOTAL", 0);
  Cell(VString(), 0);
  Cell(VString::Int(list->GetTotalCodeSize()), 0);
  g.LeaveTR().LeaveTABLE().LeaveDIV();
}

void VBuildReport::WriteFiles(VEmitters* emitters, VCompletedEmitters* completed) {
  // Null lists count as empty; from here on the two counts guard each use of the pointers.
  int open = emitters ? emitters->GetCount() : 0;
  int done = completed ? completed->GetCount() : 0;
  if (open == 0 && done == 0) return;
  VHtmlGenerator& g = *generator_;
  g.EnterDIV(u"Files", u"Files").EnterTABLE().EnterTR();
  Cell(u"Generated File Name", 1);
  Cell(u"File Type", 1);
  Cell(u"Size (Bytes)", 1);
  g.LeaveTR();
  // Takes the file and the size instead of an emitter, so both kinds of list can share it.
  auto row = [&](const VFile& file, int size) {
    g.EnterTR();
    Cell(VHtmlGenerator::Escape(file.GetPath()), 0);
    Cell(VHtmlGenerator::Escape(file.GetExtension()), 0);
    Cell(VString::Int(size), 0);
    g.LeaveTR();
  };
  // Files still held by open emitters come first, then the completed ones; a click on a header
  // mixes the two.
  for (int i = 0; i < open; ++i) row(emitters->At(i)->GetFile(), emitters->At(i)->GetSize());
  for (int i = 0; i < done; ++i) row(completed->At(i)->GetFile(), completed->At(i)->GetSize());
  g.EnterTR();
  Cell(u"TOTAL", 0);
  Cell(VString(), 0);
  // Each list's total is 32-bit; their sum need not be.
  int64_t total = static_cast<int64_t>(open ? emitters->GetTotalSize() : 0) + (done ? completed->GetTotalSize() : 0);
  Cell(VString::Int(static_cast<long long>(total)), 0);
  g.LeaveTR().LeaveTABLE().LeaveDIV();
}

// The environment is required, as its profile and platform are read without a test. The emitters,
// the completed emitters and the metrics may each be null.
void VBuildReport::WriteReport(VEnvironmentIfc* environment, VEmitters* emitters, VCompletedEmitters* completed,
                               VCodeMetrics* metrics) {
  // Stands in for missing metrics, so the filters, counts and totals below need no null test.
  VCodeMetrics none;
  if (!metrics) metrics = &none;
  VCodeMetrics bitmaps, bitmapPixels, fonts, fontPixels, classes, constants, strings, autoObjects, clut;
  // The filter texts are the content types under which metrics are looked up; a type without a
  // filter here gets no row or table of its own. Pixel data is collected apart from its resources,
  // because its presence decides about rows and wording further down.
  bitmaps.AddFiltered(metrics, u"Bitmap Resource");
  bitmapPixels.AddFiltered(metrics, u"Bitmap Resource Pixel");
  fonts.AddFiltered(metrics, u"Font Resource");
  fontPixels.AddFiltered(metrics, u"Font Resource Pixel");
  classes.AddFiltered(metrics, u"Class");
  constants.AddFiltered(metrics, u"Constants");
  strings.AddFiltered(metrics, u"Strings");
  autoObjects.AddFiltered(metrics, u"Autoobject");
  clut.AddFiltered(metrics, u"Global CLUT");
  // Brings the pixel entries in under the type of their resource, so that one row and one table
  // cover both. The separate pixel lists are still needed for the count tests below.
  bitmaps.AddReplaced(&bitmapPixels, u"Bitmap Resource");
  fonts.AddReplaced(&fontPixels, u"Font Resource");

  WriteHead();
  // Applies to the elements between head and foot only; those two indent their lines themselves,
  // so it is taken back before WriteFoot.
  generator_->Indent(2);
  WriteSummaryHead();
  WriteSummaryInfo(u"Version of Korvane Studio", VString(), u"10.00<BR>(build&nbsp;4461)");
  WriteSummaryInfo(u"Date of code generation", VString(), date_.Format(u"%d&nbsp;%b&nbsp;%Y<BR>%H:%M:%S"));
  WriteSummaryInfo(VString(u"Selected ") + Link(u"profile-member", u"Profile"),
                   u"The Profile contains configuration parameters affecting the code generation.",
                   VHtmlGenerator::Escape(environment->GetProfile()));
  WriteSummaryInfo(Link(u"platformpackage-attr", u"Platform Package") + u" name",
                   u"Identifies the Code Generator and Resource Converters used during the code generation.",
                   VHtmlGenerator::Escape(environment->GetPlatform()));
  // The conversion mode is of interest only if pixel data was converted; with images stored as
  // separate PNG files the row is left out.
  if (bitmapPixels.GetCount())
    WriteSummaryInfo(
        VString(u"Default ") + Link(u"formatofbitmapresources-attr", u"conversion mode") + u" of Bitmap Resources",
        VString(u"Controls how pixel data of Bitmap Resources are processed if no other mode has been specified for "
                u"the respective Bitmap Resource project member. See also the Bitmap Resource attribute ") +
            Link(u"mode-attr", u"Mode") + u".",
        VHtmlGenerator::Escape(environment->GetBitmapsMode()));
  if (strings.GetCount())
    WriteSummaryInfo(Link(u"formatofstringconstants-attr", u"Conversion mode") + u" of all String constants",
                     u"Controls how contents of string Constant members and string literals are processed.",
                     VHtmlGenerator::Escape(environment->GetStringsMode()));
  // The total is taken from the unfiltered metrics, so it includes types without a row of their
  // own. The rows need not add up to it for another reason too: each is rounded up, so two groups
  // of 1 byte show 1 KB each while their total of 2 bytes also shows 1 KB.
  if (metrics->GetCount()) {
    WriteSummarySize(u"Estimated total memory (flash) usage",
                     u"It includes the implementation (the logic) of your applicatin, constant data and resources.",
                     metrics->GetTotalCodeSize());
    WriteSummaryHint(
        VString(u"IMPORTANT: All memory (flash) usage values are roughly estimated.  The size of the resutling "
                u"binary depends on the target CPU architecture, your C/C++ compiler and the selected compiler "
                u"optimization modes. Also the estimated size does not include the ") +
        Link(u"platform-package#4", u"Runtime Environment", u'\'') + u", the " +
        Link(u"platform-package#3", u"Graphics Engine", u'\'') +
        u", the C standard library (libc), BSP, drivers, etc.. In order to get an exact size of the resulting "
        u"binary please evaluate the linker's MAP file.");
  }
  // From here on a group without entries gets no row. The id passed to kLocalLink has to match the
  // one used for the group's table further down.
  if (classes.GetCount())
    WriteSummarySize(kUsageFor + Link(u"class-member", u"Classes") + kLocalLink.Format(u"Classes"),
                     u"It includes the implementation (the logic) of the application.", classes.GetTotalCodeSize());
  if (constants.GetCount())
    WriteSummarySize(kUsageFor + Link(u"constant-member", u"Constants") + kLocalLink.Format(u"Constants"),
                     u"It includes all Constant members found in your project.", constants.GetTotalCodeSize());
  if (strings.GetCount())
    WriteSummarySize(kUsageFor + u"Strings" + kLocalLink.Format(u"Strings"),
                     u"It includes the converted contents of all string Constant members and string literals found "
                     u"in your project.",
                     strings.GetTotalCodeSize());
  if (autoObjects.GetCount())
    WriteSummarySize(kUsageFor + Link(u"autoobject-member", u"Autoobjects") + kLocalLink.Format(u"Autoobjects"),
                     u"It includes the initialization for all Autoobject members (global objects) found in your "
                     u"project.",
                     autoObjects.GetTotalCodeSize());
  // The size includes pixel data if there is any; the description is chosen by the same fact. The
  // fonts below work alike.
  if (bitmaps.GetCount())
    WriteSummarySize(
        kUsageFor + Link(u"bitmap-resource-member", u"Bitmap Resources") + kLocalLink.Format(u"BitmapResources"),
        bitmapPixels.GetCount()
            ? VString(u"It includes all Bitmap Resource members found in your project together with the converted "
                      u"pixel data.")
            : VString(u"It includes all Bitmap Resource members found in your project. The image contents are "
                      u"stored as separate PNG files."),
        bitmaps.GetTotalCodeSize());
  if (fonts.GetCount())
    WriteSummarySize(
        kUsageFor + Link(u"font-resource-member", u"Font Resources") + kLocalLink.Format(u"FontResources"),
        fontPixels.GetCount()
            ? VString(u"It includes all Font Resource members found in your project together with the converted "
                      u"glyph pixel data and metrics.")
            : VString(u"It includes all Font Resource members found in your project. The font information is "
                      u"stored as separate TTF (TrueType) files."),
        fonts.GetTotalCodeSize());
  // Has no link to a detailed list, because no table is written for this group.
  if (clut.GetCount())
    WriteSummarySize(u"Estimated memory (flash) usage for the global CLUT only",
                     u"It includes constant tables needed to map forth and back between 8-bit color indices and the "
                     u"corresponding RGBA color values.",
                     clut.GetTotalCodeSize());
  // Added in 64 bits, as two 32-bit totals can exceed an int. WriteSummarySize takes an int, so a
  // larger sum is cut to INT32_MAX and shows as 2097152 KB, while the table of files prints the
  // exact number.
  int64_t files = static_cast<int64_t>(emitters ? emitters->GetTotalSize() : 0) + (completed ? completed->GetTotalSize() : 0);
  WriteSummarySize(u"Total size of all generated files <a class=LocalLink href='#Files'>Show&nbsp;detailed&nbsp;list</a>",
                   u"It is the sum of all code files (e.g. C++, C, H, JS) and resource files (e.g. PNG) created "
                   u"during the code generation process.",
                   files > INT32_MAX ? INT32_MAX : static_cast<int>(files));
  WriteSummaryFoot();

  // The ids are the targets of the summary links. Constants and strings are listed by unit, the
  // other groups by project member, which is why the first heading differs.
  WriteCodeMetrics(&classes, u"Classes", u"Project Member Name");
  WriteCodeMetrics(&constants, u"Constants", u"Unit Name");
  WriteCodeMetrics(&strings, u"Strings", u"Unit Name");
  WriteCodeMetrics(&bitmaps, u"BitmapResources", u"Project Member Name");
  WriteCodeMetrics(&fonts, u"FontResources", u"Project Member Name");
  WriteCodeMetrics(&autoObjects, u"Autoobjects", u"Project Member Name");
  WriteFiles(emitters, completed);

  generator_->Indent(-2);
  WriteFoot();
}
