#pragma once

#include <memory>

#include <QPointer>

#include "assistants/VAssistantFrame.h"
#include "assistants/VAssistantListBox.h"
#include "assistants/VAssistantEntries.h"
#include "foundation/VList.h"
#include "model/VPath.h"
#include "panels/VTulanEditCtrl.h"

class VShell;
class VStringCursor;

// The completion popup of the code editor for one trigger text: the
// provider's entries at the caret, narrowed while the user goes on typing
// into the editor; the choice replaces what was typed.
class VScopeAssistant : public VAssistantFrame, public VNamedItem {
public:
  static const VString HelpKeyword;  // "Scope Assistant Window"

  VScopeAssistant(const VString& trigger, VScopeAssistantProvider provider);
  ~VScopeAssistant() override;

  // 0 without a popup (nothing to offer), else the modal result.
  virtual int Open(VTulanEditCtrl* editor, const VString& text, const VStringCursor& cursor, const VPath& scope,
                   VShell* shell);
  // The chosen text in place of the typed one; the editor gets the focus.
  virtual void Insert(const VString& text);
  // The editor gets the focus and keeps what was typed.
  virtual void Cancel();

  QSize GetPreferredSize(int maxWidth, int maxHeight) override;
  void FocusContent() override;
  void Close() override;

  VTulanEditCtrl* GetEditor() const { return editor_.data(); }
  VAssistantEntries* GetEntries() const { return entries_.get(); }

  // The list of the popup: the editor is its text box.
  class VListBox : public VAssistantListBox {
  public:
    VListBox(VScopeAssistant* frame, VTulanEditCtrl* editor, VAssistantEntries* entries);

    VString GetEditText() override { return word_; }
    void SetEditText(const VString& text) override;
    void OnFocusChange(bool gained) override;
    void ForwardKey(QKeyEvent* event) override;
    void AcceptText(const VString& text) override;
    void Relayout() override;
    void SetFilter(const VString& text, bool relayout) override;

    // The list starts filtered by a word the editor held before it opened.
    void StartWith(const VString& word);
    const VString& GetWord() const { return word_; }
    void Detach() {
      frame_ = nullptr;
      editor_.clear();
    }
    int GetWordCursor() const { return cursor_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Post(QKeyEvent* event);

    VScopeAssistant* frame_;
    QPointer<VTulanEditCtrl> editor_;
    VString word_;
    VString initial_;
    int cursor_ = 0;
    bool preview_ = false;
  };

  VListBox* GetList() const { return list_; }

protected:
  bool OnCreate(QWidget* window) override;
  void OnSize(int width, int height) override;
  void OnDestroy() override;
  void AddHelpKeywords(VHelpKeywords& keywords) override;

private:
  void GiveFocusBack();

  QPointer<VTulanEditCtrl> editor_;
  VScopeAssistantProvider provider_;
  std::unique_ptr<VAssistantEntries> entries_;
  VListBox* list_ = nullptr;
  // The word before the caret that Ctrl+Space took into the list.
  VString initialWord_;
};
