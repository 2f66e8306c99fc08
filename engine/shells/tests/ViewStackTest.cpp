// The fixture framework's groups run in a prototype: the views of a group
// are drawn in their stacking order, only where the picture changed, and
// live edits of the stack and of the views' properties show at once.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ShellTesting.h"
#include "foundation/VStream.h"
#include "imaging/VDib.h"
#include "model/AttrNames.h"
#include "model/VReader.h"
#include "prototyper/VPrototyper.h"

namespace {

const char16_t* const kBoard = uR"($version 10.00
$rect <10,10,150,50>
class Board : Core::Group
{
  $rect <10,10,150,50>
  object Views::Rect Back
  {
    preset Bounds = <10,10,50,50>;
    preset Color = #FF0000FF;
  }

  $rect <160,10,300,50>
  object Views::Rect Front
  {
    preset Bounds = <30,30,70,70>;
    preset Color = #0000FFFF;
  }

  $rect <310,10,450,50>
  object Views::Text Hidden
  {
    preset Bounds = <80,10,120,30>;
    preset String = "X";
    preset Color = #00FF00FF;
    preset Visible = false;
  }
}
)";

class Host : public VShell, public VProtoIfc {
public:
  Host(VStorage* storage, VLogSink* sink) : VProtoIfc(this, nullptr, 0, 0, 0), storage_(storage), sink_(sink) {}
  ~Host() override { VProtoIfc::Done(); }
  void Event(VEvent* event) override {
    if (auto* area = dynamic_cast<VOnUpdateArea*>(event)) areas.push_back(area->area);
    VShell::Event(event);
  }
  VStorage* GetStorage() const override { return storage_; }
  VLogSink* GetLogSink() const override { return sink_; }
  VString GetProfile() override { return u"Demo"; }
  VStringVector GetStyles() override { return VStringVector(); }

  std::vector<VRect> areas;

private:
  VStorage* storage_;
  VLogSink* sink_;
};

struct ViewStack : ::testing::Test {
  VLogSink sink;
  VStorage storage{&sink};
  std::unique_ptr<Host> host;

  void AddUnit(const VString& name, const VString& text, const VString& directory) {
    VMemoryStream stream;
    stream.WriteString(text);
    stream.SetPosition(0);
    VReader reader(&stream, &sink, VFile(name + u".kvu"));
    ASSERT_EQ(reader.ReadVersion(), 1);
    VUnitEntity* unit = reader.ReadUnit();
    ASSERT_NE(unit, nullptr);
    unit->SetName(name);
    unit->Add(new VAttribute(AttrUnitDirectory, directory), nullptr);
    unit->Add(new VAttribute(AttrDescription, VString()), nullptr);
    storage.GetTree()->Add(unit, nullptr);
  }

  void SetUp() override {
    ASSERT_EQ(storage.Load(VFile(VString::FromUtf8(KORVANE_FIXTURES "/projects/Demo/Demo.kvp"))), 1);
    std::ifstream file(KORVANE_FIXTURES "/framework/Views/Views.kvu", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    ASSERT_FALSE(text.empty());
    AddUnit(u"Views", VString::FromUtf8(text.c_str()), u"$Wevra\\Views");
    AddUnit(u"Stack", kBoard, u".\\");
    sink.Clear(0);
    host = std::make_unique<Host>(&storage, &sink);
    host->Init(VPath(u"Stack::Board"));
    ASSERT_EQ(host->IsValid(), 1) << All();
    host->ProcessUpdate();
  }
  void TearDown() override { host.reset(); }

  // Pixel (x, y) of the picture as red, green, blue; "-" where nothing is drawn, the
  // opaque black of a cleared screen.
  std::string Pixel(int x, int y) {
    VDib* dib = host->GetBufferData();
    const int row = dib->GetHeight() - 1 - y;
    if (dib->GetAlpha() && dib->GetAlpha()[row * dib->GetWidth() + x] != 255) return "transparent";
    const uint8_t* p = dib->GetPixel() + row * dib->GetStride() + x * 3;
    const std::string rgb = std::to_string(p[2]) + "," + std::to_string(p[1]) + "," + std::to_string(p[0]);
    return rgb == "0,0,0" ? "-" : rgb;
  }
  std::string Board(const char16_t* variable) {
    return Text(host->GetPrototyper()->ReadVariable(VPath(host->GetPrimaryObject()), variable, u"?"));
  }
  std::string All() {
    std::string text;
    for (const std::string& line : Messages(sink)) text += line + "\n";
    return text;
  }
};

const char* const kRed = "255,0,0";
const char* const kBlue = "0,0,255";
const char* const kGreen = "0,255,0";

}  // namespace

TEST_F(ViewStack, ViewsAreDrawnInTheirStackingOrderWhereTheyAreVisible) {
  EXPECT_EQ(Board(u"Count"), "3");
  EXPECT_EQ(Pixel(15, 15), kRed);
  EXPECT_EQ(Pixel(40, 40), kBlue);
  EXPECT_EQ(Pixel(69, 69), kBlue);
  EXPECT_EQ(Pixel(5, 5), "-");
  EXPECT_EQ(Pixel(70, 70), "-");
  // An invisible view neither draws nor counts in the first picture's area.
  EXPECT_EQ(Pixel(81, 11), "-");
  ASSERT_FALSE(host->areas.empty());
  EXPECT_EQ(host->areas.back(), VRect(10, 10, 70, 70));
}

TEST_F(ViewStack, RestackingAndRemovingRedrawOnlyWhatChanged) {
  host->areas.clear();
  ASSERT_EQ(host->RestackView(u"Back", 1), 1) << All();
  host->ForceUpdate();
  EXPECT_EQ(Pixel(40, 40), kRed);
  EXPECT_EQ(Pixel(60, 60), kBlue);
  ASSERT_EQ(host->areas.size(), 1u);
  EXPECT_EQ(host->areas[0], VRect(10, 10, 50, 50));
  // Further up than the top stays on top, above the hidden view too; two
  // places down it is below the other rectangle again.
  ASSERT_EQ(host->RestackView(u"Back", 5), 1);
  host->ForceUpdate();
  EXPECT_EQ(Pixel(40, 40), kRed);
  ASSERT_EQ(host->RestackView(u"Back", -2), 1);
  host->ForceUpdate();
  EXPECT_EQ(Pixel(40, 40), kBlue);

  // The removed view's area is redrawn without it.
  ASSERT_EQ(host->RemoveView(u"Front"), 1) << All();
  host->ForceUpdate();
  EXPECT_EQ(Board(u"Count"), "2");
  EXPECT_EQ(Pixel(40, 40), kRed);
  EXPECT_EQ(Pixel(60, 60), "-");
}

TEST_F(ViewStack, PropertyEditsOfViewsShowAtTheNextUpdate) {
  const struct {
    const char16_t* view;
    const char16_t* property;
    const char16_t* value;
    int x, y;
    const char* shown;
  } cases[] = {{u"Front", u"Color", u"#00FF00FF", 60, 60, kGreen},
               {u"Hidden", u"Visible", u"true", 81, 11, kGreen},
               {u"Back", u"Visible", u"false", 15, 15, "-"},
               {u"Front", u"Bounds", u"<100,100,120,120>", 110, 110, kGreen}};
  for (const auto& c : cases) {
    ASSERT_EQ(host->SetProperty(c.view, c.property, c.value), 1) << All();
    host->ForceUpdate();
    EXPECT_EQ(Pixel(c.x, c.y), c.shown) << Text(c.view) << "." << Text(c.property);
  }
  // The view that moved away left nothing behind.
  EXPECT_EQ(Pixel(60, 60), "-");
}
