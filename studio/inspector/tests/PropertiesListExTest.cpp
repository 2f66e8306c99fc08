#include <chrono>
#include <memory>
#include <thread>

#include <QTest>

#include "InspectorTests.h"
#include "controls/ControlEvents.h"
#include "controls/core/VHelpKeywords.h"
#include "foundation/VTimer.h"
#include "frame/VQtText.h"
#include "inspector/VPropertiesList.h"
#include "inspector/VShortInfo.h"
#include "model/Model.h"
#include "shells/VAttrShell.h"
#include "shells/VCore.h"
#include "shells/VMemberAdapters.h"
#include "shells/VMembersEnum.h"
#include "shells/VSelectShell.h"

namespace {
// The editor of a unit's members: enumerates them and adapts their attributes.
class UnitEditor : public VCore, public VMembersEnum, public VAttrsEnum {
public:
  explicit UnitEditor(VTag* tag) : VMembersEnum(tag) {}
};

// Lets the attribute shell rebuild its rows.
void Pump() {
  std::this_thread::sleep_for(std::chrono::milliseconds(VAttrShell::RebuildDelay + 5));
  VTimer::ProcessTimers();
  QCoreApplication::processEvents();
}
}  // namespace

class PropertiesListExTest : public QObject {
  Q_OBJECT

private slots:
  void rowsComeFromTheSelectionAndAnEditIsOneUndoStep() {
    VStorage storage{nullptr};
    auto* unit = new VUnitEntity(u"App");
    storage.GetTree()->Add(unit, nullptr);
    auto* note = new VEntity(u"g1", IdNOGR, 0);
    unit->Add(note, nullptr);
    note->Add(new VAttribute(u"Bounds", u"<10,20,100,40>"), nullptr);
    note->Add(new VAttribute(u"Caption", u"A\nB"), nullptr);
    UnitEditor editor(unit);
    VSelectShell select;
    editor.Attach(&select);
    VShortInfo info;
    auto grid = std::make_unique<VPropertiesListEx>(&info);
    grid->resize(300, 200);
    grid->show();
    select.Attach(grid->GetAttrShell());
    // Every row has a list assistant here; its button opens it over the edit.
    auto& hooks = VPropertiesListEx::GetAssistantHooks();
    const auto saved = hooks;
    QStringList opened;
    hooks.lookup = [](const VString&, VShell*) { return int(VPropertyRow::ListAssistant); };
    hooks.open = [&](int kind, QLineEdit* target, const VString&, const VPath&, VShell* shell) {
      opened << QStringLiteral("%1 %2 %3").arg(kind).arg(target == grid->GetPanel()->GetEdit()).arg(shell == grid->GetAttrShell());
    };
    select.Select(u"g1", 0);
    Pump();
    QVERIFY(grid->GetRow(0)->flags & VPropertyRow::ListAssistant);
    // F1 on the grid asks the shell's six texts, the sixth first.
    VString first, second, third, fourth, fifth, sixth;
    grid->GetAttrShell()->GetHelpContext(first, second, third, fourth, fifth, sixth);
    VHelpKeywords keywords;
    VHelpKeywordsEvent gather(&keywords);
    QCoreApplication::sendEvent(grid.get(), &gather);
    QStringList expected;
    for (const VString* k : {&sixth, &first, &second, second.Length() ? &fourth : &third,
                             second.Length() ? &third : &fifth, second.Length() ? &fifth : &fourth})
      if (k->Length() && !expected.contains(ToQString(*k), Qt::CaseInsensitive)) expected << ToQString(*k);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(keywords.GetCount(), int(expected.size()));
    QCOMPARE(ToQString(keywords.Get(0)).replace(QLatin1Char('+'), QLatin1Char(' ')), expected[0]);
    VPropertyButton* button = grid->GetPanel()->GetButton(VPropertyPanel::ListButtonId);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QTRY_COMPARE(opened, QStringList({QString::number(VPropertyRow::ListAssistant) + " 1 1"}));
    hooks = saved;
    const int caption = grid->FindRow(u"Caption");
    QVERIFY(caption >= 0);
    QCOMPARE(ToQString(grid->GetRow(caption)->value), QString::fromUtf16(u"A\u00B6B"));
    grid->SetCurSel(caption);
    VPropertyEdit* edit = grid->GetPanel()->GetEdit();
    edit->setFocus();
    edit->setCursorPosition(edit->text().size());
    QTest::keyClicks(edit, "C");
    QTest::keyClick(edit, Qt::Key_Return);
    auto* attr = static_cast<VAttribute*>(note->Find(u"Caption"));
    QCOMPARE(ToQString(attr->GetValue()), QString("A\nBC"));
    Pump();
    // The reload keeps the edited row selected.
    QCOMPARE(grid->GetCurSel(), grid->FindRow(u"Caption"));
    QCOMPARE(edit->text(), QString::fromUtf16(u"A\u00B6BC"));
    editor.Undo();
    QCOMPARE(ToQString(attr->GetValue()), QString("A\nB"));
    select.Detach(grid->GetAttrShell());
    Pump();
    QCOMPARE(grid->VListBox::GetCount(), 0);
    grid.reset();
    editor.Detach(&select);
  }
};

QObject* NewPropertiesListExTest() { return new PropertiesListExTest; }

#include "PropertiesListExTest.moc"
