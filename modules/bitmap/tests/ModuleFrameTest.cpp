// The module as the engine loads it from a package.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "BitmapTesting.h"
#include "BitmapTexts.h"
#include "XBitmapResource.h"
#include "XGlobalClut.h"
#include "foundation/VHandleTable.h"
#include "operators/VConvert.h"

namespace {

// Loads the converter from its package folders, once built for RGBA8888 and once for Index8, and
// exercises it through the module interface that the engine uses. The tests cover identity,
// context, linking and freeing of prototyper bitmaps, and the checking of attribute values. Calls
// go through a VBuilderModule or a whole TestEnvironment, and their messages collect in the
// project's sink, which is cleared where a test compares messages afresh. For the Index8 package
// LinkGlobals has to succeed before LinkResource can convert an image.
const VString kDescription(u"This is the Resources::Bitmap Ruvavede Code Generator Builder Module");

TEST(BitmapModule, BothBuildsIdentifyAsTheBitmapBuilderModule) {
  for (const char* package : {"Test/Linux/RGBA8888", "Test/Linux/Index8"}) {
    SCOPED_TRACE(package);
    VBuilderModule module(ConverterFile(package), nullptr);
    EXPECT_EQ(module.GetName(), VString(u"ResourcesBitmap"));
    EXPECT_EQ(module.GetType(), VString(u"BuilderModule"));
    EXPECT_EQ(module.GetVersion(), 0x0A000000u);
    EXPECT_EQ(module.GetDescription(), kDescription);
    // Forward declarations of bitmaps need nothing: the export writes nothing.
    VEmitter emitter(VFile(u"/nonexistent/x.h"));
    BitmapProject project;
    // The environment is null, so the export has to manage without one.
    EXPECT_EQ(module.Emit(u"ForwardResource", nullptr, project.resource, &emitter), 1);
    for (int section = 0; section < VEmitter::NoOfSections; ++section)
      EXPECT_FALSE(emitter.HasSection(static_cast<VEmitter::VSections>(section)));
  }
}

TEST(BitmapModule, ContextIsNullForRGBA8888AndAnEmptyClutForIndex8) {
  VBuilderModule rgba(ConverterFile("Test/Linux/RGBA8888"), nullptr);
  EXPECT_EQ(rgba.GetContext(), nullptr);
  VBuilderModule index8(ConverterFile("Test/Linux/Index8"), nullptr);
  // Repeats the layout of the module's context. The cast below reads the right fields only while
  // their order and types agree with those of the module.
  struct Clut {
    uint32_t* colors;
    uint8_t* indexTable;
    int32_t count;
    void* palette;
  };
  auto* clut = static_cast<Clut*>(index8.GetContext());
  ASSERT_NE(clut, nullptr);
  EXPECT_EQ(clut->colors, nullptr);
  EXPECT_EQ(clut->indexTable, nullptr);
  EXPECT_EQ(clut->count, 0);
  EXPECT_EQ(clut->palette, nullptr);
}

TEST(BitmapModule, PrototyperBitmapsGoThroughTheLoadedModules) {
  // The format code tells which build made the record: 1 for RGBA8888 and 11 for Index8.
  const struct {
    const char* package;
    int format;
  } cases[] = {{"Test/Linux/RGBA8888", 1}, {"Test/Linux/Index8", 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.package);
    VBuilderModule module(ConverterFile(c.package), nullptr);
    BitmapProject project;
    project.Set(u"FileName", project.Solid("red.png", 4, 4, 0xFF0000FF));
    project.folder.Write("Clut.txt", "clut { #FF0000FF, #FFFFFFFF }");
    project.env->SetClut(project.folder.Text("Clut.txt"));
    // Comes before LinkResource because Index8 frames are made of indices into this table. The
    // RGBA8888 module has a null context and must report success as well.
    ASSERT_EQ(module.LinkGlobals(project.env.get()), 1) << ::testing::PrintToString(Messages(project.sink));
    const uint32_t id = module.LinkResource(project.env.get(), project.resource, u"Default");
    ASSERT_NE(id, 0u) << ::testing::PrintToString(Messages(project.sink));
    // The id is a key in the handle registry, which the test and the loaded module share.
    auto* record = static_cast<XBitmapResource*>(VHandleTable::Registry().Find(id));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->format, c.format);
    module.FreeResource(project.env.get(), id);
    EXPECT_EQ(VHandleTable::Registry().Find(id), nullptr);
    // Freeing id 0, the value a failed link returns, must do no harm.
    module.FreeResource(project.env.get(), 0);
  }
  // Without its table the Index8 build lets no prototype start.
  VBuilderModule index8(ConverterFile("Test/Linux/Index8"), nullptr);
  BitmapProject project;
  // This file was never written, so the table can't be read.
  project.env->SetClut(project.folder.Text("none.txt"));
  EXPECT_EQ(index8.LinkGlobals(project.env.get()), 0);
  EXPECT_EQ(static_cast<XGlobalClut*>(index8.GetContext())->palette, nullptr);
}

// The profile's colour table and the image files are outside input: a pipe
// or a device in their place is refused at once, with a message.
TEST(BitmapModule, PipesAndDevicesAsTheColourTableOrAnImageAreRefusedAtOnce) {
  VBuilderModule index8(ConverterFile("Test/Linux/Index8"), nullptr);
  BitmapProject project;
  // Opening a pipe for reading normally waits for a writer, and none ever comes here; a reader
  // that just opened it would hang the test.
  ASSERT_EQ(mkfifo(project.folder.Path("pipe.png").c_str(), 0600), 0);
  // The device never reaches an end of file. The link gives it a .png name, so the extension is no
  // reason to refuse it.
  ASSERT_EQ(symlink("/dev/zero", project.folder.Path("zero.png").c_str()), 0);
  for (const char* name : {"pipe.png", "zero.png"}) {
    SCOPED_TRACE(name);
    const VString file = project.folder.Text(name);
    const VString refusal = u"Can not read file '" + file + u"'. It is not a regular file";
    // Messages of the pass before would otherwise spoil the exact comparison below.
    project.sink.Clear(0);
    project.env->SetClut(file);
    EXPECT_EQ(index8.LinkGlobals(project.env.get()), 0);
    EXPECT_EQ(Messages(project.sink), std::vector<std::string>{Fatal(refusal)});

    project.folder.Write("Clut.txt", "clut { #FF0000FF, #FFFFFFFF }");
    project.env->SetClut(project.folder.Text("Clut.txt"));
    // A good table is loaded first, so that the failure below comes from the image and not from a
    // missing table.
    ASSERT_EQ(index8.LinkGlobals(project.env.get()), 1);
    project.Set(u"FileName", file);
    project.sink.Clear(0);
    EXPECT_EQ(index8.LinkResource(project.env.get(), project.resource, u"Default"), 0u);
    const std::vector<std::string> messages = Messages(project.sink);
    // The same refusal appears inside the conversion message. It is searched for, so other
    // messages may stand beside it.
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        Fatal(BitmapTexts::ConversionFailure.Format(u"Application::Logo", u"Default", refusal))),
              messages.end())
        << ::testing::PrintToString(messages);
  }
}

TEST(BitmapModule, EnvironmentLoadsThePackagesOwnConverter) {
  for (const char* package : {"Test.Linux.RGBA8888", "Test.Linux.Index8"}) {
    SCOPED_TRACE(package);
    DemoProject project;
    project.Attribute(AttrPlatform)->SetValue(VString::FromUtf8(package));
    TestEnvironment env(&project.storage, u"Demo", &project.sink);
    ASSERT_EQ(env.Init(), 1) << ::testing::PrintToString(Messages(project.sink));
    VBuilderModule* converter = env.GetBuilderModules()->FindConverter(u"Resources::Bitmap");
    ASSERT_NE(converter, nullptr);
    // The dots of the platform name become folders: Test.Linux.Index8 is found under
    // Test/Linux/Index8.
    std::string folder = package;
    for (char& c : folder)
      if (c == '.') c = '/';
    EXPECT_EQ(converter->GetFile(), ConverterFile(folder.c_str()));
  }
}

// Every value goes through the loaded module, as while an environment loads.
struct Verifier {
  BitmapProject project;
  VBuilderModule module{ConverterFile("Test/Linux/RGBA8888"), nullptr};

  // The value goes in and out: on success it holds the normalised text, on refusal it is
  // unchanged. The path handed over is where messages point, for example
  // Application::Logo.FrameSize.Default.
  int Verify(const VString& name, VString& value) {
    return module.VerifyAttribute(project.env.get(), project.resource, name, value,
                                  VPath(u"Application::Logo." + name + u".Default"));
  }
};

TEST(BitmapModule, AttributeValuesAreNormalised) {
  Verifier verifier;
  const VString png = verifier.project.Solid("logo.png", 2, 2, 0xFF0000FF);
  // The extension is accepted in capitals too, and the stored name keeps them.
  const VString capitals = verifier.project.Solid("logo.PNG", 2, 2, 0xFF0000FF);
  // Blanks around a value are dropped, numbers are rewritten in decimal and empty values get the
  // attribute's default. So 0x10 is stored as 16, and an empty FrameSize as <0,0>.
  const struct {
    const char16_t* name;
    VString value;
    VString stored;
  } cases[] = {
      {u"FileName", u"   ", u""},
      {u"FileName", u" " + png + u" ", png},
      {u"FileName", capitals, capitals},
      {u"FrameSize", u"", u"<0,0>"},
      {u"FrameSize", u" < 4 , 5 > ", u"<4,5>"},
      {u"FrameDelay", u"", u"0"},
      {u"FrameDelay", u" 7 ", u"7"},
      {u"FrameDelay", u"0x10", u"16"},
      {u"Format", u"", u"Native"},
      {u"Format", u"RGB565", u"RGB565"},
      {u"Dithering", u"", u"Auto"},
      {u"Dithering", u"OrderedDithering", u"OrderedDithering"},
      {u"Mode", u"", u"Default"},
      {u"Mode", u"DirectAccess", u"DirectAccess"},
      {u"Description", u"  any text ", u"any text"},
  };
  for (const auto& c : cases) {
    // Verify writes into its argument, so each row is copied first.
    VString value = c.value;
    EXPECT_EQ(verifier.Verify(c.name, value), 1) << value.ToUtf8();
    EXPECT_EQ(value, c.stored) << VString(c.name).ToUtf8();
  }
  EXPECT_EQ(Messages(verifier.project.sink), std::vector<std::string>{});
}

TEST(BitmapModule, BadAttributeValuesAreRefusedAndLeftAsTheyWere) {
  Verifier verifier;
  // The file does exist, which leaves its extension as the only reason to refuse it.
  const VString tif = verifier.project.Solid("x.tif", 1, 1, 0xFF000000);
  const VString missing = verifier.project.folder.Text("missing.png");
  // A folder exists under this path but is no file, so it is reported just like a missing one.
  const VString folder = verifier.project.folder.Text();
  const VString logo(u"Application::Logo");
  const struct {
    const char16_t* name;
    VString value;
    std::string message;
  } cases[] = {
      {u"FileName", tif, Err(BitmapTexts::UnexpectedExtension.Format(logo, u"FileName", tif, u"tif"))},
      {u"FileName", missing, Err(BitmapTexts::FileNotFound.Format(logo, u"FileName", missing))},
      {u"FileName", folder, Err(BitmapTexts::FileNotFound.Format(logo, u"FileName", folder))},
      {u"FrameSize", u"<-1,5>", Err(BitmapTexts::InvalidFrameSize.Format(logo, u"<-1,5>"))},
      {u"FrameDelay", u"-3", Err(BitmapTexts::InvalidFrameDelay.Format(logo, u"-3"))},
      {u"Format", u"native", Err(BitmapTexts::InvalidFormat.Format(logo, u"native"))},
      {u"Dithering", u"Floyd", Err(BitmapTexts::InvalidDithering.Format(logo, u"Floyd"))},
      {u"Mode", u"Fast", Err(BitmapTexts::InvalidMode.Format(logo, u"Fast"))},
  };
  for (const auto& c : cases) {
    verifier.project.sink.Clear(0);
    VString value = c.value;
    EXPECT_EQ(verifier.Verify(c.name, value), 0);
    // A refused value has to stay exactly as the user wrote it.
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(Messages(verifier.project.sink, true),
              std::vector<std::string>{c.message + " @ Application::Logo." + VString(c.name).ToUtf8() + ".Default"});
  }
}

TEST(BitmapModule, SyntaxErrorsPointIntoTheValue) {
  Verifier verifier;
  for (const char16_t* name : {u"FrameSize", u"FrameDelay"}) {
    verifier.project.sink.Clear(0);
    // Each text starts well and fails later, so the error position lies behind the first
    // character.
    VString value = VString(name) == u"FrameSize" ? VString(u"<5>") : VString(u"7x");
    int position = -1;
    VString conversion;
    // Runs the same conversion directly to learn the position and text that the module's message
    // should carry.
    try {
      if (VString(name) == u"FrameSize")
        ToPoint(value);
      else
        ToInt32(value);
    } catch (const VConvertError& error) {
      position = error.GetPosition();
      conversion = error;
    }
    // The position starts at -1, so this also proves that the conversion threw.
    ASSERT_GT(position, 0);
    EXPECT_EQ(verifier.Verify(name, value), 0);
    const VString& text = VString(name) == u"FrameSize" ? BitmapTexts::FrameSizeSyntax : BitmapTexts::FrameDelaySyntax;
    ASSERT_EQ(Messages(verifier.project.sink), std::vector<std::string>{Err(text.Format(u"Application::Logo", conversion))});
    auto* locator = dynamic_cast<VCursorLocator*>(verifier.project.sink.At(0, 0)->GetLocator());
    ASSERT_NE(locator, nullptr);
    // The value has a single line, numbered 0, so only the position within it varies.
    EXPECT_EQ(locator->GetCursor().GetLine(), 0);
    EXPECT_EQ(locator->GetCursor().GetPosition(), position);
  }
}

TEST(BitmapModule, DirectAccessFallsBackWhereTheProfileRefusesIt) {
  Verifier verifier;
  // Takes direct access away from the profile, so the module has to choose the compressed mode
  // instead.
  verifier.project.env->SetBitmapsMode(u"Compressed", 0);
  VString value(u"DirectAccess");
  // The fallback counts as success: the value is replaced and a warning is left rather than an
  // error.
  EXPECT_EQ(verifier.Verify(u"Mode", value), 1);
  EXPECT_EQ(value, VString(u"Compressed"));
  EXPECT_EQ(Messages(verifier.project.sink),
            std::vector<std::string>{Warn(BitmapTexts::UnsupportedMode.Format(u"Application::Logo"))});
}

// A language or a unit of the resource's name does not stand in for the
// resource while its values for a language are verified: a missing file is
// told under the resource's path.
TEST(BitmapModule, ValuesForALanguageAreVerifiedOnTheResource) {
  // The second entity named Logo is a language in one pass and a unit in the other, so both kinds
  // compete with the resource's name.
  for (const int kind : {IdLANG, IdUNIT}) {
    BitmapProject project;
    project.Attribute(AttrPlatform)->SetValue(u"Test.Linux.RGBA8888");
    VTag* tree = project.storage.GetTree();
    for (VEntity* added : {AddEntity(tree, u"German", IdLANG), AddEntity(tree, u"Logo", kind)}) {
      added->Add(new VAttribute(AttrDescription, VString()), nullptr);
      // Languages and units need different attributes, so the entity's kind decides which one is
      // added.
      added->Add(added->GetEntityID() == IdLANG ? new VAttribute(AttrGenerator, u"true")
                                                : new VAttribute(AttrUnitDirectory, u".\\"),
                 nullptr);
    }
    VEntity* unit = AddEntity(tree, u"Resources", IdUNIT);
    unit->Add(new VAttribute(AttrUnitDirectory, u".\\"), nullptr);
    unit->Add(new VAttribute(AttrDescription, VString()), nullptr);
    // The resource's class has to exist in the project, since a whole environment is loaded here
    // and not just the module.
    VEntity* bitmap = AddEntity(unit, u"Bitmap", IdCLAS);
    for (const VString& attribute : {AttrDescription, AttrGenerator, AttrMultiLingual, AttrSuperClass})
      bitmap->Add(new VAttribute(attribute, attribute == AttrMultiLingual ? u"false" : u""), nullptr);
    project.resource->Add(new VAttribute(AttrGenerator, u"true"), nullptr);
    project.Set(u"FileName", project.Solid("logo.png", 1, 1, 0xFF0000FF));
    project.Set(u"Format", u"Native");
    project.Set(u"Dithering", u"Auto");
    project.Set(u"Mode", u"Default");
    const VString missing = project.folder.Text("missing.png");
    // The default file exists and the German one does not, so the expected message can only come
    // from the language's value.
    project.Set(u"FileName", missing, u"German");
    TestEnvironment env(&project.storage, u"Demo", &project.sink);
    // A missing image file is reported but does not stop the environment from loading.
    ASSERT_EQ(env.Init(), 1) << ::testing::PrintToString(Messages(project.sink, true));
    EXPECT_EQ(env.FindTag(u"Application::Logo"), nullptr);
    const std::vector<std::string> messages = Messages(project.sink);
    // Loading may leave further messages, so the expected one is searched for among them.
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        Err(BitmapTexts::FileNotFound.Format(u"Application::Logo", u"FileName", missing))),
              messages.end())
        << ::testing::PrintToString(messages);
  }
}

TEST(BitmapModule, ResourceNeedsItsFourDefaultValues) {
  Verifier verifier;
  BitmapProject& project = verifier.project;
  // An empty file name is still a value, so this attribute counts as present.
  project.Set(u"FileName", u"");
  project.Set(u"Format", u"Native");
  // Set for German only. A value for another language does not replace the missing default, so the
  // check must fail on Dithering alone.
  project.Set(u"Dithering", u"None", u"German");
  project.Set(u"Mode", u"Default");
  EXPECT_EQ(verifier.module.VerifyResource(project.env.get(), project.resource), 0);
  EXPECT_EQ(Messages(project.sink, true),
            std::vector<std::string>{Err(BitmapTexts::MissingAttribute.Format(u"Application::Logo", u"Dithering")) +
                                     " @ Application::Logo"});
  project.sink.Clear(0);
  // Adding the default value is all it takes for the same resource to pass without a message.
  project.Set(u"Dithering", u"Auto");
  EXPECT_EQ(verifier.module.VerifyResource(project.env.get(), project.resource), 1);
  EXPECT_EQ(Messages(project.sink), std::vector<std::string>{});
}

}  // namespace
