/*
 * Lays out the dialog for extracting documentation and moves the options into its controls and
 * back. The constructor builds the controls from tables in dialog units, OnInitDialog fills them
 * from options and unitNames, and OnExtract writes them back before it ends the dialog with IdOk.
 * Cancel ends it without touching options. The tables, the arrays buttons_ and edits_ and the
 * lists of switches are tied together by position, so a change of order in one needs the same
 * change in the others.
 */
#include "docdlg/VExtractDocDialog.h"

#include <QLabel>
#include <QLineEdit>

#include "controls/VButton.h"
#include "controls/VCheckListBox.h"
#include "docdlg/DialogHelpers.h"

namespace {
// The buttons in the order of their slots.
const struct {
  // The slot is the index in buttons_: 0 to 3 are push buttons with a handler each, 4 to 8 are the
  // check boxes that OnInitDialog and OnExtract reach as 4 + i.
  int id, type;
  const char* text;
  int x, y, w, h;
} buttonDefs[] = {
    {VDialog::IdOk, VButton::DefaultPushButton, "Extract", 180, 222, 50, 14},
    {VDialog::IdCancel, VButton::PushButton, "Cancel", 234, 222, 50, 14},
    {VExtractDocDialog::IdSelectAll, VButton::PushButton, "&Select all", 7, 90, 60, 13},
    {VExtractDocDialog::IdDeselectAll, VButton::PushButton, "&Deselect all", 71, 90, 60, 13},
    {VExtractDocDialog::IdClassOverview, VButton::AutoCheckBox, "Include 'Class &Overview' diagram", 7, 108, 277, 10},
    {VExtractDocDialog::IdVariants, VButton::AutoCheckBox, "Include '&Languages and Styles' topic", 7, 119, 277, 10},
    {VExtractDocDialog::IdProfiles, VButton::AutoCheckBox, "Include '&Profiles and Macros' topic", 7, 130, 277, 10},
    {VExtractDocDialog::IdExcludeUndescribed, VButton::AutoCheckBox,
     "Exclude unit and class members &without description", 7, 141, 277, 10},
    {VExtractDocDialog::IdExcludeOnGetOnSet, VButton::AutoCheckBox, "Exclude all onget / onset &methods", 7, 152, 277,
     10},
};
// Same order as editDefs in the constructor and as the texts set in OnInitDialog: topic, title,
// destination.
constexpr int editIds[] = {VExtractDocDialog::IdTopic, VExtractDocDialog::IdTitle, VExtractDocDialog::IdDestination};

// The mnemonic mark is left out of the measured text because a label with a buddy does not draw
// it.
QLabel* Label(QWidget* parent, const char* text, const QRect& rect) {
  auto* label = new QLabel(QString::fromLatin1(text), parent);
  label->setGeometry(rect);
  // The dialog's units fit the narrow face it was laid out for; a wider
  // stand-in face is made a little smaller rather than cut.
  const QString shown = QString(label->text()).remove('&');
  QFont font = label->font();
  // Shrinks in quarter points and stops at 6.5: a 9 point font takes at most (9 - 6.5) / 0.25 = 10
  // steps. A font sized in pixels reports -1 points and keeps its size.
  while (QFontMetrics(font).horizontalAdvance(shown) > rect.width() && font.pointSizeF() > 6.5) {
    font.setPointSizeF(font.pointSizeF() - 0.25);
    label->setFont(font);
  }
  return label;
}
}  // namespace

VExtractDocDialog::VExtractDocDialog(QWidget* parent) : VDialog(parent) {
  setObjectName(QStringLiteral("VExtractDocDialog"));
  setWindowTitle(QString::fromLatin1(Caption));
  setFixedSize(DialogUnits(0, 0, 291, 243).size());
  QLabel* unitsLabel = Label(this, "Include following &units:", DialogUnits(7, 7, 277, 8));
  units_ = new VCheckListBox(this);
  units_->setObjectName(QStringLiteral("VCheckListBox1016"));
  units_->setGeometry(DialogUnits(7, 17, 277, 70));
  units_->setSortingEnabled(true);
  // A buddy makes the label's mnemonic move the focus to the list.
  unitsLabel->setBuddy(units_);
  for (int i = 0; i < 9; ++i) {
    const auto& d = buttonDefs[i];
    buttons_[i] = new VButton(d.type, QString::fromLatin1(d.text), this);
    buttons_[i]->setObjectName(QStringLiteral("VButton%1").arg(d.id));
    buttons_[i]->setGeometry(DialogUnits(d.x, d.y, d.w, d.h));
  }
  buttons_[0]->setDefault(true);
  const struct {
    const char* text;
    int x, y, w;
  } editDefs[] = {{"Include &additional 'Introduction' topic *.html file:", 7, 166, 277},
                  {"Document &title:", 7, 190, 100},
                  {"Desti&nation directory relative to the project:", 114, 190, 170}};
  // The edit sits 9 units below the top of its label, which is 8 units high, so one unit stays
  // free between them.
  for (int i = 0; i < 3; ++i) {
    QLabel* label = Label(this, editDefs[i].text, DialogUnits(editDefs[i].x, editDefs[i].y, editDefs[i].w, 8));
    edits_[i] = new QLineEdit(this);
    edits_[i]->setObjectName(QStringLiteral("Edit%1").arg(editIds[i]));
    edits_[i]->setGeometry(DialogUnits(editDefs[i].x, editDefs[i].y + 9, editDefs[i].w, 12));
    label->setBuddy(edits_[i]);
  }
  connect(buttons_[0], &QPushButton::clicked, this, Protect([this] { OnExtract(); }));
  connect(buttons_[1], &QPushButton::clicked, this, [this] { done(IdCancel); });
  connect(buttons_[2], &QPushButton::clicked, this, [this] { SetAll(1); });
  connect(buttons_[3], &QPushButton::clicked, this, [this] { SetAll(0); });
}

// Searches the table by id, because ids and slots do not run in parallel: IdClassOverview, for
// example, is in slot 4.
VButton* VExtractDocDialog::GetButton(int id) const {
  for (int i = 0; i < 9; ++i)
    if (buttonDefs[i].id == id) return buttons_[i];
  return nullptr;
}

QLineEdit* VExtractDocDialog::GetEdit(int id) const {
  for (int i = 0; i < 3; ++i)
    if (editIds[i] == id) return edits_[i];
  return nullptr;
}

// Runs after the caller has filled options and unitNames, which is why the controls get their
// contents here and not in the constructor.
bool VExtractDocDialog::OnInitDialog() {
  VDialog::OnInitDialog();
  units_->clear();
  for (int i = 0; i < unitNames.GetSize(); ++i) units_->AddString(ToQString(unitNames.Get(i)));
  units_->sortItems();
  // Remembered units that no longer exist are dropped silently.
  for (int n = 0; n < options.Units.GetSize(); ++n) {
    // Rows are found by their text, since sorting moves them away from their index in unitNames.
    // The search stops at the first hit, so a remembered name ticks one row.
    const QString name = ToQString(options.Units.Get(n));
    for (int row = units_->count() - 1; row >= 0; --row)
      if (units_->item(row)->text() == name) {
        units_->SetCheck(row, 1);
        break;
      }
  }
  const int switches[] = {options.ClassOverview, options.Variants, options.Profiles, options.ExcludeUndescribed,
                          options.ExcludeOnGetOnSet};
  // Any non-zero option ticks its box; switches[0] belongs to slot 4 and switches[4] to slot 8.
  for (int i = 0; i < 5; ++i) buttons_[4 + i]->SetCheck(switches[i] ? 1 : 0);
  edits_[0]->setText(ToQString(options.Topic));
  edits_[1]->setText(ToQString(options.Title));
  edits_[2]->setText(ToQString(options.Destination));
  return true;
}

bool VExtractDocDialog::event(QEvent* event) {
  if (AnswerHelpKeywords(event, HelpKeyword)) return true;
  return VDialog::event(event);
}

void VExtractDocDialog::SetAll(int check) {
  for (int row = 0; row < units_->count(); ++row) units_->SetCheck(row, check);
}

// The chosen units are collected in the sorted order of the list, and none ticked gives an empty
// vector. Every option is stored before done, so the caller finds them complete when the dialog
// returns.
void VExtractDocDialog::OnExtract() {
  QStringList chosen;
  for (int row = 0; row < units_->count(); ++row)
    if (units_->GetCheck(row)) chosen << units_->item(row)->text();
  options.Units = ToStringVector(chosen);
  // Pointers to the members in the order of slots 4 to 8, the same order that OnInitDialog reads
  // them in.
  int* switches[] = {&options.ClassOverview, &options.Variants, &options.Profiles, &options.ExcludeUndescribed,
                     &options.ExcludeOnGetOnSet};
  for (int i = 0; i < 5; ++i) *switches[i] = buttons_[4 + i]->GetCheck();
  options.Topic = ToVString(edits_[0]->text());
  options.Title = ToVString(edits_[1]->text());
  options.Destination = ToVString(edits_[2]->text());
  done(IdOk);
}
