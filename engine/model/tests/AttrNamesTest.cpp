/*
 * Checks the library's name constants: that they hold the expected texts, that they hold them
 * before other statics are set up, and that VTag::Find takes a name only in its exact case.
 */
#include <gtest/gtest.h>

#include "model/Model.h"

namespace {

TEST(AttrNames, TextsThatDifferFromTheirConstantNames) {
  struct Case {
    const VString& name;
    const char16_t* text;
  };
  // The texts are spelled out because they can not be told from the constant names, AttrLogic
  // being "Body"; a constant whose text changes fails here.
  const Case cases[] = {
      {AttrLogic, u"Body"},
      {AttrVariant, u"VariantCond"},
      {AttrBricksRect, u"Brick"},
      {AttrPlatform, u"PlatformPackage"},
      {AttrBitmapsMode, u"ModeOfBitmapResources"},
      {AttrSrcFilesExtension, u"OutputFileNameExtension"},
      {AttrStringsMode, u"ModeOfStringConstants"},
      {AttrColorChannels, u"ColorChannelsOrder"},
      {AttrColorPremultAlpha, u"ColorPremultipliedAlpha"},
      {AttrInstanceSize, u"_memory"},
      {AttrVerified, u"_ver"},
      {AttrTimeStamp, u"_TimeStamp"},
      {AttrUnitDirectory, u"Directory"},
      {AttrUserConstructor, u"Init"},
      {AttrClassReConstructor, u"_ReInit"},
      {AttrOnSetArgument, u"value"},
      {AttrSlotArgument, u"sender"},
      {AttrArgs, u"_arg"},
      {ClassRoot, u"Core::Root"},
      {ClassView, u"Core::View"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.name, VString(c.text));
}

// A copy taken while this executable initialises its statics: the constants
// of the library must already hold their texts then.
const VString kEarlyCopy = AttrDefault;

TEST(AttrNames, HoldTheirTextsBeforeStaticInitialisers) {
  EXPECT_EQ(kEarlyCopy, VString(u"Default"));
  EXPECT_EQ(UnitCore.RefCount(), 0);  // refers to its literal, owns no buffer
}

TEST(AttrNames, FindingIsExact) {
  VTag member(u"Bounds");
  auto* value = new VValue(AttrDefault, u"<0,0,10,10>", 0);
  member.Add(value, nullptr);
  // Lower-case "default" must not reach the value stored as "Default".
  EXPECT_EQ(member.Find(u"default"), nullptr);
  EXPECT_EQ(member.Find(AttrDefault), value);
}

}  // namespace
