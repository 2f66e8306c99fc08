/*
 * Runs the template gallery against real files in a temporary folder, with an installation side
 * and a user side found through XDG_DATA_HOME. A test first puts its files down, then opens the
 * shell, which tells an attached panel the whole gallery, and then sends commands. Results are
 * checked in three places: the files on disk, the events the panel heard and the messages in the
 * log sink. Names are compared without regard to case, and the installation wins over user files
 * of the same name. Refused commands answer 0, log a fatal error and change nothing.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>

#include "../../foundation/tests/TempFolder.h"
#include "ShellTesting.h"
#include "model/Model.h"

namespace {

using VTS = VTemplatesShell;
namespace fs = std::filesystem;

// Marks a file as UTF-8. The shell writes it in front of new templates, and a file without it is
// read as ANSI.
const std::string kBom = "\xEF\xBB\xBF";

// The description is the comment line between version and scope, which is the line the rename test
// looks for and replaces.
std::string Template(const std::string& description, const std::string& variable) {
  return kBom + "$version 10.00\r\n// " + description + "\r\n$scope App\r\n\r\nvar int32 " + variable + " = 0;\r\n";
}

// A gallery panel: the events it hears, one line each.
class GalleryPanel : public VHandler {
public:
  int OnEvent(VEvent* event) override {
    if (auto* e = dynamic_cast<VTS::VOnAddFolder*>(event))
      heard.push_back("+folder " + Text(e->GetFolder()));
    else if (auto* e = dynamic_cast<VTS::VOnDeleteFolder*>(event))
      heard.push_back("-folder " + Text(e->GetFolder()));
    else if (auto* e = dynamic_cast<VTS::VOnRenameFolder*>(event))
      heard.push_back("folder " + Text(e->GetOldName()) + ">" + Text(e->GetNewName()));
    else if (auto* e = dynamic_cast<VTS::VOnAddTemplate*>(event))
      heard.push_back("+" + Text(e->GetFolder()) + "/" + Text(e->GetName()));
    else if (auto* e = dynamic_cast<VTS::VOnDeleteTemplate*>(event))
      heard.push_back("-" + Text(e->GetFolder()) + "/" + Text(e->GetName()));
    else if (auto* e = dynamic_cast<VTS::VOnRenameTemplate*>(event))
      heard.push_back(Text(e->GetFolder()) + "/" + Text(e->GetOldName()) + ">" + Text(e->GetNewName()));
    // Leaves the event untaken, so that further panels on the same shell hear it too.
    return 0;
  }
  Journal heard;
};

// The installation side and the user side in one temporary folder; the
// installation's files are made read-only unless a test says otherwise.
struct Gallery : ::testing::Test {
  // Declared before the shell, so the folder is still there while the shell is destroyed.
  TempFolder temp;
  std::string saved;
  bool had = false;
  VLogSink sink;
  std::unique_ptr<VTS> shell;
  GalleryPanel panel;

  void SetUp() override {
    // An unset variable and an empty one are different states, so had records which of them
    // TearDown must restore.
    if (const char* value = getenv("XDG_DATA_HOME")) {
      had = true;
      saved = value;
    }
    // Has to be set before a shell is made, as the user side is looked up below it; otherwise the
    // tests would touch the real gallery of whoever runs them.
    setenv("XDG_DATA_HOME", temp.Path("home").c_str(), 1);
    temp.MakeFolder("program/Templates");
  }
  void TearDown() override {
    // The panel is declared after the shell and would be destroyed first, so it leaves while both
    // are alive. The shell is empty in tests that make their own.
    if (shell) shell->Detach(&panel);
    shell.reset();
    // The temporary folder must be removable again.
    for (auto& entry : fs::recursive_directory_iterator(temp.Path("program")))
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
    if (had)
      setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
  }

  // Where the user side lies once XDG_DATA_HOME points to the home folder in the temporary one.
  static std::string User(const std::string& path) { return "home/Korvane/Templates/" + path; }
  static std::string Installed(const std::string& path) { return "program/Templates/" + path; }

  // Makes the folders on the way first, so a test can name a file in a gallery folder that does
  // not exist yet.
  void Put(const std::string& path, const std::string& bytes = Template("A template.", "Value")) {
    temp.MakeFolder(fs::path(path).parent_path().string());
    temp.Write(path, bytes);
  }
  // Takes the write permission from this one entry and not from what lies in it. A file from Put
  // stays writable until its path is passed here.
  void Protect(const std::string& path) {
    fs::permissions(temp.Path(path), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  bool Has(const std::string& path) const { return fs::exists(temp.Path(path)); }
  std::string Read(const std::string& path) const {
    std::ifstream in(temp.Path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Call it after the files are in place. Attaching makes the shell list the whole gallery to the
  // panel; that list is cleared, so heard then holds only what later commands cause.
  VTS& Open() {
    shell = std::make_unique<VTS>(&sink, VFile(temp.Text("program/Templates")));
    shell->Attach(&panel);
    panel.heard.clear();
    return *shell;
  }
  // Hands the command over to the shell; the tests never delete one. The answer is 1 when it was
  // carried out and 0 when it was refused.
  int Run(VCmd* cmd) { return shell->Cmd(cmd); }
  std::vector<std::string> Log() { return Messages(sink); }
};

TEST_F(Gallery, PanelHearsBothSidesWithTheInstallationHidingItsNamesakes) {
  Put(Installed("Buttons.KVGF/Ok.KVG"));
  Put(Installed("Buttons.KVGF/Cancel.kvg"));
  // Differs from the installed Ok only in case, so it is hidden, while Mine in the same folder
  // still appears.
  Put(User("buttons.kvgf/ok.KVG"));
  Put(User("buttons.kvgf/Mine.KVG"));
  Put(User("Clocks.KVGF/Analog.KVG"));
  // Neither this file nor the folder NoGallery has a gallery extension, so both are left out of
  // the list.
  Put(User("Clocks.KVGF/readme.txt"));
  temp.MakeFolder(User("Empty.KVGF"));
  temp.MakeFolder(User("NoGallery"));
  VTS gallery(&sink, VFile(temp.Text("program/Templates")));
  EXPECT_TRUE(Has("home/Korvane/Templates"));
  GalleryPanel first, second;
  gallery.Attach(&first);
  // Installed templates precede those of the user within a folder, and the folder takes the
  // installation's spelling, Buttons. A folder without templates is still announced.
  EXPECT_EQ(first.heard, (Journal{"+folder Buttons", "+Buttons/Cancel", "+Buttons/Ok", "+Buttons/Mine",
                                  "+folder Clocks", "+Clocks/Analog", "+folder Empty"}));
  first.heard.clear();
  gallery.Attach(&second);
  EXPECT_TRUE(first.heard.empty());
  // Three folders and four templates, told to the newcomer alone: the first panel heard nothing
  // again.
  EXPECT_EQ(second.heard.size(), 7u);
  // The panels were declared after the gallery and would go first, so they are detached by hand.
  gallery.Detach(&first);
  gallery.Detach(&second);
}

TEST_F(Gallery, TemplateComesFromTheInstallationAndIsNamedAfterTheTemplate) {
  Put(Installed("Buttons.KVGF/Ok.KVG"), Template("Installed.", "FromInstallation"));
  Put(User("Buttons.KVGF/ok.KVG"), Template("Mine.", "FromUser"));
  // The name contains a byte beyond ASCII and the file has no byte-order mark, so reading it as
  // ANSI makes the identifier invalid.
  Put(User("Buttons.KVGF/Plain.KVG"), "$version 10.00\r\n$scope App\r\nvar int32 Caf\xE9 = 0;\r\n");
  VTS& gallery = Open();
  VCourier courier;
  ASSERT_EQ(gallery.GetTemplate(u"buttons", u"ok", &courier), 1);
  // The courier gets the name as it was asked for, ok, not the spelling of the installed file.
  EXPECT_EQ(courier.GetName(), VString(u"ok"));
  EXPECT_EQ(courier.GetNames(), VStringVector(VString(u"FromInstallation")));

  // Without a byte-order mark the file is ANSI, which no identifier may use.
  ASSERT_EQ(gallery.GetTemplate(u"Buttons", u"Plain", &courier), 1);
  // The call still answers 1, yet the content is empty: what the previous template left in the
  // courier is gone as well.
  EXPECT_EQ(courier.GetContent().GetSize(), 0);

  EXPECT_EQ(gallery.GetTemplate(u"Buttons", u"Missing", &courier), 0);
  // One message in total, so the template that could not be parsed did not log anything.
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].rfind("Fatal error: ", 0), 0u);
}

TEST_F(Gallery, NewTemplatesAreNamedAfterTheCourierAndCountedUpWhenTaken) {
  Put(User("Clocks.KVGF/Clock.KVG"));
  Put(Installed("Clocks.KVGF/clock 1.KVG"));
  Put(User("Clocks.KVGF/Button3.KVG"));
  VTS& gallery = Open();
  // The cases share one gallery and build on each other. Clock is taken by the user and clock 1 by
  // the installation, which gives Clock 2; the same proposal then gives Clock 3. Button3 ends in a
  // number, so that number is counted up to 4. An empty proposal becomes New template, and a free
  // name stays as it is.
  struct {
    const char16_t* proposed;
    const char* named;
  } cases[] = {{u"Clock", "Clock 2"}, {u"Clock", "Clock 3"}, {u"Button3", "Button4"}, {u"", "New template"},
               {u"Fresh", "Fresh"}};
  for (auto c : cases) {
    VCourier courier;
    courier.SetName(c.proposed);
    VMemoryStream text(4096);
    text.WriteString(u"var int32 Made = 0;\n");
    // Writing leaves the position at the end, where loading would find nothing to read.
    text.SetPosition(0);
    courier.LoadContent(&text, nullptr);
    // Set once more after loading, so the proposed name holds whatever the loading did to it.
    courier.SetName(c.proposed);
    ASSERT_EQ(Run(new VTS::VAddTemplate(u"Clocks", &courier)), 1) << c.named;
    EXPECT_EQ(panel.heard.back(), std::string("+Clocks/") + c.named);
    // New templates go to the user side, even where the installation has a folder of that name.
    std::string bytes = Read(User("Clocks.KVGF/") + c.named + ".KVG");
    EXPECT_EQ(bytes.rfind(kBom + "$version", 0), 0u) << bytes;
    // The line ended in a bare line feed in the stream; the file gets carriage return and line
    // feed.
    EXPECT_NE(bytes.find("var int32 Made = 0;\r\n"), std::string::npos) << bytes;
  }
  // A new folder is made for a template that goes into one.
  VCourier courier;
  // The courier has neither name nor content, which is enough for a template under the default
  // name.
  ASSERT_EQ(Run(new VTS::VAddTemplate(u"Dials", &courier)), 1);
  EXPECT_TRUE(Has(User("Dials.KVGF/New template.KVG")));
  gallery.Undo();
  EXPECT_FALSE(Has(User("Dials.KVGF/New template.KVG")));
  EXPECT_EQ(panel.heard.back(), "-Dials/New template");
}

TEST_F(Gallery, NewFolderIsFreeOnTheUserSideAndUndoKeepsItAside) {
  VTS& gallery = Open();
  auto* add = new VTS::VAddFolder();
  // The name is fixed when the command is made. It is copied here because the command belongs to
  // the shell after Run.
  std::string name = Text(add->GetName());
  EXPECT_TRUE(std::regex_match(name, std::regex("New folder[0-9A-F]{4}"))) << name;
  ASSERT_EQ(Run(add), 1);
  EXPECT_TRUE(fs::is_directory(temp.Path(User(name + ".KVGF"))));
  gallery.Undo();
  EXPECT_FALSE(Has(User(name + ".KVGF")));
  EXPECT_EQ(panel.heard, (Journal{"+folder " + name, "-folder " + name}));
}

TEST_F(Gallery, InstallationFoldersAreNeitherDeletedNorRenamedNorNamedAgain) {
  temp.MakeFolder(Installed("Buttons.KVGF"));
  Put(User("Buttons.KVGF/Mine.KVG"));
  Put(User("Clocks.KVGF/Analog.KVG"));
  // Protects the folder that holds Buttons.KVGF, because on POSIX systems renaming or removing an
  // entry needs write permission on its parent.
  Protect("program/Templates");
  Open();
  // The user has a folder of the same name, but the installation's one decides. The message
  // repeats the spelling of the caller.
  EXPECT_EQ(Run(new VTS::VDeleteFolder(u"buttons")), 0);
  EXPECT_EQ(Run(new VTS::VRenameFolder(u"Buttons", u"Keys")), 0);
  // Here the source belongs to the user and may be renamed; it is the new name that collides,
  // regardless of case.
  EXPECT_EQ(Run(new VTS::VRenameFolder(u"Clocks", u"BUTTONS")), 0);
  EXPECT_EQ(Log(), (Journal{"Fatal error: The folder 'buttons' belongs to Korvane installation and can't be deleted.",
                            "Fatal error: The folder 'Buttons' belongs to Korvane installation and can't be renamed.",
                            "Fatal error: The folder 'BUTTONS' already exists."}));
  EXPECT_TRUE(Has(User("Buttons.KVGF/Mine.KVG")));
  EXPECT_TRUE(Has(User("Clocks.KVGF/Analog.KVG")));
  EXPECT_TRUE(panel.heard.empty());
}

TEST_F(Gallery, UserFolderRenamesAndUndoes) {
  Put(User("Clocks.KVGF/Analog.KVG"));
  VTS& gallery = Open();
  ASSERT_EQ(Run(new VTS::VRenameFolder(u"Clocks", u"Timers")), 1);
  // The folder moves as a whole, so its templates are found under the new name without events of
  // their own.
  EXPECT_TRUE(Has(User("Timers.KVGF/Analog.KVG")));
  gallery.Undo();
  EXPECT_TRUE(Has(User("Clocks.KVGF/Analog.KVG")));
  EXPECT_EQ(panel.heard, (Journal{"folder Clocks>Timers", "folder Timers>Clocks"}));
}

// Each deletion keeps its own backup, so that undoing them in turn brings
// back what each took away.
TEST_F(Gallery, DeletedFoldersComeBackWithTheirOwnTemplates) {
  Put(User("Clocks.KVGF/First.KVG"));
  Put(User("Timers.KVGF/Second.KVG"));
  VTS& gallery = Open();
  GalleryPanel other;
  // The qualified name calls VCore's own version directly, even if the template shell overrides
  // Attach.
  gallery.VCore::Attach(&other);
  ASSERT_EQ(Run(new VTS::VDeleteFolder(u"Clocks")), 1);
  ASSERT_EQ(Run(new VTS::VRenameFolder(u"Timers", u"Clocks")), 1);
  // Deletes a second folder called Clocks with other content. A backup kept under the name alone
  // would mix First with Second.
  ASSERT_EQ(Run(new VTS::VDeleteFolder(u"Clocks")), 1);
  EXPECT_FALSE(Has(User("Clocks.KVGF")));
  panel.heard.clear();
  other.heard.clear();
  gallery.Undo();
  EXPECT_TRUE(Has(User("Clocks.KVGF/Second.KVG")));
  // An undone deletion is announced like a new folder, followed by the templates that came back in
  // it.
  EXPECT_EQ(panel.heard, (Journal{"+folder Clocks", "+Clocks/Second"}));
  EXPECT_EQ(other.heard, panel.heard);
  // The next two steps take back the rename and then the first deletion, so each folder ends up
  // with its own template.
  gallery.Undo();
  gallery.Undo();
  EXPECT_TRUE(Has(User("Clocks.KVGF/First.KVG")));
  EXPECT_TRUE(Has(User("Timers.KVGF/Second.KVG")));
  EXPECT_FALSE(Has(User("Clocks.KVGF/Second.KVG")));
  EXPECT_TRUE(Log().empty());
  gallery.Detach(&other);
}

TEST_F(Gallery, TemplatesRenameWithinTheirSideUnlessProtectedOrTaken) {
  Put(Installed("Clocks.KVGF/Locked.KVG"));
  Put(Installed("Clocks.KVGF/Open.KVG"), Template("Open one.", "Open"));
  Put(User("Clocks.KVGF/Analog.KVG"), Template("Old text.", "Analog"));
  Put(User("Clocks.KVGF/Digital.KVG"));
  // Open.KVG stays writable, so the two installed templates differ in what may be done with them.
  Protect(Installed("Clocks.KVGF/Locked.KVG"));
  VTS& gallery = Open();
  EXPECT_EQ(Run(new VTS::VRenameTemplate(u"Clocks", u"Locked", u"Key", u"")), 0);
  EXPECT_EQ(Run(new VTS::VRenameTemplate(u"Clocks", u"Analog", u"digital", u"")), 0);
  // The source lies on the user side and the namesake in the installation: a new name must be free
  // on both.
  EXPECT_EQ(Run(new VTS::VRenameTemplate(u"Clocks", u"Analog", u"Open", u"")), 0);
  EXPECT_EQ(Log(), (Journal{"Fatal error: The template 'Locked' belongs to Korvane installation and can't be renamed.",
                            "Fatal error: The template 'digital' already exists.",
                            "Fatal error: The template 'Open' already exists."}));

  // The same name with a new description rewrites the description alone.
  const std::string before = Read(User("Clocks.KVGF/Analog.KVG"));
  // Keeping the name must not count as a collision of the template with itself.
  ASSERT_EQ(Run(new VTS::VRenameTemplate(u"Clocks", u"Analog", u"Analog", u"New text.")), 1);
  std::string after = Read(User("Clocks.KVGF/Analog.KVG"));
  EXPECT_NE(after.find("// New text.\r\n"), std::string::npos) << after;
  EXPECT_NE(after.find("var int32 Analog = 0;\r\n"), std::string::npos) << after;
  gallery.Undo();
  EXPECT_NE(Read(User("Clocks.KVGF/Analog.KVG")).find("// Old text.\r\n"), std::string::npos);

  // A writable installation template is renamed where it lies.
  ASSERT_EQ(Run(new VTS::VRenameTemplate(u"Clocks", u"Open", u"Opened", u"Open one.")), 1);
  EXPECT_TRUE(Has(Installed("Clocks.KVGF/Opened.KVG")));
  gallery.Undo();
  EXPECT_TRUE(Has(Installed("Clocks.KVGF/Open.KVG")));
  // A change of the description alone is announced too, as a rename from Analog to Analog, once
  // for the command and once for its undo.
  EXPECT_EQ(panel.heard, (Journal{"Clocks/Analog>Analog", "Clocks/Analog>Analog", "Clocks/Open>Opened",
                                  "Clocks/Opened>Open"}));
}

TEST_F(Gallery, DeletedTemplateComesBackUnlessProtected) {
  Put(Installed("Clocks.KVGF/Locked.KVG"));
  Put(User("Clocks.KVGF/Analog.KVG"), Template("Analog clock.", "Analog"));
  Protect(Installed("Clocks.KVGF/Locked.KVG"));
  VTS& gallery = Open();
  EXPECT_EQ(Run(new VTS::VDeleteTemplate(u"Clocks", u"Locked")), 0);
  EXPECT_EQ(Log(),
            (Journal{"Fatal error: The template 'Locked' belongs to Korvane installation and can't be deleted."}));
  EXPECT_TRUE(Has(Installed("Clocks.KVGF/Locked.KVG")));

  ASSERT_EQ(Run(new VTS::VDeleteTemplate(u"Clocks", u"Analog")), 1);
  EXPECT_FALSE(Has(User("Clocks.KVGF/Analog.KVG")));
  gallery.Undo();
  // Compares the whole file, so the undo must restore every byte, the byte-order mark and line
  // ends included.
  EXPECT_EQ(Read(User("Clocks.KVGF/Analog.KVG")), Template("Analog clock.", "Analog"));
  EXPECT_EQ(panel.heard, (Journal{"-Clocks/Analog", "+Clocks/Analog"}));
}

// Names end up in paths: none may reach outside the gallery.
TEST_F(Gallery, NamesThatAreNoFileNamesAreRefusedBeforeTheDisk) {
  Put(User("Clocks.KVGF/Analog.KVG"));
  VTS& gallery = Open();
  // The last name has a zero character in the middle. Its length is given explicitly, since a
  // plain literal would end after the first letter.
  const VString bad[] = {u"../x", u"a\\b", u".", u"..", VString::FromUtf8(std::string_view("a\0b", 3))};
  for (const VString& name : bad) {
    SCOPED_TRACE(Text(name));
    VCourier courier;
    courier.SetName(name);
    EXPECT_EQ(Run(new VTS::VAddTemplate(u"Clocks", &courier)), 0);
    EXPECT_EQ(Run(new VTS::VAddTemplate(name, &courier)), 0);
    EXPECT_EQ(Run(new VTS::VRenameTemplate(u"Clocks", u"Analog", name, u"")), 0);
    EXPECT_EQ(Run(new VTS::VRenameFolder(u"Clocks", name)), 0);
    EXPECT_EQ(Run(new VTS::VDeleteFolder(name)), 0);
    EXPECT_EQ(Run(new VTS::VDeleteTemplate(u"Clocks", name)), 0);
    EXPECT_EQ(gallery.GetTemplate(u"Clocks", name, &courier), 0);
    EXPECT_EQ(Log().back(), "Fatal error: " + Text(VTS::MsgInvalidName.Format(name)));
  }
  // Seven refusals for each of the five names, with exactly one message apiece.
  EXPECT_EQ(Log().size(), 35u);
  EXPECT_FALSE(Has("home/Korvane/x.KVG"));
  // From within Clocks.KVGF the name ../x would lead here, and from the gallery folder itself one
  // level higher.
  EXPECT_FALSE(Has("home/Korvane/Templates/x.KVG"));
  EXPECT_TRUE(Has(User("Clocks.KVGF/Analog.KVG")));
  EXPECT_TRUE(panel.heard.empty());
}

}  // namespace
