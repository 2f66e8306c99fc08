// Every run-time name that the generator can write, taken from the
// translation templates and from the C texts of the emitter sources, must be
// declared by the stand-in run-time headers.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CTypes.h"
#include "VTemplates.h"

namespace {

struct RuntimeNames {
  std::set<std::string> names;
  // Names the generated code defines or tests itself ("#define", "#ifdef").
  std::set<std::string> own;
  // Names with a placeholder in them ("KvOnGet%0"), filled in later.
  std::set<std::string> families;

  void Scan(const std::string& text) {
    static const std::regex name(R"((Kv\w*|KV_\w+|X[A-Z]\w*)(%\d\w*)?)");
    static const std::regex own(R"((#\s*define|#\s*ifn?def|defined\s*\(?)\s*$)");
    for (auto m = std::sregex_iterator(text.begin(), text.end(), name); m != std::sregex_iterator(); ++m) {
      const size_t at = size_t(m->position(0));
      if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_')) continue;
      if ((*m)[2].matched)
        families.insert(m->str(0));
      else if (std::regex_search(text.substr(at > 40 ? at - 40 : 0, at > 40 ? 40 : at), own))
        this->own.insert(m->str(1));
      else
        names.insert(m->str(1));
    }
  }
};

// The contents of the string literals of a C++ source, escapes resolved.
std::vector<std::string> Literals(const std::string& source) {
  std::vector<std::string> literals;
  static const std::regex literal(R"re((?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)")re");
  for (auto m = std::sregex_iterator(source.begin(), source.end(), literal); m != std::sregex_iterator(); ++m) {
    std::string text;
    const std::string raw = m->str(1);
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '\\' || i + 1 == raw.size()) {
        text += raw[i];
        continue;
      }
      const char c = raw[++i];
      text += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    literals.push_back(text);
  }
  return literals;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

RuntimeNames Collect() {
  RuntimeNames found;
  const VTemplates& table = VTemplates::Table();
  for (int i = 0; i < table.GetCount(); ++i) found.Scan(table.At(i)->GetText().ToUtf8());
  // The rows' source composes names from pieces; the table above holds them whole.
  for (const auto& entry : std::filesystem::directory_iterator(KORVANE_SOURCE "/modules/codegen"))
    if (entry.path().extension() == ".cpp" && entry.path().filename() != "TemplateRows.cpp")
      for (const std::string& literal : Literals(ReadFile(entry.path()))) found.Scan(literal);
  return found;
}

// The values the emitters fill into each family's placeholder.
std::map<std::string, std::vector<std::string>> FamilyValues() {
  std::vector<std::string> accessors;
  for (int i = 0; i < ScribantCTypeNames.GetSize(); ++i) accessors.push_back(ScribantCTypeNames.Get(i).ToUtf8().substr(1));
  const std::vector<std::string> verbs{"Attach", "Detach"};
  return {{"KvOnGet%0", accessors},  {"KvOnSet%0", accessors},       {"KvGetVariantOf%0", accessors},
          {"XVariantOf%0", accessors},
          {"Kv%0Observer", verbs},        {"Kv%0ObjObserver", verbs},       {"Kv%0RefObserver", verbs}};
}

// The names the compiler does not find after including both headers.
std::string Undeclared(const std::set<std::string>& names) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "codegen-runtime-names";
  std::filesystem::create_directories(folder);
  std::ofstream check(folder / "check.c");
  check << "#include \"kvrte.h\"\n#include \"kvgfx.h\"\n";
  int n = 0;
  for (const std::string& name : names) {
    ++n;
    if (name[0] == 'X' && name.find("__") == std::string::npos)
      check << "extern " << name << "* kvcheck" << n << ";\n";
    else
      check << "#ifndef " << name << "\nenum { kvcheck" << n << " = sizeof( &" << name << " ) };\n#endif\n";
  }
  check.close();
  const std::string command = "LC_ALL=C gcc -std=gnu11 -fms-extensions -Wall -Werror -fsyntax-only -I'" KORVANE_RTE "' '" +
                              (folder / "check.c").string() + "' 2>&1";
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
  }
  std::filesystem::remove_all(folder);
  std::set<std::string> missing;
  static const std::regex message(R"(error: (?:unknown type name '(\w+)'|'(\w+)' undeclared))");
  for (auto m = std::sregex_iterator(output.begin(), output.end(), message); m != std::sregex_iterator(); ++m)
    missing.insert((*m)[1].matched ? m->str(1) : m->str(2));
  if (missing.empty()) return output;
  std::string list;
  for (const std::string& name : missing) list += name + "\n";
  return list;
}

}  // namespace

TEST(RuntimeNames, EveryNameTheGeneratorWritesIsDeclared) {
  RuntimeNames found = Collect();
  const auto values = FamilyValues();
  for (const std::string& family : found.families) {
    const auto known = values.find(family);
    ASSERT_NE(known, values.end()) << "a placeholder family without its values: " << family;
    const size_t at = family.find("%0");
    for (const std::string& value : known->second)
      found.names.insert(family.substr(0, at) + value + family.substr(at + 2));
  }
  for (const std::string& name : found.own) found.names.erase(name);
  // The collector sees both sources: template rows, plain emitter texts and families.
  for (const char* name : {"KvGetRectW", "KvNewColor", "KvShareString", "KvOnGetInt32", "KvAttachRefObserver",
                           "KV_DEFINE_CLASS", "XRect"})
    EXPECT_EQ(found.names.count(name), 1u) << name;
  EXPECT_EQ(Undeclared(found.names), "");
}
