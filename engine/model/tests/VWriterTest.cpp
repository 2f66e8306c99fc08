/*
 * Compares what a VWriter puts into a stream, unit by unit, with the exact text expected. A
 * Writing joins a memory stream, a log sink and a TestWriter on top of both; tests call the writer
 * and then take the text from the stream. Entities with the attributes a case needs come from
 * NewEntity. Where the layout must also survive reading, ReadBack hands the written text to a
 * reader and the result is compared with the source text.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FormatTestSupport.h"

namespace {

// The using-declarations make these base members public here, so that tests can call single
// writing steps out of their usual context.
class TestWriter : public VWriter {
public:
  using VWriter::BeginHead;
  using VWriter::CloseBody;
  using VWriter::EndHead;
  using VWriter::OpenBody;
  using VWriter::VWriter;
  using VWriter::WriteDescription;
  using VWriter::WriteMultiLingual;
  using VWriter::WriteOutput;
  using VWriter::WriteRect;
  using VWriter::WriteTextLine;
  using VWriter::WriteVariant;

  // A definition with head lines and a keyword line, as the construct
  // writers lay them out.
  void Define(VEntity* entity, const VString& keywordLine) {
    // The number from BeginHead must go back to EndHead after the head lines. The first test shows
    // the effect: language C, which has head lines, is set off by a blank line, while language B,
    // which has none, follows A directly.
    int pending = BeginHead();
    // The cast picks the overload for tags; another overload takes the description text itself.
    WriteDescription(static_cast<VTag*>(entity));
    WriteRect(entity);
    EndHead(pending);
    NewLine(keywordLine);
  }
};

struct Writing {
  Writing() : writer(&stream, &sink) {}

  // The stream counts bytes and a UTF-16 unit has two, so 34 bytes give the 17 units of "language
  // German;\n".
  VString Text() const {
    auto* units = static_cast<const char16_t*>(stream.GetMemory());
    return VString(units, units + stream.GetSize() / 2);
  }
  int Count() const { return sink.GetCount(0); }

  // Members are built in this order and destroyed in reverse, so the stream and the sink exist for
  // as long as the writer that points to them.
  VMemoryStream stream;
  VLogSink sink;
  TestWriter writer;
};

// The caller owns the result: tests keep it in a unique_ptr or add it to a root.
VEntity* NewEntity(const VString& name, int id, std::initializer_list<std::pair<VString, VString>> attributes) {
  auto* entity = new VEntity(name, id);
  for (const auto& [attribute, value] : attributes) entity->Add(new VAttribute(attribute, value), nullptr);
  return entity;
}

// The description that a reader gives back from the written lines.
VString ReadBack(const VString& written) {
  Reading r(written.View());
  return r.reader.ReadDescription();
}

// Line feeds are dropped, and a rest behind the last one counts only if it is not empty: "a\nb\n"
// gives two lines, "a\n\nb" gives three.
std::vector<VString> Lines(const VString& text) {
  std::vector<VString> lines;
  int start = 0;
  for (int end; (end = text.Find(u'\n', start)) >= 0; start = end + 1) lines.push_back(text.Middle(start, end - start));
  if (start < text.Length()) lines.push_back(text.Middle(start, text.Length() - start));
  return lines;
}

TEST(VWriter, BlankLinesComeFromRequestsOnly) {
  Writing w;
  std::unique_ptr<VEntity> a(NewEntity(u"A", IdLANG, {}));
  std::unique_ptr<VEntity> c(NewEntity(u"C", IdLANG, {{AttrDescription, u"C"}, {AttrBricksRect, u" <1,2,3,4> "}}));
  std::unique_ptr<VEntity> d(NewEntity(u"D", IdLANG, {{AttrDescription, u"D"}}));
  EXPECT_EQ(w.writer.WriteVersion(), 1);
  EXPECT_EQ(w.writer.WriteDescription(VString(u"S")), 1);
  EXPECT_EQ(w.writer.WriteScope(u""), 1);
  w.writer.Define(a.get(), u"language A;");
  w.writer.Define(a.get(), u"language B;");
  w.writer.Define(c.get(), u"language C;");
  w.writer.Define(a.get(), u"profile P");
  // The body indents by two blanks, and D follows the brace without a blank line although it has a
  // description.
  w.writer.OpenBody();
  w.writer.Define(d.get(), u"macro D;");
  w.writer.Define(a.get(), u"macro E;");
  // This request leaves no blank line in front of the closing brace. The expected text has its one
  // blank line behind the brace, before unit F, which has no head lines of its own.
  w.writer.SoftNewLine(1);
  w.writer.CloseBody();
  w.writer.Define(a.get(), u"unit F");
  EXPECT_EQ(w.Text(), VString(u"$version 10.00\n"
                              u"\n"
                              u"// S\n"
                              u"\n"
                              u"$scope\n"
                              u"\n"
                              u"language A;\n"
                              u"language B;\n"
                              u"\n"
                              u"// C\n"
                              u"$rect <1,2,3,4>\n"
                              u"language C;\n"
                              u"profile P\n"
                              u"{\n"
                              u"  // D\n"
                              u"  macro D;\n"
                              u"  macro E;\n"
                              u"}\n"
                              u"\n"
                              u"unit F\n"));
}

TEST(VWriter, ScopesAndIncludes) {
  Writing w;
  w.writer.WriteVersion();
  w.writer.WriteScope(u"Core::View");
  // Each name gets its own line, and a blank inside a name is written as it is.
  EXPECT_EQ(w.writer.WriteIncludes(VStringVector(u"a", u"b c")), 1);
  EXPECT_EQ(w.Text(), VString(u"$version 10.00\n\n$scope Core::View\n\n$include a\n$include b c\n"));
}

TEST(VWriter, LongDescriptionsBreakAtTheWrapColumnAndReadBack) {
  VString words;
  // The 100 words and their blanks make 689 characters, enough for well over five lines.
  for (int i = 0; i < 100; ++i) words += (i ? VString(u" ") : VString()) + VString(u"word") + VString::Int(i);
  Writing w;
  w.writer.WriteDescription(words);
  VString text = w.Text();
  std::vector<VString> lines = Lines(text);
  ASSERT_GT(lines.size(), 5u);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(lines[i].StartsWith(u"// ")) << lines[i].ToUtf8();
    if (i + 1 == lines.size()) break;
    // Broken behind the first blank at or past column 81.
    VString body = lines[i].Left(lines[i].Length() - 1);
    EXPECT_EQ(lines[i].GetLastChar(), u'\\');
    EXPECT_EQ(body.GetLastChar(), u' ');
    EXPECT_GE(body.Length(), 81);
    // No earlier blank may lie at or past the wrap column, or the line should have been broken
    // there.
    EXPECT_LT(body.Left(body.Length() - 1).FindLast(u' '), 80) << lines[i].ToUtf8();
  }
  EXPECT_EQ(ReadBack(text), words);

  // The indentation counts toward the column.
  VString chunk(u"abcdefghij ");
  VString twenty;
  for (int i = 0; i < 20; ++i) twenty += chunk;
  twenty = twenty.SimpleTrim();
  // With "// " in front, seven chunks of 11 reach column 80 and eight reach 91, so a flat line
  // breaks after eight. Two blanks of indentation make it 5 + 77 = 82, so seven are enough.
  VString eight, seven;
  for (int i = 0; i < 8; ++i) eight += chunk;
  for (int i = 0; i < 7; ++i) seven += chunk;
  Writing flat, indented;
  flat.writer.WriteDescription(twenty);
  indented.writer.Indent(2);
  indented.writer.WriteDescription(twenty);
  // The rest is four chunks without the trimmed final blank, 43 characters.
  EXPECT_EQ(flat.Text(), VString(u"// ") + eight + VString(u"\\\n// ") + eight + VString(u"\\\n// ") +
                             twenty.Right(4 * 11 - 1) + VString(u"\n"));
  EXPECT_TRUE(indented.Text().StartsWith(VString(u"  // ") + seven + VString(u"\\\n  // abcdefghij")));
}

TEST(VWriter, DescriptionLinesReadBackExactly) {
  struct Case {
    const char16_t* text;
    const char16_t* written;
    const char16_t* read;
  } cases[] = {
      // A line ending in '\' gets a second one and an empty comment line, so
      // that the reader does not join it with the next line.
      {u"C:\\Temp\\", u"// C:\\Temp\\\\\n// \n", u"C:\\Temp\\"},
      {u"C:\\Temp\\\nnext", u"// C:\\Temp\\\\\n// \n// next\n", u"C:\\Temp\\\nnext"},
      {u"\\\n\\", u"// \\\\\n// \n// \\\\\n// \n", u"\\\n\\"},
      {u"a\n\n b", u"// a\n// \n//  b\n", u"a\n\n b"},
      // A final line feed is an empty line after the comments and is lost.
      {u"abc\n", u"// abc\n\n", u"abc"},
  };
  for (const Case& c : cases) {
    Writing w;
    EXPECT_EQ(w.writer.WriteDescription(VString(c.text)), 1);
    EXPECT_EQ(w.Text(), VString(c.written)) << Str(c.text).ToUtf8();
    EXPECT_EQ(ReadBack(w.Text()), VString(c.read)) << Str(c.text).ToUtf8();
  }
  // A long line that ends in '\' keeps it too.
  VString path;
  // The 120 characters force a break, so the text holds both a backslash that the reader must
  // remove and one that it must keep.
  for (int i = 0; i < 30; ++i) path += VString(u"dir ");
  path += VString(u"\\");
  Writing w;
  w.writer.WriteDescription(path);
  EXPECT_EQ(ReadBack(w.Text()), path);
}

TEST(VWriter, HeadDirectiveLines) {
  struct Case {
    std::initializer_list<std::pair<VString, VString>> attributes;
    const char16_t* written;
  } cases[] = {
      {{}, u""},
      {{{AttrBricksRect, u"  "}, {AttrGenerator, u" true "}, {AttrMultiLingual, u"false"}, {AttrVariant, u"true"}},
       u""},
      {{{AttrBricksRect, u" <1,2,3,4>"},
        {AttrGenerator, u"false"},
        {AttrMultiLingual, u"true"},
        {AttrVariant, u"Win32"}},
       u"$rect <1,2,3,4>\n$output false\n$multilingual true\n$variant Win32\n"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<VEntity> entity(NewEntity(u"X", IdCONS, c.attributes));
    Writing w;
    w.writer.WriteRect(entity.get());
    // A value that equals the second argument once trimmed, as " true " does, writes no line.
    w.writer.WriteOutput(entity.get(), u"true");
    w.writer.WriteMultiLingual(entity.get());
    w.writer.WriteVariant(entity.get());
    EXPECT_EQ(w.Text(), VString(c.written));
  }
  Writing w;
  // The ';' and the '=' are dropped but the blanks around them stay, hence two blanks. No line
  // feed is added.
  w.writer.WriteTextLine(u"Platform; = x");
  EXPECT_EQ(w.Text(), VString(u"Platform  x"));
}

TEST(VWriter, TagsAreDispatchedByKind) {
  VRoot root;
  root.Add(NewEntity(u"View", IdCLAS, {}), nullptr);
  root.Add(new VAttribute(u"Loose", u"1"), nullptr);
  Writing skipped;
  // Tags that are passed over at the root are no failure: the result is still 1.
  EXPECT_EQ(skipped.writer.Write(&root), 1);
  EXPECT_EQ(skipped.Text(), VString(u""));

  root.Add(NewEntity(u"German", IdLANG, {}), nullptr);
  Writing written;
  EXPECT_EQ(written.writer.Write(&root), 1);
  EXPECT_EQ(written.Text(), VString(u"language German;\n"));
  EXPECT_EQ(written.Count(), 0);
}

TEST(VWriter, AFailingStreamIsLoggedOnce) {
  char16_t buffer[8];
  // Opened for reading only, the stream refuses the first write.
  VBufferStream stream(buffer, sizeof buffer, VStream::amRead);
  VLogSink sink;
  VWriter writer(&stream, &sink);
  EXPECT_EQ(writer.WriteVersion(), 0);
  // An assertion that stops the test, because the lines below access the first entry.
  ASSERT_EQ(sink.GetCount(0), 1);
  EXPECT_EQ(sink.At(0, 0)->GetMsg(), VStream::VInvalidRequest::Msg);
  EXPECT_EQ(sink.At(0, 0)->GetLocator(), nullptr);
}

}  // namespace
