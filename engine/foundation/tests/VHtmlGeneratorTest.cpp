/*
 * Checks the markup VHtmlGenerator writes for nested elements, inline elements and extra
 * attributes. Enter and Leave calls return the generator and can be chained, while block elements
 * indent their content by two blanks until they are left. The expected texts cover every line
 * break, including the ones that are held back until more output follows.
 */
#include <gtest/gtest.h>

#include "foundation/Foundation.h"

namespace {

struct Page {
  Page() : html(&stream, 81) {}
  VString Text() {
    auto* units = static_cast<const char16_t*>(static_cast<const void*>(stream.GetMemory()));
    return VString(units, units + stream.GetSize() / 2);
  }
  // Declared before html, which writes into it, so that it is destroyed after it.
  VMemoryStream stream;
  VHtmlGenerator html;
};

TEST(VHtmlGenerator, TablesNestWithTwoBlanksPerLevel) {
  Page p;
  p.html.EnterTABLE().EnterTR().EnterTD();
  p.html.Put(u"cell");
  // The class value goes out as given, so the quotes must come from the caller.
  p.html.LeaveTD().EnterTD(u"\"n\"");
  p.html.Put(u"two");
  p.html.LeaveTD().LeaveTR().LeaveTABLE();
  p.html.Put(u"after");
  EXPECT_EQ(p.Text(), VString(u"<TABLE>\n"
                              u"  <TR>\n"
                              u"    <TD>\n"
                              u"      cell\n"
                              u"    </TD>\n"
                              u"    <TD CLASS=\"n\">\n"
                              u"      two\n"
                              u"    </TD>\n"
                              u"  </TR>\n"
                              u"</TABLE>\n"
                              u"after"));
}

TEST(VHtmlGenerator, BlocksTakeLinesInlineElementsDoNot) {
  Page p;
  p.html.EnterDIV().EnterP();
  p.html.Put(u"a ");
  p.html.EnterB().Put(u"b");
  p.html.LeaveB().EnterI().EnterU().LeaveU().LeaveI().EnterSPAN(u"s").LeaveSPAN();
  p.html.BR().EnterA(u"x.htm").LeaveA();
  // Neighbouring blocks ask for a break both on leaving and on entering, yet one newline results.
  // The last LeaveDIV leaves none in the text.
  p.html.LeaveP().EnterUL().EnterLI().LeaveLI().LeaveUL().EnterDIV(u"main", u"c").LeaveDIV().LeaveDIV();
  EXPECT_EQ(p.Text(), VString(u"<DIV>\n"
                              u"  <P>\n"
                              u"    a <B>b</B><I><U></U></I><SPAN CLASS=s></SPAN><BR>\n"
                              u"    <A HREF=\"x.htm\"></A>\n"
                              u"  </P>\n"
                              u"  <UL>\n"
                              u"    <LI>\n"
                              u"    </LI>\n"
                              u"  </UL>\n"
                              u"  <DIV ID=main CLASS=c>\n"
                              u"  </DIV>\n"
                              u"</DIV>"));
}

TEST(VHtmlGenerator, AttributesGoToTheNextTagOnly) {
  Page p;
  // Attributes collect in call order and follow the CLASS of the next tag; the TH after it is bare
  // again.
  p.html.Attr(u"WIDTH=3").Attr(u"ALIGN=left").EnterTD(u"c");
  p.html.EnterTH().LeaveTH();
  p.html.Attr(u"ID=x").EnterSPAN().LeaveSPAN();
  p.html.IMG(u"a.png");
  // The "%1" in the file name must survive as plain text and not be taken for a placeholder.
  p.html.Attr(u"BORDER=0").IMG(u"b%1.png", u"i");
  // A TD as the first output begins with a newline, where TABLE and DIV begin without one.
  EXPECT_EQ(p.Text(), VString(u"\n<TD CLASS=c WIDTH=3 ALIGN=left>\n"
                              u"  <TH>\n"
                              u"  </TH>\n"
                              u"  <SPAN ID=x></SPAN><IMG SRC=\"a.png\" ALT=\"\">"
                              u"<IMG SRC=\"b%1.png\" ALT=\"\" CLASS=i BORDER=0>"));
}

}  // namespace
