/*
 * Reads and writes the session text: a version line, attributes, views with their own attributes,
 * and breakpoints. The read methods share one scanner position and each stops at the first keyword
 * it does not know, so they must be called in the order attributes, views, breakpoints. Syntax
 * errors that reach them end the read with 0. The writer produces the same grammar, with
 * blankLine_ carrying the spacing from one section to the next.
 */
#include "shells/VViewsFile.h"

#include <limits>
#include <memory>

#include "foundation/VLogSink.h"
#include "frontend/VBreakpoints.h"

// constinit has these strings ready before dynamic initialization starts, so static objects such
// as the table below can be built from them.
constinit const VString VViewsReader::MsgIdentifierExpected{u"Identifier expected."};
constinit const VString VViewsReader::MsgConstantExpected{u"Constant decimal number expected."};
constinit const VString VViewsReader::MsgDelimiterExpected{u"Delimiter '%0' expected."};
constinit const VString VViewsReader::MsgWrongVersion{
    u"Can not read the file, because of wrong version number. The content of the file is signed by $version %0.x "
    u"directive. But the Korvane can read only files signed with $version %1.x directive. Probably the file has been "
    u"written with an newer version of Korvane. Please verify this $version directive."};
constinit const VString VViewsReader::MsgMissingSemicolon{
    u"Missing ';' at the end of the line. Korvane expects that every line containing user defined values must be "
    u"terminated by a ';' sign. No other signs are allowed after the ';' sign. So the ';' sign must be the last sign "
    u"of the line. Please make sure the line ends with a ';' semicolon sign and try again."};
constinit const VString VViewsReader::MsgDuplicateAttr{
    u"The attribute '%0' is already defined in the session file '%1'. No duplicates allowed."};
constinit const VString VViewsReader::MsgDuplicateView{
    u"The view '%0' is already defined in the session file '%1'. No duplicates allowed."};
constinit const VString VViewsReader::MsgEmptyView{
    u"The view '%0' expects at least one attribute within the {} block."};
constinit const VString VViewsReader::MsgMissingDoubleColon{
    u"Missing '::' delimiter after '%0'. The delimiter is necessary to separate the names of the unit and the "
    u"definition."};

namespace {

const VString CommentBlock;

const VTextFileScanner::VTexts texts{CommentBlock, VViewsReader::MsgWrongVersion, VViewsReader::MsgIdentifierExpected,
                                     VViewsReader::MsgConstantExpected, VViewsReader::MsgDelimiterExpected};

}  // namespace

VViewsReader::VViewsReader(VStream* stream, VLogSink* sink, const VFile& file)
    : VTextFileScanner(stream, sink, file, texts, VersionMajor) {
  comments_ = 0;
}

// Files of the first drafts carry major 0 and read alike.
int VViewsReader::IsKnownVersion(const VString& major) const {
  return major == VString::Int(VersionMajor) || major == u"0";
}

int VViewsReader::ReadAttrs(VViewsAttrs* attrs) {
  try {
    SkipSpaceNL();
    for (;;) {
      // Taken before the attribute is read, so that a duplicate is reported at its start and not
      // behind it.
      VStringCursor at = GetCursor();
      std::unique_ptr<VViewsAttr> attr(Attr());
      // No further attribute: the keyword found here is left for the next section.
      if (!attr) return 1;
      if (attrs->Find(attr->GetName()))
        LogError(MsgDuplicateAttr.Format(attr->GetName(), file_.GetShortPath()), at);
      attrs->Add(attr.release());
      SkipSpaceNL();
    }
  } catch (const VSyntaxError&) {
    return 0;
  }
}

VViewsAttr* VViewsReader::Attr() {
  if (!TryKeyword(u"attr")) return nullptr;
  try {
    VString name = Identifier();
    // The short form without a value gives an attribute with empty text.
    if (TryDelimiter(u';')) return new VViewsAttr(name, VString());
    Delimiter(u'=');
    SkipSpace();
    VStringCursor start = GetCursor();
    // The value is the raw rest of the line, so it may hold semicolons itself: "attr a = x;y;"
    // gives "x;y". Just the last one is the terminator.
    VString line = ScanLine();
    int length = line.Length();
    // In files with CR LF line ends the CR is still part of the line and would hide the semicolon.
    if (length > 0 && line[length - 1] == u'\r') --length;
    if (length == 0 || line[length - 1] != u';') {
      // Points at the last character present: a value of 3 characters from column 10 is reported
      // at column 12. An empty one is reported where it should have begun.
      VStringCursor last = length > 0 ? VStringCursor(start.GetLine(), start.GetColumn() + length - 1, -1) : start;
      LogError(MsgMissingSemicolon, last);
    }
    return new VViewsAttr(name, line.Left(length - 1));
  } catch (const VSyntaxError&) {
    return nullptr;
  }
}

int VViewsReader::ReadViews(VViews* views) {
  try {
    SkipSpaceNL();
    for (;;) {
      VStringCursor at = GetCursor();
      std::unique_ptr<VView> view(View());
      if (!view) return 1;
      // Views are told apart by path alone, whatever their class.
      if (views->FindView(view->GetPath()))
        LogError(MsgDuplicateView.Format(view->GetPath(), file_.GetShortPath()), at);
      views->AddView(view.release());
      SkipSpaceNL();
    }
  } catch (const VSyntaxError&) {
    return 0;
  }
}

VView* VViewsReader::View() {
  if (!TryKeyword(u"view")) return nullptr;
  try {
    VString viewClass = Identifier();
    // The root view has no path in the text, as its class already implies it.
    VPath path = viewClass == VView::RootViewClass ? VPath::Root : ViewPath();
    auto view = std::make_unique<VView>(viewClass, path, VViewsAttrs());
    if (TryDelimiter(u';')) return view.release();
    Delimiter(u'{');
    SkipSpaceNL();
    VStringCursor at = GetCursor();
    std::unique_ptr<VViewsAttr> attr(Attr());
    // An empty block is refused; a view without attributes has to use the semicolon form above.
    if (!attr) LogError(MsgEmptyView.Format(path));
    while (attr) {
      if (view->attrs.Find(attr->GetName()))
        LogError(MsgDuplicateAttr.Format(attr->GetName(), file_.GetShortPath()), at);
      view->attrs.Add(attr.release());
      SkipSpaceNL();
      // Taken again after the blanks, so that the next duplicate is reported at its own attribute.
      at = GetCursor();
      attr.reset(Attr());
    }
    Delimiter(u'}');
    return view.release();
  } catch (const VSyntaxError&) {
    return nullptr;
  }
}

// Accepts the forms A, A::B, A.C and A::B.C. A single colon is reported as an incomplete
// delimiter.
VPath VViewsReader::ViewPath() {
  VString first = Identifier();
  VString path = first;
  if (TryDelimiter(u':')) {
    if (!TryDelimiter(u':')) LogError(MsgMissingDoubleColon.Format(first));
    path = path + VPath::DoubleColon + Identifier();
  }
  if (TryDelimiter(u'.')) path = path + VPath::Point + Identifier();
  return path;
}

int VViewsReader::ReadBreakpoints(VBreakpoints* breakpoints) {
  try {
    // The section is optional, so its absence is a success.
    if (!TryKeyword(u"breakpoints")) return 1;
    Delimiter(u'{');
    // The body runs before the test, so a block must hold at least one breakpoint.
    do {
      Breakpoint(breakpoints);
      SkipSpaceNL();
    } while (!IsEqual(u'}'));
    // The loop test merely looked at the brace; this consumes it.
    GetChar();
    return 1;
  } catch (const VSyntaxError&) {
    return 0;
  }
}

// Needs the full form A::B.C, unlike a view's path. The caller ignores the result, so a breakpoint
// with an unusable line is dropped and reading goes on behind its semicolon.
int VViewsReader::Breakpoint(VBreakpoints* breakpoints) {
  VString path = Identifier();
  Delimiter(u':');
  Delimiter(u':');
  path = path + VPath::DoubleColon + Identifier();
  Delimiter(u'.');
  path = path + VPath::Point + Identifier();
  VString digits = Constant();
  Delimiter(u';');
  // Lines count from 1 in the file; 0 or a number past the 32-bit range
  // names no line and would wrap.
  int64_t line = 0;
  // Stopping at the first value past the limit keeps the 64-bit sum from overflowing, however long
  // the number: for 99999999999 it ends after ten digits.
  for (int i = 0; i < digits.Length() && line <= std::numeric_limits<int32_t>::max(); ++i)
    line = line * 10 + (digits[i] - u'0');
  if (line < 1 || line > std::numeric_limits<int32_t>::max()) return 0;
  breakpoints->Add(static_cast<int>(line - 1), path);
  return 1;
}

// --- Writer --------------------------------------------------------------------

VViewsWriter::VViewsWriter(VStream* stream, VLogSink* sink) : VGenerator(stream, 81), sink_(sink) { SuppressWrap(); }

// Runs one section and turns a VException into a log entry and the result 0. Text put out before
// the failure is not taken back.
template <class F>
int VViewsWriter::Step(F&& write) {
  try {
    write();
    return 1;
  } catch (const VException& e) {
    if (sink_) {
      std::unique_ptr<VLogItem> item(new VLogFatalError(e, nullptr));
      sink_->Add(item.get(), -1);
      // Given up after Add has returned, so the item is still freed if Add throws.
      item.release();
    }
    return 0;
  }
}

void VViewsWriter::Part() {
  if (blankLine_) Put(u"\n");
  blankLine_ = 0;
}

int VViewsWriter::WriteVersion() {
  return Step([this] {
    Part();
    Put(VString(u"$version ") + VString::Int(VersionMajor) + u"." + VString::Int(VersionMinor) + u"\n");
    blankLine_ = 1;
  });
}

int VViewsWriter::WriteAttrs(VViewsAttrs* attrs) {
  return Step([this, attrs] {
    // Leaves blankLine_ alone, so an empty section adds no second gap.
    if (attrs->GetCount() == 0) return;
    Part();
    for (int i = 0; i < attrs->GetCount(); ++i) Attr(attrs->At(i));
    blankLine_ = 1;
  });
}

int VViewsWriter::WriteViews(VViews* views) {
  return Step([this, views] {
    for (int i = 0; i < views->GetViewsCount(); ++i) {
      // Set for each view, which puts a blank line before it whatever came earlier.
      blankLine_ = 1;
      Part();
      View(views->ViewAt(i));
    }
  });
}

int VViewsWriter::WriteBreakpoints(VBreakpoints* breakpoints) {
  return Step([this, breakpoints] {
    // An empty block would not be readable, since the reader expects an entry after the brace.
    if (breakpoints->GetCount() == 0) return;
    blankLine_ = 1;
    Part();
    Put(u"breakpoints\n{\n");
    for (int i = 0; i < breakpoints->GetCount(); ++i)
      Breakpoint(breakpoints->At(i)->GetLine(), breakpoints->At(i)->GetPath());
    Put(u"}\n");
  });
}

void VViewsWriter::Attr(VViewsAttr* attr) {
  VString text = VString(u"attr ") + attr->GetName();
  // An empty value takes the short form that the reader turns back into empty text. Others must be
  // free of line ends, which Set ensures, because the reader ends a value with its line.
  if (attr->value.Length() > 0) text = text + u" = " + attr->value;
  Put(text + u";\n");
}

void VViewsWriter::View(VView* view) {
  VString head = VString(u"view ") + view->GetViewClass();
  if (view->GetPath().Length() > 0) head = head + u" " + view->GetPath();
  // The reader refuses empty braces, hence the semicolon form.
  if (view->attrs.GetCount() == 0) {
    Put(head + u";\n");
    return;
  }
  Put(head + u"\n{\n");
  for (int i = 0; i < view->attrs.GetCount(); ++i) {
    Put(u"  ");
    Attr(view->attrs.At(i));
  }
  Put(u"}\n");
}

void VViewsWriter::Breakpoint(int line, const VPath& path) {
  // Undoes the reader's shift, so 11 is written as 12. The 64-bit sum keeps the largest line from
  // overflowing.
  Put(VString(u"  ") + path + u" " + VString::Int(static_cast<int64_t>(line) + 1) + u";\n");
}
