/*
 * Fills emitters and compares the saved files byte by byte. Text goes into numbered sections,
 * which Save converts, joins in a fixed order behind the raw stream and writes only if the file
 * would change. Next to the text an emitter keeps imports, forwards, defines and named terms, and
 * the terms are called back when they are added, flushed and removed. The last test covers the
 * lists that hold emitters and sum their sizes. Tests that save do so in a temporary folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../../foundation/tests/TempFolder.h"
#include "build/VEmitter.h"
#include "foundation/VFileSaver.h"

namespace {

// Binary mode keeps the \r\n pairs visible. A missing file reads as an empty string, so a test for
// an empty file has to check existence separately.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file replaced by a rename gets another inode, while one left alone keeps it. Comparing inodes
// thus shows whether Save wrote, even when the bytes are equal.
ino_t InodeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_ino;
}

// The bytes one section text saves as.
std::string Saved(const std::u16string& text) {
  TempFolder folder;
  VEmitter emitter(folder.Text("out.c"));
  // Built from a pointer range, because a plain pointer would end at the embedded zero of the last
  // case.
  emitter.GetSection(VEmitter::secBody)->Put(VString(text.data(), text.data() + text.size()));
  EXPECT_EQ(emitter.Save(), 1);
  return ReadBytes(folder.Path("out.c"));
}

TEST(VEmitter, SectionTextSavesInTheAnsiForm) {
  // A line feed becomes \r\n, U+00E9 the single byte E9, and U+20AC, which does not fit a byte,
  // the escape \U20ac with lower-case digits. Of the control characters 1 and 7 are dropped while
  // backspace and tab stay. A zero ends the text.
  struct Case {
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {u"a\nb", "a\r\nb"},
      {u"\u00e9", "\xe9"},
      {u"x\u20ACy", "x\\U20acy"},
      {u"\u0001\u0007\u0008\t", "\x08\t"},
      {std::u16string(u"ab\0cd", 5), "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(Saved(c.text), c.bytes) << std::string(c.bytes);
}

TEST(VEmitter, SectionsAreSavedInStorageOrderBehindTheRawBytes) {
  TempFolder folder;
  VEmitter emitter(folder.Text("out.c"));
  // Written from the last value to the first, so the order is the emitter's doing.
  static constexpr char16_t kCut[] = u"3\0cut";
  for (int value = 9; value >= 0; --value) {
    auto section = static_cast<VEmitter::VSections>(value);
    if (value == VEmitter::secData)
      emitter.GetSection(section)->Put(VString(kCut, kCut + 5));
    else
      emitter.GetSection(section)->Put(VString::Int(value));
  }
  // In a section the 01 byte would be dropped and the line feed widened to \r\n. The raw stream
  // keeps both.
  emitter.GetRawStream()->WriteData("\x01raw\n", 5);
  EXPECT_EQ(emitter.Save(), 1);
  // A zero unit cuts only its own section; raw bytes stay unconverted.
  EXPECT_EQ(ReadBytes(folder.Path("out.c")), "\x01raw\n0134927586");
}

TEST(VEmitter, SectionRequestsAndOutOfRangeValues) {
  TempFolder folder;
  VEmitter emitter(folder.Text("out.c"));
  // Asking with HasSection does not create the section; GetSection does. Head is still absent
  // further down because nobody requested it.
  EXPECT_EQ(emitter.HasSection(VEmitter::secBody), 0);
  // Values outside the range, 12 here and -1 below, fall back to the body section.
  VGenerator* body = emitter.GetSection(static_cast<VEmitter::VSections>(12));
  EXPECT_EQ(body, emitter.GetSection(VEmitter::secBody));
  EXPECT_EQ(emitter.HasSection(VEmitter::secBody), 1);
  EXPECT_EQ(emitter.GetSection(static_cast<VEmitter::VSections>(-1)), body);
  EXPECT_EQ(emitter.GetSectionStream(VEmitter::secBody)->GetSize(), 0);

  emitter.GetSection(VEmitter::secFoot);
  EXPECT_EQ(emitter.HasSection(VEmitter::secFoot), 1);
  EXPECT_EQ(emitter.HasSection(VEmitter::secHead), 0);
  // A section without text adds no bytes, but the file did not exist, so Save still writes it and
  // answers 1.
  EXPECT_EQ(emitter.Save(), 1);
  EXPECT_EQ(ReadBytes(folder.Path("out.c")), "");
}

TEST(VEmitter, SaveWritesOnlyWhenTheBytesDiffer) {
  TempFolder folder;
  // The folders sub/dir do not exist yet; Save has to create them.
  const std::string path = folder.Path("sub/dir/out.c");
  {
    VEmitter empty(folder.Text("sub/dir/out.c"));
    EXPECT_EQ(empty.Save(), 1);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    ino_t inode = InodeOf(path);
    // The second Save finds the same bytes, answers 0 and leaves the inode alone.
    EXPECT_EQ(empty.Save(), 0);
    EXPECT_EQ(InodeOf(path), inode);
  }
  VEmitter emitter(folder.Text("sub/dir/out.c"));
  emitter.GetSection(VEmitter::secBody)->Put(u"int x;\n");
  EXPECT_EQ(emitter.Save(), 1);
  ino_t inode = InodeOf(path);
  EXPECT_EQ(emitter.Save(), 0);
  EXPECT_EQ(InodeOf(path), inode);
  EXPECT_EQ(ReadBytes(path), "int x;\r\n");
  // Seven characters, with the line feed saved as two bytes, make 8.
  EXPECT_EQ(emitter.GetSize(), 8);

  // A save does not empty the sections, so this line is appended to the first.
  emitter.GetSection(VEmitter::secBody)->Put(u"int y;\n");
  EXPECT_EQ(emitter.Save(), 1);
  EXPECT_EQ(ReadBytes(path), "int x;\r\nint y;\r\n");
  // Replaced through a temporary file renamed over the old one, which leaves nothing else behind.
  EXPECT_NE(InodeOf(path), inode);
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path("sub/dir"))) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(VEmitter, FailedSaveLeavesThePreviousFileWhole) {
  TempFolder folder;
  folder.Write("out.c", "old text");
  // A rename needs write permission for the folder, not for the file it replaces, so Save itself
  // must refuse a read-only target.
  chmod(folder.Path("out.c").c_str(), 0444);
  VEmitter emitter(folder.Text("out.c"));
  emitter.GetSection(VEmitter::secBody)->Put(u"new text");
  EXPECT_THROW(emitter.Save(), VException);
  EXPECT_EQ(ReadBytes(folder.Path("out.c")), "old text");

  // Here out.c is a file and cannot serve as a folder, so the save fails before there is any
  // output.
  VEmitter blocked(folder.Text("out.c/inner.c"));
  EXPECT_THROW(blocked.Save(), VException);
  EXPECT_EQ(blocked.GetSize(), 0);
}

TEST(VEmitter, ImportsAndForwardsFollowTheSubPathRule) {
  VEmitter emitter(u"out.c");
  emitter.AddForward(u"Unit::Class");
  emitter.AddForward(u"Unit::Other.Member");
  emitter.AddForward(u"Other::Class");
  // An import removes the forwards already recorded below its path: Class and Other.Member go,
  // Other::Class stays.
  emitter.AddImport(u"Unit");
  ASSERT_EQ(emitter.GetForwards()->GetCount(), 1);
  EXPECT_EQ(emitter.GetForwards()->At(0)->GetPath(), VPath(u"Other::Class"));

  VEmitter second(u"out.c");
  // The other order: with the import in place, forwards for the same path or below it are not
  // taken in. ClassX only shares the first letters and the parent Unit is not below the import, so
  // both stay.
  second.AddImport(u"Unit::Class");
  second.AddForward(u"Unit::Class.Member");
  second.AddForward(u"Unit::Class");
  second.AddForward(u"Unit::ClassX");
  second.AddForward(u"Unit");
  second.AddForward(u"Unit::ClassX");
  second.AddImport(u"Unit::Class");
  ASSERT_EQ(second.GetForwards()->GetCount(), 2);
  // Sorted by path, since Unit was added after ClassX. The repeated forward and the repeated
  // import count once.
  EXPECT_EQ(second.GetForwards()->At(0)->GetPath(), VPath(u"Unit"));
  EXPECT_EQ(second.GetForwards()->At(1)->GetPath(), VPath(u"Unit::ClassX"));
  EXPECT_EQ(second.GetImports()->GetCount(), 1);
  EXPECT_NE(second.GetForwards()->Find(u"Unit::ClassX"), nullptr);
  EXPECT_EQ(second.GetForwards()->Find(u"Unit::Class"), nullptr);
}

// The name is the entry's index as four upper-case hex digits. The loop adds indices 2 to 10, so
// the next list gets 11, which is 000B. The same values in another order are a new list.
TEST(VEmitter, DefinesAreNamedOncePerValueList) {
  VEmitter emitter(u"out.c");
  const VStringVector oneTwo(VString(u"1"), VString(u"2")), twoOne(VString(u"2"), VString(u"1"));
  EXPECT_EQ(emitter.AddDefine(oneTwo), VString(u"0000"));
  EXPECT_EQ(emitter.AddDefine(oneTwo), VString(u"0000"));
  EXPECT_EQ(emitter.AddDefine(twoOne), VString(u"0001"));
  for (int i = 2; i < 11; ++i) emitter.AddDefine(VStringVector(VString::Int(i + 10)));
  EXPECT_EQ(emitter.AddDefine(VStringVector(VString(u"x"))), VString(u"000B"));
  EXPECT_EQ(emitter.GetDefines()->GetCount(), 12);
}

// Records what the emitter calls, in order.
struct Recorder : VEmitter::VTermIfc {
  // The result is what FlushTerm answers; 0 makes the emitter stop.
  Recorder(std::vector<std::string>* log, std::string name, int result) : log(log), name(name), result(result) {}
  void InitTerm(VEmitter*) override { log->push_back("init " + name); }
  void DoneTerm(VEmitter*) override { log->push_back("done " + name); }
  int FlushTerm(VEmitter* emitter) override {
    log->push_back("flush " + name);
    emitter->GetSection(VEmitter::secHelpers)->Put(VString::FromUtf8(name));
    return result;
  }
  std::vector<std::string>* log;
  std::string name;
  int result;
};

TEST(VEmitter, TermsFlushInNameOrderUntilOneRefuses) {
  std::vector<std::string> log;
  // Recorders and log live outside the block, because the emitter still calls DoneTerm on its
  // terms when it is destroyed.
  Recorder a(&log, "a", 1), b(&log, "b", 0), c(&log, "c", 1);
  {
    VEmitter emitter(u"out.c");
    emitter.AddTerm(u"c", &c);
    emitter.AddTerm(u"a", &a);
    emitter.AddTerm(u"b", &b);
    // The duplicate is refused before InitTerm runs: the log has no second "init c".
    EXPECT_THROW(emitter.AddTerm(u"a", &c), VList::VDuplicateError);
    EXPECT_EQ(emitter.GetTerm(u"a"), &a);
    EXPECT_EQ(emitter.GetTerm(u"z"), nullptr);
    // a is flushed, then b answers 0, so c is not reached.
    EXPECT_EQ(emitter.Flush(), 0);
    // Removal calls DoneTerm at once; the unknown name z is ignored.
    emitter.RemoveTerm(u"b");
    emitter.RemoveTerm(u"z");
    EXPECT_EQ(emitter.GetTerm(u"b"), nullptr);
    EXPECT_EQ(emitter.Flush(), 1);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"init c", "init a", "init b", "flush a", "flush b", "done b", "flush a",
                                           "flush c", "done a", "done c"}));

  VEmitter empty(u"out.c");
  EXPECT_EQ(empty.Flush(), 1);
  // A null term can be added, but Flush then fails.
  empty.AddTerm(u"plain", nullptr);
  EXPECT_EQ(empty.Flush(), 0);
}

TEST(VEmitters, ListsFindByPathAndSumTheirSizes) {
  TempFolder folder;
  folder.Write("a.c", "12345");
  folder.Write("b.h", "123");
  VEmitters emitters;
  emitters.Add(new VEmitter(folder.Text("b.h")));
  emitters.Add(new VEmitter(folder.Text("a.c")));
  emitters.Add(new VEmitter(folder.Text("missing.c")));
  // The lists sort by path, whatever the order of adding.
  EXPECT_EQ(emitters.At(0)->GetFile(), VFile(folder.Text("a.c")));
  EXPECT_EQ(emitters.Find(folder.Text("b.h")), emitters.At(1));
  EXPECT_EQ(emitters.Find(folder.Text("c.h")), nullptr);
  // 5 bytes and 3 bytes from the existing files; the missing one counts as 0.
  EXPECT_EQ(emitters.GetTotalSize(), 8);
  // The refused emitter stays with the caller, so the unique_ptr has to free it.
  auto again = std::make_unique<VEmitter>(folder.Text("a.c"));
  EXPECT_THROW(emitters.Add(again.get()), VList::VDuplicateError);

  // Completed emitters report the size handed to their constructor; no file is read.
  VCompletedEmitters completed;
  completed.Add(new VCompletedEmitter(u"/x/b.png", 100));
  completed.Add(new VCompletedEmitter(u"/x/a.png", 20));
  EXPECT_EQ(completed.At(0)->GetSize(), 20);
  EXPECT_EQ(completed.Find(u"/x/b.png")->GetSize(), 100);
  EXPECT_EQ(completed.GetTotalSize(), 120);
}

}  // namespace
