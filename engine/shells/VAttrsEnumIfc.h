#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/VHandler.h"
#include "shells/VAttrItem.h"
#include "shells/VCmd.h"
#include "shells/VRefactoring.h"

class VAttrAdapter;

// A shell's capability to hand out attribute adapters for its members.
class VAttrsEnumIfc {
public:
  // Raised by member adapters before (phase 0) and after (phase 1) a change.
  class VOnChangeValue : public VEvent {
  public:
    VOnChangeValue(const VString& member, const VAttrName& name, int isAttribute, int phase)
        : VEvent(0), member(member), name(name), isAttribute(isAttribute), phase(phase) {}
    VString member;
    VAttrName name;
    int32_t isAttribute;
    int32_t phase;
  };

  // Sets one value of one member; an empty member means every selected one
  // and is resolved before execution.
  class VChangeValue : public VCmd {
  public:
    VChangeValue(const VAttrName& name, const VString& newValue) : name(name), newValue(newValue) {}
    VChangeValue(const VString& member, const VAttrName& name, const VString& newValue)
        : member(member), name(name), newValue(newValue) {}

    int Redo() override;
    int Undo() override;
    VString Refusal(int redo) override;
    void GetShifts(std::vector<uint64_t>& serials) const override;
    void GetTouched(std::vector<VString>& names) const override { names.push_back(member); }
    void GetContext(std::vector<uint64_t>& serials) const override;
    void GetNames(VNamedTargets& names) const override;

    VString member;
    VAttrName name;
    VString newValue;
    VString oldValue;
    int32_t wasModified = 0;
    int32_t info = 0;

    static const VString MsgTargetGone;
    static const VString MsgNamedNothing;
    static const VString MsgNamedSince;
    static const VString MsgNoLanguage;

  protected:
    // Before anything changes; may rewrite the value, 0 stops the change.
    virtual int Prepare(VAttrAdapter* adapter, const VAttrName& name, VString& value);

  private:
    // The text with the names the members it names have now: other editors
    // may have renamed them since it was written.
    VString WithCurrentNames(const VString& text, VNamedTargets& targets);

    // What the value and the text it replaces named at the last run: a
    // later run writes those members under their names of now.
    VNamedTargets newTargets_;
    VNamedTargets oldTargets_;
    // Those of the new value before the last redo, for its taking back.
    VNamedTargets lastTargets_;
    bool named_ = false;
    // The row holds references that renames adapt: a type, a value, a preset.
    bool reference_ = false;
    // The language the row's value is for, when it is one of the project's;
    // the row follows its renames.
    uint64_t language_ = 0;
    // Points the row at the language's name of now; false when the language
    // is not in the project.
    bool FollowLanguage();
    // The member order of the class whose super class the row sets, as it
    // was before the last run.
    std::vector<std::pair<VString, int>> order_;
  };

  // Removes the member's own value so that the inherited or default applies.
  class VRestoreValue : public VCmd {
  public:
    explicit VRestoreValue(const VAttrName& name) : name(name) {}
    VRestoreValue(const VString& member, const VAttrName& name) : member(member), name(name) {}

    int Redo() override;
    int Undo() override;
    void GetShifts(std::vector<uint64_t>& serials) const override;
    void GetTouched(std::vector<VString>& names) const override { names.push_back(member); }

    VString member;
    VAttrName name;
    VString oldValue;
  };

  // A new adapter for the member, owned by the caller, or null.
  virtual VAttrAdapter* GetAdapter(const VString& member) = 0;
  // After a change; the shell may keep one integer in info (null on undo).
  virtual void OnChangeValue(const VString& member, const VAttrName& name, int* info) = 0;
  // After a restore, with what OnChangeValue kept.
  virtual void OnRestoreValue(const VString& member, const VAttrName& name, int info) = 0;

  // The adapter for the rows under the prefix; null, with nothing left
  // behind, when a step of the prefix names no compound attribute.
  VAttrAdapter* GetAdapter(const VString& member, const VAttrName& prefix);

protected:
  ~VAttrsEnumIfc() = default;
};
