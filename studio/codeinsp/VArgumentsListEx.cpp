/*
 * Binds the list to a shell: the model operations become shell commands, and the shell's events
 * bring the resulting changes back into the rows. None of the operations edits a row itself, so a
 * change shows once its event reaches OnEvent. Existing arguments are identified to the shell by
 * name instead of by row, and a member's index is its row less 2. Without a shell the list is
 * empty and read-only.
 */
#include "codeinsp/VArgumentsList.h"
#include "shells/VArgsEnumIfc.h"
#include "shells/VMemberCmds.h"
#include "shells/VMembersEnumIfc.h"
#include "shells/VShell.h"
#include "shells/VSourceIfc.h"

VArgumentsListEx::VArgumentsListEx(QWidget* parent) : VArgumentsList(parent) {}

VArgumentsListEx::~VArgumentsListEx() {
  // Done in this destructor, while the list is still whole, so that the shell is not left with a
  // pointer to it.
  if (shell_) shell_->Detach(this);
}

void VArgumentsListEx::AttachShell(VShell* shell) {
  if (shell == shell_) return;
  if (shell_) shell_->Detach(this);
  // shell_ is set in OnAttach, not here. A shell lacking one of the three interfaces is not
  // attached, and the list stays empty.
  if (shell && FindMembersEnumIfc(shell) && FindDeclSourceIfc(shell) && FindArgsEnumIfc(shell)) shell->Attach(this);
}

void VArgumentsListEx::OnAttach(::VHandler* owner) {
  ::VHandler::OnAttach(owner);
  shell_ = dynamic_cast<VShell*>(owner);
  members_ = FindMembersEnumIfc(shell_);
  args_ = FindArgsEnumIfc(shell_);
  decl_ = FindDeclSourceIfc(shell_);
  SetReadOnly(!args_ || args_->IsProtected());
  // Comes last, because it reads the interfaces stored above.
  Rebuild();
}

void VArgumentsListEx::OnDetach(::VHandler* owner) {
  shell_ = nullptr;
  members_ = nullptr;
  args_ = nullptr;
  decl_ = nullptr;
  SetRecords({});
  SetReadOnly(true);
  ::VHandler::OnDetach(owner);
}

void VArgumentsListEx::Rebuild() {
  if (!members_ || !decl_) return;
  std::vector<VArgumentRecord> records;
  records.push_back({decl_->GetDeclName(), decl_->GetDeclType(), VString(), VArgumentRecord::Declaration});
  records.push_back({VString(), VString(), u"(", VArgumentRecord::Text | VArgumentRecord::Fixed});
  const int count = members_->GetMembersCount();
  for (int i = 0; i < count; ++i) {
    const VMemberDescr descr = members_->GetMemberDescr(i);
    records.push_back({descr.name, descr.type, VString(), VArgumentRecord::Argument});
  }
  records.push_back({VString(), VString(), u")", VArgumentRecord::Text | VArgumentRecord::Fixed});
  SetRecords(records);
}

int VArgumentsListEx::OnEvent(VEvent* event) {
  if (auto* removed = dynamic_cast<VMembersEnumIfc::VOnRemoveMember*>(event)) {
    if (removed->entity) {
      const int row = FindRow(removed->descr.name);
      // A lower row is no argument: -1 means not found and 0 is the declaration.
      if (row >= 2) {
        const bool wasSelected = row == GetCurSel();
        std::vector<VArgumentRecord> records;
        for (int i = 0; i < GetRowCount(); ++i)
          if (i != row) records.push_back(*GetRecord(i));
        SetCurSel(-1);
        SetRecords(records);
        // Selects the argument that moved up into the row, or else the new last one: removing row
        // 4 of 6 leaves 5 rows, and min(4, 3) selects row 3. With 3 rows left there is no argument
        // to select.
        if (wasSelected && GetRowCount() > 3) SetCurSel(std::min(row, GetRowCount() - 2));
      }
    }
  } else if (auto* renamed = dynamic_cast<VMembersEnumIfc::VOnRenameMember*>(event)) {
    const int row = FindRow(renamed->name);
    if (row >= 2) {
      // A copy, since SetRecord replaces the item that the pointer leads into.
      VArgumentRecord record = *GetRecord(row);
      record.name = renamed->descr.name;
      record.type = renamed->descr.type;
      SetRecord(row, record);
    }
  } else if (auto* restacked = dynamic_cast<VMembersEnumIfc::VOnRestackMember*>(event)) {
    Rebuild();
    // The argument now stands in another row, so it is found again by name.
    SetCurSel(FindRow(restacked->descr.name));
  } else if (auto* inserted = dynamic_cast<VMembersEnumIfc::VOnInsertMember*>(event)) {
    if (members_) {
      // The bounds keep the row between the parentheses. With 2 arguments in 5 rows, a member
      // added at index 2 goes to row 4 and pushes the closing parenthesis down to 5.
      const int row = std::clamp(members_->FindMember(inserted->descr.name) + 2, 2, std::max(2, GetRowCount() - 1));
      InsertRecord(row, {inserted->descr.name, inserted->descr.type, VString(), VArgumentRecord::Argument});
    }
  } else if (auto* declType = dynamic_cast<VDeclSourceIfc::VOnChangeDeclType*>(event)) {
    if (GetRowCount() > 0 && decl_) {
      VArgumentRecord record = *GetRecord(0);
      record.name = decl_->GetDeclName();
      record.type = declType->type;
      SetRecord(0, record);
    }
  } else if (auto* argType = dynamic_cast<VArgsEnumIfc::VOnChangeArgType*>(event)) {
    const int row = FindRow(argType->argument);
    if (row >= 2) {
      VArgumentRecord record = *GetRecord(row);
      record.type = argType->type;
      SetRecord(row, record);
    }
  } else if (dynamic_cast<VShell::VOnUpdate*>(event)) {
    Rebuild();
  }
  return ::VHandler::OnEvent(event);
}

bool VArgumentsListEx::CopyArgumentToCourier(int row, VCourier* courier) {
  const VArgumentRecord* record = GetRecord(row);
  return members_ && record && members_->CopyToCourier(record->name, courier);
}

void VArgumentsListEx::RemoveArgument(int row) {
  const VArgumentRecord* record = GetRecord(row);
  if (shell_ && record) shell_->Cmd(new VMembersEnumIfc::VRemoveMember(record->name));
}

bool VArgumentsListEx::InsertArgument(int index) {
  return shell_ && shell_->Cmd(new VArgsEnumIfc::VInsertNewArg(index));
}

void VArgumentsListEx::ChangeArgument(const VString& previousName, const VArgumentRecord& record, bool refactor) {
  if (!shell_) return;
  if (record.flags & VArgumentRecord::Declaration) {
    shell_->Cmd(new VDeclSourceIfc::VChangeDeclType(record.type));
  } else if (record.name != previousName) {
    // Both changes go to the shell as one command, with the rename first because the type change
    // already uses the new name. Editing "int a" to "long b" renames a to b, then sets the type of
    // b to long.
    auto* compound = new VCmd;
    compound->Add(new VMembersEnumIfc::VRenameMember(previousName, record.name, refactor ? 1 : 0));
    compound->Add(new VArgsEnumIfc::VChangeArgType(record.name, record.type));
    shell_->Cmd(compound);
  } else {
    shell_->Cmd(new VArgsEnumIfc::VChangeArgType(record.name, record.type));
  }
}

bool VArgumentsListEx::PasteCourier(VCourier* courier, int index) {
  return shell_ && courier && shell_->Cmd(new VMembersEnumIfc::VPasteCourier(*courier, index, 0));
}

bool VArgumentsListEx::CanPasteCourier(VCourier* courier) { return members_ && members_->CanPaste(courier, 0); }

void VArgumentsListEx::RestackArgument(int row, int distance) {
  const VArgumentRecord* record = GetRecord(row);
  // The distance counts rows from the present place, negative for upwards.
  if (shell_ && record) shell_->Cmd(new VMembersEnumIfc::VRestackMember(record->name, distance));
}
