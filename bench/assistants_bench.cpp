// The value providers, the global completion and the completion behind ".",
// "::", "[", "new " and "{" over a generated project of
// 2000 classes in 10 units. Each provider call must stay under 50 ms; the
// repetitions report the median and the worst call. No provider has a peer
// doing its work: PlainWalk is a yardstick, a walk over the whole project
// that builds every unit member's path, its "^" path and every class
// member's path (the widest texts the global providers gather, not what
// any one of them does: most look at a few classes and find far fewer
// entries), so the figures are absolute beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "MemoryProject.h"
#include "assistants/Assistants.h"
#include "foundation/VLogSink.h"
#include "model/Model.h"
#include "shells/VShell.h"

namespace {

constexpr int kUnits = 10;
constexpr int kClassesPerUnit = 200;
// Each chain of this many classes derives one from the other.
constexpr int kChain = 20;

VString Num(int n) { return VString::FromUtf8(std::to_string(n)); }

VString UnitName(int u) { return VString(u"Lib") + Num(u); }
VString ClassPath(int u, int c) { return UnitName(u) + u"::C" + Num(c); }

void DefaultValue(VTag* owner, const VString& name, const VString& value) {
  auto* attribute = new VAttribute(name, VString::Empty);
  attribute->Add(new VValue(AttrDefault, value, 0), nullptr);
  owner->Add(attribute, nullptr);
}

// The project, built in memory once.
struct Project {
  VLogSink sink;
  VStorage storage{&sink};
  BenchShell shell{&storage};

  Project() {
    VTag* root = storage.GetTree();
    VEntity* profile = Entity(root, u"Bench", IdPROF);
    Entity(profile, u"Debug", IdMACR);
    Entity(root, u"German", IdLANG);
    Entity(root, u"Dark", IdSTYL);
    for (int u = 0; u < kUnits; ++u) {
      auto* unit = new VUnitEntity(UnitName(u));
      root->Add(unit, nullptr);
      for (int c = 0; c < kClassesPerUnit; ++c) {
        VEntity* cls = Entity(unit, VString(u"C") + Num(c), IdCLAS);
        Attr(cls, AttrSuperClass, c % kChain ? ClassPath(u, c - 1) : VString::Empty);
        VEntity* level = Entity(cls, VString(u"Level") + Num(c), IdPROP);
        Attr(level, AttrType, u"int32");
        VEntity* partner = Entity(cls, VString(u"Partner") + Num(c), IdPROP);
        Attr(partner, AttrType, ClassPath(u, c - c % kChain));
        VEntity* caption = Entity(cls, VString(u"Caption") + Num(c), IdPROP);
        Attr(caption, AttrType, u"string");
        if (c % kChain == 0) {
          VEntity* object = Entity(cls, VString(u"Part") + Num(c), IdOBJE);
          Attr(object, AttrClass, ClassPath((u + 1) % kUnits, c));
        }
        Entity(cls, VString(u"OnPress") + Num(c), IdSLOT);
        VEntity* method = Entity(cls, VString(u"Update") + Num(c), IdMETH);
        Entity(method, u"aArg1", IdARGU);
        Entity(method, u"aArg2", IdARGU);
      }
      for (int i = 0; i < 20; ++i) {
        VEntity* object = Entity(unit, VString(u"Auto") + Num(i), IdAUOB);
        Attr(object, AttrClass, ClassPath(u, i * 10));
      }
      for (int i = 0; i < 5; ++i) {
        for (int id : {IdENUM, IdSET}) {
          VEntity* owner = Entity(unit, VString(id == IdENUM ? u"Enum" : u"Set") + Num(i), id);
          for (int k = 0; k < 3; ++k) Entity(owner, VString(u"Item") + Num(k), IdENUI);
        }
        VEntity* bitmap = Entity(unit, VString(u"Bitmap") + Num(i), IdRESO);
        Attr(bitmap, AttrResourceClass, u"Lib0::C0");
        DefaultValue(bitmap, u"FileName", u"missing.png");
      }
      for (int i = 0; i < 10; ++i) {
        VEntity* constant = Entity(unit, VString(u"Const") + Num(i), IdCONS);
        Attr(constant, AttrConstantType, u"int32");
        constant->Add(new VValue(AttrDefault, Num(i), 0), nullptr);
      }
    }
  }
};

Project& TheProject() {
  static Project project;
  return project;
}

// A class at the end of a derivation chain, far into the project.
const VPath kDeepClass(u"Lib9::C199");
const VPath kDeepMethod(u"Lib9::C199.Update199");

double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

void Run(benchmark::State& state, VAssistantEntries* (*call)(Project&)) {
  Project& project = TheProject();
  int entries = 0;
  for (auto _ : state) {
    std::unique_ptr<VAssistantEntries> list(call(project));
    entries = list->GetCount();
  }
  state.counters["entries"] = entries;
}

void BM_ObjectProvider(benchmark::State& state) {
  Run(state, [](Project& p) { return AssistantObjectProvider(u"object", kDeepClass, &p.shell, nullptr); });
}
void BM_RefToProvider(benchmark::State& state) {
  Run(state, [](Project& p) { return AssistantRefToProvider(u"^int32", kDeepClass, &p.shell, nullptr); });
}
void BM_RefToObjectProvider(benchmark::State& state) {
  Run(state, [](Project& p) { return AssistantRefToObjectProvider(u"^Lib0::C0", kDeepClass, &p.shell, nullptr); });
}
void BM_SlotProvider(benchmark::State& state) {
  Run(state, [](Project& p) { return AssistantSlotProvider(u"slot", kDeepClass, &p.shell, nullptr); });
}
void BM_GlobalMembersProvider(benchmark::State& state) {
  Run(state, [](Project& p) { return AssistantGlobalMembersProvider(u"", VPath(), &p.shell, nullptr); });
}
void BM_GlobalCompletion(benchmark::State& state) {
  Run(state, [](Project& p) {
    static const VString text(u"  x");
    return ScopeAssistantGlobalProvider(text, VStringCursor(text, 2), kDeepMethod, &p.shell, nullptr);
  });
}

// A method body of a few hundred lines in front of the trigger, so that the
// scans over the text weigh in.
VString Body(const char16_t* tail) {
  VString body;
  for (int line = 0; line < 300; ++line)
    body += u"  var string s = Caption199.upper; // a \"quoted\" note\n  if ( Level199 > 3 ) s = \"{clr1}\" + s;\n";
  return body + tail;
}

// The provider with the cursor on the last character of the text.
VAssistantEntries* Complete(VScopeAssistantProvider provider, Project& p, const VString& text) {
  return provider(text, VStringCursor(0, 0, text.Length() - 1), kDeepMethod, &p.shell, nullptr);
}

void BM_DotMembers(benchmark::State& state) {
  Run(state, [](Project& p) {
    static const VString text = Body(u"  this.");
    return Complete(ScopeAssistantMembersProvider, p, text);
  });
}
void BM_ScopeUnitMembers(benchmark::State& state) {
  Run(state, [](Project& p) {
    static const VString text = Body(u"  x = Lib9::");
    return Complete(ScopeAssistantUnitMembersProvider, p, text);
  });
}
void BM_SetItems(benchmark::State& state) {
  Run(state, [](Project& p) {
    static const VString text = Body(u"  x = Lib9::Set4[ Item0,");
    return Complete(ScopeAssistantSetMembersProvider, p, text);
  });
}
void BM_NewClasses(benchmark::State& state) {
  Run(state, [](Project& p) {
    static const VString text = Body(u"  x = new ");
    return Complete(ScopeAssistantTypesProvider, p, text);
  });
}
void BM_AttributeString(benchmark::State& state) {
  Run(state, [](Project& p) {
    static const VString text = Body(u"  s = \"abc{");
    return Complete(ScopeAssistantAttrStringProvider, p, text);
  });
}

// The peer: every unit member's path and "^" path, and every class member's
// path behind its class, gathered into a plain vector.
void BM_PlainWalk(benchmark::State& state) {
  Project& project = TheProject();
  VTag* root = project.storage.GetTree();
  for (auto _ : state) {
    std::vector<VString> texts;
    for (VUnitEntity* unit = VUnitEntity::FindNext(root, nullptr); unit; unit = VUnitEntity::FindNext(root, unit)) {
      for (VEntity* member = VEntity::FindNext(unit, 0, nullptr); member; member = VEntity::FindNext(unit, 0, member)) {
        VString path = member->GetPath(0);
        texts.push_back(path);
        texts.push_back(VString(u"^") + path);
        for (VEntity* sub = VEntity::FindNext(member, 0, nullptr); sub; sub = VEntity::FindNext(member, 0, sub))
          texts.push_back(path + u"." + sub->GetName());
      }
    }
    benchmark::DoNotOptimize(texts.data());
    state.counters["entries"] = static_cast<double>(texts.size());
  }
}

#define ASSISTANT_BENCH(name) \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)->ComputeStatistics("max", Max)

ASSISTANT_BENCH(BM_ObjectProvider);
ASSISTANT_BENCH(BM_RefToProvider);
ASSISTANT_BENCH(BM_RefToObjectProvider);
ASSISTANT_BENCH(BM_SlotProvider);
ASSISTANT_BENCH(BM_GlobalMembersProvider);
ASSISTANT_BENCH(BM_GlobalCompletion);
ASSISTANT_BENCH(BM_DotMembers);
ASSISTANT_BENCH(BM_ScopeUnitMembers);
ASSISTANT_BENCH(BM_SetItems);
ASSISTANT_BENCH(BM_NewClasses);
ASSISTANT_BENCH(BM_AttributeString);
ASSISTANT_BENCH(BM_PlainWalk);

}  // namespace
