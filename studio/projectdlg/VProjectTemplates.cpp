/*
 * Fills and paints list boxes whose entries show an icon, a name and an info text for a project
 * file. VProjectEntries does the measuring, drawing and reporting of clicks; VProjectTemplates and
 * VExamples add their own rule for which folders give an entry. Their LoadFolder methods read the
 * texts and icons and pass them to AddEntry, which measures the entry for the present width.
 * MeasureEntry and DrawProjectEntry compute the same layout from shared helpers, so a change to
 * one must be made in the other.
 */
#include "projectdlg/VProjectTemplates.h"

#include <algorithm>

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "controls/DrawingHelpers.h"
#include "foundation/VException.h"
#include "foundation/VFileStream.h"
#include "foundation/VLogSink.h"
#include "frame/VQtText.h"
#include "imaging/VBitmapReader.h"

namespace {

struct EntryMetrics {
  int margin, iconWidth, iconHeight;
};

// The margin is scaled by the horizontal factor and is used above and below the content as well.
EntryMetrics MetricsOf(const QWidget* list) {
  return {VDpi::ScaleX(list, 8), VDpi::ScaleX(list, VProjectEntries::IconSize),
          VDpi::ScaleY(list, VProjectEntries::IconSize)};
}

// Qt breaks lines at a bare line feed.
QString ShownInfo(const VString& info) { return ToQString(info).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

int LineHeight(const QWidget* list) {
  const QFontMetrics metrics(CreateControlFont(FaceEmphasis), const_cast<QWidget*>(list));
  // The sample has a descender and capital umlauts, so the height suits names that reach far down
  // or far up.
  return metrics.boundingRect(QRect(), Qt::TextSingleLine, QString::fromUtf8("YyÄä")).height();
}

int InfoHeight(const QWidget* list, int width, const VString& info) {
  // Zero tells the layout that there is no info part.
  if (!info.Length()) return 0;
  const QFontMetrics metrics(CreateControlFont(FaceText), const_cast<QWidget*>(list));
  // A very narrow list can give a negative width, which is raised to 1. The rectangle's height of
  // 0 does not limit the result: the text wraps at the width and grows downwards.
  return metrics.boundingRect(QRect(0, 0, std::max(width, 1), 0), Qt::TextWordWrap, ShownInfo(info)).height();
}

// The last component of a folder path.
VString FolderName(const VFile& folder) {
  const VString& path = folder.GetPath();
  // For "/a/b" the last slash is at 2 and the length is 4, which leaves the one character "b".
  return path.Right(path.Length() - path.FindLast(u'/') - 1);
}

// Leading and trailing blanks, tabs and line ends go.
VString TrimSpace(const VString& text) {
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  int first = 0, last = text.Length();
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  // In a text of nothing but blanks, first runs up to last and the result is empty.
  return text.Middle(first, last - first);
}

bool IsFile(const VFile& file) { return file.Exists() && !file.IsDirectory(); }

}  // namespace

VProjectEntries::VProjectEntries(int maxIcons, QWidget* parent) : VListBox(parent), maxIcons_(maxIcons) {
  setFocusPolicy(Qt::StrongFocus);
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Sunken);
}

int VProjectEntries::AddEntry(const VFile& projectFile, const VString& name, const VString& info,
                              const VBitmap& icon) {
  // The height holds for the present viewport width; resizeEvent measures again when that changes.
  const int height = MeasureEntry(this, viewport()->width(), info, maxIcons_);
  return AddItem(std::make_unique<VItem>(projectFile, name, info, icon), height);
}

int VProjectEntries::MeasureEntry(const QWidget* list, int width, const VString& info, int maxIcons) {
  const EntryMetrics m = MetricsOf(list);
  const int lh = LineHeight(list);
  // The three margins are those left of the icon, between icon and text, and right of the text.
  const int dh = InfoHeight(list, width - 3 * m.margin - m.iconWidth, info);
  // With an info text the content is the name, an empty line and the info. A line height of 16 and
  // an info of 30 give 62, and with margins of 8 above and below 78, unless the icon is higher
  // than the content.
  const int content = dh > 0 ? dh + 2 * lh : lh;
  const int height = std::max(content, m.iconHeight) + 2 * m.margin;
  // A long info text does not stretch the entry past this limit; DrawProjectEntry clips what does
  // not fit.
  return std::min(height, maxIcons * m.iconHeight);
}

VString VProjectEntries::DisplayName(const VString& folderName) {
  const int dot = folderName.Find(u".");
  // Drops everything up to the first dot, so "01.Empty" shows as "Empty" and "1.a.b" as "a.b". A
  // name without a dot is shown whole.
  return dot < 0 ? folderName : folderName.Right(folderName.Length() - dot - 1);
}

bool VProjectEntries::ReadInfo(const VFile& file, VString& info) {
  VMemoryStream text(4096);
  try {
    VFileStream stream(file, VStream::amRead);
    VStream::Ansi2Unicode(text, stream);
  } catch (const VException&) {
    // The info is assigned only after reading has succeeded, so on failure the caller's text is
    // unchanged.
    return false;
  }
  // Writing has moved the position to the end of the text; it has to go back to the start before
  // the string is read.
  text.SetPosition(0);
  info = TrimSpace(text.ReadString().Convert2LFNL());
  return true;
}

VBitmap VProjectEntries::ReadIcon(const VFile& file) {
  VBitmap icon;
  try {
    VBitmapReaderGdiPlus reader(&icon, file);
    reader.Read();
  } catch (const VException&) {
    // Returns a fresh bitmap, because the reader may have begun to fill the other one. An empty
    // bitmap stands for "no icon".
    return VBitmap();
  }
  // Icons are not scaled: one of another size counts as missing, and a frame is drawn in its
  // place.
  if (icon.GetWidth() != IconSize || icon.GetHeight() != IconSize) return VBitmap();
  return icon;
}

void VProjectEntries::DrawItem(QPainter& painter, const QRect& rect, int, VListBoxItem* item, bool selected) {
  painter.fillRect(rect, ToQColor(GetSysColor(this, ColorWindow)));
  // The cast relies on the list holding VItem objects, as AddEntry creates them.
  const auto* entry = static_cast<VItem*>(item);
  DrawProjectEntry(painter, this, rect, entry->name, entry->info, entry->icon, selected);
}

void VProjectEntries::DrawBackground(QPainter& painter, const QRect& rect) {
  painter.fillRect(rect, ToQColor(GetSysColor(this, ColorWindow)));
}

void VProjectEntries::OnSelectItem(int, VListBoxItem*) { emit selectionChanged(); }

void VProjectEntries::resizeEvent(QResizeEvent* event) {
  VListBox::resizeEvent(event);
  // The info texts wrap differently at the new width, so all heights are set again, bracketed as
  // one update.
  BeginUpdate();
  const int width = viewport()->width();
  for (int i = GetCount() - 1; i >= 0; --i)
    SetItemHeight(i, MeasureEntry(this, width, GetEntry(i)->info, maxIcons_));
  EndUpdate();
  viewport()->update();
}

void VProjectEntries::mousePressEvent(QMouseEvent* event) {
  // With the focus a selected entry shows the highlight colour at once.
  setFocus(Qt::MouseFocusReason);
  VListBox::mousePressEvent(event);
}

void VProjectEntries::mouseDoubleClickEvent(QMouseEvent* event) {
  // The entry was already selected by the first press of the double click, so only the signal is
  // left to send. Other buttons do nothing.
  if (event->button() == Qt::LeftButton) emit entryDoubleClicked();
}

void DrawProjectEntry(QPainter& painter, const QWidget* list, const QRect& rect, const VString& name,
                      const VString& info, const VBitmap& icon, bool selected) {
  const EntryMetrics m = MetricsOf(list);
  const bool focused = list->hasFocus();
  const VColorRef window = GetSysColor(list, ColorWindow);
  const VColorRef windowText = GetSysColor(list, ColorWindowText);
  VColorRef background = window;
  // A selected entry is highlighted while the list has the focus and gets the button colour when
  // it has not.
  if (selected) background = GetSysColor(list, focused ? ColorHighlight : ColorButtonFace);
  painter.fillRect(rect, ToQColor(background));

  // Must be the same width as in MeasureEntry, or the text would wrap to another height than the
  // one reserved.
  const int dh = InfoHeight(list, rect.width() - 3 * m.margin - m.iconWidth, info);
  const int lh = LineHeight(list);
  const QRect iconRect(rect.left() + m.margin, rect.top() + (rect.height() - m.iconHeight) / 2, m.iconWidth,
                       m.iconHeight);
  const int textLeft = rect.left() + 2 * m.margin + m.iconWidth;
  const int textRight = rect.left() + rect.width() - m.margin;
  // Centres name, empty line and info. In an entry 78 high, with a line height of 16 and an info
  // of 30, the name starts at (78 - 16 - 16 - 30) / 2 = 8. When the text is higher than the entry
  // the quotient falls below the margin, and the margin is used, so that the name stays visible.
  const int nameTop =
      std::max(rect.top() + (rect.height() - (dh > 0 ? lh : 0) - lh - dh) / 2, rect.top() + m.margin);
  const QRect nameRect(textLeft, nameTop, textRight - textLeft, lh);
  // A QRect made of two points includes both, hence the 1 taken off on the right and at the
  // bottom.
  const QRect infoRect(QPoint(textLeft, nameTop + 2 * lh), QPoint(textRight - 1, rect.top() + rect.height() - m.margin - 1));

  if (icon.GetWidth() == VProjectEntries::IconSize && icon.GetHeight() == VProjectEntries::IconSize) {
    DrawPictureCell(painter, list, icon, 0, 0, VProjectEntries::IconSize, VProjectEntries::IconSize, background,
                    iconRect.topLeft());
  } else {
    painter.setPen(ToQColor(ShadeColor(windowText, 128)));
    painter.setBrush(Qt::NoBrush);
    // drawRect with a one pixel pen covers one pixel more than the width and height given, so the
    // frame is drawn one smaller to stay within the icon's place.
    painter.drawRect(iconRect.adjusted(0, 0, -1, -1));
  }

  const QFont previous = painter.font();
  const bool highlighted = selected && focused;
  const VColorRef highlightText = GetSysColor(list, ColorHighlightText);
  painter.setBackgroundMode(Qt::TransparentMode);
  // The font is set before the name is shortened, because elidedText measures with the painter's
  // present font.
  painter.setFont(CreateControlFont(FaceEmphasis));
  painter.setPen(ToQColor(highlighted ? highlightText : windowText));
  painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   painter.fontMetrics().elidedText(ToQString(name), Qt::ElideRight, nameRect.width()));
  // In a low entry no room may be left below the name, and the info is then left out.
  if (dh > 0 && infoRect.height() > 0) {
    painter.setFont(CreateControlFont(FaceText));
    painter.setPen(ToQColor(highlighted ? highlightText : ShadeColor(windowText, 128)));
    // Saving and restoring confines the clipping to the info text; the separator line below must
    // not be cut by it.
    painter.save();
    painter.setClipRect(infoRect);
    painter.drawText(infoRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, ShownInfo(info));
    painter.restore();
  }
  painter.setFont(previous);
  // Drawn last, so that the background of a selected entry does not cover the line.
  painter.fillRect(QRect(rect.left(), rect.top() + rect.height() - 1, rect.width(), 1),
                   ToQColor(ShadeColor(window, -12)));
}

constinit const VString VProjectTemplates::MsgScanFailed{u"Failed to load the list of project templates. %0."};

// An entry is at most two icon heights high here, against three in VExamples.
VProjectTemplates::VProjectTemplates(QWidget* parent) : VProjectEntries(2, parent) {
  setObjectName("VProjectTemplates");
}

void VProjectTemplates::LoadFolder(const VFile& folder, VLogSink* log) {
  VFiles folders;
  try {
    folders.AddSubDirectories(folder, VFile(u"*.*"));
  } catch (const VException& e) {
    // The log may be null. Folders found before the failure are still loaded below, unlike in
    // VExamples, which drops them.
    if (log) log->Add(new VLogFatalError(MsgScanFailed.Format(e)), 0);
  }
  for (int i = 0; i < folders.GetCount(); ++i) {
    const VFile sub = folders.At(i);
    const VFile project = VFile(u"default.kvp").AbsoluteTo(sub);
    // A folder counts as a template through its default.kvp; a directory of that name does not do.
    if (!IsFile(project)) continue;
    VString info;
    const VFile infoFile = VFile(u"info.txt").AbsoluteTo(sub);
    // An unreadable info text costs a template just its description, whereas VExamples leaves out
    // the whole entry.
    if (IsFile(infoFile) && !ReadInfo(infoFile, info)) info = VString();
    const VFile iconFile = VFile(u"icon.png").AbsoluteTo(sub);
    AddEntry(project, DisplayName(FolderName(sub)), info, IsFile(iconFile) ? ReadIcon(iconFile) : VBitmap());
  }
}

VExamples::VExamples(QWidget* parent) : VProjectEntries(3, parent) { setObjectName("VExamples"); }

void VExamples::LoadFolder(const VFile& folder) {
  VFiles folders;
  try {
    folders.AddSubDirectories(folder, VFile(u"*.*"));
  } catch (const VException&) {
    folders.RemoveAll();
  }
  // The folder itself comes first, so a folder that is an example in its own right is listed ahead
  // of those below it.
  std::vector<VFile> candidates{folder};
  for (int i = 0; i < folders.GetCount(); ++i) candidates.push_back(folders.At(i));
  for (const VFile& candidate : candidates) {
    const VFile infoFile = VFile(u"info.txt").AbsoluteTo(candidate);
    // The info text is what marks a folder as an example, so one without it is skipped even if it
    // holds a project.
    if (!IsFile(infoFile)) continue;
    VFiles projects;
    try {
      projects.AddDirectory(candidate, VFile(u"*.kvp"));
    } catch (const VException&) {
      continue;
    }
    // With two project files it would be unclear which one to open, so exactly one is required,
    // and it must not be a directory.
    if (projects.GetCount() != 1 || !IsFile(projects.At(0))) continue;
    VString info;
    if (!ReadInfo(infoFile, info)) continue;
    const VFile iconFile = VFile(u"icon.png").AbsoluteTo(candidate);
    AddEntry(projects.At(0), DisplayName(FolderName(candidate)), info,
             IsFile(iconFile) ? ReadIcon(iconFile) : VBitmap());
  }
}
