/*
 * Writes HTML elements as tag text handed to the base generator's Put, with indents and soft line
 * breaks for block elements. Attr only collects text; the next opening tag built by PutTag takes
 * it and clears it, so Attr has to come before the Enter call it is meant for. The element calls
 * return the generator so that they can be chained, and nothing here checks that Enter and Leave
 * calls pair up.
 */
#include "foundation/VHtmlGenerator.h"

#include <string>

VString VHtmlGenerator::Escape(const VString& text) {
  if (text.Find(u'&') < 0 && text.Find(u'<') < 0 && text.Find(u'>') < 0) return text;
  std::u16string out;
  // One pass over the input, so the '&' of an entity just written is not escaped again: "a<b&c"
  // becomes "a&lt;b&amp;c".
  for (char16_t c : text.View()) {
    if (c == u'&')
      out += u"&amp;";
    else if (c == u'<')
      out += u"&lt;";
    else if (c == u'>')
      out += u"&gt;";
    else
      out += c;
  }
  return VString(out.data(), out.data() + out.size());
}

VHtmlGenerator& VHtmlGenerator::Attr(const VString& text) {
  attributes_ = attributes_.Length() == 0 ? text : attributes_ + VString(u" ") + text;
  return *this;
}

void VHtmlGenerator::PutTag(const VString& tag, const VString& cls) {
  VString text;
  if (cls.Length() != 0 && attributes_.Length() != 0)
    text = VString(u"<%0 CLASS=%1 %2>").Format(tag, cls, attributes_);
  else if (cls.Length() != 0)
    text = VString(u"<%0 CLASS=%1>").Format(tag, cls);
  else if (attributes_.Length() != 0)
    text = VString(u"<%0 %1>").Format(tag, attributes_);
  else
    text = VString(u"<%0>").Format(tag);
  // Cleared here so that the attributes go to this one tag and do not leak into the next.
  attributes_ = VString();
  Put(text);
}

VHtmlGenerator& VHtmlGenerator::PutInline(const VString& tag) {
  Put(tag);
  return *this;
}

// Indented content on lines of its own.
VHtmlGenerator& VHtmlGenerator::OpenBlock(const VString& tag, const VString& cls) {
  PutTag(tag, cls);
  Indent(2);
  SoftNewLine(1);
  return *this;
}

VHtmlGenerator& VHtmlGenerator::CloseBlock(const VString& tag) {
  // Takes back the 2 that OpenBlock added, before the closing tag is put; a missing or extra close
  // shifts the indent of everything after it.
  Indent(-2);
  Put(tag);
  SoftNewLine(1);
  return *this;
}

// Closing tags of elements whose content may be inline text still start a line.
VHtmlGenerator& VHtmlGenerator::CloseInline(const VString& tag) {
  SoftNewLine(1);
  return CloseBlock(tag);
}

VHtmlGenerator& VHtmlGenerator::EnterA(const VString& address, const VString& cls) {
  PutTag(VString(u"A HREF=\"") + address + VString(u"\""), cls);
  return *this;
}

VHtmlGenerator& VHtmlGenerator::LeaveA() { return PutInline(u"</A>"); }
VHtmlGenerator& VHtmlGenerator::EnterB() { return PutInline(u"<B>"); }
VHtmlGenerator& VHtmlGenerator::LeaveB() { return PutInline(u"</B>"); }
VHtmlGenerator& VHtmlGenerator::EnterI() { return PutInline(u"<I>"); }
VHtmlGenerator& VHtmlGenerator::LeaveI() { return PutInline(u"</I>"); }
VHtmlGenerator& VHtmlGenerator::EnterU() { return PutInline(u"<U>"); }
VHtmlGenerator& VHtmlGenerator::LeaveU() { return PutInline(u"</U>"); }

VHtmlGenerator& VHtmlGenerator::EnterSPAN(const VString& cls) {
  PutTag(u"SPAN", cls);
  return *this;
}

VHtmlGenerator& VHtmlGenerator::LeaveSPAN() { return PutInline(u"</SPAN>"); }

VHtmlGenerator& VHtmlGenerator::EnterDIV(const VString& identifier, const VString& cls) {
  // The identifier becomes part of the tag text, so "x" with class "c" gives <DIV ID=x CLASS=c>.
  return OpenBlock(identifier.Length() != 0 ? VString(u"DIV ID=%0").Format(identifier) : VString(u"DIV"), cls);
}

VHtmlGenerator& VHtmlGenerator::LeaveDIV() { return CloseBlock(u"</DIV>"); }
VHtmlGenerator& VHtmlGenerator::EnterP(const VString& cls) { return OpenBlock(u"P", cls); }
VHtmlGenerator& VHtmlGenerator::LeaveP() { return CloseInline(u"</P>"); }
VHtmlGenerator& VHtmlGenerator::EnterLI(const VString& cls) { return OpenBlock(u"LI", cls); }
VHtmlGenerator& VHtmlGenerator::LeaveLI() { return CloseInline(u"</LI>"); }
VHtmlGenerator& VHtmlGenerator::EnterUL(const VString& cls) { return OpenBlock(u"UL", cls); }
VHtmlGenerator& VHtmlGenerator::LeaveUL() { return CloseBlock(u"</UL>"); }
VHtmlGenerator& VHtmlGenerator::EnterTABLE(const VString& cls) { return OpenBlock(u"TABLE", cls); }
VHtmlGenerator& VHtmlGenerator::LeaveTABLE() { return CloseBlock(u"</TABLE>"); }
VHtmlGenerator& VHtmlGenerator::EnterTR(const VString& cls) { return OpenBlock(u"TR", cls); }
VHtmlGenerator& VHtmlGenerator::LeaveTR() { return CloseBlock(u"</TR>"); }
VHtmlGenerator& VHtmlGenerator::EnterTH(const VString& cls) { return OpenBlock(u"TH", cls); }
VHtmlGenerator& VHtmlGenerator::LeaveTH() { return CloseInline(u"</TH>"); }

VHtmlGenerator& VHtmlGenerator::EnterTD(const VString& cls) {
  // OpenBlock asks for a line break only after its tag, so the break before the cell is requested
  // here.
  SoftNewLine(1);
  return OpenBlock(u"TD", cls);
}

VHtmlGenerator& VHtmlGenerator::LeaveTD() { return CloseInline(u"</TD>"); }

VHtmlGenerator& VHtmlGenerator::BR() {
  Put(u"<BR>");
  SoftNewLine(1);
  return *this;
}

VHtmlGenerator& VHtmlGenerator::IMG(const VString& source, const VString& cls) {
  // The empty ALT is written for every image; there is no closing call, so the indent stays as it
  // is.
  PutTag(VString(u"IMG SRC=\"") + source + VString(u"\" ALT=\"\""), cls);
  return *this;
}
