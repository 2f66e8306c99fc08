/*
 * Reads an edit-language configuration from an ini file and colours text by it for a QScintilla
 * editor. SetLanguage loads the configuration, looks up the classes the scanner needs and gives
 * colours and fonts to the lexer, with the class index serving as the Scintilla style number. For
 * a range to be styled, styleText hands one line after another to ColorizeLine and turns its
 * UTF-16 runs into UTF-8 byte counts. Whether a line ends inside a block comment is stored as its
 * line state, which tells the next line, or a later call, how it starts.
 */
#include "panels/VTulanEdit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <Qsci/qsciscintilla.h>

#include "panels/core/LiteralForms.h"

namespace {

// Holds the folder in a function so that it exists on first use, whatever the order of static
// initialisation.
QString& Folder() {
  static QString folder;
  return folder;
}

// A missing or unreadable colour gives the fallback.
QColor ReadColor(const QSettings& settings, const QString& key, const QColor& fallback) {
  const QColor color(settings.value(key).toString());
  return color.isValid() ? color : fallback;
}

bool IsWordStart(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; }
bool IsWordPart(QChar c) { return IsWordStart(c) || (c >= u'0' && c <= u'9'); }

// Counts the UTF-8 bytes of a piece of text without converting it. "aé€" gives 1 + 2 + 3 = 6; a
// surrogate pair is two units but one character of 4 bytes, hence the extra step.
int Utf8Length(QStringView text) {
  int bytes = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i].unicode();
    if (unit < 0x80) bytes += 1;
    else if (unit < 0x800) bytes += 2;
    else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
      bytes += 4;
      ++i;
    } else bytes += 3;
  }
  return bytes;
}

}  // namespace

int VEditLanguage::FindClass(const QString& className) const {
  for (size_t i = 0; i < classes.size(); ++i)
    if (classes[i].name.compare(className, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  // Class 0 is the text's own class, so a configuration without, say, "Number" shows numbers as
  // plain text. A caller that must know whether the class exists has to compare the name.
  return 0;
}

void VEditLanguage::SetFolder(const QString& folder) { Folder() = folder; }

QString VEditLanguage::GetFolder() {
  return Folder().isEmpty() ? QCoreApplication::applicationDirPath() : Folder();
}

// Sets defaults first and then overwrites them from the file, so a missing file or key leaves a
// usable language.
VEditLanguage VEditLanguage::Load(const QString& name) {
  VEditLanguage language;
  language.name = name;
  language.font = QFont(QStringLiteral("Consolas"), 10);
  language.font.setStyleHint(QFont::Monospace);
  const QString path = QDir(GetFolder()).filePath(name.toLower() + QStringLiteral(".ini"));
  if (QFileInfo::exists(path)) {
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Language"));
    language.font.setFamily(settings.value(QStringLiteral("Font"), language.font.family()).toString());
    language.font.setPointSize(settings.value(QStringLiteral("FontSize"), 10).toInt());
    language.tabWidth = settings.value(QStringLiteral("TabWidth"), 2).toInt();
    for (const QString& word : settings.value(QStringLiteral("Keywords")).toString().split(u' ', Qt::SkipEmptyParts))
      language.keywords.insert(word);
    language.lineComment = settings.value(QStringLiteral("LineComment")).toString();
    language.blockStart = settings.value(QStringLiteral("BlockCommentStart")).toString();
    language.blockEnd = settings.value(QStringLiteral("BlockCommentEnd")).toString();
    language.quotes = settings.value(QStringLiteral("Quotes")).toString();
    settings.endGroup();
    // The class sections are numbered from 1 without gaps: the first one without a name ends the
    // list, even if later ones exist.
    for (int i = 1;; ++i) {
      settings.beginGroup(QStringLiteral("Class%1").arg(i));
      const QString className = settings.value(QStringLiteral("Name")).toString();
      if (className.isEmpty()) {
        settings.endGroup();
        break;
      }
      // A class without a background takes that of the first class, which itself falls back to
      // white.
      const QColor back = language.classes.empty() ? QColor(Qt::white) : language.classes.front().background;
      language.classes.push_back({className, ReadColor(settings, QStringLiteral("Foreground"), Qt::black),
                                  ReadColor(settings, QStringLiteral("Background"), back),
                                  settings.value(QStringLiteral("Bold"), false).toBool(),
                                  settings.value(QStringLiteral("Italic"), false).toBool()});
      settings.endGroup();
    }
  }
  // At least one class must exist, because the fallback index 0 and the default colours rely on
  // it.
  if (language.classes.empty()) language.classes.push_back({QStringLiteral("Text"), Qt::black, Qt::white});
  return language;
}

VTulanEdit::VTulanEdit(QObject* parent) : QsciLexerCustom(parent) { SetLanguage(QStringLiteral("Plain")); }

// The cached class indexes belong to the loaded configuration and have to be looked up again with
// it. Colours, papers and fonts are then set style by style, since the lexer keeps its own copies.
void VTulanEdit::SetLanguage(const QString& name) {
  language_ = VEditLanguage::Load(name);
  keyword_ = language_.FindClass(QStringLiteral("Keyword"));
  comment_ = language_.FindClass(QStringLiteral("Comment"));
  string_ = language_.FindClass(QStringLiteral("String"));
  number_ = language_.FindClass(QStringLiteral("Number"));
  for (size_t i = 0; i < language_.classes.size(); ++i) {
    const int style = static_cast<int>(i);
    setColor(defaultColor(style), style);
    setPaper(defaultPaper(style), style);
    setFont(defaultFont(style), style);
  }
  setDefaultColor(defaultColor(0));
  setDefaultPaper(defaultPaper(0));
  setDefaultFont(defaultFont(0));
}

QString VTulanEdit::description(int style) const {
  if (style < 0 || style >= static_cast<int>(language_.classes.size())) return QString();
  return language_.classes[static_cast<size_t>(style)].name;
}

QColor VTulanEdit::defaultColor(int style) const {
  // A style outside the classes is shown as class 0.
  const int i = style >= 0 && style < static_cast<int>(language_.classes.size()) ? style : 0;
  return language_.classes[static_cast<size_t>(i)].foreground;
}

QColor VTulanEdit::defaultPaper(int style) const {
  const int i = style >= 0 && style < static_cast<int>(language_.classes.size()) ? style : 0;
  return language_.classes[static_cast<size_t>(i)].background;
}

QFont VTulanEdit::defaultFont(int style) const {
  const int i = style >= 0 && style < static_cast<int>(language_.classes.size()) ? style : 0;
  QFont font = language_.font;
  font.setBold(language_.classes[static_cast<size_t>(i)].bold);
  font.setItalic(language_.classes[static_cast<size_t>(i)].italic);
  return font;
}

// Scans the line from left to right; the order of the tests decides what wins. An open block
// comment comes first, then literal forms, comments, strings and words. The run lengths add up to
// the length of the line, on which styleText relies.
std::vector<VTulanEdit::VColorRun> VTulanEdit::ColorizeLine(const QString& line, bool& inComment) const {
  std::vector<VColorRun> runs;
  // Joins neighbours of the same class, so "a + b" without keywords comes out as one run of 5.
  const auto add = [&runs](int length, int colorClass) {
    if (length <= 0) return;
    if (!runs.empty() && runs.back().colorClass == colorClass) runs.back().length += length;
    else runs.push_back({length, colorClass});
  };
  const qsizetype size = line.size();
  qsizetype at = 0;
  const auto startsWith = [&](const QString& mark) { return !mark.isEmpty() && QStringView(line).mid(at).startsWith(mark); };
  while (at < size) {
    if (inComment) {
      // Without an end mark, in the line or in the configuration, the comment takes the rest of
      // the line and stays open.
      const qsizetype end = language_.blockEnd.isEmpty() ? -1 : line.indexOf(language_.blockEnd, at);
      const qsizetype stop = end < 0 ? size : end + language_.blockEnd.size();
      add(static_cast<int>(stop - at), comment_);
      at = stop;
      if (end >= 0) inComment = false;
      continue;
    }
    const std::u16string_view rest(reinterpret_cast<const char16_t*>(line.constData()) + at, static_cast<size_t>(size - at));
    const VLiteralMatch form = MatchLiteralForm(rest);
    // Literal forms are matched before comment and quote marks, so a form that contains such a
    // mark stays whole.
    if (form.form != VLiteralForm::None) {
      add(static_cast<int>(form.length), language_.FindClass(QString::fromUtf16(LiteralFormClass(form.form))));
      at += static_cast<qsizetype>(form.length);
      continue;
    }
    const QChar c = line[at];
    // The rest of the line is comment; inComment stays false, so the next line starts normally.
    if (startsWith(language_.lineComment)) {
      add(static_cast<int>(size - at), comment_);
      break;
    }
    if (startsWith(language_.blockStart)) {
      add(static_cast<int>(language_.blockStart.size()), comment_);
      at += language_.blockStart.size();
      inComment = true;
      continue;
    }
    if (language_.quotes.contains(c)) {
      // A backslash skips the character after it, so an escaped quote does not end the string.
      // That step can pass the end of the line, as can the closing quote's, hence the limit. An
      // unclosed string ends with its line.
      qsizetype end = at + 1;
      while (end < size && line[end] != c) end += line[end] == u'\\' ? 2 : 1;
      end = std::min(end + 1, size);
      add(static_cast<int>(end - at), string_);
      at = end;
      continue;
    }
    qsizetype end = at + 1;
    if (IsWordStart(c)) {
      while (end < size && IsWordPart(line[end])) ++end;
      // Keywords are compared with exact case.
      add(static_cast<int>(end - at), language_.keywords.contains(line.mid(at, end - at)) ? keyword_ : 0);
    } else if (c.isDigit()) {
      while (end < size && IsWordPart(line[end])) ++end;
      // Letters go with the number, so "0x1F" is one run, while "3.14" gives number, text, number.
      add(static_cast<int>(end - at), number_);
    } else {
      add(1, 0);
    }
    at = end;
  }
  return runs;
}

void VTulanEdit::styleText(int start, int end) {
  QsciScintilla* control = editor();
  if (!control) return;
  // Styling starts at the beginning of the line that holds start, because ColorizeLine needs whole
  // lines.
  int line = static_cast<int>(control->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start)));
  const int lastLine = static_cast<int>(control->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end)));
  // The line before has stored whether it ended inside a block comment; the first line starts
  // outside.
  bool inComment = line > 0 && control->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, static_cast<unsigned long>(line - 1)) != 0;
  startStyling(static_cast<int>(control->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line))));
  for (; line <= lastLine; ++line) {
    const QString text = control->text(line);
    qsizetype offset = 0;
    for (const VColorRun& run : ColorizeLine(text, inComment)) {
      // Scintilla counts bytes, the runs count UTF-16 units, so each run is measured again in
      // UTF-8.
      setStyling(Utf8Length(QStringView(text).mid(offset, run.length)), run.colorClass);
      offset += run.length;
    }
    control->SendScintilla(QsciScintillaBase::SCI_SETLINESTATE, static_cast<unsigned long>(line), inComment ? 1L : 0L);
  }
}
