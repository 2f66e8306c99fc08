#pragma once

#include <QColor>
#include <QFont>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

#include <Qsci/qscilexercustom.h>

#include "panels/core/VEditHistory.h"

// One colour class of an edit-language configuration.
struct VColorClass {
  QString name;
  QColor foreground;
  QColor background;
  bool bold = false;
  bool italic = false;
};

// An edit-language configuration: "<name>.ini" beside the program (lower
// case), with its font, keywords, comment and string marks and the colour
// classes in order ([Class1], [Class2], ...; the first is the text's).
struct VEditLanguage {
  QString name;
  QFont font;
  int tabWidth = 2;
  QSet<QString> keywords;
  QString lineComment;
  QString blockStart;
  QString blockEnd;
  QString quotes;
  std::vector<VColorClass> classes;

  // The index of the class by name, ignoring case; 0 when missing.
  int FindClass(const QString& className) const;
  // Reads the configuration; a missing file gives one plain class.
  static VEditLanguage Load(const QString& name);
  // Where the configurations are looked up: the program's folder unless set.
  static void SetFolder(const QString& folder);
  static QString GetFolder();
};

// The code editor's text model: the colouring of its configuration plus
// the literal and link forms, and the mirror of the undo history.
class VTulanEdit : public QsciLexerCustom, public VEditHistory {
  Q_OBJECT

public:
  explicit VTulanEdit(QObject* parent = nullptr);

  void SetLanguage(const QString& name);
  const VEditLanguage& GetLanguage() const { return language_; }

  const char* language() const override { return "Tulan"; }
  QString description(int style) const override;
  QColor defaultColor(int style) const override;
  QColor defaultPaper(int style) const override;
  QFont defaultFont(int style) const override;
  void styleText(int start, int end) override;

  // The runs of one line: each a length in UTF-16 units and a class index.
  // inComment says whether the line starts inside a block comment and
  // answers whether it ends inside one.
  struct VColorRun {
    int length;
    int colorClass;
  };
  std::vector<VColorRun> ColorizeLine(const QString& line, bool& inComment) const;

private:
  VEditLanguage language_;
  int keyword_ = 0, comment_ = 0, string_ = 0, number_ = 0;
};
