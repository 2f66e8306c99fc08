/*
 * Checks how the call stack shell turns a chain of linked frames into rows, events, locators and
 * help names. A test builds a Stack, hands its innermost frame to the world's Stop and then reads
 * the shell by index, where 0 is the innermost frame shown. The shell is attached to the world's
 * proto shell, and a panel attached to the shell records the events that arrive. The Stack owns
 * the frames, so it has to exist for as long as the shell is read.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DebugTesting.h"

namespace {

// Hears the call stack shell's events in order.
class StackPanel : public VHandler {
public:
  // Turns each known event into one line of text. A focus also carries the frame's method, or
  // "null" without a frame, and the changed flag, as in "focus Proto::Panel.Run 1".
  int OnEvent(VEvent* event) override {
    if (dynamic_cast<VCallStackShell::VOnRefresh*>(event))
      heard.push_back("refresh");
    else if (auto* focus = dynamic_cast<VCallStackShell::VOnFocus*>(event))
      heard.push_back("focus " + (focus->frame ? Text(focus->frame->Method) : std::string("null")) + " " +
                      std::to_string(focus->changed));
    else if (dynamic_cast<VProtoIfc::VOnMonitor*>(event))
      heard.push_back("monitor");
    return 0;
  }
  std::vector<std::string> heard;
};

// Frames as the interpreter links them; the first is the innermost.
struct Stack {
  struct Frame {
    const char16_t* method;
    const char16_t* object;
    std::vector<VString> arguments;
    int autoCoded;
  };
  // Declared ahead of the frames, so the argument vectors are destroyed after the frames built
  // from them.
  std::vector<std::unique_ptr<VStringVector>> arguments;
  std::vector<std::unique_ptr<VCallFrame>> frames;

  explicit Stack(std::vector<Frame> list) {
    VCallFrame* caller = nullptr;
    // Runs from the outermost frame inwards, because each frame is given its caller when it is
    // built. The outermost one gets null.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      auto args = std::make_unique<VStringVector>();
      args->SetSize(static_cast<int>(it->arguments.size()));
      for (size_t i = 0; i < it->arguments.size(); ++i) args->Set(static_cast<int>(i), it->arguments[i]);
      auto frame = std::make_unique<VCallFrame>(VPath(it->method), VPath(it->object), nullptr, *args, caller);
      frame->AutoCoded = it->autoCoded;
      // This pointer stays valid while the vector grows, since the vector moves only the owning
      // pointers and not the frames themselves.
      caller = frame.get();
      arguments.push_back(std::move(args));
      frames.push_back(std::move(frame));
    }
  }
  // The frames are stored in the reverse of the order a test lists them: the innermost is the last
  // element and frames[0] is the outermost.
  VCallFrame* Top() const { return frames.back().get(); }
};

struct CallStack : ::testing::Test {
  DebugWorld world;
  std::unique_ptr<VCallStackShell> shell = std::make_unique<VCallStackShell>();
  StackPanel panel;

  void SetUp() override {
    world.protoShell->Attach(shell.get());
    shell->Attach(&panel);
  }
  // The panel is declared after the shell and so is destroyed first. It must be detached before
  // that.
  void TearDown() override { shell->Detach(&panel); }

  std::vector<std::string> Methods() {
    std::vector<std::string> methods;
    for (int i = 0; i < shell->GetCount(); ++i) methods.push_back(Text(shell->GetFrameDescr(i).method));
    return methods;
  }
};

TEST_F(CallStack, AStopListsTheFramesWithoutAutoCodedBodies) {
  Stack stack({{u"Proto::Panel.Helper", u"@00000002", {u"1", u"\"x\"", u"true"}, 0},
               {u"Proto::Panel.OnGetWidth", u"@00000002", {}, 1},
               {u"Proto::Panel.Run", u"@00000002", {}, 0},
               {u"Proto::Box.Start", u"@00000001", {u"<1,2>"}, 0}});
  world.Stop(stack.Top());
  // The refresh is heard ahead of the monitor event.
  EXPECT_EQ(panel.heard, (std::vector<std::string>{"refresh", "monitor"}));
  EXPECT_EQ(shell->GetPrototyper(), world.proto.get());
  // The auto-coded OnGetWidth gets no row and no gap either: Run moves up from place 2 in the
  // chain to index 1.
  EXPECT_EQ(Methods(), (std::vector<std::string>{"Proto::Panel.Helper", "Proto::Panel.Run", "Proto::Box.Start"}));
  EXPECT_EQ(Text(shell->GetFrameDescr(0).arguments), "1, \"x\", true");
  EXPECT_EQ(Text(shell->GetFrameDescr(1).arguments), "");
  // The chain has four frames but only three are shown, so index 3 is already past the end and
  // gives an empty description.
  EXPECT_EQ(Text(shell->GetFrameDescr(3).method), "");
  EXPECT_EQ(shell->GetCallFrame(-1), nullptr);

  // The resumption forgets the frames without an event of its own.
  panel.heard.clear();
  world.Resume();
  EXPECT_EQ(panel.heard, std::vector<std::string>{"monitor"});
  EXPECT_EQ(shell->GetCount(), 0);
  EXPECT_EQ(shell->GetCallFrame(0), nullptr);
  EXPECT_EQ(shell->GetPrototyper(), nullptr);
}

TEST_F(CallStack, LookupsInAnyOrderFindTheShownFrames) {
  Stack stack({{u"U::C.A", u"@1", {}, 1},
               {u"U::C.B", u"@1", {}, 0},
               {u"U::C.C", u"@1", {}, 1},
               {u"U::C.D", u"@1", {}, 1},
               {u"U::C.E", u"@1", {}, 0},
               {u"U::C.F", u"@1", {}, 0},
               {u"U::C.G", u"@1", {}, 1}});
  world.Stop(stack.Top());
  ASSERT_EQ(shell->GetCount(), 3);
  // The shown indices 0, 1 and 2 stand for places 1, 4 and 5 of the chain.
  const char* expected[] = {"U::C.B", "U::C.E", "U::C.F"};
  // Goes forwards, backwards, to the same index twice and past the end in between, so that no
  // answer may depend on the lookup before it.
  for (int index : {2, 0, 1, 1, 3, 2, 0, 5, 1, 2}) {
    VCallFrame* frame = shell->GetCallFrame(index);
    if (index >= 3)
      EXPECT_EQ(frame, nullptr) << index;
    else
      EXPECT_EQ(frame ? Text(frame->Method) : "null", expected[index]) << index;
  }
}

TEST_F(CallStack, FocusTellsWhetherTheSameFrameStaysFocused) {
  Stack outer({{u"Proto::Panel.Run", u"@00000002", {}, 0}, {u"Proto::Box.Start", u"@00000001", {}, 0}});
  world.Stop(outer.Top());
  shell->Focus(0);
  // The last focus is remembered over the resumption, so focusing the same frame at the next stop
  // reports 0.
  world.Resume();
  world.Stop(outer.Top());
  shell->Focus(0);
  // The same method on another object is another frame.
  Stack other({{u"Proto::Panel.Run", u"@00000003", {}, 0}, {u"Proto::Box.Start", u"@00000001", {}, 0}});
  world.Stop(other.Top());
  shell->Focus(0);
  // The innermost frame has the same method and object as the one focused before but lies one call
  // deeper, which makes it another frame.
  Stack deeper({{u"Proto::Panel.Run", u"@00000003", {}, 0},
                {u"Proto::Panel.Run", u"@00000003", {}, 0},
                {u"Proto::Box.Start", u"@00000001", {}, 0}});
  world.Stop(deeper.Top());
  shell->Focus(0);
  // The stack has three frames, so index 3 names none and the focus event carries null.
  shell->Focus(3);
  // After a focus without a frame even the same frame counts as changed.
  shell->Focus(0);
  std::vector<std::string> focus;
  for (const std::string& heard : panel.heard)
    if (heard.rfind("focus", 0) == 0) focus.push_back(heard);
  EXPECT_EQ(focus, (std::vector<std::string>{"focus Proto::Panel.Run 1", "focus Proto::Panel.Run 0",
                                             "focus Proto::Panel.Run 1", "focus Proto::Panel.Run 1",
                                             "focus null 1", "focus Proto::Panel.Run 1"}));
}

TEST_F(CallStack, LocatorsPointAtTheFramesCurrentPlace) {
  Stack stack({{u"Proto::Panel.Local", u"@00000002", {}, 0}, {u"Proto::Panel.Init", u"@00000002", {}, 0}});
  // Stack keeps its frames outermost first, so frames[1] is Local, shown at index 0, and frames[0]
  // is Init.
  stack.frames[1]->Position = VStringCursor(3, 6, 0);
  stack.frames[0]->Position = VStringCursor(1, 2, 0);
  stack.frames[0]->InitializedMember = u"Part";
  world.Stop(stack.Top());
  // GetLocator returns a plain pointer that the caller has to delete.
  std::unique_ptr<VLocator> top(shell->GetLocator(0));
  std::unique_ptr<VLocator> outer(shell->GetLocator(1));
  auto* cursor = dynamic_cast<VCursorLocator*>(top.get());
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(Text(cursor->GetPath()), "Proto::Panel.Local");
  EXPECT_EQ(cursor->GetCursor().GetLine(), 3);
  ASSERT_NE(dynamic_cast<VCursorLocator*>(outer.get()), nullptr);
  // A frame that initialises a member points at that member.
  EXPECT_EQ(Text(dynamic_cast<VCursorLocator*>(outer.get())->GetPath()), "Proto::Panel.Part");
  EXPECT_EQ(shell->GetLocator(2), nullptr);
}

TEST_F(CallStack, HelpNamesTheFrameworkMemberOfTheFramesMethod) {
  // Only Invalidate leads to a framework member, and the help names it under Core::View, not under
  // the Proto::Panel of the frame. The other methods and the indices out of range give an empty
  // text.
  Stack stack({{u"Proto::Panel.Invalidate", u"@2", {}, 0},
               {u"Proto::Panel.Local", u"@2", {}, 0},
               {u"Proto::Box.Local", u"@1", {}, 0},
               {u"Proto::Missing.Run", u"@1", {}, 0}});
  world.Stop(stack.Top());
  struct Case {
    int index;
    const char* help;
  } cases[] = {{0, "Core::View.Invalidate"}, {1, ""}, {2, ""}, {3, ""}, {4, ""}, {-1, ""}};
  for (const Case& c : cases) {
    // Starts filled to prove that GetHelpContext empties the text when there is no help to name.
    VString out = u"stale";
    shell->GetHelpContext(c.index, out);
    EXPECT_EQ(Text(out), c.help) << c.index;
  }
}

}  // namespace
