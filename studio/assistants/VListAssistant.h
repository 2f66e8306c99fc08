#pragma once

#include <memory>

#include <QPointer>

#include "assistants/VAssistant.h"
#include "assistants/VAssistantEntries.h"
#include "assistants/VAssistantListBox.h"

class VPngButton;

// The value popup of a property row: the provider's entries in a list that
// uses the row's edit as its text box; a checkable list builds a set text and
// confirms it with its OK button.
class VListAssistant : public VPopupAssistant {
public:
  static const VString HelpKeyword;  // "Inspector Assistant Window"
  static constexpr int OkId = 235;

  VListAssistant(const VString& name, VAssistantProvider provider, int checkable);
  ~VListAssistant() override;

  void Open(QLineEdit* target, const VString& text, const VPath& scope, VShell* shell) override;

  QSize GetPreferredSize(int maxWidth, int maxHeight) override;
  void FocusContent() override;
  void PaintDecoration(QPainter& painter, const QRect& client) override;

  // The list of a value popup: the target edit shows what is typed and gets
  // its stored value back when the list loses the focus without a choice.
  class VListBox : public VAssistantListBox {
  public:
    VListBox(VAssistant* assistant, VAssistantFrame* frame, QLineEdit* target, VAssistantEntries* entries,
             bool checkable);

    VString GetEditText() override;
    void SetEditText(const VString& text) override;
    void ForwardKey(QKeyEvent* event) override;
    void OnFocusChange(bool gained) override;
    void AcceptText(const VString& text) override;
    void Relayout() override;

    // The popup has closed: the edit is no longer the list's.
    void Detach() {
      assistant_ = nullptr;
      frame_ = nullptr;
      target_.clear();
    }

  private:
    VAssistant* assistant_;
    VAssistantFrame* frame_;
    QPointer<QLineEdit> target_;
    int focus_ = 0;
  };

  int IsCheckable() const { return checkable_; }
  VAssistantProvider GetProvider() const { return provider_; }
  VAssistantEntries* GetEntries() const { return entries_.get(); }
  VListBox* GetList() const { return list_; }
  VPngButton* GetOkButton() const { return ok_; }

protected:
  bool OnCreate(QWidget* window) override;
  void OnSize(int width, int height) override;
  void OnDestroy() override;
  void AddHelpKeywords(VHelpKeywords& keywords) override;

private:
  int checkable_;
  VAssistantProvider provider_;
  std::unique_ptr<VAssistantEntries> entries_;
  VListBox* list_ = nullptr;
  VPngButton* ok_ = nullptr;
};
