/*
 * Checks how a storage loads a project file and its unit files from disk, down to the exact
 * messages it leaves in a log sink. The tests write small files into a temporary folder, call
 * Load, LoadUnit or AddUnitIfNeeded, and then compare the return value, the tag tree and the log.
 * Folder, sink and storage come from a shared fixture, or are made inside the test where a project
 * is loaded repeatedly on fresh objects. The last two tests load one project with one, two and
 * five threads and expect the same tree dump and the same serials.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "../../foundation/tests/TempFolder.h"
#include "ModelDump.h"
#include "StorageTesting.h"
#include "foundation/VFileStream.h"

// The weak attribute leaves this address null when no sanitizer runtime is linked in, so the
// program links either way. ResidentKB tests the address before it calls the function.
extern "C" void __sanitizer_purge_allocator() __attribute__((weak));

namespace {

const std::string kBOM = "\xEF\xBB\xBF";
// The smallest text that loads here as a project, a unit or a member file; longer files start with
// it too. A file that says 9.00 instead still loads, but its unit then reports an old version.
const std::string kEmpty = "$version 10.00\r\n";

// Appends a unit entry to the tree without touching the disk, so the test decides whether a file
// stands behind it. A null second argument of Add puts the tag at the end, which gives the order
// brick, directory, split. The entry stays in the tree; the returned pointer is for later checks.
VUnitEntity* AddUnit(VTag* root, const VString& name, const VString& directory, const VString& brick = u"") {
  auto* unit = new VUnitEntity(name);
  unit->Add(new VAttribute(AttrBricksRect, brick), nullptr);
  unit->Add(new VAttribute(AttrUnitDirectory, directory), nullptr);
  unit->Add(new VAttribute(AttrSplit, u"false"), nullptr);
  root->Add(unit, nullptr);
  return unit;
}

// A project folder (with the project file App.kvp once a test writes it) and
// a program folder, each below one temporary folder.
struct Loading : ::testing::Test {
  // Members are destroyed in reverse order: first the storage, then the sink it points to, and the
  // folder last. Keep the sink declared before the storage.
  TempFolder temp;
  VLogSink sink;
  TestStorage storage{&sink};

  void SetUp() override {
    temp.MakeFolder("program");
    temp.MakeFolder("project");
    // A unit directory that starts with "$" is looked up below this folder, one that starts with
    // "." below the folder of the project file. Setting both here lets a test call LoadUnit
    // without a Load before it.
    storage.program = temp.Text("program");
    storage.SetProjectFile(temp.Text("project/App.kvp"));
  }
  // With locations set, a message that belongs to a tag ends in " @ " and the tag's name, as in
  // "... is failed. @ Application".
  std::vector<std::string> Log(bool locations = false) const { return Messages(sink, locations); }
};

TEST_F(Loading, AProjectWithoutUnitsIsDone) {
  // The byte order mark is optional: the same text has to load with it and without it.
  for (const std::string& bom : {kBOM, std::string()}) {
    temp.Write("project/App.kvp", bom + kEmpty);
    sink.Clear(0);
    // A successful load replaces the tree. This entry is not in the file, so the unit count of 0
    // below shows that it went.
    AddUnit(storage.GetTree(), u"Old", u"");
    // The "./" in the path has to vanish: the stored project file equals the plain path, and the
    // message names the bare file name.
    ASSERT_EQ(storage.Load(temp.Text("project/./App.kvp")), 1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"Information: Loading project 'App.kvp' ...", "Success: Done."}));
    EXPECT_EQ(storage.GetProjectFile(), VFile(temp.Text("project/App.kvp")));
    EXPECT_EQ(storage.GetUnits().GetSize(), 0);
    EXPECT_EQ(storage.IsModified(), 0);
  }
}

// The refusal says why the file could not be read.
TEST_F(Loading, AProjectFileThatCannotBeReadLeavesTheModel) {
  VUnitEntity* kept = AddUnit(storage.GetTree(), u"Kept", u"");
  // The link points to itself, so opening it fails with ELOOP. That gives a second cause of
  // failure besides the missing file, and one that does not depend on the user's rights.
  ASSERT_EQ(symlink("Loop.kvp", temp.Path("project/Loop.kvp").c_str()), 0);
  for (auto [name, cause] : {std::pair<const char*, const char*>{"Missing.kvp", "No such file or directory"},
                             {"Loop.kvp", "Too many levels of symbolic links"}}) {
    sink.Clear(0);
    const VString file = temp.Text(std::string("project/") + name);
    EXPECT_EQ(storage.Load(file), 0);
    // Three entries are expected: the start of the load, the cause, and the failure of the whole
    // load. The assertion has to stop the test here, because the lines below index the log up to
    // 2.
    ASSERT_EQ(sink.GetCount(0), 3);
    EXPECT_EQ(Log()[0], "Information: Loading project '" + std::string(name) + "' ...");
    EXPECT_EQ(Log()[1], "Fatal error: Can not open file '" + file.ToUtf8() + "': " + cause + ".");
    EXPECT_EQ(Log()[2], "Fatal error: The loading of the project file '" + file.ToUtf8() + "' is failed.");
    EXPECT_EQ(storage.FindTag(u"Kept"), kept);
  }
  // A failed load leaves the path of the project file alone as well, so it still names the one
  // from SetUp.
  EXPECT_EQ(storage.GetProjectFile(), VFile(temp.Text("project/App.kvp")));

  // A text the reader refuses: it reports why, and the model stays too.
  temp.Write("project/Bad.kvp", "$version 10.00\r\n@\r\n");
  sink.Clear(0);
  EXPECT_EQ(storage.Load(temp.Text("project/Bad.kvp")), 0);
  EXPECT_EQ(sink.GetCount(0), 2);
  EXPECT_EQ(storage.FindTag(u"Kept"), kept);

  // The helpers for the units a file lists start before it is parsed; a
  // file that fails after its units sends them away unused.
  std::string listed = kEmpty;
  // Forty entries, U0 to U39, give the helper threads something to start on. No unit file exists
  // for them, yet the log below holds two entries, so nothing about a missing unit file gets
  // reported.
  for (int u = 0; u < 40; ++u) listed += "unit U" + std::to_string(u) + "\r\n{\r\n  attr Directory = .\\;\r\n}\r\n";
  temp.Write("project/Listed.kvp", listed + "@\r\n");
  // The outcome must not depend on the thread setting: the return value, the number of messages
  // and the kept unit are the same for both.
  for (int threads : {0, 3}) {
    storage.SetLoadThreads(threads);
    sink.Clear(0);
    EXPECT_EQ(storage.Load(temp.Text("project/Listed.kvp")), 0) << threads;
    EXPECT_EQ(sink.GetCount(0), 2) << threads;
    EXPECT_EQ(storage.FindTag(u"Kept"), kept) << threads;
  }
}

// What never ends, is too big or is UTF-16 is refused before it is read,
// with a message that says why.
TEST_F(Loading, DevicesPipesAndUtf16AreRefusedAtOnce) {
  // Opening a pipe for reading blocks until a writer comes, and none comes here. A reader that
  // opened it in the usual way would hang the test instead of failing it.
  const std::string fifo = temp.Path("project/Pipe.kvp");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The length 6 is given because the text holds zero bytes, at which a plain C string would end.
  // The bytes are the little-endian mark FF FE, then "$" and "v" with a zero byte after each.
  temp.Write("project/Wide.kvp", std::string("\xFF\xFE$\0v\0", 6));
  // Without a mark, the zero bytes after the ASCII letters are what tells UTF-16 here.
  temp.Write("project/NoMark.kvp", std::string("$\0v\0e\0", 6));
  temp.Write("project/Big.kvp", kEmpty);
  // The size is one byte above the limit: 256 << 20 is 268435456, plus 1. Growing a file with
  // truncate leaves a hole on common Linux file systems, so the test need not write 256 MB.
  ASSERT_EQ(truncate(temp.Path("project/Big.kvp").c_str(), (256 << 20) + 1), 0);
  const std::string utf16 = "'. Its encoding UTF-16 is not supported; save it as UTF-8.";
  const struct {
    VString path;
    std::string message;
  } cases[] = {
      {u"/dev/zero", "Can not read file '/dev/zero'. It is not a regular file."},
      {VString::FromUtf8(fifo), "Can not read file '" + fifo + "'. It is not a regular file."},
      {temp.Text("project/Wide.kvp"), "Can not read file '" + temp.Path("project/Wide.kvp") + utf16},
      {temp.Text("project/NoMark.kvp"), "Can not read file '" + temp.Path("project/NoMark.kvp") + utf16},
      {temp.Text("project/Big.kvp"),
       "Can not read file '" + temp.Path("project/Big.kvp") + "'. It is larger than 256 MB."},
  };
  // The middle one of the three entries carries the cause; the other two are the same start and
  // failure messages as for a file that cannot be opened.
  for (const auto& c : cases) {
    sink.Clear(0);
    EXPECT_EQ(storage.Load(c.path), 0) << c.path.ToUtf8();
    ASSERT_EQ(sink.GetCount(0), 3) << c.path.ToUtf8();
    EXPECT_EQ(Log()[1], "Fatal error: " + c.message);
  }
  // A unit file in UTF-16 says so too.
  AddUnit(storage.GetTree(), u"Wide", u"");
  // This time the big-endian form: the mark FE FF, then a zero byte before each letter. Again the
  // length must be given for the sake of the zeros.
  temp.Write("project/Wide.kvu", std::string("\xFE\xFF\0$\0v", 6));
  sink.Clear(0);
  EXPECT_EQ(storage.LoadUnit(u"Wide"), 0);
  ASSERT_GE(sink.GetCount(0), 1);
  EXPECT_EQ(Log()[0], "Fatal error: Can not read file '" + temp.Path("project/Wide.kvu") + utf16);
}

// What the process holds in memory, in KB, with freed blocks given back.
long ResidentKB() {
  // The address of the weak function is null without a sanitizer. With one, its allocator holds on
  // to freed blocks, which would count as resident if they were not purged first.
  if (&__sanitizer_purge_allocator) __sanitizer_purge_allocator();
  // glibc may keep freed heap pages for later use; this hands them back to the system, so that the
  // reading shows what is still in use.
  malloc_trim(0);
  long pages = 0, resident = 0;
  // The second number in statm is the resident size in pages; the first, the total size, is read
  // just to get past it. With pages of 4096 bytes the result is the page count times 4.
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The block of a big read is given back when the read ends, whether the
// file loads or not: the studio does not keep the biggest file it read.
TEST_F(Loading, ABigReadGivesItsMemoryBack) {
  temp.Write("project/Big.kvp", "");
  // 96 MB stays below the limit of 256 MB, so the file is read and not refused. It is large enough
  // to stand out clearly from the noise of other allocations.
  ASSERT_EQ(truncate(temp.Path("project/Big.kvp").c_str(), 96 << 20), 0);
  const long before = ResidentKB();
  // Zeros: read whole, then an empty text.
  storage.Load(temp.Text("project/Big.kvp"));
  // ResidentKB counts in KB, so 16 << 10 is 16 MB. A kept block of 96 MB would exceed that by far,
  // while small leftovers of the load pass.
  EXPECT_LT(ResidentKB() - before, 16 << 10);
}

TEST_F(Loading, LoadUnitOfAMissingUnit) {
  EXPECT_EQ(storage.LoadUnit(u"Nope"), 0);
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "Fatal error: Can not load the unit 'Nope' because the unit does not exist in the project. "
                       "Probably the unit has been removed from the project by the user."}));
}

TEST_F(Loading, TheDiskDecidesWhetherAUnitIsSplit) {
  VUnitEntity* single = AddUnit(storage.GetTree(), u"Single", u"");
  VUnitEntity* split = AddUnit(storage.GetTree(), u"Split", u".\\");
  // An empty directory and ".\" both lead to the folder of the project file, so the two units are
  // looked for side by side.
  temp.Write("project/Single.kvu", kBOM + kEmpty);
  temp.MakeFolder("project/Split.kvu");
  // The .dir file lists the member files by name without their ending: "A" stands for A.kvui in
  // the same folder.
  temp.Write("project/Split.kvu/.dir", kEmpty + "$include A\r\n$include B\r\n");
  temp.Write("project/Split.kvu/A.kvui", kEmpty);
  // One member of an older version is enough to make the whole split unit report an old version,
  // although .dir and A.kvui say 10.00.
  temp.Write("project/Split.kvu/B.kvui", "$version 9.00\r\n");
  // These three marks are set so that the load has something to clear: afterwards the unit counts
  // as loaded and its file as not modified.
  single->SetFileModified(2);
  single->SetChangedOutside(1);
  single->SetNotLoaded(1);

  EXPECT_EQ(storage.LoadUnit(u"Single"), 1);
  EXPECT_EQ(storage.LoadUnit(u"Split"), 1);
  EXPECT_EQ(sink.GetCount(0), 0);
  // Both entries said "false" before the load. The folder found on disk turns the one of Split to
  // "true", and this correction does not mark the project as modified.
  EXPECT_EQ(VAttribute::Attribute(single, AttrSplit, u""), VString(u"false"));
  EXPECT_EQ(VAttribute::Attribute(split, AttrSplit, u""), VString(u"true"));
  EXPECT_EQ(single->GetLastChange(), VFile(temp.Text("project/Single.kvu")).GetLastChangeDate());
  EXPECT_NE(split->GetLastChange(), VDate(0u));
  EXPECT_EQ(single->GetOldVersion(), 0);
  EXPECT_EQ(split->GetOldVersion(), 1);
  EXPECT_EQ(storage.IsUnitLoaded(u"Single"), 1);
  EXPECT_EQ(storage.IsModified(), 0);
  EXPECT_EQ(storage.IsUnitFileModified(u"Single"), 0);

  // The reverse: the folder gives way to a file.
  std::filesystem::remove_all(temp.Path("project/Split.kvu"));
  temp.Write("project/Split.kvu", kEmpty);
  EXPECT_EQ(storage.LoadUnit(u"Split"), 1);
  EXPECT_EQ(VAttribute::Attribute(split, AttrSplit, u""), VString(u"false"));
  EXPECT_EQ(split->GetOldVersion(), 0);
}

// The tags whose texts hold "::", found by a walk of the unit's children.
void ScopedByWalk(const VTag* tag, std::vector<const VTag*>& found) {
  // Goes along the siblings in a loop and into the children by recursion, so a tag comes before
  // its children and the depth of calls follows the nesting alone. The test compares this order
  // with the noted one.
  for (; tag; tag = tag->GetNext()) {
    // Attributes, values and bodies hold a text; for other tags the pointer stays null and just
    // their children are looked at.
    const VString* text = nullptr;
    if (auto* attribute = dynamic_cast<const VAttribute*>(tag)) text = &attribute->GetValue();
    if (auto* value = dynamic_cast<const VValue*>(tag)) text = &value->GetValue();
    if (auto* logic = dynamic_cast<const VLogic*>(tag)) text = &logic->GetText();
    if (text && text->Find(u"::") >= 0) found.push_back(tag);
    ScopedByWalk(tag->GetFirst(), found);
  }
}

// A read notes the texts that may hold names, in the walk's order, and
// the note holds while nothing in the unit changes: a reader of every name
// reads them instead of walking the unit.
TEST_F(Loading, AReadUnitTellsItsScopedTextsUntilItChanges) {
  VUnitEntity* unit = AddUnit(storage.GetTree(), u"Main", u"");
  // The description belongs to the unit's entry and is not in the unit file. Its "::" has to be
  // noted too, since the walk starts at the first child of the unit and meets it.
  unit->Add(new VAttribute(AttrDescription, u"Uses Core::View"), VEntity::FindNext(unit, 0, nullptr));
  // Five texts hold "::": the description above, the super class Core::View, the body of Init, the
  // type Core::Timer and the preset Main::Big. The comment in Init lies in the same body text and
  // adds no tag. Done has none, so its body must be left out.
  temp.Write("project/Main.kvu", kEmpty +
                                     "$rect <10,10,150,50>\r\n"
                                     "class Application : Core::View\r\n{\r\n"
                                     "  $rect <10,10,150,50>\r\n"
                                     "  method void Init( arg int32 aArg )\r\n  {\r\n"
                                     "    trace Main::Ticker; // not Core::Root\r\n    trace aArg;\r\n  }\r\n"
                                     "  $rect <10,60,150,100>\r\n"
                                     "  method void Done()\r\n  {\r\n    trace 1;\r\n  }\r\n}\r\n\r\n"
                                     "$rect <10,160,150,200>\r\n"
                                     "autoobject Core::Timer Ticker\r\n{\r\n"
                                     "  preset Period = 100;\r\n  preset Font = Main::Big;\r\n}\r\n");
  ASSERT_EQ(storage.LoadUnit(u"Main"), 1);
  auto walked = [&] {
    std::vector<const VTag*> found;
    ScopedByWalk(unit->GetFirst(), found);
    return found;
  };
  const std::vector<const VTag*>* noted = unit->GetScopedTexts();
  ASSERT_NE(noted, nullptr);
  // The vectors hold pointers, so this compares the very tags and their order, not just equal
  // texts.
  EXPECT_EQ(*noted, walked());
  EXPECT_GE(noted->size(), 5u);

  // A change anywhere in the unit ends the note; a read again makes it anew.
  VTag* font = storage.FindTag(u"Main::Ticker.Font")->GetFirst();
  // The preset of Font stands last in the file, so its value is the last tag noted.
  ASSERT_EQ(noted->back(), font);
  // The text may sit in a value or in an attribute; one of these two casts succeeds and makes the
  // change. The new text holds "::" as well, so the note ends because of the change itself, not
  // because a reference went away.
  if (auto* value = dynamic_cast<VValue*>(font)) value->SetValue(u"Main::Other");
  if (auto* attribute = dynamic_cast<VAttribute*>(font)) attribute->SetValue(u"Main::Other");
  EXPECT_EQ(unit->GetScopedTexts(), nullptr);
  ASSERT_EQ(storage.LoadUnit(u"Main"), 1);
  ASSERT_NE(unit->GetScopedTexts(), nullptr);
  EXPECT_EQ(*unit->GetScopedTexts(), walked());
  // The first child is the brick attribute, whose text has no "::". Even so, a new name for it
  // ends the note.
  unit->GetFirst()->SetName(u"Renamed");
  EXPECT_EQ(unit->GetScopedTexts(), nullptr);
}

// UTF-8 behind its mark and the ANSI form (Latin-1 bytes, "\\U" escapes)
// give the same text, also past the first blocks of a long file.
TEST_F(Loading, UnitFilesOfBothEncodingsGiveTheSameText) {
  const std::string padding = "// " + std::string(9000, '-') + "\r\n";
  // The literals are split before "e" because a hex escape in C++ takes as many hex digits as
  // follow, so "\x9Fe" would be one escape. The "\U00dfe" inside the file is different: the reader
  // takes four digits, 00df, and the "e" stays a letter.
  const std::string files[] = {
      kBOM + kEmpty + "class C\r\n{\r\n  var string S = \"Gr\xC3\xBC\xC3\x9F" "e\";\r\n}\r\n",
      kEmpty + "class C\r\n{\r\n  var string S = \"Gr\xFC\\U00dfe\";\r\n}\r\n",
      kBOM + kEmpty + padding + "class C\r\n{\r\n  var string S = \"Gr\xC3\xBC\xC3\x9F" "e\";\r\n}\r\n",
      kEmpty + padding + "class C\r\n{\r\n  var string S = \"Gr\\u00FC\xDF" "e\";\r\n}\r\n",
  };
  AddUnit(storage.GetTree(), u"Text", u"");
  for (const std::string& file : files) {
    temp.Write("project/Text.kvu", file);
    ASSERT_EQ(storage.LoadUnit(u"Text"), 1) << file.size();
    auto* value = dynamic_cast<VValue*>(storage.FindTag(VPath(u"Text::C.S.") + AttrDefault));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->GetValue(), VString(u"\"Gr\u00FC\u00DFe\"")) << file.size();
  }
  EXPECT_EQ(sink.GetCount(0), 0);
}

TEST_F(Loading, AFailedUnitKeepsItsMembersAndIsNotToBeSaved) {
  VUnitEntity* unit = AddUnit(storage.GetTree(), u"Application", u"");
  auto* member = new VEntity(u"Kept", IdCONS);
  unit->Add(member, nullptr);
  temp.MakeFolder("project/Application.kvu");
  // Main can be read and Gone cannot. One missing member fails the whole unit, and what was read
  // from Main does not replace the old members.
  temp.Write("project/Application.kvu/.dir", kEmpty + "$include Main\r\n$include Gone\r\n");
  temp.Write("project/Application.kvu/Main.kvui", kEmpty);

  EXPECT_EQ(storage.LoadUnit(u"Application"), 0);
  const VString gone = temp.Text("project/Application.kvu/Gone.kvui");
  EXPECT_EQ(Log(true), (std::vector<std::string>{
                           "Fatal error: " + VFileStream::VFileError::Msg1.Format(gone).ToUtf8() +
                               ": No such file or directory. @ Application",
                           "Fatal error: The loading of the unit 'Application' is failed. @ Application"}));
  EXPECT_EQ(unit->GetLast(), member);
  // The date of the last change is set even though the load failed, but the unit does not count as
  // loaded.
  EXPECT_NE(unit->GetLastChange(), VDate(0u));
  EXPECT_EQ(storage.IsUnitLoaded(u"Application"), 0);

  temp.Write("project/Application.kvu/Gone.kvui", kEmpty);
  // Once the missing file is there, a second load needs no other preparation. The unit file is now
  // empty of members, so the entity "Kept" is gone afterwards.
  EXPECT_EQ(storage.LoadUnit(u"Application"), 1);
  EXPECT_EQ(storage.IsUnitLoaded(u"Application"), 1);
  EXPECT_EQ(VEntity::FindNext(unit, 0, nullptr), nullptr);
}

TEST_F(Loading, SplitUnitsIncludeOnlyFilesOfTheirFolder) {
  AddUnit(storage.GetTree(), u"Evil", u"");
  temp.MakeFolder("project/Evil.kvu");
  // Readable member files outside the unit folder, which must stay unread.
  temp.Write("x.kvui", kEmpty);
  temp.Write("project/x.kvui", kEmpty);
  // Seen from Evil.kvu, "../../x" leads to the x.kvui in the temporary folder and "..\x" to the
  // one in the project folder; the third is an absolute path. "sub/x" would stay inside the unit
  // folder but is refused as well, because a member has to be a plain file name.
  for (const std::string& include : std::vector<std::string>{"../../x", "..\\x", temp.Path("x"), "sub/x"}) {
    temp.Write("project/Evil.kvu/.dir", kEmpty + "$include " + include + "\r\n");
    sink.Clear(0);
    EXPECT_EQ(storage.LoadUnit(u"Evil"), 0) << include;
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "Fatal error: The split unit 'Evil' lists the member file '" + include +
                             "', which is no plain file name. Only files inside the folder of the unit can be its "
                             "members.",
                         "Fatal error: The loading of the unit 'Evil' is failed."}));
  }
}

TEST_F(Loading, AddUnitIfNeededLooksInFivePlaces) {
  // The table is sorted by priority, the first row being the strongest. The file in a row is what
  // is put on disk; directory and split are the attributes that the new entry must get for it.
  struct Case {
    const char* file;
    const char16_t* directory;
    const char16_t* split;
  } cases[] = {
      {"program/Wevra/Steel/Steel.kvu", u"$Wevra\\Steel", u"false"},
      {"program/wevra/Steel.kvu", u"$Wevra\\", u"false"},
      {"program/Steel/Steel.kvu", u"$Steel", u"true"},
      {"project/Steel/Steel.kvu", u".\\Steel", u"false"},
      {"project/Steel.kvu", u".\\", u"true"},
  };
  // Each case adds its file; the one found is the earliest in the order.
  for (int i = 4; i >= 0; --i) {
    // Going from the last row to the first adds a stronger place in each round while the weaker
    // files stay. With i = 3, project/Steel/Steel.kvu has to win over the project/Steel.kvu made
    // at i = 4.
    const Case& c = cases[i];
    std::filesystem::create_directories(std::filesystem::path(temp.Path(c.file)).parent_path());
    if (VString(c.split) == VString(u"true")) {
      temp.MakeFolder(c.file);
      temp.Write(std::string(c.file) + "/.dir", kEmpty);
    } else {
      temp.Write(c.file, kEmpty);
    }
    VUnitEntity* unit = storage.AddUnitIfNeeded(u"Steel", 1);
    ASSERT_TRUE(unit) << c.file;
    EXPECT_EQ(VAttribute::Attribute(unit, AttrUnitDirectory, u""), VString(c.directory)) << c.file;
    EXPECT_EQ(VAttribute::Attribute(unit, AttrSplit, u""), VString(c.split)) << c.file;
    // The second row lies in a folder "wevra", yet the entry says "$Wevra\". MatchCase brings the
    // expected path to the spelling on disk before the comparison.
    EXPECT_EQ(storage.GetUnitFile(u"Steel"), VFile(temp.Text(c.file)).MatchCase()) << c.file;
    EXPECT_EQ(unit->GetModified(), 1);
    EXPECT_EQ(storage.IsProjectModified(), 1);
    // The unit is in the project now, so the call returns the same entry. It logs nothing, which
    // the count of 5 messages for 5 rounds confirms.
    EXPECT_EQ(storage.AddUnitIfNeeded(u"Steel", 0), unit);
    // Deleting the unit takes it out of the tree. Otherwise the next round would get this entry
    // back instead of searching the disk again.
    delete unit;
  }
  // The second argument of AddUnitIfNeeded picks the wording: 1 speaks of recently updated
  // content, 0 of recently added members, as the next test shows.
  EXPECT_EQ(Log(true)[0],
            "Information: Adding the unit 'Steel' to the project due to dependencies from recently updated project "
            "content. @ Steel");
  EXPECT_EQ(sink.GetCount(0), 5);
}

TEST_F(Loading, AddUnitIfNeededPlacesTheBrickBelowTheOthers) {
  temp.Write("project/New.kvu", kEmpty);
  VRoot* root = storage.GetTree();
  VUnitEntity* added = storage.AddUnitIfNeeded(u"New", 0);
  ASSERT_TRUE(added);
  // With no other brick in the project, the new one gets a fixed place, 100 wide and 40 high.
  EXPECT_EQ(VAttribute::Attribute(added, AttrBricksRect, u""), VString(u"<20,20,120,60>"));
  delete added;

  // Spaces around the rectangle are accepted, and the text of C, which is no rectangle, is passed
  // over.
  AddUnit(root, u"A", u"", u" <20,20,120,60> ");
  AddUnit(root, u"B", u"", u"<150,20,300,60>");
  AddUnit(root, u"C", u"", u"not a rect");
  added = storage.AddUnitIfNeeded(u"New", 0);
  ASSERT_TRUE(added);
  // The lower edge of A and B is 60, so the new brick starts there, at the left edge 20 of A. It
  // is 150 wide and 40 high like B: 20 + 150 = 170 and 60 + 40 = 100.
  EXPECT_EQ(VAttribute::Attribute(added, AttrBricksRect, u""), VString(u"<20,60,170,100>"));
  // Brick, Directory, Description and Split, in this order.
  VStringVector names(4);
  for (int i = 0; i < 4; ++i) names.Set(i, added->At(i)->GetName());
  EXPECT_EQ(names, VStringVector(AttrBricksRect, AttrUnitDirectory, AttrDescription, AttrSplit));
  EXPECT_EQ(root->GetLast(), added);
  EXPECT_EQ(Log().back(),
            "Information: Adding the unit 'New' to the project due to dependencies from recently added project members "
            "...");
}

TEST_F(Loading, AddUnitIfNeededFailures) {
  // Some other kind of tag already has the name. It is not a unit that could be returned, so the
  // call fails and leaves it in place.
  storage.GetTree()->Add(new VEntity(u"Win32", IdPROF), nullptr);
  EXPECT_EQ(storage.AddUnitIfNeeded(u"Win32", 1), nullptr);
  EXPECT_EQ(storage.AddUnitIfNeeded(u"Nowhere", 0), nullptr);
  // A unit file the reader refuses: the entry goes again.
  temp.Write("project/Broken.kvu", "$version 10.00\r\n@\r\n");
  EXPECT_EQ(storage.AddUnitIfNeeded(u"Broken", 0), nullptr);
  EXPECT_EQ(storage.FindTag(u"Broken"), nullptr);
  const std::vector<std::string> log = Log(true);
  // Win32 and Nowhere leave two messages each, the announcement and the failure. Broken leaves
  // three, as the reader reports its own error in between. So the failures stand at 1, 3 and 6.
  ASSERT_EQ(log.size(), 7u);
  EXPECT_EQ(log[1],
            "Fatal error: Could not add the unit 'Win32' to the project. The project contains already a member with "
            "such name. This error may affect the recently added project members which are requiring the unit 'Win32' "
            "explicitly. You will eventually need to correct the problem manually. @ Win32");
  EXPECT_EQ(log[3],
            "Fatal error: Failed to add the unit 'Nowhere' to the project. No corresponding unit file 'Nowhere.kvu' "
            "could be found. This unit was required due to dependencies from the recently added project members. You "
            "will eventually need to add the unit to the project manually.");
  EXPECT_EQ(log[6], "Fatal error: The loading of the unit 'Broken' is failed. @ Broken");
}

// A unit renamed and not saved yet still lives in the file of its old name:
// that file is no unit of the old name to add.
TEST_F(Loading, AddUnitIfNeededTakesNoFileAUnitOfTheProjectLivesIn) {
  temp.Write("project/Old.kvu", kEmpty);
  VUnitEntity* unit = AddUnit(storage.GetTree(), u"Old", u".\\");
  ASSERT_EQ(storage.LoadUnit(u"Old"), 1);
  // The name changes in memory alone; on disk the file is still Old.kvu, and the unit New goes on
  // living in it.
  unit->SetName(u"New");
  sink.Clear(0);
  EXPECT_EQ(storage.AddUnitIfNeeded(u"Old", 0), nullptr);
  EXPECT_EQ(storage.FindTag(u"Old"), nullptr);
  // Taking the file would have put two entries on one file. The single unit left is the renamed
  // one.
  EXPECT_EQ(storage.GetUnits().GetSize(), 1);
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_EQ(Log()[1],
            "Fatal error: Failed to add the unit 'Old' to the project. No corresponding unit file 'Old.kvu' could be "
            "found. This unit was required due to dependencies from the recently added project members. You will "
            "eventually need to add the unit to the project manually.");
}

TEST(VStorageLoad, WithoutSinkNothingIsReported) {
  TempFolder temp;
  temp.Write("App.kvp", kEmpty);
  TestStorage storage(nullptr);
  // Without a sink the return value is the one report of success or failure, so it has to be right
  // for the good file and for the missing ones.
  EXPECT_EQ(storage.Load(temp.Text("App.kvp")), 1);
  EXPECT_EQ(storage.Load(temp.Text("Missing.kvp")), 0);
  EXPECT_EQ(storage.LoadUnit(u"Nope"), 0);
}

// Equal texts of a load share one buffer: each tag that holds a reference is
// rewritten and counted, also after another tag of the same text was. The
// unit entry's own texts are rewritten too, and the members once only.
TEST(VStorageLoad, EveryTagOfASharedTextIsRewritten) {
  TempFolder temp;
  // The comment line above the unit entry becomes the unit's Description attribute. It lies in the
  // project file, not in Lib.kvu, and must be rewritten all the same.
  temp.Write("App.kvp", kEmpty + "// Uses Resources::KeyShift\r\nunit Lib\r\n{\r\n  attr Directory = .\\;\r\n}\r\n");
  const std::string moved = "Resources::KeyTab + Resources::KeyEnter";
  const std::string plain = "SomeUnit::SomeConstant + 1";
  std::string members;
  // A, B and C get the same text with two references in it. D and E share another text without the
  // word, which must come through unchanged.
  for (const char* name : {"A", "B", "C"}) members += std::string("  var int32 ") + name + " = " + moved + ";\r\n";
  for (const char* name : {"D", "E"}) members += std::string("  var int32 ") + name + " = " + plain + ";\r\n";
  temp.Write("Lib.kvu", kEmpty + "class Lib\r\n{\r\n" + members + "}\r\n");
  TestStorage storage(nullptr);
  ASSERT_EQ(storage.Load(temp.Text("App.kvp")), 1);
  for (const char16_t* name : {u"A", u"B", u"C", u"D", u"E"}) {
    auto* value = dynamic_cast<VValue*>(storage.FindTag(VPath(u"Lib::Lib.") + name + u"." + AttrDefault));
    ASSERT_TRUE(value) << VString(name).ToUtf8();
    const bool old = name[0] < u'D';
    EXPECT_EQ(value->GetValue().ToUtf8(), old ? "OldResources::KeyTab + OldResources::KeyEnter" : plain);
    // Each reference counts as one change: 2 for A, B and C, though they share one text. A tag
    // rewritten twice, or skipped because its text was already done, would show another number.
    EXPECT_EQ(value->GetModified(), old ? 2 : 0);
  }
  auto* description = dynamic_cast<VAttribute*>(storage.FindTag(VPath(u"Lib::") + AttrDescription));
  ASSERT_TRUE(description);
  EXPECT_EQ(description->GetValue(), VString(u"Uses OldResources::KeyShift"));
  EXPECT_EQ(description->GetModified(), 1);
}

// A unit whose read throws ends the load at that unit's turn, however many
// threads read: the units before it are in place with their serials and
// messages, and no thread is left waiting.
TEST(VStorageLoad, AReadThatThrowsEndsTheLoadAtItsUnit) {
  struct Storage : TestStorage {
    using TestStorage::TestStorage;
    // Only units in the program folder ask for it.
    VFile GetProgramPath() const override { throw VOutOfMemory(); }
  };
  TempFolder temp;
  std::string project = kEmpty;
  for (int u = 0; u < 12; ++u) {
    const std::string name = "Unit" + std::to_string(u);
    // Unit7 alone lies in a "$" directory, so finding its file asks for the program path and
    // throws. The other units stay in the project folder.
    project += "unit " + name + "\r\n{\r\n  attr Directory = " + (u == 7 ? "$Lost" : ".") + "\\;\r\n}\r\n";
    // Every third unit fails to read and says so.
    const std::string member = u % 3 == 2 ? "var int32 = ;" : "method void Init( arg object aArg )\r\n  {\r\n  }";
    temp.Write(name + ".kvu", kEmpty + "class " + name + "\r\n{\r\n  " + member + "\r\n}\r\n");
  }
  temp.Write("App.kvp", project);
  struct Result {
    std::string dump;
    std::vector<std::string> messages;
    std::vector<uint64_t> serials;
  };
  auto loadOn = [&](int threads) {
    VLogSink sink;
    Storage storage(&sink);
    storage.SetLoadThreads(threads);
    // Reserving 0 serials yields the next free one without using any up. Subtracting it below
    // makes the serials of different runs comparable, as the counter goes on from run to run.
    const uint64_t first = VEntity::ReserveSerials(0);
    EXPECT_THROW(storage.Load(temp.Text("App.kvp")), VOutOfMemory) << threads;
    Result result{DumpLoad(sink, storage.GetTree(), temp.Path()), Messages(sink, true), {}};
    // The callback returns false so that the search does not stop at a match but passes through
    // the whole tree.
    VStorage::FindInTree(storage.GetTree(), [&](VTag* tag) {
      if (auto* entity = dynamic_cast<VEntity*>(tag)) result.serials.push_back(entity->GetSerial() - first);
      return false;
    });
    return result;
  };
  const Result alone = loadOn(1);
  // One message for the start, then two each for Unit2 and Unit5, the reader's error and the
  // failed unit: 1 + 2 * 2 = 5. Unit8 and Unit11 are broken too, but come after Unit7 and must not
  // appear.
  EXPECT_EQ(alone.messages.size(), 5u);
  for (int threads : {2, 5}) {
    const Result apart = loadOn(threads);
    EXPECT_EQ(apart.dump, alone.dump) << threads;
    EXPECT_EQ(apart.messages, alone.messages) << threads;
    EXPECT_EQ(apart.serials, alone.serials) << threads;
  }
}

}  // namespace

namespace {

// A reference wherever the reader puts a text of a unit: the unit's member
// text (a class named as the unit) and the tag, below the unit, that ends up
// with the rewritten text. The unit files of the clean units hold no word.
struct Reference {
  const char* unit;
  // Starts right after the class name, so it can add a super class, and leaves the class open; the
  // writing loop adds one more variable and the closing brace.
  std::string members;
  const char16_t* tag;
  const char* rewritten;
  int changes;
};

}  // namespace

TEST(VStorageLoad, ReferencesAreRewrittenWhereverTheReaderPutsThem) {
  // In "Default" the name SteelRotaryKnobLeft goes to Steel and keeps its ending "Left", while
  // KeyTab goes to OldResources, hence 2 changes. In "Lines" Resources::Shadow stays as it is,
  // because Shadow is no name that moved, so 1 change remains.
  const Reference references[] = {
      {"Base", " : Resources::KeyTab\r\n{\r\n", u"Base.SuperClass", "OldResources::KeyTab", 1},
      {"Type", "\r\n{\r\n  var Resources::GlassBlue V;\r\n", u"Type.V.Type", "OldResources::GlassBlue", 1},
      {"Default", "\r\n{\r\n  var int32 V = Resources::SteelRotaryKnobLeft + Resources::KeyTab;\r\n",
       u"Default.V.Default", "Steel::RotaryKnobBackLeft + OldResources::KeyTab", 2},
      {"Body", "\r\n{\r\n  method void M()\r\n  {\r\n    x = Resources :: FontArial12;\r\n  }\r\n", u"Body.M.Body",
       "x = OldResources :: FontArial12;", 1},
      {"Lines", "\r\n{\r\n  // Keys:\r\n  // Resources::KeyEnter and\r\n  // Resources::Shadow\r\n  var int32 V;\r\n",
       u"Lines.V.Description", "Keys:\nOldResources::KeyEnter and\nResources::Shadow", 1},
      // Only the reader makes the word: a '\' joins two comment lines, a feed
      // unit is passed over.
      {"Joined", "\r\n{\r\n  // Uses Res\\\r\n  // ources::KeyShift\r\n  var int32 V;\r\n", u"Joined.V.Description",
       "Uses OldResources::KeyShift", 1},
      {"Feed", "\r\n{\r\n  var int32 V = Res\bources::ButtonRed;\r\n", u"Feed.V.Default", "OldResources::ButtonRed", 1},
  };
  TempFolder temp;
  temp.MakeFolder("program");
  std::string project = kEmpty;
  auto addUnit = [&](const std::string& name) {
    project += "unit " + name + "\r\n{\r\n  attr Directory = .\\;\r\n}\r\n";
  };
  for (const Reference& r : references) {
    addUnit(r.unit);
    temp.Write(std::string(r.unit) + ".kvu",
               kEmpty + "class " + r.unit + r.members + "  var int32 Count = 1;\r\n}\r\n");
  }
  // A member file of a split unit between two without the word, and units
  // without it.
  addUnit("Split");
  temp.MakeFolder("Split.kvu");
  temp.Write("Split.kvu/.dir", kEmpty + "$include Plain\r\n$include Member\r\n$include Tail\r\n");
  for (const std::string name : {"Plain", "Tail"})
    temp.Write("Split.kvu/" + name + ".kvui", kEmpty + "class " + name + "\r\n{\r\n  var int32 V = 1;\r\n}\r\n");
  temp.Write("Split.kvu/Member.kvui",
             kEmpty + "class Member\r\n{\r\n  method void M( arg int32 a )\r\n  {\r\n    y = Resources::KeyClose;\r\n"
                      "  }\r\n}\r\n");
  // "Res + ources" has both halves of the word but not the word itself, so these units must come
  // through as they are.
  for (int u = 0; u < 4; ++u) {
    const std::string name = "Clean" + std::to_string(u);
    addUnit(name);
    temp.Write(name + ".kvu", kEmpty + "// Plain\r\nclass " + name + "\r\n{\r\n  method void Init( arg int32 a )\r\n"
                                       "  {\r\n  }\r\n  var int32 V = Res + ources;\r\n}\r\n");
  }
  temp.Write("App.kvp", project);

  struct Result {
    std::string dump;
    std::vector<uint64_t> serials;
  };
  auto loadOn = [&](int threads) {
    VLogSink sink;
    TestStorage storage(&sink);
    storage.program = temp.Text("program");
    storage.SetLoadThreads(threads);
    const uint64_t first = VEntity::ReserveSerials(0);
    EXPECT_EQ(storage.Load(temp.Text("App.kvp")), 1) << threads;
    for (const Reference& r : references) {
      const VTag* tag = storage.FindTag(VPath(VString::FromUtf8(r.unit)) + u"::" + r.tag);
      EXPECT_TRUE(tag) << r.unit;
      // The ASSERT macros return without a value and cannot be used in a lambda that returns a
      // result. The check therefore just records a failure, and this line keeps a null tag from
      // being used.
      if (!tag) continue;
      VString text;
      if (auto* attribute = dynamic_cast<const VAttribute*>(tag)) text = attribute->GetValue();
      if (auto* value = dynamic_cast<const VValue*>(tag)) text = value->GetValue();
      if (auto* logic = dynamic_cast<const VLogic*>(tag)) text = logic->GetText();
      EXPECT_EQ(text.ToUtf8(), r.rewritten) << r.unit;
      EXPECT_EQ(tag->GetModified(), r.changes) << r.unit;
    }
    auto* body = dynamic_cast<const VLogic*>(storage.FindTag(VPath(u"Split::Member.M.Body")));
    EXPECT_TRUE(body && body->GetText() == u"y = OldResources::KeyClose;");
    // Nothing is left for a walk over the whole tree.
    EXPECT_EQ(storage.RefactorSteelRes(storage.GetTree()) + storage.RefactorOldRes(storage.GetTree()), 0);
    // Several units are rewritten, possibly on different threads, yet each of the two summary
    // messages may appear just once per load.
    const std::vector<std::string> messages = Messages(sink);
    for (const VString* message : {&VStorage::MsgSteelUpdated, &VStorage::MsgOldResourcesUpdated})
      EXPECT_EQ(std::count(messages.begin(), messages.end(), "Information: " + message->ToUtf8()), 1);
    Result result{DumpLoad(sink, storage.GetTree(), temp.Path()), {}};
    VStorage::FindInTree(storage.GetTree(), [&](VTag* tag) {
      if (auto* entity = dynamic_cast<VEntity*>(tag)) result.serials.push_back(entity->GetSerial() - first);
      return false;
    });
    return result;
  };
  // The run with one thread sets the expected result. Serials are compared along with the dump, so
  // a tag numbered in the order in which threads finish would be noticed.
  const Result alone = loadOn(1);
  for (int threads : {2, 5}) {
    const Result apart = loadOn(threads);
    EXPECT_EQ(apart.dump, alone.dump) << threads;
    EXPECT_EQ(apart.serials, alone.serials) << threads;
  }
}
