#pragma once

#include <cstdint>
#include <memory>

#include "shells/VArgsEnumIfc.h"
#include "shells/VEntityShell.h"
#include "shells/VMembersEnum.h"
#include "shells/VRefactoring.h"
#include "shells/VSourceIfc.h"

class VClass;
class VLogic;

// The core of the code editor of a method, slot, onget or onset: its body,
// its declaration line and its arguments. A method inherited or overridden
// in a resolved class is declared as the resolved class gets it.
class VMethodShell : public VEntityShell,
                     public VCodeSourceIfc,
                     public VDeclSourceIfc,
                     public VMembersEnum,
                     public VAncestorsEnumIfc,
                     public VArgsEnumIfc,
                     public VRefactoring {
public:
  explicit VMethodShell(VEntity* method);
  ~VMethodShell() override;

  int OnEvent(VEvent* event) override;
  void Update() override;
  // Stays while the kept edit history still fits the body.
  int Reclaim() override;
  void Focus(int focus) override;
  void SelectProfile(const VString& profile) override;
  int Locate(const VLocator* locator) override;

  VString GetCode() override;
  int ChangeCodeDirect(const VString& code) override {
    return RefusedCodeInProgramUnit(GetCode(), code) ? 0 : ChangeCode(code);
  }
  VCodeStyle GetStyle() override { return csMethod; }
  int IsCodeProtected() override { return InProgramUnit(); }
  void RestoreModified() override;
  void SaveEditHistory(VStream& stream) override;
  void LoadEditHistory(VStream& stream) override;

  VString GetDeclName() override;
  VString GetDeclType() override;
  VString GetDeclaration() override;

  using VMembersEnum::CanPaste;
  int CanPaste(VCourier* courier, int mode) override;

  VPath GetAncestor(const VString& name) override;
  VPath GetFirstAncestor(const VString& name) override;
  int HasAncestor(const VString& name) override;

  VString GetArgType(const VString& argument) override;
  int IsProtected() override;
  int HasArgs() override;

  using VEntityShell::GetEntity;
  // The entity whose return type and arguments are shown.
  VEntity* GetDeclEntity() const { return decl_; }
  void LoadDecl();

protected:
  using VMembersEnum::GetEntity;
  int ChangeCode(const VString& code) override;
  int ChangeDeclType(const VString& type) override;
  int ChangeArgType(const VString& argument, const VString& type) override;

private:
  // Inherited or overridden: the flags word of a resolved class's member.
  int IsDerived() const;
  VEntity* FindArgument(const VString& name) const;
  void DropResolvedClass();

  VLogic* body_;
  VEntity* decl_;
  std::unique_ptr<VClass> class_;
  VKeptEditHistory history_;
  // The body's change counter when the history was saved.
  int32_t version_ = 0;
};

// The core of the code editor of an inline code member.
class VInlineShell : public VEntityShell, public VCodeSourceIfc, public VDeclSourceIfc {
public:
  explicit VInlineShell(VEntity* code);
  ~VInlineShell() override;

  int Locate(const VLocator* locator) override;

  VString GetCode() override;
  int ChangeCodeDirect(const VString& code) override {
    return RefusedCodeInProgramUnit(GetCode(), code) ? 0 : ChangeCode(code);
  }
  VCodeStyle GetStyle() override { return csInline; }
  int IsCodeProtected() override { return InProgramUnit(); }
  void RestoreModified() override {}
  // The history is handed back whatever changed meanwhile.
  void SaveEditHistory(VStream& stream) override { history_.Save(stream); }
  void LoadEditHistory(VStream& stream) override { history_.Load(stream); }

  VString GetDeclaration() override;

protected:
  int ChangeCode(const VString& code) override;

private:
  VLogic* body_;
  VKeptEditHistory history_;
};
