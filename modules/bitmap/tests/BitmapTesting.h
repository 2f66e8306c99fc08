#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "BuildTesting.h"
#include "foundation/tests/TempFolder.h"
#include "imaging/ImageCodecs.h"
#include "imaging/Imaging.h"

// The bytes of a memory stream.
inline std::vector<uint8_t> Bytes(VMemoryStream& stream) {
  const auto* data = static_cast<const uint8_t*>(stream.GetMemory());
  return std::vector<uint8_t>(data, data + stream.GetSize());
}

// The converter module file of a package, as built into the program folder.
inline VFile ConverterFile(const char* package) {
  return VFile(VModule::GetExePath().GetPath() + u"/Platforms/" + VString::FromUtf8(package) + u"/ResourcesBitmap.kvm");
}

// An environment whose profile settings the test chooses.
class BitmapEnvironment : public TestEnvironment {
public:
  using TestEnvironment::TestEnvironment;

  void SetChannels(const VString& order, const VString& premult) { channelsOrder_ = order, premultAlpha_ = premult; }
  void SetChannelsRGB565(const VString& order) { channelsOrderRGB565_ = order; }
  void SetBitmapsMode(const VString& mode, int directAccess) { bitmapsMode_ = mode, directAccess_ = directAccess; }
  void SetOrientation(const VString& orientation) { orientation_ = orientation; }
  void SetClut(const VString& clut) { clut_ = clut; }
};

// The Demo project with a bitmap resource Application::Logo, images in a
// temporary folder, and an environment over it.
struct BitmapProject : DemoProject {
  TempFolder folder;
  VEntity* resource = nullptr;
  std::unique_ptr<BitmapEnvironment> env;

  BitmapProject() {
    resource = AddEntity(Entity(u"Application"), u"Logo", IdRESO);
    resource->Add(new VAttribute(AttrDescription, VString()), nullptr);
    resource->Add(new VAttribute(AttrResourceClass, u"Resources::Bitmap"), nullptr);
    env = std::make_unique<BitmapEnvironment>(&storage, u"Demo", &sink);
    env->SetChannels(u"Red,Green,Blue,Alpha", u"true");
    env->SetChannelsRGB565(u"Red,Green,Blue");
    env->SetBitmapsMode(u"Compressed", 1);
  }

  // Sets the value of the attribute for the language.
  VValue* Set(const VString& name, const VString& text, const VString& language = u"Default") {
    auto* item = dynamic_cast<VEntity*>(resource->Find(name));
    if (!item) item = AddEntity(resource, name, IdRESI);
    if (auto* value = dynamic_cast<VValue*>(item->Find(language))) {
      value->SetValue(text);
      return value;
    }
    auto* value = new VValue(language, text, 0);
    item->Add(value, nullptr);
    return value;
  }

  // A PNG file of the pixels in the temporary folder; its full path.
  VString Png(const std::string& name, int width, int height, const std::vector<uint32_t>& pixels) {
    VMemoryStream stream;
    EXPECT_TRUE(ImageCodecs::EncodePng(pixels.data(), width, height, stream));
    const auto bytes = Bytes(stream);
    folder.Write(name, std::string(bytes.begin(), bytes.end()));
    return folder.Text(name);
  }
  VString Solid(const std::string& name, int width, int height, uint32_t color) {
    return Png(name, width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, color));
  }

  // Ten frames of 1 x 1 showing four colours: 0 1 2 3 0 1 2 3 3 0.
  void Animation() {
    const uint32_t colours[] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
    std::vector<uint32_t> pixels;
    for (int k : {0, 1, 2, 3, 0, 1, 2, 3, 3, 0}) pixels.push_back(colours[k]);
    Set(u"FileName", Png("anim.png", 10, 1, pixels));
    Set(u"FrameSize", u"<1,1>");
  }

  // The resource's image for the language, as the converter loads it.
  std::unique_ptr<VMultiFrameBitmap> Load(const VString& language = u"Default");
};

// The per-user folder moved into a fresh folder for the life of the object.
class UserFolder {
public:
  UserFolder() {
    if (const char* old = getenv("XDG_DATA_HOME")) old_ = old, had_ = true;
    setenv("XDG_DATA_HOME", folder_.Path().c_str(), 1);
  }
  ~UserFolder() {
    if (had_)
      setenv("XDG_DATA_HOME", old_.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
  }

private:
  TempFolder folder_;
  std::string old_;
  bool had_ = false;
};

#include "BitmapFrames.h"

inline std::unique_ptr<VMultiFrameBitmap> BitmapProject::Load(const VString& language) {
  return std::unique_ptr<VMultiFrameBitmap>(BitmapFrames::LoadBitmapResource(env.get(), resource, language));
}
