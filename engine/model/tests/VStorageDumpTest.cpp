#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../../foundation/tests/TempFolder.h"
#include "ModelDump.h"
#include "StorageTesting.h"

namespace {

// A project whose units repeat names, descriptions, values and bodies, in
// plain unit files and in the member files of a split unit.
void WriteRepeatingProject(const TempFolder& temp) {
  const std::string bom = "\xEF\xBB\xBF";
  auto member = [](int n) {
    const std::string id = std::to_string(n % 3);
    return "$rect <10,10,150,50>\r\nclass Class" + std::to_string(n) +
           " : Core::View\r\n{\r\n"
           "  // The caption.\r\n  property string Caption = \"Gr\xC3\xBC\xC3\x9F" + "e " + id +
           "\";\r\n\r\n"
           "  var int32 Count = " + id + ";\r\n\r\n"
           "  method int32 Compute( arg int32 aValue )\r\n  {\r\n"
           "    return aValue * Count;\r\n  }\r\n\r\n"
           "  inherited property Bounds = <0,0,100," + id + ">;\r\n}\r\n\r\n";
  };
  std::string project = "$version 10.00\r\n\r\n";
  for (const char* unit : {"First", "Second", "Split"})
    project += std::string("unit ") + unit + "\r\n{\r\n  attr Directory = .\\;\r\n}\r\n\r\n";
  temp.Write("Repeat.kvp", bom + project);
  temp.Write("First.kvu", bom + "$version 10.00\r\n\r\n" + member(0) + member(1) + member(2));
  temp.Write("Second.kvu", bom + "$version 10.00\r\n\r\n" + member(3) + member(4) +
                               "// The caption.\r\nconst int32 Count = 1;\r\n");
  temp.MakeFolder("Split.kvu");
  temp.Write("Split.kvu/.dir", bom + "$version 10.00\r\n\r\n$include Class5\r\n$include Class6\r\n");
  temp.Write("Split.kvu/Class5.kvui", bom + "$version 10.00\r\n\r\n" + member(5));
  temp.Write("Split.kvu/Class6.kvui", bom + "$version 10.00\r\n\r\n" + member(6));
}

// Each load gives the very model (tree, fields and messages) that it gave
// before the nodes were packed and equal texts shared: the hashes were taken
// of the dumps the earlier code made.
TEST(LoadedModel, DumpsAsBeforeTheNodesWerePackedAndTextsShared) {
  TempFolder temp;
  WriteRepeatingProject(temp);
  const std::string fixtures = KORVANE_FIXTURES;
  temp.MakeFolder("Program");
  std::filesystem::create_directory_symlink(fixtures + "/framework", temp.Path("Program/Wevra"));
  const std::string model = KORVANE_MODEL_FIXTURES;
  struct Case {
    std::string project, program;
    uint64_t hash;
  } cases[] = {
      {model + "/Project/App.kvp", model + "/Program", 3437079972590615251ull},
      {fixtures + "/projects/Demo/Demo.kvp", temp.Path("Program"), 8818018301213215464ull},
      {fixtures + "/projects/Assistants/Assistants.kvp", temp.Path("Program"), 10859315756690955110ull},
      {fixtures + "/projects/Variants/Variants.kvp", temp.Path("Program"), 8724765164866555885ull},
      {temp.Path("Repeat.kvp"), temp.Path("Program"), 6114612273059710772ull},
  };
  for (const Case& c : cases) {
    VLogSink sink;
    TestStorage storage(&sink);
    storage.program = VString::FromUtf8(c.program);
    EXPECT_EQ(storage.Load(VString::FromUtf8(c.project)), 1) << c.project;
    const std::string dump = DumpLoad(sink, storage.GetTree(), std::filesystem::path(c.project).parent_path().string());
    EXPECT_EQ(DumpHash(dump), c.hash) << c.project << "\n" << dump.substr(0, 2000);
  }
}

// The serials of the entities below tag in tree order, counted from first.
void Serials(const VTag* tag, uint64_t first, std::vector<uint64_t>& out) {
  if (auto* entity = dynamic_cast<const VEntity*>(tag)) out.push_back(entity->GetSerial() - first);
  for (const VTag* child = tag->GetFirst(); child; child = child->GetNext()) Serials(child, first, out);
}

struct Loaded {
  std::string dump;
  std::vector<std::string> messages;
  std::vector<uint64_t> serials;
};

Loaded LoadOn(int threads, const std::string& project, const std::string& program) {
  VLogSink sink;
  TestStorage storage(&sink);
  storage.program = VString::FromUtf8(program);
  storage.SetLoadThreads(threads);
  const uint64_t first = VEntity::ReserveSerials(0);
  const int done = storage.Load(VString::FromUtf8(project));
  Loaded loaded;
  loaded.dump = DumpLoad(sink, storage.GetTree(), std::filesystem::path(project).parent_path().string());
  EXPECT_EQ(done, 1) << project << "\n" << loaded.dump.substr(0, 2000);
  loaded.messages = Messages(sink, true);
  Serials(storage.GetTree(), first, loaded.serials);
  return loaded;
}

// Units read on several threads make the model, serials, messages and their
// places that a read one after the other makes; units that fail, messages of
// the readers and resource references to rewrite show the order.
TEST(LoadedModel, ThreadsLoadAsOne) {
  TempFolder temp;
  WriteRepeatingProject(temp);
  const std::string bom = "\xEF\xBB\xBF";
  const std::string head = bom + "$version 10.00\r\n\r\n";
  std::string project = head + "// Uses Resources::KeyTab\r\nunit Core\r\n{\r\n  attr Directory = .\\;\r\n}\r\n\r\n";
  for (int u = 0; u < 12; ++u) {
    const std::string name = "Unit" + std::to_string(u);
    project += "unit " + name + "\r\n{\r\n  attr Directory = .\\;\r\n}\r\n\r\n";
    std::string text = head + "class " + name + "\r\n{\r\n  property string Image = Resources::ButtonBlue;\r\n"
                       "  property string Knob = Resources::SteelRotaryKnob;\r\n"
                       "  method void Init( arg object aArg )\r\n  {\r\n  }\r\n}\r\n\r\n";
    switch (u % 4) {
      case 1:  // no file at all
        continue;
      case 2:  // a syntax error after a first member
        text += "class Broken\r\n{\r\n  var int32 = ;\r\n}\r\n";
        break;
      case 3:  // a split unit that names a file outside its folder
        temp.MakeFolder(name + ".kvu");
        temp.Write(name + ".kvu/.dir", head + "$include Class0\r\n$include ../Core\r\n");
        temp.Write(name + ".kvu/Class0.kvui", text);
        continue;
    }
    temp.Write(name + ".kvu", text);
  }
  temp.Write("Core.kvu", head + "class View\r\n{\r\n}\r\n");
  temp.Write("Mixed.kvp", project);
  const std::string fixtures = KORVANE_FIXTURES;
  const std::string model = KORVANE_MODEL_FIXTURES;
  temp.MakeFolder("Program");
  std::filesystem::create_directory_symlink(fixtures + "/framework", temp.Path("Program/Wevra"));
  const std::pair<std::string, std::string> cases[] = {
      {temp.Path("Mixed.kvp"), temp.Path("Program")},
      {temp.Path("Repeat.kvp"), temp.Path("Program")},
      {model + "/Project/App.kvp", model + "/Program"},
      {fixtures + "/projects/Demo/Demo.kvp", temp.Path("Program")},
  };
  for (const auto& [project, program] : cases) {
    const Loaded alone = LoadOn(1, project, program);
    // 0: as many as the units and the cores allow.
    for (int threads : {2, 5, 0}) {
      const Loaded apart = LoadOn(threads, project, program);
      EXPECT_EQ(apart.dump, alone.dump) << project << " on " << threads;
      EXPECT_EQ(apart.messages, alone.messages) << project << " on " << threads;
      EXPECT_EQ(apart.serials, alone.serials) << project << " on " << threads;
    }
  }
}

}  // namespace
