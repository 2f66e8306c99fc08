#pragma once

#include "foundation/VGenerator.h"

// One operation per HTML element of the system's pages. Block elements get
// lines of their own and indent their content by 2 blanks. Text is written
// as given: callers pass valid HTML.
class VHtmlGenerator : public VGenerator {
public:
  VHtmlGenerator(VStream* stream, int wrapWidth) : VGenerator(stream, wrapWidth) {}

  // The text with '&', '<' and '>' as entities, for text taken from outside.
  static VString Escape(const VString& text);

  // Attribute text for the next opening tag.
  VHtmlGenerator& Attr(const VString& text);

  VHtmlGenerator& EnterA(const VString& address, const VString& cls = VString::Empty);
  VHtmlGenerator& LeaveA();
  VHtmlGenerator& EnterB();
  VHtmlGenerator& LeaveB();
  VHtmlGenerator& EnterI();
  VHtmlGenerator& LeaveI();
  VHtmlGenerator& EnterU();
  VHtmlGenerator& LeaveU();
  VHtmlGenerator& EnterSPAN(const VString& cls = VString::Empty);
  VHtmlGenerator& LeaveSPAN();
  VHtmlGenerator& EnterDIV(const VString& identifier = VString::Empty, const VString& cls = VString::Empty);
  VHtmlGenerator& LeaveDIV();
  VHtmlGenerator& EnterP(const VString& cls = VString::Empty);
  VHtmlGenerator& LeaveP();
  VHtmlGenerator& EnterLI(const VString& cls = VString::Empty);
  VHtmlGenerator& LeaveLI();
  VHtmlGenerator& EnterUL(const VString& cls = VString::Empty);
  VHtmlGenerator& LeaveUL();
  VHtmlGenerator& EnterTABLE(const VString& cls = VString::Empty);
  VHtmlGenerator& LeaveTABLE();
  VHtmlGenerator& EnterTR(const VString& cls = VString::Empty);
  VHtmlGenerator& LeaveTR();
  VHtmlGenerator& EnterTH(const VString& cls = VString::Empty);
  VHtmlGenerator& LeaveTH();
  VHtmlGenerator& EnterTD(const VString& cls = VString::Empty);
  VHtmlGenerator& LeaveTD();
  VHtmlGenerator& BR();
  VHtmlGenerator& IMG(const VString& source, const VString& cls = VString::Empty);

protected:
  void PutTag(const VString& tag, const VString& cls);

private:
  VHtmlGenerator& PutInline(const VString& tag);
  VHtmlGenerator& OpenBlock(const VString& tag, const VString& cls);
  VHtmlGenerator& CloseBlock(const VString& tag);
  VHtmlGenerator& CloseInline(const VString& tag);

  VString attributes_;
};
