// Calls, value access, live edits, breakpoints, language and styles.
#include <cstdio>
#include <string>

#include "ChainsWorld.h"

#include "build/VSyntaxTreeTag.h"
#include "frontend/VBreakpoints.h"

namespace {

TEST(PrototyperEdits, RenamingAnEmbeddedObjectFollowsEveryReference) {
  ChainsWorld world;
  const VPath owner = world.New(u"Chains::Signals");
  const VPath holder = world.New(u"Chains::Holder");
  const VPath other = world.New(u"Chains::A");
  ASSERT_EQ(holder.Length(), 9) << world.Log();
  const VPath part(owner + u".Part");
  world.SetValue(holder + u".Ref", part);
  world.SetValue(holder + u".Deep", part + u".Trace");
  world.SetValue(holder + u".Keep", part + u"s");
  world.SetValue(other + u".Trace", part);  // any value that holds the path

  EXPECT_EQ(world.proto->RenameObject(part, VPath(owner + u".Piece")), 1);
  EXPECT_EQ(world.proto->GetObject(part), nullptr);
  ASSERT_NE(world.proto->GetObject(VPath(owner + u".Piece")), nullptr);
  EXPECT_EQ(world.Value(holder + u".Ref"), VString(owner + u".Piece"));
  EXPECT_EQ(world.Value(holder + u".Deep"), VString(owner + u".Piece.Trace"));
  EXPECT_EQ(world.Value(holder + u".Keep"), VString(part + u"s"));
  EXPECT_EQ(world.Value(other + u".Trace"), VString(owner + u".Piece"));
  EXPECT_EQ(world.proto->Invoke(VPath(owner + u".Piece"), u"Name", VStringVector()), VString(u"\"A\""));
  EXPECT_EQ(world.proto->RenameObject(part, VPath(owner + u".Again")), 0);
}

TEST(PrototyperEdits, RenamingATopLevelObjectKeepsItReachable) {
  ChainsWorld world;
  const VPath object = world.proto->NewObject(VPath(u"Chains::A"), VPath(), VStringCursor(), 1);
  const VPath renamed(u"@7FFFFFF0");
  ASSERT_EQ(world.proto->RenameObject(object, renamed), 1);
  EXPECT_EQ(world.proto->GetPrimaryObject(), renamed);
  EXPECT_EQ(world.proto->GetObject(object), nullptr);
  ASSERT_NE(world.proto->GetObject(renamed), nullptr);
  EXPECT_EQ(world.proto->DeleteObject(renamed), 1);
  EXPECT_EQ(world.proto->GetObject(renamed), nullptr);
}

// The name of the number after the one that the object's name gives.
VPath NextNumberName(const VPath& object) {
  char next[16];
  std::snprintf(next, sizeof next, "@%08lX", std::stoul(object.ToUtf8().substr(1), nullptr, 16) + 1);
  return VPath(VString::FromUtf8(next));
}

// Two live objects never share a name: a rename to the name of another one,
// whether its number, a name given before or an embedded sibling's, is
// refused and changes nothing.
TEST(PrototyperEdits, RenamingToTheNameOfAnotherLiveObjectIsRefused) {
  ChainsWorld world;
  const VPath first = world.New(u"Chains::A");
  const VPath second = world.New(u"Chains::A");
  const VPath named(u"@Named");
  ASSERT_EQ(world.proto->RenameObject(world.New(u"Chains::A"), named), 1);
  const VPath owner = world.New(u"Chains::Signals");
  const VPath extra = world.proto->NewObject(owner, VPath(u"Chains::A"), u"Extra");
  const VPath holder = world.New(u"Chains::Holder");
  ASSERT_EQ(extra, VPath(owner + u".Extra")) << world.Log();
  world.SetValue(holder + u".Ref", second);
  world.SetValue(holder + u".Deep", owner + u".Part");
  world.SetValue(holder + u".Keep", named);
  const struct {
    VPath from, to;
  } cases[] = {{second, first}, {first, named}, {named, second}, {VPath(owner + u".Part"), extra}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from.ToUtf8() + " to " + c.to.ToUtf8());
    VObject* moved = world.proto->GetObject(c.from);
    VObject* other = world.proto->GetObject(c.to);
    ASSERT_NE(moved, nullptr);
    ASSERT_NE(other, nullptr);
    world.sink.Clear(0);
    EXPECT_EQ(world.proto->RenameObject(c.from, c.to), 0);
    EXPECT_EQ(world.Messages(0), std::vector<std::string>{VPrototyper::MsgObjectNameTaken.Format(c.from, c.to).ToUtf8()});
    EXPECT_EQ(world.proto->GetObject(c.from), moved);
    EXPECT_EQ(world.proto->GetObject(c.to), other);
  }
  EXPECT_EQ(world.Value(holder + u".Ref"), VString(second));
  EXPECT_EQ(world.Value(holder + u".Deep"), VString(owner + u".Part"));
  EXPECT_EQ(world.Value(holder + u".Keep"), VString(named));
  // Its own name, or one that nothing has, is still taken.
  EXPECT_EQ(world.proto->RenameObject(first, first), 1);
  EXPECT_EQ(world.proto->RenameObject(first, VPath(u"@Free")), 1);
  // A number's name not handed out yet is skipped when the counter reaches it.
  const VPath claimed = NextNumberName(world.New(u"Chains::A"));
  ASSERT_EQ(world.proto->RenameObject(second, claimed), 1);
  VObject* holderOfNumber = world.proto->GetObject(claimed);
  const VPath made = world.New(u"Chains::A");
  EXPECT_NE(made, claimed);
  EXPECT_EQ(world.proto->GetObject(claimed), holderOfNumber);
  EXPECT_NE(world.proto->GetObject(made), holderOfNumber);
}

// An object renamed away from its number's name gives the number up, to a
// rename or to the next new object; when the first goes, by deletion or
// collection, the second still answers to that name and stays reachable
// by it.
TEST(PrototyperEdits, AnObjectThatGoesLeavesItsFormerNumberToTheObjectThatHasItNow) {
  for (const int collect : {0, 1}) {
    for (const int byNew : {0, 1}) {
      SCOPED_TRACE(std::string(collect ? "collected" : "deleted") + (byNew ? ", new object" : ", rename"));
      ChainsWorld world;
      const VPath holder = world.New(u"Chains::Holder");
      const VPath first = world.New(u"Chains::A");
      ASSERT_EQ(first.Length(), 9) << world.Log();
      VPath number = first;
      if (byNew) {
        // The first takes the name of the number the counter gives next.
        number = NextNumberName(first);
        ASSERT_EQ(world.proto->RenameObject(first, number), 1);
      }
      const VPath away(u"@Away");
      ASSERT_EQ(world.proto->RenameObject(number, away), 1);
      VPath second;
      if (byNew) {
        second = world.New(u"Chains::A");
      } else {
        const VPath made = world.New(u"Chains::A");
        ASSERT_EQ(world.proto->RenameObject(made, number), 1);
        second = number;
      }
      ASSERT_EQ(second, number) << world.Log();
      VObject* object = world.proto->GetObject(second);
      ASSERT_NE(object, nullptr);
      world.SetValue(holder + u".Ref", second);
      if (collect) {
        EXPECT_EQ(world.proto->StartGC(holder), 1);
      } else {
        EXPECT_EQ(world.proto->DeleteObject(away), 1);
      }
      EXPECT_EQ(world.proto->GetObject(away), nullptr);
      EXPECT_EQ(world.proto->GetObject(second), object);
      EXPECT_EQ(world.proto->StartGC(holder), 0);
      EXPECT_EQ(world.proto->GetObject(second), object);
      EXPECT_EQ(world.Value(holder + u".Ref"), VString(second));
    }
  }
}

// The lines of the breakpoints that the loaded method's body and tree hold.
std::pair<std::vector<int>, std::vector<int>> Breakpoints(VPrototyper& p, const VPath& method) {
  std::pair<std::vector<int>, std::vector<int>> lines;
  VTag* tag = p.GetTag(method);
  auto* body = dynamic_cast<VLogic*>(tag->Find(AttrLogic));
  VBreakpoints text;
  text.Extract(body->GetText(), method);
  for (int i = 0; i < text.GetCount(); ++i) lines.first.push_back(text.At(i)->GetLine());
  VSyntaxTreeTag* verified = VSyntaxTreeTag::Of(tag);
  if (!verified) return lines;
  // Extracting clears the flags: put them back.
  VBreakpoints flags;
  flags.Extract(verified->GetTree());
  for (int i = 0; i < flags.GetCount(); ++i) lines.second.push_back(flags.At(i)->GetLine());
  flags.Inject(verified->GetTree());
  return lines;
}

TEST(PrototyperEdits, BreakpointsFollowTheEditor) {
  ChainsWorld world;
  const VPath method(u"Chains::A.Init");
  ASSERT_EQ(world.New(u"Chains::A").Length(), 9) << world.Log();
  ASSERT_NE(VSyntaxTreeTag::Of(world.proto->GetTag(method)), nullptr);

  // The editor sets a breakpoint on the body's second line, then moves it to the first.
  auto* stored = dynamic_cast<VLogic*>(world.storage.FindTag(VPath(u"Chains::A.Init.Body")));
  ASSERT_NE(stored, nullptr);
  VBreakpoints editor;
  editor.Add(1, method);
  stored->SetText(editor.Inject(stored->GetText(), method));
  EXPECT_EQ(world.proto->UpdateBreakpoints(method), 1);
  EXPECT_EQ(Breakpoints(*world.proto, method), (std::pair<std::vector<int>, std::vector<int>>({1}, {1})));

  // Moved: the old one goes.
  VBreakpoints taken, moved;
  moved.Add(0, method);
  stored->SetText(moved.Inject(taken.Extract(stored->GetText(), method), method));
  EXPECT_EQ(world.proto->UpdateBreakpoints(method), 1);
  EXPECT_EQ(Breakpoints(*world.proto, method), (std::pair<std::vector<int>, std::vector<int>>({0}, {0})));

  world.proto->RemoveAllBreakpoints();
  EXPECT_EQ(Breakpoints(*world.proto, method), (std::pair<std::vector<int>, std::vector<int>>()));
  EXPECT_EQ(world.proto->UpdateBreakpoints(VPath(u"Chains::A.Missing")), 0);
  EXPECT_EQ(world.proto->UpdateBreakpoints(VPath(u"Chains::Holder.Nothing")), 0);
}

TEST(PrototyperEdits, LanguageReconstructsOnlyOnAChange) {
  ChainsWorld world;
  const VPath object = world.New(u"Chains::C");
  const VPath plain = world.New(u"Chains::A");
  struct Step {
    const char16_t* language;
    const char16_t* selected;
    const char16_t* trace;
  } steps[] = {{u"French", u"French", u"\"ABCac\""},
               {u"French", u"French", u"\"ABCac\""},
               {u"Klingon", u"Default", u"\"ABCacac\""},
               {u"", u"Default", u"\"ABCacac\""}};
  for (const Step& s : steps) {
    world.proto->SetLanguage(s.language);
    EXPECT_EQ(world.proto->GetLanguage(), VString(s.selected));
    EXPECT_EQ(world.Value(object + u".Trace"), VString(s.trace)) << VString(s.language).ToUtf8();
  }
  EXPECT_EQ(world.Value(plain + u".Trace"), VString(u"\"Aaa\""));
}

TEST(PrototyperEdits, StylesAreKnownSortedAndUnique) {
  ChainsWorld world;
  VStringVector styles(4);
  styles.Set(0, u"Light");
  styles.Set(1, u"Dark");
  styles.Set(2, u"Light");
  styles.Set(3, u"Bright");
  world.proto->SetStyles(styles);
  VStringVector expected(2);
  expected.Set(0, u"Dark");
  expected.Set(1, u"Light");
  EXPECT_EQ(world.proto->GetStyles(), expected);
}

TEST(PrototyperEdits, CallsAndValues) {
  ChainsWorld world;
  EXPECT_EQ(world.proto->Invoke(VPath(u"null"), u"M", VStringVector()), VString());
  EXPECT_EQ(world.Messages(0), std::vector<std::string>{VPrototyper::MsgInvalidObject.Format(u"null", u"M").ToUtf8()});
  const VPath object = world.New(u"Chains::A");
  EXPECT_EQ(world.proto->ReadVariable(object, u"Missing", u"dflt"), VString(u"dflt"));
  EXPECT_EQ(world.proto->ReadVariable(object, u"Trace", u"dflt"), VString(u"\"A\""));
  EXPECT_EQ(world.proto->Execute(object, u"Trace = \"x\";"), VString(u"void"));
  EXPECT_EQ(world.proto->Execute(object, u"Trace = Trace + \"y\";"), VString(u"void"));
  EXPECT_EQ(world.proto->ReadVariable(object, u"Trace", u""), VString(u"\"xy\""));
  world.sink.Clear(0);
  EXPECT_EQ(world.proto->Execute(VPath(u"@00FFFFFF"), u"Trace = \"z\";"), VString());
  EXPECT_EQ(world.Messages(0),
            std::vector<std::string>{VPrototyper::MsgInvalidObject.Format(u"@00FFFFFF", u"_injectExecute").ToUtf8()});
}

// Call sites keep their method only while the context's epoch holds: an edit,
// a clear of the caches or their disabling ends it.
TEST(PrototyperEdits, EditsEndWhatCallSitesKept) {
  ChainsWorld world;
  VMachineContext& context = *world.proto->GetContext();
  const VPath object = world.New(u"Chains::A");
  uint64_t epoch = context.GetCacheEpoch();
  EXPECT_NE(epoch, 0u);
  EXPECT_EQ(world.proto->Execute(object, u"Trace = \"x\";"), VString(u"void"));
  EXPECT_NE(context.GetCacheEpoch(), epoch);
  epoch = context.GetCacheEpoch();
  context.EnableCache(0);
  EXPECT_EQ(context.GetCacheEpoch(), 0u);
  context.EnableCache(1);
  EXPECT_NE(context.GetCacheEpoch(), epoch);
  epoch = context.GetCacheEpoch();
  context.ClearCache();
  EXPECT_NE(context.GetCacheEpoch(), epoch);
}

// At a breakpoint in an edit's code the studio runs another edit whose code
// fails: the failure passes through Execute as an exception.
struct EditAtBreakpoint : VMachine::VMonitor {
  VPrototyper* proto = nullptr;
  VPath object;
  int threw = 0;
  int leftBehind = -1;
  int stops = 0;
  VStatus OnMonitor(VCallFrame*, int) override {
    // The trap of the failing code stops here too.
    if (stops++) return stContinue;
    try {
      proto->Execute(object, u"throw \"no\";");
    } catch (...) {
      threw = 1;
    }
    // Only the edit's own method is gone; the one at the breakpoint is left.
    VTag* cls = proto->GetTag(VPath(u"Chains::A"));
    leftBehind = 0;
    for (VTag* child = cls->GetFirst(); child; child = child->GetNext())
      leftBehind += child->GetName() == VString(u"_injectExecute");
    return stContinue;
  }
};

TEST(PrototyperEdits, ExecuteRemovesItsMethodWhenAnExceptionPasses) {
  EditAtBreakpoint monitor;
  ChainsWorld world(&monitor);
  monitor.proto = world.proto.get();
  monitor.object = world.New(u"Chains::A");
  ASSERT_EQ(monitor.object.Length(), 9) << world.Log();
  const VString stop(VBreakpoints::Marker, 1);
  EXPECT_EQ(world.proto->Execute(monitor.object, stop + u"Trace = \"1\";"), VString(u"void")) << world.Log();
  EXPECT_EQ(monitor.threw, 1);
  EXPECT_EQ(monitor.leftBehind, 1);
  EXPECT_EQ(world.proto->GetTag(VPath(u"Chains::A._injectExecute")), nullptr);
  EXPECT_EQ(world.proto->ReadVariable(monitor.object, u"Trace", u""), VString(u"\"1\""));
  EXPECT_EQ(world.proto->Execute(monitor.object, u"Trace = Trace + \"2\";"), VString(u"void"));
  EXPECT_EQ(world.proto->ReadVariable(monitor.object, u"Trace", u""), VString(u"\"12\""));
}

}  // namespace
