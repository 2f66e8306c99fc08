/*
 * Checks the lists behind project-wide settings: profiles, styles, languages, constants of a type,
 * platform packages on disk, installed fonts and application classes. The project tests read the
 * fixture's storage through its shell, and some first add entities to the tree. The package tests
 * build folders and scan them. Two tests change state shared by the whole process, the application
 * fonts of fontconfig and the maker of VClassDerivation, and put it back before they end.
 */
#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <memory>

#include "../../foundation/tests/TempFolder.h"
#include "AssistantsTesting.h"
#include "foundation/VStringList.h"

namespace {

using Entries = std::unique_ptr<VAssistantEntries>;

// Name, Code, Kind, Type, Description and Preview of an entry, "|" between.
std::string Row(const VAssistantEntry* e) {
  return U8(e->Name + u"|" + e->Code + u"|" + e->Kind + u"|" + e->Type + u"|" + e->Description + u"|" + e->Preview);
}

std::string Headers(const VAssistantEntries* list) {
  // These three belong to the list and not to an entry: what goes before and after the chosen
  // items, and the text that stands for no choice.
  return U8(list->Prefix + u"|" + list->Suffix + u"|" + list->EmptyChoice);
}

}  // namespace

TEST_F(AssistantsProject, RootEntitiesOfTheProject) {
  Entries generator(AssistantGeneratorProvider(u"Generator", VPath(), &shell, nullptr));
  // The word "true" leads and the profiles follow; its opposite "false" is only the header's empty
  // choice.
  EXPECT_EQ(Names(generator.get()), (std::vector<std::string>{"true", "Linux", "Win32"}));
  EXPECT_EQ(Headers(generator.get()), "||false");
  // An empty kind tells the fixed word from a profile, which has the kind "profile".
  EXPECT_EQ(Row(generator->At(0)), "true|true||||");
  EXPECT_EQ(Row(generator->At(1)), "Linux|Linux|profile|||");

  Entries styles(AssistantStylesProvider(u"styles", VPath(), &shell, nullptr));
  EXPECT_EQ(Names(styles.get()), (std::vector<std::string>{"Dark", "Small"}));
  // Reads as Prefix "[", Suffix "]" and no text for an empty choice, so chosen styles end up
  // between brackets.
  EXPECT_EQ(Headers(styles.get()), "[|]|");
  EXPECT_EQ(U8(styles->At(1)->Kind), "style");

  Entries languages(AssistantLanguageProvider(u"language", VPath(), &shell, nullptr));
  ASSERT_EQ(languages->GetCount(), 1);
  EXPECT_EQ(Row(languages->At(0)), "German|German|language|||");

  // Without a project the lists are empty but keep their headers.
  Entries none(AssistantGeneratorProvider(u"Generator", VPath(), nullptr, nullptr));
  // The fixed word does not come from the project and remains without a shell.
  EXPECT_EQ(Names(none.get()), std::vector<std::string>{"true"});
  Entries noStyles(AssistantStylesProvider(u"styles", VPath(), nullptr, nullptr));
  EXPECT_EQ(noStyles->GetCount(), 0);
  EXPECT_EQ(Headers(noStyles.get()), "[|]|");
}

TEST_F(AssistantsProject, ConstantsOfTheirTypeWithTheirDefaultValue) {
  VTag* unit = storage.GetTree()->Find(u"Application");
  // Two edge cases for matching the type: blanks around it are ignored, but case is not, so
  // Capital must not appear among the colors.
  const std::pair<const char16_t*, const char16_t*> extra[] = {{u"Spaced", u" color "}, {u"Capital", u"Color"}};
  for (const auto& [name, type] : extra) {
    auto* constant = new VEntity(name, IdCONS);
    constant->Add(new VAttribute(AttrConstantType, type), nullptr);
    // The default has blanks around it as well; the row expected for Spaced shows the value
    // trimmed.
    constant->Add(new VValue(AttrDefault, u" #01020304 ", 0), nullptr);
    unit->Add(constant, nullptr);
  }
  Entries colors(AssistantColorProvider(u"color", VPath(), &shell, nullptr));
  EXPECT_EQ(Names(colors.get()),
            (std::vector<std::string>{"Application::Accent", "Application::Spaced", "Core::Transparent"}));
  EXPECT_EQ(Row(colors->At(0)), "Application::Accent|Application::Accent|const|color|#FF8000FF|#FF8000FF");
  EXPECT_EQ(Row(colors->At(1)), "Application::Spaced|Application::Spaced|const|color|#01020304|#01020304");
  EXPECT_EQ(Headers(colors.get()), "||");

  Entries strings(AssistantStringProvider(u"string", VPath(), &shell, nullptr));
  ASSERT_EQ(strings->GetCount(), 1);
  // The quotes are part of the stored default and are kept in description and preview.
  EXPECT_EQ(Row(strings->At(0)), "Application::Greeting|Application::Greeting|const|string|\"Hello\"|\"Hello\"");
}

TEST(PlatformPackages, FoldersHoldingTheGraphicsEngineByDottedName) {
  TempFolder platforms;
  const VFile root(platforms.Text());
  // Each call walks the folder anew into a fresh list, so the checks below see the disk as it is
  // at that moment.
  auto scan = [&] {
    Entries list(AddPlatformPackages(root, nullptr));
    return Names(list.get());
  };
  EXPECT_EQ(scan(), std::vector<std::string>{});
  platforms.MakeFolder("A/B");
  // A folder with the name of the engine file must not make C/D a package.
  platforms.MakeFolder("C/D/GraphicsEngine.kvi");
  platforms.Write("A/B/GraphicsEngine.kvi", "");
  // Differs only in case and does not count either.
  platforms.Write("C/graphicsengine.kvi", "");
  // A plain file among the folders is passed over.
  platforms.Write("File", "");
  // Path separators turn into dots: A/B is listed as "A.B".
  EXPECT_EQ(scan(), std::vector<std::string>{"A.B"});
  // Once A holds the file itself, it is the package and the walk goes no deeper, so "A.B" vanishes
  // from the next result.
  platforms.Write("A/GraphicsEngine.kvi", "");
  // Three levels down, to show that the depth is not limited to two.
  platforms.MakeFolder("E/F/G");
  platforms.Write("E/F/G/GraphicsEngine.kvi", "");
  EXPECT_EQ(scan(), (std::vector<std::string>{"A", "E.F.G"}));
}

TEST(PlatformPackages, LinksBackIntoTheWalkAreNotFollowed) {
  TempFolder platforms;
  platforms.MakeFolder("E/F");
  platforms.Write("E/F/GraphicsEngine.kvi", "");
  platforms.MakeFolder("L");
  // Leads from L back to the folder where the walk began. Following it would reach L/up again and
  // again.
  std::filesystem::create_directory_symlink(platforms.Path(), platforms.Path("L/up"));
  // E does not lie on the way from the root to L, so this link is followed and the package appears
  // a second time as "L.other.F". What matters is the current way down, not whether a folder was
  // seen before.
  std::filesystem::create_directory_symlink(platforms.Path("E"), platforms.Path("L/other"));
  Entries list(AddPlatformPackages(VFile(platforms.Text()), nullptr));
  EXPECT_EQ(Names(list.get()), (std::vector<std::string>{"E.F", "L.other.F"}));
}

TEST(PlatformPackages, AMissingFolderThrowsAndLeavesNoList) {
  TempFolder platforms;
  // The named subfolder was not created. A missing folder is an error, unlike an empty one, which
  // gives an empty list.
  EXPECT_THROW(AddPlatformPackages(VFile(platforms.Text("Platforms")), nullptr), VFile::VFileError);
  VAssistantEntries given;
  EXPECT_THROW(ScanPlatformPackages(VFile(platforms.Text("Platforms")), &given), VFile::VFileError);
}

TEST(InstalledFonts, ScalableFamiliesOnceWithASamplePreview) {
  std::unique_ptr<VStringList> names(GetInstalledFontNames());
  // The test needs the DejaVu Sans family installed on the machine.
  int dejavu = names->IndexOf(u"DejaVu Sans");
  ASSERT_GE(dejavu, 0);
  for (int i = 0; i < names->GetCount(); ++i) {
    // IndexOf reports a single position, so every other one is compared by hand to prove that the
    // family occurs once.
    if (i == dejavu) continue;
    EXPECT_NE(U8(names->GetString(i)), "DejaVu Sans");
  }

  Entries fonts(AssistantFontNameProvider(u"Resources::Font.FontName", VPath(), nullptr, nullptr));
  int row = fonts->IndexOf(u"DejaVu Sans");
  ASSERT_GE(row, 0);
  // The preview has the same five-line layout as that of a font resource, here with 20 as the
  // sample size.
  EXPECT_EQ(Row(fonts->At(row)),
            "DejaVu Sans|DejaVu Sans|resource|Resources::Font||DejaVu Sans\n20\nfalse\nfalse\n1.0");
  // Equal counts show that the provider neither drops nor adds a family.
  EXPECT_EQ(fonts->GetCount(), names->GetCount());
}

TEST(InstalledFonts, RasterOnlyFontsAreLeftOut) {
  TempFolder folder;
  // BDF is a bitmap format, so this font has no outlines to scale. It holds a single 8 by 8 glyph
  // for code 65, the letter A.
  folder.Write("tiny.bdf",
               "STARTFONT 2.1\nFONT -misc-Korvane Raster-medium-r-normal--8-80-75-75-c-80-iso10646-1\n"
               "SIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 3\nFAMILY_NAME \"Korvane Raster\"\n"
               "FONT_ASCENT 8\nFONT_DESCENT 0\nENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\n"
               "SWIDTH 500 0\nDWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\nFF\n81\n81\n81\n81\n81\n81\nFF\nENDCHAR\nENDFONT\n");
  // Null selects fontconfig's current configuration, the one used by the whole process.
  ASSERT_TRUE(FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(folder.Path("tiny.bdf").c_str())));
  // The font is installed: a list that takes every font holds it.
  FcPattern* any = FcPatternCreate();
  // The null ends the variable argument list.
  FcObjectSet* family = FcObjectSetBuild(FC_FAMILY, nullptr);
  // An empty pattern matches every font, raster ones included.
  FcFontSet* all = FcFontList(nullptr, any, family);
  bool installed = false;
  for (int i = 0; i < all->nfont; ++i) {
    // Points into the font set, so the name has to be compared before the set is destroyed.
    FcChar8* name = nullptr;
    if (FcPatternGetString(all->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch)
      installed = installed || std::string(reinterpret_cast<char*>(name)) == "Korvane Raster";
  }
  FcFontSetDestroy(all);
  FcObjectSetDestroy(family);
  FcPatternDestroy(any);
  EXPECT_TRUE(installed);

  std::unique_ptr<VStringList> names(GetInstalledFontNames());
  // Together with the check above, this shows that the font was left out by choice and not because
  // it was unknown.
  EXPECT_EQ(names->IndexOf(u"Korvane Raster"), -1);
  EXPECT_GE(names->IndexOf(u"DejaVu Sans"), 0);
  // Takes the added font out again so that later tests in this process do not meet it.
  FcConfigAppFontClear(nullptr);
}

namespace {

// A class view in which Helper derives from the root only for Linux, as a
// "SuperClass" chosen by the preprocessor would, and every other class does.
class ProfileDerivation : public VClassDerivation {
public:
  explicit ProfileDerivation(const VString& profile) : profile_(profile) {}
  // The second path is ignored, so the root itself also counts as derived. The comparison gives 1
  // for Helper under Linux and 0 under any other profile.
  int IsDerivedFrom(VEntity* cls, const VPath&) override {
    if (cls->GetPath(0) == VString(u"Application::Helper")) return profile_ == VString(u"Linux");
    return 1;
  }

private:
  VString profile_;
};

// Has the signature SetMaker expects; the storage is not needed for the fixed answers.
std::unique_ptr<VClassDerivation> MakeProfileDerivation(VStorage*, const VString& profile) {
  return std::make_unique<ProfileDerivation>(profile);
}

}  // namespace

TEST_F(AssistantsProject, ApplicationClassesDeriveFromTheRootButAreNotIt) {
  VTag* unit = storage.GetTree()->Find(u"Application");
  // Each class names the other as its super class. The walk upwards has to end although it never
  // meets the root, and neither class may be listed.
  for (const auto& [name, super] : {std::pair{u"Loop1", u"Application::Loop2"}, {u"Loop2", u"Application::Loop1"}}) {
    auto* cls = new VEntity(name, IdCLAS);
    cls->Add(new VAttribute(AttrSuperClass, super), nullptr);
    unit->Add(cls, nullptr);
  }
  Entries classes(AssistantApplicationClassProvider(u"ApplicationClass", VPath(), &shell, nullptr));
  // Core::Internal is present here although AssistantClassProvider hides it, and Core::Root itself
  // is missing.
  EXPECT_EQ(Names(classes.get()), (std::vector<std::string>{"Application::Application", "Application::Dialog",
                                                             "Core::Internal", "Core::View", "Widgets::Knob",
                                                             "Widgets::Panel"}));
  EXPECT_EQ(Row(classes->At(0)), "Application::Application|Application::Application|class|Application::Application||");
  EXPECT_EQ(Headers(classes.get()), "||");
}

TEST_F(AssistantsProject, ApplicationClassesFollowTheSelectedProfile) {
  // SetMaker returns the maker it replaces, which is kept to be put back.
  VClassDerivation::VMaker before = VClassDerivation::SetMaker(MakeProfileDerivation);
  // A second shell on the same storage: only the selected profile differs between the two lists.
  ProjectShell linux(&storage, u"Linux");
  Entries forLinux(AssistantApplicationClassProvider(u"ApplicationClass", VPath(), &linux, nullptr));
  Entries forWin32(AssistantApplicationClassProvider(u"ApplicationClass", VPath(), &shell, nullptr));
  // Put back as soon as both lists exist, since other tests share the maker.
  VClassDerivation::SetMaker(before);
  EXPECT_GE(forLinux->IndexOf(u"Application::Helper"), 0);
  EXPECT_EQ(forWin32->IndexOf(u"Application::Helper"), -1);
  // ProfileDerivation answers 1 for the root as well, so it is the provider that has to leave it
  // out.
  EXPECT_EQ(forLinux->IndexOf(u"Core::Root"), -1);
}
