#include "shells/VCore.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/VCrew.h"
#include "foundation/VLogSink.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VStorage.h"
#include "shells/VCodeCheck.h"
#include "shells/VMemberAdapters.h"
#include "shells/VMemberCmds.h"
#include "shells/VRefactoring.h"

VCore::VObserver* VCore::observer[VCore::MaxObservers] = {};

constinit const VString VCore::MsgCannotUndo{u"This step can not be undone now: %0"};
constinit const VString VCore::MsgCannotRedo{u"This step can not be redone now: %0"};
constinit const VString VCore::MsgUndoFirst{u" Undo the later steps of %0 first."};
constinit const VString VCore::MsgRedoFirst{u" Redo the steps of %0 undone since first."};
constinit const VString VCore::MsgStepsEnded{u" The steps of other editors that led here ended with their editors."};
constinit const VString VCore::MsgFailed{u"it failed where it ran, and was taken back."};
constinit const VString VCore::MsgNotDone{u"The step '%0' was not carried out: %1"};
constinit const VString VCore::MsgNamesNothing{u"'%0' in '%1' would name nothing."};
constinit const VString VCore::MsgNamesAnother{u"'%0' would name another member than it names now."};
constinit const VString VCore::MsgMalformed{
    u"'%0' would be written in '%1', which is no name: a name holds a unit and a member."};
constinit const VString VCore::MsgNamesOtherThanThen{u"'%0' would not name what it named when the step last ran."};
constinit const VString VCore::MsgKeptNamesNothing{
    u"'%0', which another editor keeps out of the project, names '%1', which would name nothing."};
constinit const VString VCore::MsgLeavesError{u"it would leave the project worse than it finds it: %0"};
constinit const VString VCore::MsgNotTakenBack{
    u"The step that failed could not be taken back exactly; save the project under another name and check it."};
constinit const VString VCore::MsgResolvedOtherwise{
    u"it depends on what a step of another editor changes: the super class of a class, the platform package of "
    u"the profile, or a member it was made for."};

int IsCoreShell(const VShell* shell) { return dynamic_cast<const VCore*>(shell) != nullptr; }

namespace {

// Counts the runs of the steps of all cores: commands, undos and redos;
// what each was (the step by its first run, and whether forward), by count.
uint64_t runs = 0;
std::vector<std::pair<uint64_t, int>> history;

uint64_t Ran(uint64_t step, int redo) {
  history.emplace_back(step ? step : runs + 1, redo);
  return ++runs;
}

// The way each step went in the runs from the given one on (1 forward, 0
// back), 2 for a step run both ways as often: it is where it was.
std::unordered_map<uint64_t, int> WaysSince(uint64_t from) {
  std::unordered_map<uint64_t, int> last;
  for (size_t i = from; i < history.size(); ++i) {
    auto [at, added] = last.try_emplace(history[i].first, history[i].second);
    at->second = added || at->second == 2 ? history[i].second : 2;
  }
  return last;
}

template <class F>
void TellObservers(F&& tell) {
  for (VCore::VObserver* watcher : VCore::observer)
    if (watcher) tell(watcher);
}

// The units of the program's folder are no one's to edit.
bool IsOwnUnit(const VUnitEntity* unit) {
  // Asked of every unit at each pass and for each name a text holds: the
  // answer holds while the unit keeps its version, which no other unit has.
  struct Known {
    uint64_t version;
    bool own;
  };
  static thread_local Known known[1024];
  // The units lie a pool's stride apart: their addresses are mixed.
  Known& at = known[(reinterpret_cast<uintptr_t>(unit) * 0x9E3779B97F4A7C15ull) >> 54];
  if (at.version != unit->GetVersion())
    at = {unit->GetVersion(), VAttribute::Attribute(unit, AttrUnitDirectory, VString())[0] != u'$'};
  return at.own;
}

// The runs of steps on one project since it opened, each with the state it
// left: a run that reverses the latest takes it off, so that the state of
// the project is known by the latest entry alone. A change no step made (an
// Editor store, a unit read again from its file) is an entry no run takes
// off; a run that changed nothing is none. The same runs from the same state
// give the same state.
struct VRun {
  uint64_t step;
  int redo;
  uint64_t state;
};
struct VJournal {
  std::vector<VRun> runs;
  // What the project's change counters were after the latest entry.
  uint64_t stamp = 0;
  bool stamped = false;
};

std::unordered_map<const VStorage*, VJournal> journals;

VJournal& JournalOf(const VStorage* storage) { return journals[storage]; }

uint64_t StateOf(const VJournal& journal) { return journal.runs.empty() ? 0 : journal.runs.back().state; }

uint64_t Mix(uint64_t state, uint64_t step, int redo) {
  uint64_t x = state * 0x9E3779B97F4A7C15ull + (step << 1 | static_cast<uint64_t>(redo != 0)) + 1;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// The change counters of the project: every change of a unit or of what is
// outside the units moves them, and no two states share them.
uint64_t Stamp(const VStorage* storage) {
  const auto* root = storage ? dynamic_cast<const VRoot*>(storage->GetTree()) : nullptr;
  if (!root) return 0;
  // A unit that comes or goes moves the root's version, which no other
  // holder shares: the units are looked up again only then.
  static thread_local uint64_t listed = 0;
  static thread_local std::vector<const VUnitEntity*> units;
  if (listed != root->GetVersion()) {
    units.clear();
    for (VUnitEntity* unit = VUnitEntity::FindNext(root, nullptr); unit; unit = VUnitEntity::FindNext(root, unit))
      units.push_back(unit);
    listed = root->GetVersion();
  }
  // A version only grows: any change grows the sum.
  uint64_t sum = 0;
  for (const VUnitEntity* unit : units) sum += unit->GetVersion();
  return Mix(Mix(0, root->GetVersion(), 0), sum, 1);
}

// Notes what changed the project since the latest entry without a step: a
// state no step ran in, which no run takes back.
void Catch(VJournal& journal, const VStorage* storage) {
  static uint64_t outside = 0;
  const uint64_t stamp = Stamp(storage);
  if (journal.stamped && stamp != journal.stamp) journal.runs.push_back({0, 2, Mix(StateOf(journal), ++outside, 2)});
  journal.stamp = stamp;
  journal.stamped = true;
}

// A run that failed or was taken back left the state as it found it.
void Restamp(VJournal& journal, const VStorage* storage) { journal.stamp = Stamp(storage); }

// Notes a run of the step that went through; one that changed nothing
// leaves the state as it was.
void Record(VJournal& journal, const VStorage* storage, uint64_t step, int redo) {
  const uint64_t stamp = Stamp(storage);
  if (stamp == journal.stamp) return;
  journal.stamp = stamp;
  if (!journal.runs.empty() && journal.runs.back().step == step && journal.runs.back().redo != redo) {
    journal.runs.pop_back();
    return;
  }
  journal.runs.push_back({step, redo, Mix(StateOf(journal), step, redo)});
}

// Overrides that find no member of their kind to override, each by a key
// of what it is about (the class and its super class, the member by name:
// a rename leaves it) and the text that says it.
using VOrigins = std::vector<std::pair<VString, VString>>;

// The classes of the own units that are their own ancestor or hold an own
// member of the kind of an inherited one: no class loads so, and no
// command may make one. With `origins`, the overrides without their origin
// go there: a command may leave one (F8 says so), a step must not bring
// one in.
// Where a command looks: units, classes or other members; empty for the
// whole project.
using VScope = std::vector<const VEntity*>;

// What makes one class no class, and its overrides without origin, under
// the super classes it follows, looked up once for all the checks.
void CheckClass(VStorage* storage, const VEntity* cls, const VString& super, const VMemberAdapter::VSupers& supers,
                std::vector<VString>& problems, VOrigins* origins) {
  // The class's path costs more than the checks, and only a message or a
  // chain that comes back to the class needs it: a check is asked again
  // with it where it found something.
  auto named = [cls](auto&& check) {
    VString why = check(VPath());
    return why.Length() ? check(cls->GetPath()) : why;
  };
  if (std::find(supers.classes.begin(), supers.classes.end(), cls) != supers.classes.end())
    if (VString why = VMemberAdapter::OwnAncestorRefusal(cls->GetPath(), super, supers); why.Length()) {
      problems.push_back(why);
      return;
    }
  if (VString clash = named([&](const VPath& self) { return VMemberAdapter::KindClashRefusal(cls, self, super, supers); });
      clash.Length())
    problems.push_back(clash);
  VString member;
  if (VString why = origins ? named([&](const VPath& self) {
                      return VMemberAdapter::OriginRefusal(storage, cls, self, super, supers, &member);
                    })
                            : VString();
      why.Length()) {
    // The super class a class names goes by its serial, which a rename
    // leaves, and by its name as a name of nothing goes, which a member
    // taken out and put back as another leaves: either makes it the same.
    const VEntity* of = supers.classes.empty() ? nullptr : supers.classes.front();
    const VString serial = of ? VString::FromUtf8(std::to_string(of->GetSerial())) : VString();
    origins->emplace_back(VString::FromUtf8(std::to_string(cls->GetSerial()) + ".") + member + u" : " + serial +
                              u"|" + VRefactoring::NameKey(storage, super.Trim()),
                          why);
  }
}

// The same, the super classes looked up here.
void CheckClass(VStorage* storage, const VEntity* cls, std::vector<VString>& problems, VOrigins* origins) {
  const VString super = VAttribute::Attribute(cls, AttrSuperClass, VString());
  CheckClass(storage, cls, super, VMemberAdapter::Supers(storage, super), problems, origins);
}

// What would make the class no class, and its overrides without their
// origin, under each of the super classes.
std::vector<VString> ProblemsUnder(VStorage* storage, const VPath& path, const std::vector<VString>& supers) {
  auto* cls = storage && supers.size() ? dynamic_cast<const VEntity*>(storage->FindTag(path)) : nullptr;
  std::vector<VString> problems;
  VOrigins origins;
  for (const VString& super : cls ? supers : std::vector<VString>())
    CheckClass(storage, cls, super, VMemberAdapter::Supers(storage, super), problems, &origins);
  for (const auto& origin : origins) problems.push_back(origin.first);
  return problems;
}

// With a scope, only the classes it holds.
std::vector<VString> ClassProblems(VStorage* storage, VOrigins* origins = nullptr, const VScope& scope = {}) {
  std::vector<VString> problems;
  if (!storage) return problems;
  auto classesOf = [&](const VEntity* unit) {
    for (VEntity* cls = VEntity::FindNext(unit, IdCLAS, nullptr); cls; cls = VEntity::FindNext(unit, IdCLAS, cls))
      CheckClass(storage, cls, problems, origins);
  };
  for (const VEntity* entity : scope) {
    if (entity->GetEntityID() == IdCLAS)
      CheckClass(storage, entity, problems, origins);
    else if (entity->GetEntityID() == IdUNIT)
      classesOf(entity);
  }
  if (scope.empty())
    for (VUnitEntity* unit = VUnitEntity::FindNext(storage->GetTree(), nullptr); unit;
         unit = VUnitEntity::FindNext(storage->GetTree(), unit))
      if (IsOwnUnit(unit)) classesOf(unit);
  return problems;
}

// The keys of the overrides without their origin, as a step notes them for
// the state it brings back.
std::vector<VString> Keys(const VOrigins& origins) {
  std::vector<VString> keys;
  for (const auto& origin : origins) keys.push_back(origin.first);
  return keys;
}

// Whether two keys of overrides without origin are the same: the member
// of the same class, under a super class of the same serial or name.
bool SameOrigin(const VString& a, const VString& b) {
  if (a == b) return true;
  const std::u16string_view x = a.View(), y = b.View();
  const size_t at = x.rfind(u" : "), bt = y.rfind(u" : ");
  if (at == std::u16string_view::npos || bt == std::u16string_view::npos || x.substr(0, at) != y.substr(0, bt))
    return false;
  const std::u16string_view xs = x.substr(at + 3), ys = y.substr(bt + 3);
  const size_t xb = xs.find(u'|'), yb = ys.find(u'|');
  if (xb == std::u16string_view::npos || yb == std::u16string_view::npos) return false;
  return (xb > 0 && xs.substr(0, xb) == ys.substr(0, yb)) || xs.substr(xb + 1) == ys.substr(yb + 1);
}

// The text of the first override without its origin now that was so
// neither before nor in the state the step brings back.
VString NewOrigin(const VOrigins& before, const std::vector<VString>& then, const VOrigins& now) {
  for (const auto& origin : now)
    if (std::none_of(then.begin(), then.end(), [&origin](const VString& key) { return SameOrigin(key, origin.first); }) &&
        std::none_of(before.begin(), before.end(), [&origin](const auto& was) { return SameOrigin(was.first, origin.first); }))
      return origin.second;
  return VString();
}

std::vector<VString> Joined(std::vector<VString> keys, const std::vector<VString>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

// The first of the problems now that were not there before.
VString Added(const std::vector<VString>& before, const std::vector<VString>& now) {
  for (const VString& problem : now)
    if (std::find(before.begin(), before.end(), problem) == before.end()) return problem;
  return VString();
}

// Each pass is another: what a thread looked up in one does not hold in
// the next.
uint64_t NewPass() {
  static std::atomic<uint64_t> passes{0};
  return ++passes;
}

// What `make` gives for the key, made once per pass on each thread: the
// project stands still during a pass, and many texts and classes name the
// same super class or resource.
template <class T, class Make>
const T& ForPass(uint64_t pass, const VString& key, Make&& make) {
  thread_local uint64_t kept = 0;
  thread_local std::unordered_map<std::u16string, T> made;
  if (kept != pass) {
    made.clear();
    kept = pass;
  }
  std::u16string text(key.View());
  if (auto at = made.find(text); at != made.end()) return at->second;
  return made.emplace(std::move(text), make()).first->second;
}

// The serial of what a name names, looked up as `tag`: that of an own
// unit's member, 0 for anything else, Nothing for nothing.
uint64_t OwnSerial(VStorage* storage, const VString& name, VTag* tag) {
  if (!tag) return VTextNaming::Nothing;
  const int scope = name.Find(VPath::DoubleColon, 0);
  auto* unit = scope > 0 ? dynamic_cast<VUnitEntity*>(storage->FindTag(VPath(name.Left(scope)))) : nullptr;
  auto* entity = unit && IsOwnUnit(unit) ? dynamic_cast<VEntity*>(tag) : nullptr;
  return entity ? entity->GetSerial() : 0;
}

// Whether the step renames a member (and with it the names that name it).
bool Renames(const VCmd* cmd) {
  if (dynamic_cast<const VMembersEnumIfc::VRenameMember*>(cmd)) return true;
  for (const VNode* sub = cmd->GetFirst(); sub; sub = sub->GetNext())
    if (auto* step = dynamic_cast<const VCmd*>(sub); step && Renames(step)) return true;
  return false;
}

// Whether the step writes a value as it was given.
bool GivesValue(const VCmd* cmd) {
  if (dynamic_cast<const VAttrsEnumIfc::VChangeValue*>(cmd)) return true;
  for (const VNode* sub = cmd->GetFirst(); sub; sub = sub->GetNext())
    if (auto* step = dynamic_cast<const VCmd*>(sub); step && GivesValue(step)) return true;
  return false;
}

bool IsMember(uint64_t serial) { return serial && serial != VTextNaming::Nothing; }

// Whether the two lists of serials share one.
bool Meets(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
  for (uint64_t serial : a)
    if (std::find(b.begin(), b.end(), serial) != b.end()) return true;
  return false;
}

// The first name of a text the step left as it was that names another
// member of the project than before.
VString NamesAnother(const VTextNamings& before, const VTextNamings& now) {
  for (const auto& [place, naming] : now) {
    auto was = before.find(place);
    if (was == before.end() || was->second.text != naming.text) continue;
    for (size_t i = 0; i < naming.serials.size() && i < was->second.serials.size(); ++i)
      if (IsMember(naming.serials[i]) && IsMember(was->second.serials[i]) &&
          !VCmd::SameMember(naming.serials[i], was->second.serials[i]))
        return VCore::MsgNamesAnother.Format(naming.names[i]);
  }
  return VString();
}

// The first name of a text the step wrote that does not name what it
// named in the state the step brings back, as its last run had it.
// Only a value writes a name as it was given: a name of nothing it wrote
// must not come to name a member, which a rename would then take for a
// reference. A rename writes the name of what it renames, and a member
// taken out or put back holds its texts as they are: whether the names in
// them name a member is the business of the steps that put it in or take
// it out (a name of nothing is a problem the check counts), only another
// member is theirs.
VString NamesOtherThanThen(const VTextNamings& then, const VTextNamings& before, const VTextNamings& now,
                           bool given) {
  for (const auto& [place, naming] : then) {
    auto is = now.find(place);
    if (is == now.end() || is->second.serials.size() != naming.serials.size()) continue;
    if (auto was = before.find(place); was != before.end() && was->second.text == is->second.text) continue;
    for (size_t i = 0; i < naming.serials.size(); ++i)
      if (naming.serials[i] && is->second.serials[i] && !VCmd::SameMember(naming.serials[i], is->second.serials[i]) &&
          (given || (naming.serials[i] != VTextNaming::Nothing && is->second.serials[i] != VTextNaming::Nothing)))
        return VCore::MsgNamesOtherThanThen.Format(is->second.names[i]);
  }
  return VString();
}

// Notes what the project's texts that the run changed named without the
// step and with it.
void NoteNamings(VTextNamings (&named)[2], const VTextNamings& without, const VTextNamings& with) {
  named[0].clear();
  named[1].clear();
  auto note = [](const VTextNamings& from, const VTextNamings& other, VTextNamings& into) {
    for (const auto& [place, naming] : from) {
      if (std::get<0>(place)) continue;
      auto at = other.find(place);
      if (at == other.end() || at->second.text != naming.text) into.emplace(place, naming);
    }
  };
  note(without, with, named[0]);
  note(with, without, named[1]);
}

// What makes a state worse than another, by a key that stays the same
// where a rename changes the text.
struct VProblem {
  VString key;
  VString text;
  // Found in a member an editor keeps out of the project.
  bool kept = false;
};
using VProblems = std::vector<VProblem>;

std::vector<VString> Keys(const VProblems& problems) {
  std::vector<VString> keys;
  for (const VProblem& problem : problems) keys.push_back(problem.key);
  return keys;
}

// How often each key stands among the keys.
using VCounts = std::map<std::u16string, int>;
std::u16string KeyOf(const VString& key) { return std::u16string(key.Get(), static_cast<size_t>(key.Length())); }
VCounts Counts(const std::vector<VString>& keys) {
  VCounts counts;
  for (const VString& key : keys) ++counts[KeyOf(key)];
  return counts;
}

// The keys `to` holds more often than `from`, as often as it does more.
std::vector<VString> Gained(const std::vector<VString>& from, const std::vector<VString>& to) {
  VCounts extra = Counts(to);
  for (const VString& key : from) --extra[KeyOf(key)];
  std::vector<VString> gained;
  for (const auto& [key, count] : extra)
    for (int i = 0; i < count; ++i) gained.push_back(VString(key.data(), key.data() + key.size()));
  return gained;
}

// The first problem now that is there more often than in the state before
// plus what a run of the step in this direction added: a step may do again
// what it did, no more. Without `kept`, only the problems now in the members
// the editors keep do not count; those kept before still do, as a member put
// back brings its texts into the project.
VString Worse(const VProblems& before, const std::vector<VString>& added, const VProblems& now, bool kept = true) {
  VCounts allowed = Counts(Keys(before));
  for (const VString& key : added) ++allowed[KeyOf(key)];
  for (const VProblem& problem : now)
    if ((kept || !problem.kept) && --allowed[KeyOf(problem.key)] < 0) return problem.text;
  return VString();
}

// Adds what the other holds more often, so that the keys count as often as
// in either: what any of a step's runs added.
void Merge(std::vector<VString>& keys, const std::vector<VString>& other) {
  for (VString& key : Gained(keys, other)) keys.push_back(std::move(key));
}

// The names a text holds, and the words in it that look like names but
// are none.
struct VHeld {
  std::vector<VString> names;
  std::vector<VString> malformed;
};

// By the text: asked before and after a step, most texts are the same.
const VHeld& NamesIn(const VString& text) {
  // A text that owns its buffer goes by the buffer, which the entry shares
  // so that no other text takes its place: most texts are the same object
  // before and after a step, and a large project need not be hashed.
  struct Shared {
    VString text;
    VHeld held;
  };
  static thread_local std::unordered_map<const char16_t*, Shared> shared;
  static thread_local std::unordered_map<std::u16string, VHeld> held;
  // Names are qualified: a text without a scope holds none, nor words
  // that look like names.
  static const VHeld none;
  if (!VPath::HoldsScope(text.View())) return none;
  auto read = [](const VString& text) {
    const VString code = VCodeScope(text, nullptr, VPath(), VString()).GetText();
    return VHeld{VRefactoring::QualifiedNames(code), VRefactoring::MalformedNames(code)};
  };
  // What a crew's thread reads it reads for no later pass, which reads on
  // the calling thread: it keeps only short texts by their content, as the
  // same super class or resource is named in many units.
  const bool onCrew = VCrew::OnCrew();
  constexpr int kShort = 64;
  if (onCrew && text.Length() > kShort) {
    static thread_local VHeld last;
    last = read(text);
    return last;
  }
  if (held.size() > 4096) held.clear();
  if (shared.size() > 262144) shared.clear();
  if (!onCrew && text.Capacity() != 0) {
    auto [at, added] = shared.try_emplace(text.Get());
    if (added || at->second.text.Length() != text.Length()) at->second = {text, read(text)};
    return at->second.held;
  }
  auto [at, added] = held.try_emplace(std::u16string(text.Get(), static_cast<size_t>(text.Length())));
  if (added) at->second = read(text);
  return at->second;
}

// What a name's resolution hangs on: the unit it names first.
std::u16string UnitPart(const VString& name) {
  const int scope = name.Find(VPath::DoubleColon, 0);
  const int length = scope > 0 ? scope : name.Length();
  return std::u16string(name.Get(), static_cast<size_t>(length));
}

using VPlace = VTextNamings::key_type;

VPlace PlaceOf(const VTag* tag, bool kept) {
  const VRefactoring::VTextPlace place = VRefactoring::PlaceOf(tag);
  return {kept, place.owner, std::u16string(place.name.Get(), static_cast<size_t>(place.name.Length()))};
}

// Where a problem of a text is: its place, but a text of a member of a
// class goes by the class and the member's name, as an override's does. An
// override renamed away from its origin becomes a member of its own, which
// is another entity each time the step that made the override ran: its
// texts are where they were as the step's runs found them. A member an
// editor keeps out of the project goes by the class it was taken from
// (`keptIn`), so that its problems are the same kept and put back.
VPlace ProblemPlace(const VTag* tag, const VPlace& place, const VEntity* kept = nullptr,
                    const VEntity* keptIn = nullptr) {
  // The member that holds the text, or the preset or item.
  const VTag* holder = tag->GetOwner();
  for (auto* entity = dynamic_cast<const VEntity*>(holder); entity && entity->GetSerial() != std::get<1>(place);
       entity = dynamic_cast<const VEntity*>(holder))
    holder = entity->GetOwner();
  auto* member = dynamic_cast<const VEntity*>(holder);
  if (!member) return place;
  auto* cls = kept ? (member == kept ? keptIn : nullptr) : dynamic_cast<const VEntity*>(member->GetOwner());
  if (!cls || cls->GetEntityID() != IdCLAS) return place;
  // An override's own texts go by its name in the project already, the
  // rest of it by the override.
  if ((member->GetMemberFlags() & VEntity::Inherited) && (!kept || tag->GetOwner() != member))
    return place;
  const VString name = member->GetName() + VPath::Point;
  return {std::get<0>(place), cls->GetSerial(), std::u16string(name.View()) + std::get<2>(place)};
}

// A problem is the same where the same text holds it: the place of the
// text and the name in it, in the project or kept out of it.
VString ProblemKey(const VPlace& place, const VString& name) {
  const std::u16string& row = std::get<2>(place);
  return VString::FromUtf8(std::to_string(std::get<1>(place)) + ".") + VString(row.data(), row.data() + row.size()) +
         u"|" + name;
}

// Where a text is as a message names it: the member that holds it and the
// row, a default value and a body by their member alone.
VString PlaceText(const VTag* tag) {
  const bool plain = dynamic_cast<const VLogic*>(tag) || (dynamic_cast<const VValue*>(tag) && tag->GetName() == AttrDefault);
  const VTag* at = plain && tag->GetOwner() ? tag->GetOwner() : tag;
  return VString(at->GetPath());
}

// What a name names and the serial of that, once per pass where one is given.
struct VLookup {
  VTag* named;
  uint64_t serial;
};
VLookup LookUp(VStorage* storage, const VString& name, uint64_t pass) {
  auto look = [&] {
    VTag* named = storage->FindTag(VPath(name));
    return VLookup{named, OwnSerial(storage, name, named)};
  };
  return pass ? ForPass<VLookup>(pass, name, look) : look();
}

// The problems of a text's names, and with `naming` what each names now;
// `kept` is the member that holds the text out of the project, if any.
// The tag is alive while its unit keeps its version, as long as a read of it is kept.
void Resolve(VStorage* storage, const VHeld& held, const VPlace& place, const VTag* tag, const VEntity* kept,
             VProblems& problems, VTextNaming* naming, uint64_t pass = 0) {
  for (const VString& name : held.malformed)
    problems.push_back({ProblemKey(place, u"?" + name), VCore::MsgMalformed.Format(name, PlaceText(tag))});
  if (naming) {
    naming->names = held.names;
    naming->serials.clear();
  }
  for (const VString& name : held.names) {
    const VLookup found = LookUp(storage, name, pass);
    if (!found.named)
      problems.push_back({ProblemKey(place, VRefactoring::NameKey(storage, name)),
                          kept ? VCore::MsgKeptNamesNothing.Format(kept->GetName(), name)
                               : VCore::MsgNamesNothing.Format(name, PlaceText(tag)),
                          kept != nullptr});
    if (naming) naming->serials.push_back(found.serial);
  }
}

// Calls `each` for every text that holds names below the first tag and its
// siblings; a description is plain text, which no rename adapts.
template <class F>
void ForEachText(const VNode* node, F&& each) {
  const VString* text;
  for (const VTag* tag; (tag = VRefactoring::NamesTextOf(node, &text)); node = node->GetNext()) {
    if (text) each(tag, *text);
    ForEachText(node->GetFirst(), each);
  }
}

// The same for a unit's children: a unit that stands as it was read tells
// which of its texts may hold names, and a read of the whole project need
// not walk it.
template <class F>
void ForEachUnitText(const VUnitEntity* unit, F&& each) {
  const std::vector<const VTag*>* scoped = unit->GetScopedTexts();
  if (!scoped) return ForEachText(unit->GetFirst(), each);
  for (const VTag* tag : *scoped)
    if (const VString* text = VRefactoring::NamesText(tag)) each(tag, *text);
}

// The same for what the project holds outside its units: the profiles'
// settings, the languages, the notes.
template <class F>
void ForEachRootText(const VTag* root, F&& each) {
  for (const VTag* tag = root ? root->GetFirst() : nullptr; tag; tag = tag->GetNext()) {
    if (dynamic_cast<const VUnitEntity*>(tag)) continue;
    if (const VString* text = VRefactoring::NamesText(tag)) each(tag, *text);
    ForEachText(tag->GetFirst(), each);
  }
}

// The problems of a text, and with `namings` what it names when it holds names.
void ReadText(VStorage* storage, const VTag* tag, const VString& text, const VEntity* kept, VProblems& problems,
              VTextNamings* namings, const VEntity* keptIn = nullptr) {
  const VHeld& held = NamesIn(text);
  if (held.names.empty() && held.malformed.empty()) return;
  const VPlace place = PlaceOf(tag, kept != nullptr);
  VTextNaming naming{text, {}, {}};
  Resolve(storage, held, ProblemPlace(tag, place, kept, keptIn), tag, kept, problems,
          namings && held.names.size() ? &naming : nullptr);
  if (namings && held.names.size()) (*namings)[place] = std::move(naming);
}

// The problems of the texts below the first tag and its siblings, and
// with `namings` what the texts that hold names name; `kept` is the member
// that holds them out of the project, if any.
void ReadTexts(VStorage* storage, const VTag* first, const VEntity* kept, VProblems& problems,
               VTextNamings* namings, const VEntity* keptIn = nullptr) {
  ForEachText(first, [&](const VTag* tag, const VString& text) {
    ReadText(storage, tag, text, kept, problems, namings, keptIn);
  });
}

// The same of the members the editors keep out of the project, each by the
// entity of the editor that keeps it.
void ReadKept(VStorage* storage, const VKeptMembers& kept, VProblems& problems, VTextNamings* namings) {
  for (const VKeptMember& member : kept)
    ReadTexts(storage, member.entity->GetFirst(), member.entity, problems, namings,
              dynamic_cast<const VEntity*>(storage->FindTag(member.owner)));
}

// With a scope, only the texts it holds and those outside the units, and
// always those of the members the editors keep out of the project.
VProblems Problems(VShell* shell, VStorage* storage, VTextNamings* namings = nullptr, VOrigins* origins = nullptr,
                   bool classes = true, const VScope& scope = {}) {
  VProblems problems;
  for (const VString& problem : classes ? ClassProblems(storage, origins, scope) : std::vector<VString>())
    problems.push_back({problem, problem});
  if (!storage) return problems;
  for (const VEntity* entity : scope) ReadTexts(storage, entity->GetFirst(), nullptr, problems, namings);
  // What the project holds outside its units is little, and names into any
  // of them: a member a step puts in or takes out may be what it names.
  ForEachRootText(storage->GetTree(), [&](const VTag* tag, const VString& text) {
    ReadText(storage, tag, text, nullptr, problems, namings);
  });
  if (scope.empty()) {
    for (VUnitEntity* unit = VUnitEntity::FindNext(storage->GetTree(), nullptr); unit;
         unit = VUnitEntity::FindNext(storage->GetTree(), unit)) {
      if (IsOwnUnit(unit)) ReadTexts(storage, unit->GetFirst(), nullptr, problems, namings);
    }
  }
  ReadKept(storage, VCore::KeptMembers(shell), problems, namings);
  return problems;
}

// What a pass over the whole project found: the problems, and the texts
// that hold names in parts, one per own unit and one for the members the
// editors keep. A unit in which nothing changed gives a later pass the
// same part.
struct VPass {
  VProblems problems;
  std::vector<std::shared_ptr<const VTextNamings>> parts;
  // The versions the root and the own units had, and the units each own
  // unit's texts name: what a run touched and what names it.
  uint64_t root = 0;
  std::map<const VUnitEntity*, uint64_t> versions;
  std::map<const VUnitEntity*, std::shared_ptr<const std::set<std::u16string>>> naming;
};

// What a pass read from one unit, kept while the unit keeps its version.
// Its names are resolved anew where they name into a unit that changed.
struct VUnitRead {
  struct Text {
    VPlace place;
    // Where its problems are.
    VPlace key;
    const VTag* tag;
    VHeld held;
    VProblems problems;
    VTextNaming naming;
  };
  uint64_t version = 0;
  VString name;
  std::vector<Text> texts;
  // The texts by the units their names name first.
  std::unordered_map<std::u16string, std::vector<size_t>> byUnit;
  VProblems problems;
  std::shared_ptr<const VTextNamings> namings;
  // The units its texts name, shared by the passes that keep the read.
  std::shared_ptr<const std::set<std::u16string>> named;

  void Gather() {
    problems.clear();
    auto all = std::make_shared<VTextNamings>();
    for (const Text& text : texts) {
      problems.insert(problems.end(), text.problems.begin(), text.problems.end());
      if (text.held.names.size()) (*all)[text.place] = text.naming;
    }
    namings = std::move(all);
  }
};

// What the checks of the classes found in one unit, kept as a VUnitRead.
// A class's findings hang on its unit, on the units of its super classes
// and on the variants of those.
struct VClassesRead {
  struct Class {
    const VEntity* cls;
    std::vector<VString> problems;
    VOrigins origins;
    std::vector<VString> supers;
    std::set<std::u16string> units;
  };
  uint64_t version = 0;
  VString name;
  std::vector<Class> classes;
  // What the unit's variants are variants of.
  std::vector<VString> variantsOf;
};

VClassesRead::Class ReadClass(VStorage* storage, const VEntity* cls, uint64_t pass) {
  VClassesRead::Class read{cls, {}, {}, {}, {}};
  const VString super = VAttribute::Attribute(cls, AttrSuperClass, VString());
  const auto& supers =
      ForPass<VMemberAdapter::VSupers>(pass, super, [&] { return VMemberAdapter::Supers(storage, super); });
  CheckClass(storage, cls, super, supers, read.problems, &read.origins);
  for (const VPath& path : supers.paths) {
    read.supers.push_back(path);
    read.units.insert(UnitPart(path));
  }
  return read;
}

// What passes read of one project.
struct VReads {
  const VStorage* storage = nullptr;
  // The root's version at the last read: units that came, went or were
  // renamed, and what is outside the units.
  uint64_t namesRoot = 0;
  uint64_t classesRoot = 0;
  std::unordered_map<const VUnitEntity*, VUnitRead> names;
  std::unordered_map<const VUnitEntity*, VClassesRead> classes;
  // The texts outside the units, read again when the root's version moves.
  VUnitRead root;
};

// One project at a time: the studio edits one.
thread_local VReads tReads;

// Which of the units changed since the reads (all where the root did), and
// the names they had then and have now; a unit's read gone with the unit
// goes.
template <class Read>
std::set<std::u16string> Changed(std::unordered_map<const VUnitEntity*, Read>& reads,
                                 const std::vector<VUnitEntity*>& units, bool all, std::vector<bool>& fresh) {
  std::set<std::u16string> changed;
  fresh.assign(units.size(), false);
  for (size_t i = 0; i < units.size(); ++i) {
    const Read& read = reads[units[i]];
    if (!all && read.version == units[i]->GetVersion() && read.name == units[i]->GetName()) continue;
    if (read.name.Length()) changed.insert(UnitPart(read.name));
    changed.insert(UnitPart(units[i]->GetName()));
    fresh[i] = true;
  }
  // Each unit has its read now: more reads than units are reads of units gone.
  if (reads.size() > units.size()) {
    const std::set<const VUnitEntity*> there(units.begin(), units.end());
    for (auto at = reads.begin(); at != reads.end();)
      if (!there.count(at->first)) {
        changed.insert(UnitPart(at->second.name));
        at = reads.erase(at);
      } else {
        ++at;
      }
  }
  return changed;
}

// Runs `each` for 0 to n - 1, on the crew's threads as well where there is
// enough to share.
void ForEachApart(size_t n, const std::function<void(size_t)>& each) {
  constexpr size_t kPerThread = 8;
  const size_t threads = std::min<size_t>({n / kPerThread, std::max(1u, std::thread::hardware_concurrency()), 16});
  VCrew::Get().Run(n, threads > 1 ? threads - 1 : 0, each);
}

// A step pays for what changed since the last pass, not for the project:
// only the units that changed are read again, and what names into them or
// derives from their classes is looked at anew.
VPass WholePass(VShell* shell, VStorage* storage, VOrigins* origins, bool classes) {
  VPass pass;
  if (!storage || !storage->GetTree()) return pass;
  VReads& reads = tReads;
  const uint64_t passId = NewPass();
  if (reads.storage != storage) reads = VReads{storage, 0, 0, {}, {}, {}};
  const auto* root = dynamic_cast<const VRoot*>(storage->GetTree());
  const uint64_t rootVersion = root ? root->GetVersion() : 0;
  std::vector<VUnitEntity*> units;
  std::vector<bool> own;
  for (VUnitEntity* unit = VUnitEntity::FindNext(storage->GetTree(), nullptr); unit;
       unit = VUnitEntity::FindNext(storage->GetTree(), unit)) {
    units.push_back(unit);
    own.push_back(IsOwnUnit(unit));
  }
  // What changed since the last pass is read anew, the units that changed
  // in one round of the crew, their classes and their texts alike.
  std::vector<bool> freshClasses, fresh;
  std::set<std::u16string> changedClasses;
  // What the variants of the changed units were and are variants of.
  std::set<std::u16string> variants;
  // The units whose classes are read anew, with whether they are own units.
  struct VToCheck {
    const VUnitEntity* unit;
    VClassesRead* read;
    bool own;
  };
  std::vector<VToCheck> toCheck;
  if (classes) {
    changedClasses = Changed(reads.classes, units, !root || rootVersion != reads.classesRoot, freshClasses);
    // What they are variants of now the crew reads with their classes.
    for (size_t i = 0; i < units.size(); ++i) {
      if (!freshClasses[i]) continue;
      VClassesRead& read = reads.classes[units[i]];
      for (const VString& of : read.variantsOf) variants.insert(KeyOf(of));
      read = VClassesRead{units[i]->GetVersion(), units[i]->GetName(), {}, {}};
      toCheck.push_back({units[i], &read, own[i]});
    }
  }
  const bool rootChanged = !root || rootVersion != reads.namesRoot;
  const std::set<std::u16string> changed = Changed(reads.names, units, rootChanged, fresh);
  // Reads the texts `each` walks anew into the read.
  auto reread = [&](VUnitRead& read, auto&& walk) {
    walk([&](const VTag* tag, const VString& text) {
      const VHeld& held = NamesIn(text);
      if (held.names.empty() && held.malformed.empty()) return;
      const VPlace place = PlaceOf(tag, false);
      read.texts.push_back({place, ProblemPlace(tag, place), tag, held, {}, {text, {}, {}}});
      VUnitRead::Text& entry = read.texts.back();
      Resolve(storage, held, entry.key, tag, nullptr, entry.problems, &entry.naming, passId);
      for (const VString& name : held.names) {
        std::vector<size_t>& of = read.byUnit[UnitPart(name)];
        if (of.empty() || of.back() != read.texts.size() - 1) of.push_back(read.texts.size() - 1);
      }
    });
    auto named = std::make_shared<std::set<std::u16string>>();
    for (const auto& [unit, of] : read.byUnit) named->insert(unit);
    read.named = std::move(named);
    read.Gather();
  };
  std::vector<std::pair<const VUnitEntity*, VUnitRead*>> toRead;
  for (size_t i = 0; i < units.size(); ++i) {
    if (!fresh[i]) continue;
    VUnitRead& read = reads.names[units[i]];
    read = VUnitRead();
    read.version = units[i]->GetVersion();
    read.name = units[i]->GetName();
    if (own[i])
      toRead.emplace_back(units[i], &read);
    else
      read.Gather();
  }
  // The project stands still meanwhile, and each unit's findings go into
  // a read of their own.
  ForEachApart(toCheck.size() + toRead.size(), [&](size_t at) {
    if (at < toCheck.size()) {
      const auto [unit, read, own] = toCheck[at];
      for (VEntity* variant = VEntity::FindNext(unit, IdVCLA, nullptr); variant;
           variant = VEntity::FindNext(unit, IdVCLA, variant))
        read->variantsOf.push_back(VAttribute::Attribute(variant, AttrVariantOf, VString()).Trim());
      if (!own) return;
      for (VEntity* cls = VEntity::FindNext(unit, IdCLAS, nullptr); cls; cls = VEntity::FindNext(unit, IdCLAS, cls))
        read->classes.push_back(ReadClass(storage, cls, passId));
      return;
    }
    at -= toCheck.size();
    reread(*toRead[at].second, [&](auto&& each) { ForEachUnitText(toRead[at].first, each); });
  });
  VOrigins found;
  if (classes) {
    for (const VToCheck& checked : toCheck)
      for (const VString& of : checked.read->variantsOf) variants.insert(KeyOf(of));
    for (size_t i = 0; i < units.size(); ++i) {
      if (!own[i]) continue;
      VClassesRead& read = reads.classes[units[i]];
      for (VClassesRead::Class& cls : read.classes) {
        const bool again =
            !freshClasses[i] &&
            (std::any_of(cls.units.begin(), cls.units.end(),
                         [&](const std::u16string& unit) { return changedClasses.count(unit) > 0; }) ||
             (!variants.empty() &&
              std::any_of(cls.supers.begin(), cls.supers.end(),
                          [&variants](const VString& super) { return variants.count(KeyOf(super)) > 0; })));
        if (again) cls = ReadClass(storage, cls.cls, passId);
        for (const VString& problem : cls.problems) pass.problems.push_back({problem, problem});
        found.insert(found.end(), cls.origins.begin(), cls.origins.end());
      }
    }
    reads.classesRoot = rootVersion;
    if (origins) origins->insert(origins->end(), found.begin(), found.end());
  }
  // Resolves anew the texts of a read that name into the units that changed.
  auto resolve = [&](VUnitRead& read) {
    bool again = false;
    for (const std::u16string& unit : changed)
      if (auto at = read.byUnit.find(unit); at != read.byUnit.end())
        for (size_t text : at->second) {
          VUnitRead::Text& entry = read.texts[text];
          entry.problems.clear();
          Resolve(storage, entry.held, entry.key, entry.tag, nullptr, entry.problems, &entry.naming, passId);
          again = true;
        }
    if (again) read.Gather();
    pass.problems.insert(pass.problems.end(), read.problems.begin(), read.problems.end());
    pass.parts.push_back(read.namings);
  };
  // What the project holds outside its units first, as a whole pass reads it.
  if (rootChanged) {
    reads.root = VUnitRead();
    reread(reads.root, [&](auto&& each) { ForEachRootText(storage->GetTree(), each); });
    pass.problems.insert(pass.problems.end(), reads.root.problems.begin(), reads.root.problems.end());
    pass.parts.push_back(reads.root.namings);
  } else {
    resolve(reads.root);
  }
  for (size_t i = 0; i < units.size(); ++i) {
    if (!own[i]) continue;
    VUnitRead& read = reads.names[units[i]];
    if (fresh[i]) {
      pass.problems.insert(pass.problems.end(), read.problems.begin(), read.problems.end());
      pass.parts.push_back(read.namings);
    } else {
      resolve(read);
    }
  }
  reads.namesRoot = rootVersion;
  pass.root = rootVersion;
  for (size_t i = 0; i < units.size(); ++i) {
    if (!own[i]) continue;
    pass.versions[units[i]] = units[i]->GetVersion();
    pass.naming[units[i]] = reads.names[units[i]].named;
  }
  auto keptTexts = std::make_shared<VTextNamings>();
  ReadKept(storage, VCore::KeptMembers(shell), pass.problems, keptTexts.get());
  pass.parts.push_back(std::move(keptTexts));
#ifndef NDEBUG
  // What was kept from earlier passes must be what a reading of the whole
  // project gives: a change that no unit heard of would show here.
  VTextNamings whole, all;
  VOrigins wholeOrigins;
  VProblems problems = Problems(shell, storage, &whole, &wholeOrigins, classes);
  for (const auto& part : pass.parts) all.insert(part->begin(), part->end());
  bool same = problems.size() == pass.problems.size() && whole.size() == all.size() &&
              (!classes || std::equal(found.begin(), found.end(), wholeOrigins.begin(), wholeOrigins.end(),
                                      [](const auto& a, const auto& b) {
                                        return a.first == b.first && a.second == b.second;
                                      }));
  for (size_t i = 0; same && i < problems.size(); ++i)
    same = problems[i].key == pass.problems[i].key && problems[i].text == pass.problems[i].text;
  same = same && std::equal(whole.begin(), whole.end(), all.begin(), [](const auto& a, const auto& b) {
           return a.first == b.first && a.second.text == b.second.text && a.second.names == b.second.names &&
                  a.second.serials == b.second.serials;
         });
  if (!same) {
    std::fprintf(stderr, "What was kept of the units that did not change is not what the project holds.\n");
    std::abort();
  }
#endif
  return pass;
}

// The texts of the parts the two passes do not share, each side flat:
// what the two share is the same.
void Apart(const VPass& a, const VPass& b, VTextNamings& flatA, VTextNamings& flatB) {
  std::set<const VTextNamings*> inA, inB;
  for (const auto& part : a.parts) inA.insert(part.get());
  for (const auto& part : b.parts) inB.insert(part.get());
  for (const auto& part : a.parts)
    if (!inB.count(part.get())) flatA.insert(part->begin(), part->end());
  for (const auto& part : b.parts)
    if (!inA.count(part.get())) flatB.insert(part->begin(), part->end());
}

// Whether the texts that hold names are as a pass found them: those are
// the texts a step taken back can get wrong.
bool SameTexts(VShell* shell, VStorage* storage, const VPass& before) {
  VTextNamings was, now;
  Apart(before, WholePass(shell, storage, nullptr, false), was, now);
  if (now.size() != was.size()) return false;
  return std::equal(now.begin(), now.end(), was.begin(),
                    [](const auto& a, const auto& b) { return a.first == b.first && a.second.text == b.second.text; });
}

// The versions of the root and of the own units, as a pass notes them.
VPass Versions(VStorage* storage) {
  VPass pass;
  const auto* root = storage ? dynamic_cast<const VRoot*>(storage->GetTree()) : nullptr;
  if (!root) return pass;
  pass.root = root->GetVersion();
  for (VUnitEntity* unit = VUnitEntity::FindNext(root, nullptr); unit; unit = VUnitEntity::FindNext(root, unit))
    if (IsOwnUnit(unit)) pass.versions[unit] = unit->GetVersion();
  return pass;
}

// The classes of the own units that hold the entities given, or of every
// own unit where none is given.
std::vector<VString> ClassesOfUnits(VStorage* storage, const VScope& scope) {
  std::set<const VTag*> units;
  for (const VEntity* entity : scope) {
    const VTag* unit = entity;
    while (unit && !dynamic_cast<const VUnitEntity*>(unit)) unit = unit->GetOwner();
    if (unit) units.insert(unit);
  }
  std::vector<VString> classes;
  const VTag* root = storage ? storage->GetTree() : nullptr;
  for (VUnitEntity* unit = VUnitEntity::FindNext(root, nullptr); unit; unit = VUnitEntity::FindNext(root, unit)) {
    if (!IsOwnUnit(unit) || (!scope.empty() && !units.count(unit))) continue;
    for (VEntity* cls = VEntity::FindNext(unit, IdCLAS, nullptr); cls; cls = VEntity::FindNext(unit, IdCLAS, cls))
      classes.push_back(VString(cls->GetPath()));
  }
  return classes;
}

// The scope with the classes of their units that derive from the classes
// in it: a class's super class reaches their overrides.
VScope WithDerived(VStorage* storage, VScope scope) {
  for (size_t i = 0; i < scope.size(); ++i) {
    const VEntity* base = scope[i];
    if (base->GetEntityID() != IdCLAS) continue;
    for (VEntity* cls = VEntity::FindNext(base->GetOwner(), IdCLAS, nullptr); cls;
         cls = VEntity::FindNext(base->GetOwner(), IdCLAS, cls))
      if (std::find(scope.begin(), scope.end(), cls) == scope.end() &&
          storage->FindTag(VPath(VAttribute::Attribute(cls, AttrSuperClass, VString()).Trim())) == base)
        scope.push_back(cls);
  }
  return scope;
}

// The classes a command's scope holds: its class, or the classes among the
// members it names.
std::vector<VString> ClassesOf(const VScope& scope) {
  std::vector<VString> classes;
  for (const VEntity* entity : scope)
    if (entity->GetEntityID() == IdCLAS) classes.push_back(VString(entity->GetPath()));
  return classes;
}

// The classes whose code a run may have changed: those of the own units
// that changed, and those of the units whose texts name into one that did;
// every class where what lies outside the units changed.
std::vector<VString> TouchedClasses(VStorage* storage, const VPass& before, const VPass& after) {
  std::set<std::u16string> changed;
  const bool all = before.root != after.root;
  for (const auto& [unit, version] : after.versions) {
    auto was = before.versions.find(unit);
    if (was == before.versions.end() || was->second != version) changed.insert(UnitPart(unit->GetName()));
  }
  std::vector<VString> classes;
  if (!storage || !storage->GetTree()) return classes;
  for (const auto& [unit, version] : after.versions) {
    bool touched = all || changed.count(UnitPart(unit->GetName())) > 0;
    if (auto names = after.naming.find(unit); !touched && names != after.naming.end() && names->second)
      for (const std::u16string& name : *names->second) touched = touched || changed.count(name) > 0;
    if (!touched) continue;
    for (VEntity* cls = VEntity::FindNext(unit, IdCLAS, nullptr); cls; cls = VEntity::FindNext(unit, IdCLAS, cls))
      classes.push_back(VString(cls->GetPath()));
  }
  return classes;
}

}  // namespace

// --- Observers -----------------------------------------------------------------

void VCore::VObserver::OnRedoCommand(VShell*, VCmd*) {}
void VCore::VObserver::OnUndoCommand(VShell*, VCmd*) {}
void VCore::VObserver::OnDoneCommand(VShell*, VCmd*) {}
void VCore::VObserver::OnShellEvent(VShell*, VEvent*) {}

int VCore::AttachObserver(VObserver* added) {
  for (VObserver*& slot : observer) {
    if (!slot) {
      slot = added;
      return 1;
    }
  }
  return 0;
}

void VCore::DetachObserver(VObserver* removed) {
  for (VObserver*& slot : observer) {
    if (slot == removed) {
      slot = nullptr;
      return;
    }
  }
}

// --- Core ----------------------------------------------------------------------

// The stack's owner is the shell, so that a command finds it as a shell.
VCore::VCore() : stack_(VString(), VString(), static_cast<VShell*>(this)) {}

VCore::~VCore() { std::erase(waiting_, this); }

int VCore::steps_ = 0;
std::vector<VCore*> VCore::waiting_;

void VCore::AfterStep() {
  if (std::find(waiting_.begin(), waiting_.end(), this) == waiting_.end()) waiting_.push_back(this);
}

void VCore::OnStepEnded() {}

int VCore::OnEvent(VEvent*) { return 0; }

// A step of this core runs; after it, whether it keeps members is noted.
struct VCore::Running {
  Running(VCore* core, const VCmd* cmd) : core(core), cmd(cmd) { ++core->running_; }
  ~Running() {
    --core->running_;
    std::vector<VEntity*> members;
    cmd->CollectKept(members);
    if (members.empty())
      core->keepers_.erase(cmd->birth_);
    else
      core->keepers_.insert(cmd->birth_);
  }
  VCore* core;
  const VCmd* cmd;
};

void VCore::CollectKept(VKeptMembers& kept) const {
  auto gather = [this](std::vector<VEntity*>& members) {
    for (const VNode* step = stack_.GetFirst(); step; step = step->GetNext())
      if (auto* cmd = dynamic_cast<const VCmd*>(step)) cmd->CollectKept(members);
  };
  std::vector<VEntity*> members;
  if (running_) {
    gather(members);
  } else {
    // The steps that keep members, in the order of the stack; those dropped
    // from it go, and undone ones a command sets aside wait.
    for (auto at = keepers_.begin(); at != keepers_.end();) {
      auto step = VCmd::Live().find(*at);
      if (step == VCmd::Live().end()) {
        at = keepers_.erase(at);
        continue;
      }
      if (step->second->GetShell() == this) step->second->CollectKept(members);
      ++at;
    }
#ifndef NDEBUG
    std::vector<VEntity*> all;
    gather(all);
    if (all != members) {
      std::fprintf(stderr, "What the steps keep changed while none of them ran.\n");
      std::abort();
    }
#endif
  }
  if (members.empty()) return;
  const VPath path = const_cast<VCore*>(this)->GetPath();
  for (VEntity* member : members) kept.push_back({path, member});
}

VKeptMembers VCore::KeptMembers(VShell* shell) {
  VKeptMembers kept;
  ForEachShell(shell, [&kept](VShell* each) {
    if (auto* core = dynamic_cast<const VCore*>(each)) core->CollectKept(kept);
  });
  return kept;
}

VNamedTargets VCore::KeptNames(VShell* shell) {
  VNamedTargets names;
  ForEachShell(shell, [&names](VShell* each) {
    if (auto* core = dynamic_cast<const VCore*>(each))
      for (const VNode* step = core->stack_.GetFirst(); step; step = step->GetNext())
        if (auto* cmd = dynamic_cast<const VCmd*>(step)) cmd->GetNames(names);
  });
  return names;
}

void VCore::Forget(const VStorage* storage) {
  journals.erase(storage);
  if (tReads.storage == storage) tReads = VReads();
}

VString VCore::UnitMemberPath(const VKeptMember& kept) {
  if (kept.owner.Length() == 0 || kept.owner.Find(u':', 0) >= 0) return VString();
  return kept.owner + VPath::DoubleColon + kept.entity->GetName();
}

VString VCore::GetEditorName() const {
  const VPath path = const_cast<VCore*>(this)->GetPath();
  if (path.Length() == 0) return VString(u"the project editor");
  VStorage* storage = GetStorage();
  auto* entity = storage ? dynamic_cast<VEntity*>(storage->FindTag(path)) : nullptr;
  const VString name = entity ? entity->GetName() : VString(path);
  switch (entity ? entity->GetEntityID() : 0) {
    case IdCLAS:
    case IdVCLA:
      return VString(u"the class editor of %0").Format(name);
    case IdUNIT:
      return VString(u"the unit editor of %0").Format(name);
    case 0:
      return VString(u"the editor of %0").Format(name);
    default:
      return VString(u"the %0 editor of %1").Format(GetEntityIdText(entity), name);
  }
}

void VCore::OnDetach(VHandler*) { delete this; }

// The cores that heard their entity go hear the end of the outermost step;
// one may take another along when it goes.
struct VCore::Open {
  Open() { ++steps_; }
  ~Open() {
    if (--steps_ > 0) return;
    while (!waiting_.empty()) {
      VCore* core = waiting_.back();
      waiting_.pop_back();
      core->OnStepEnded();
    }
  }
};

int VCore::Cmd(VCmd* cmd) {
  cmd->birth_ = cmd->lastRun_ = Ran(0, 1);
  VCmd::Live()[cmd->birth_] = cmd;
  // An editor whose entity the command removes waits for its end: a
  // command refused half-way puts the entity back.
  Open open;
  // The undone steps wait aside: a command that fails leaves them.
  stack_.Try(cmd);
  TellObservers([this, cmd](VObserver* watcher) { watcher->OnRedoCommand(this, cmd); });
  VLogSink* sink = GetLogSink();
  const int logged = sink ? sink->GetCount(0) : 0;
  VStorage* storage = GetStorage();
  VJournal& journal = JournalOf(storage);
  Catch(journal, storage);
  const uint64_t from = StateOf(journal);
  // A command pays for what it changes, not for the project: it changes
  // the texts of its editor's entity, but for a rename, whose references
  // are anywhere (and which alone can make a class no class without asking
  // the class: a unit renamed to the name its super class gives). What its
  // states hold there a later step of it may bring back.
  const bool renames = Renames(cmd);
  const VScope scope = renames ? VScope() : ScopeOf(cmd);
  const bool whole = scope.empty();
  // A class's new super class may leave or take away overrides without
  // their origin in the classes derived from it.
  std::vector<uint64_t> shifts;
  cmd->GetShifts(shifts);
  const VScope classScope = whole || shifts.empty() ? scope : WithDerived(storage, scope);
  VOrigins origins;
  const std::vector<VString> classes = ClassProblems(storage, &origins, classScope);
  // What the editors keep a command leaves as it is, but not what their
  // names name: a member it puts in or takes out may be what they name, and
  // its undo may do again what it took away there.
  VTextNamings namings;
  VPass before;
  if (whole) before = WholePass(this, storage, nullptr, false);
  const VProblems problems = whole ? before.problems : Problems(this, storage, &namings, nullptr, false, scope);
  // What the code of the classes it names has before it, its undo may leave
  // again; a rename reads the classes of its editor's unit.
  const VCodeCheck::VCode codeBefore = VCodeCheck::Errors(
      storage, GetProfile(), whole ? ClassesOfUnits(storage, ScopeOf(cmd)) : ClassesOf(scope));
  int result;
  try {
    Running running(this, cmd);
    result = cmd->Redo();
  } catch (const VException& e) {
    LogFatalError(e);
    result = 0;
  }
  // What it looked at may have gone with the command (an editor whose
  // entity went waits to end).
  const bool there = whole || ScopeOf(cmd) == scope;
  VOrigins originsNow;
  const std::vector<VString> classesNow =
      result && there ? ClassProblems(storage, &originsNow, classScope) : std::vector<VString>();
  if (const VString added = result && renames ? Added(classes, classesNow) : VString(); added.Length()) {
    try {
      Running running(this, cmd);
      cmd->Undo();
    } catch (const VException&) {
    }
    ForgetLog(logged);
    if (Added(classes, ClassProblems(storage)).Length()) LogFatalError(MsgNotTakenBack);
    const VString hint = cmd->GetRedoHint();
    LogError(hint.Length() ? MsgNotDone.Format(hint, added) : added);
    result = 0;
  }
  if (result) {
    NoteResolution(cmd);
    if (there) {
      VTextNamings named;
      VProblems problemsNow;
      if (whole) {
        const VPass after = WholePass(this, storage, nullptr, false);
        problemsNow = after.problems;
        Apart(before, after, namings, named);
      } else {
        problemsNow = Problems(this, storage, &named, nullptr, false, scope);
      }
      NoteNamings(cmd->named_, namings, named);
      cmd->problems_[0] = Gained(Keys(problemsNow), Keys(problems));
      cmd->problems_[1] = Gained(Keys(problems), Keys(problemsNow));
    } else {
      // What it removed may leave names anywhere naming nothing, as its
      // later runs in the same state will again; read as before, with what
      // the editors keep.
      const std::vector<VString> left = Keys(WholePass(this, storage, nullptr, false).problems);
      cmd->problems_[0] = Gained(left, Keys(problems));
      cmd->problems_[1] = Gained(Keys(problems), left);
    }
    cmd->orphans_[0] = Keys(origins);
    cmd->orphans_[1] = Keys(originsNow);
    // What the code of the classes it touched has, a later run of it may
    // leave again; a command pays for the classes it names.
    const std::vector<VString> code =
        whole ? TouchedClasses(storage, before, Versions(storage)) : ClassesOf(scope);
    VCodeCheck::Note(VCodeCheck::Errors(storage, GetProfile(), code), cmd->code_[1]);
    VCodeCheck::Note(codeBefore, cmd->code_[0]);
    Record(journal, storage, cmd->birth_, 1);
    cmd->known_ = true;
    cmd->without_ = from;
    cmd->with_ = StateOf(journal);
  }
  OnCmdDone();
  TellRoot();
  TellObservers([this, cmd](VObserver* watcher) { watcher->OnDoneCommand(this, cmd); });
  if (result) {
    stack_.Commit();
  } else {
    Restamp(journal, storage);
    // Said where the user looks, as a refused undo is.
    VString why = FirstError(logged);
    if (why.Length() == 0) {
      if (VString idle = GetIdleReason(); idle.Length()) {
        why = MsgNotDone.Format(cmd->GetRedoHint(), idle);
        LogError(why);
      }
    }
    stack_.Cancel();
    if (why.Length()) {
      VOnRefused event(why, 1);
      Event(&event);
    }
  }
  return result;
}

VString VCore::FirstError(int from) const {
  VLogSink* sink = GetLogSink();
  for (int i = from; sink && i < sink->GetCount(0); ++i) {
    const VLogItem* item = sink->At(i, 0);
    if (item->GetLogClass() == VLogError::logClass || item->GetLogClass() == VLogFatalError::logClass)
      return item->GetMsg();
  }
  return VString();
}

VString VCore::GetResolution(const VCmd*, std::vector<uint64_t>&) { return VString(); }

void VCore::NoteResolution(VCmd* cmd) {
  // What a step resolved through once it stays tied to: a run against
  // another resolution would give another text.
  std::vector<uint64_t> context;
  cmd->resolvedAs_ = GetResolution(cmd, context);
  cmd->GetContext(context);
  for (uint64_t serial : context)
    if (std::find(cmd->context_.begin(), cmd->context_.end(), serial) == cmd->context_.end())
      cmd->context_.push_back(serial);
  cmd->shifts_.clear();
  cmd->GetShifts(cmd->shifts_);
}

void VCore::Undo() { Step(0); }

void VCore::Redo() { Step(1); }

void VCore::Step(int redo) {
  auto* cmd = dynamic_cast<VCmd*>(redo ? stack_.GetRedo() : stack_.GetUndo());
  if (!cmd) {
    // Nothing to undo or redo (or no command): the stack says so.
    TellObservers([this, redo](VObserver* watcher) {
      if (redo)
        watcher->OnRedoCommand(this, nullptr);
      else
        watcher->OnUndoCommand(this, nullptr);
    });
    try {
      if (redo)
        stack_.Redo();
      else
        stack_.Undo();
    } catch (const VException& e) {
      LogFatalError(e);
    }
    OnCmdDone();
    TellRoot();
    TellObservers([this](VObserver* watcher) { watcher->OnDoneCommand(this, nullptr); });
    return;
  }
  Open open;
  VStorage* storage = GetStorage();
  VJournal& journal = JournalOf(storage);
  Catch(journal, storage);
  const uint64_t from = StateOf(journal);
  // In the state its last run left (undo) or found (redo) a step does again
  // what it did then: nothing is asked before it or checked after it.
  const bool exact = cmd->known_ && from == (redo ? cmd->without_ : cmd->with_);
  const VString others = exact ? VString() : Blockers(cmd, redo, Since);
  // Steps of the other editors redone since a redo's undo went its way:
  // beside them only what would name nothing is checked.
  const VString inOrder = exact ? VString() : Blockers(cmd, redo, InOrder);
  std::vector<VString> supers, problemsUnder;
  if (!exact && Refused(cmd, redo, inOrder, supers)) return;
  // Any other run must not leave the project worse than it finds it.
  bool saved = false;
  VPass before;
  VOrigins origins;
  // The code of the classes of the units it is to change, as it stands.
  VCodeCheck::VCode codeBefore;
  std::vector<VString> erring;
  if (!exact) {
    saved = storage && !storage->IsModified();
    before = WholePass(this, storage, &origins, true);
    const std::vector<VString> classes = ClassesOfUnits(storage, Renames(cmd) ? VScope() : ScopeOf(cmd));
    codeBefore = VCodeCheck::Errors(storage, GetProfile(), classes, &erring);
    problemsUnder = ProblemsUnder(storage, GetPath(), supers);
  }
  TellObservers([this, cmd, redo](VObserver* watcher) {
    if (redo)
      watcher->OnRedoCommand(this, cmd);
    else
      watcher->OnUndoCommand(this, cmd);
  });
  VLogSink* sink = GetLogSink();
  const int logged = sink ? sink->GetCount(0) : 0;
  VString why;
  int result = 0;
  try {
    Running running(this, cmd);
    VCmd::exact_ += exact;
    result = redo ? cmd->Redo() : cmd->Undo();
    VCmd::exact_ -= exact;
  } catch (const VException& e) {
    VCmd::exact_ -= exact;
    why = e;
  }
  if (!result && why.Length() == 0) why = FirstError(logged);
  if (!result && why.Length() == 0) why = GetIdleReason();
  if (!result && why.Length() == 0) why = MsgFailed;
  VOrigins originsNow;
  const VPass after = result && !exact ? WholePass(this, storage, &originsNow, true) : VPass();
  const VProblems& now = after.problems;
  // What the two passes share is the same: only the rest is compared.
  VTextNamings namings, named;
  if (result && !exact) Apart(before, after, namings, named);
  if (result && !exact) {
    // Against the state it finds, even where the one it brings back had
    // them: a delete redone before the value that names its member leaves
    // the value no name to write. Where no editor's steps ran since, what
    // the editors keep follows their own steps back: the project counts.
    if (const VString worse = Worse(before.problems, cmd->problems_[redo], now, others.Length() > 0); worse.Length()) {
      why = MsgLeavesError.Format(worse);
    } else if (const VString orphan = NewOrigin(origins, Joined(cmd->orphans_[redo], OrphansSince(cmd)), originsNow);
               orphan.Length()) {
      why = MsgLeavesError.Format(orphan);
    } else if (const VString another = NamesAnother(namings, named); another.Length()) {
      why = MsgLeavesError.Format(another);
    } else if (const VString other = NamesOtherThanThen(cmd->named_[redo], namings, named, GivesValue(cmd)); other.Length()) {
      why = MsgLeavesError.Format(other);
    }
  }
  // The code of the classes the run touched must not have more errors than
  // before and than the step's own states had there. A class outside the
  // units it was to change is read after the run only: what it had before
  // is not known, and the step may leave there what its own states had.
  VCodeCheck::VCode codeNow;
  if (result && !exact && why.Length() == 0) {
    std::vector<VString> touched = TouchedClasses(storage, before, after);
    for (const VString& cls : erring)
      if (std::find(touched.begin(), touched.end(), cls) == touched.end()) touched.push_back(cls);
    codeNow = VCodeCheck::Errors(storage, GetProfile(), touched);
    if (const VString more = VCodeCheck::More(codeNow, codeBefore, cmd->code_[redo]); more.Length())
      why = MsgLeavesError.Format(more);
  }
  // The steps that set the class's super class and set it back are to be
  // taken back after this one: under none of the super classes they gave
  // may it make the class no class or bring in an override without its
  // origin.
  if (result && why.Length() == 0 && supers.size() &&
      Added(problemsUnder, ProblemsUnder(storage, GetPath(), supers)).Length())
    why = MsgResolvedOtherwise;
  if (why.Length()) {
    // A transaction: what the run changed goes back, with what it and the
    // way back logged. A run that failed changed nothing: a compound takes
    // back the sub-steps it ran.
    bool exactly = exact || !result;
    if (!exactly) {
      TakeBack(cmd, redo);
      exactly = SameTexts(this, storage, before);
    }
    if (exactly) Restamp(journal, storage);
    if (saved && exactly) Unmodify(storage);
    OnCmdDone();
    TellRoot();
    ForgetLog(logged);
    if (!exactly) LogFatalError(MsgNotTakenBack);
    // With no later steps to undo, those undone since lead back to the
    // state an undo left, also after a run that failed; with none of them
    // either, what led here went with its editors or was no step (an
    // Editor store, a unit read again), and the message names the place.
    bool ended = false;
    const VString first = others.Length() ? others : Blockers(cmd, redo, Undone, &ended);
    Refuse(why, redo, first.Length() || !ended ? first : MsgStepsEnded);
    TellObservers([this, cmd](VObserver* watcher) { watcher->OnDoneCommand(this, cmd); });
    return;
  }
  stack_.Move(redo);
  cmd->lastRun_ = Ran(cmd->birth_, redo);
  NoteResolution(cmd);
  // An exact run brings back the state its last run knew: what the texts
  // named then they name again.
  if (!exact) {
    NoteNamings(cmd->named_, redo ? namings : named, redo ? named : namings);
    Merge(cmd->orphans_[redo], Keys(originsNow));
    Merge(cmd->orphans_[!redo], Keys(origins));
    Merge(cmd->problems_[redo], Gained(Keys(before.problems), Keys(now)));
    Merge(cmd->problems_[!redo], Gained(Keys(now), Keys(before.problems)));
    VCodeCheck::Note(codeNow, cmd->code_[redo]);
    VCodeCheck::Note(codeBefore, cmd->code_[!redo]);
  }
  Record(journal, storage, cmd->birth_, redo);
  cmd->known_ = true;
  (redo ? cmd->without_ : cmd->with_) = from;
  (redo ? cmd->with_ : cmd->without_) = StateOf(journal);
  OnCmdDone();
  TellRoot();
  TellObservers([this, cmd](VObserver* watcher) { watcher->OnDoneCommand(this, cmd); });
}

std::vector<const VEntity*> VCore::ScopeOf(const VCmd* cmd) {
  VStorage* storage = GetStorage();
  auto* entity = storage ? dynamic_cast<VEntity*>(storage->FindTag(GetPath())) : nullptr;
  if (!entity) return {};
  // In a unit, the members the command names; in a class, the class.
  std::vector<VString> touched;
  cmd->GetTouched(touched);
  if (entity->GetEntityID() != IdUNIT || touched.empty()) return {entity};
  std::vector<const VEntity*> members;
  for (const VString& name : touched) {
    auto* member = dynamic_cast<VEntity*>(entity->Find(name));
    if (!member) return {entity};
    if (std::find(members.begin(), members.end(), member) == members.end()) members.push_back(member);
  }
  return members;
}

void VCore::Unmodify(VStorage* storage) {
  if (!storage || !storage->GetTree()) return;
  storage->GetTree()->ClearModified();
  for (VUnitEntity* unit = VUnitEntity::FindNext(storage->GetTree(), nullptr); unit;
       unit = VUnitEntity::FindNext(storage->GetTree(), unit))
    unit->SetFileModified(0);
}

void VCore::ForgetLog(int from) {
  VLogSink* sink = GetLogSink();
  if (!sink) return;
  std::set<const VLogItem*> run;
  for (int i = from; i < sink->GetCount(0); ++i) run.insert(sink->At(i, 0));
  sink->Remove(0, [&run](const VLogItem* item) { return run.count(item) > 0; });
}

void VCore::TakeBack(VCmd* cmd, int redo) {
  ++VCmd::back_;
  try {
    Running running(this, cmd);
    if (redo)
      cmd->Undo();
    else
      cmd->Redo();
  } catch (const VException&) {
  }
  --VCmd::back_;
}

void VCore::Refuse(const VString& why, int redo, const VString& others) {
  // A step brings back names it had: another identifier is no way out.
  static const VString another{u" Try another identifier."};
  const VString reason = why.EndsWith(another) ? why.Left(why.Length() - another.Length()) : why;
  VString text = (redo ? MsgCannotRedo : MsgCannotUndo).Format(reason);
  text = text + others;
  LogError(text);
  VOnRefused event(text, redo);
  Event(&event);
}

bool VCore::Refused(VCmd* cmd, int redo, const VString& others, std::vector<VString>& supers) {
  // Nothing another editor could take back first: the step does what it
  // can, and its run says what it can not.
  if (others.Length() == 0) return false;
  VString why;
  try {
    why = cmd->Refusal(redo);
  } catch (const VException& e) {
    why = e;
  }
  VString first = others;
  if (why.Length() == 0) {
    // Steps of another editor made against another resolution of a class
    // than this one's wait for each other in the order they ran.
    first = Blockers(cmd, redo, Clashing, nullptr, cmd->context_);
    if (first.Length() == 0) return false;
    why = MsgResolvedOtherwise;
    // Where the resolution is as the step's last run had it, the steps
    // that changed it changed it back. An undo then goes first where they
    // only set the class's super class: they are taken back after it, and
    // its run is checked under each super class they gave. A redo would
    // run ahead of steps to be redone after it, which no check foresees.
    std::vector<uint64_t> own, ignored;
    cmd->GetContext(own);
    if (!redo && GetResolution(cmd, ignored) == cmd->resolvedAs_ &&
        Blockers(cmd, redo, Clashing, nullptr, own).Length() == 0 && SupersBetween(cmd, supers))
      return false;
    supers.clear();
  }
  Refuse(why, redo, first);
  return true;
}

bool VCore::SupersBetween(const VCmd* cmd, std::vector<VString>& supers) const {
  VStorage* storage = const_cast<VCore*>(this)->GetStorage();
  auto* cls = storage ? dynamic_cast<const VEntity*>(storage->FindTag(GetPath())) : nullptr;
  if (!cls || cls->GetEntityID() != IdCLAS) return false;
  const std::vector<const VCore*> others = OtherCores();
  const std::unordered_map<uint64_t, int> last = WaysSince(cmd->lastRun_);
  for (size_t i = cmd->lastRun_; i < history.size(); ++i) {
    if (last.find(history[i].first)->second == 2) continue;
    const VCmd* step = StepOf(others, history[i].first).second;
    if (!step || !Meets(step->shifts_, cmd->context_)) continue;
    auto* value = dynamic_cast<const VAttrsEnumIfc::VChangeValue*>(step);
    if (!value || value->name.GetTopName() != AttrSuperClass ||
        step->shifts_ != std::vector<uint64_t>{cls->GetSerial()})
      return false;
    for (const VString& super : {value->oldValue, value->newValue})
      if (std::find(supers.begin(), supers.end(), super) == supers.end()) supers.push_back(super);
  }
  return true;
}

VString VCore::Blockers(const VCmd* cmd, int redo, int which, bool* ended,
                        const std::vector<uint64_t>& context) const {
  const bool clashing = which == Clashing;
  // Whether the other editor's step waits for this one or this one for it.
  auto clashes = [&](const VCmd* step) {
    return Meets(step->context_, cmd->shifts_) || Meets(step->shifts_, context);
  };
  const std::vector<const VCore*> others = OtherCores();
  // The runs since this step last ran lead from the state it ran in to
  // this one; a step run an even number of times since is where it was.
  const std::unordered_map<uint64_t, int> last = WaysSince(cmd->lastRun_);
  std::vector<const VCore*> undoFirst, redoFirst;
  for (size_t i = cmd->lastRun_; i < history.size(); ++i) {
    auto [core, step] = StepOf(others, history[i].first);
    auto run = last.find(history[i].first);
    // A step that went with its editor, its runs since not undone.
    if (!step && ended && run->second != 2 && !VCmd::Live().count(history[i].first)) *ended = true;
    // An undo goes back along the steps done since; those undone since went
    // its way. A redo goes back to where its undo left the project; made
    // against another resolution, it waits only for the steps undone since
    // and the commands made since, which keeps the order they ran in.
    if (!step || run->second == 2 || (!redo && run->second == 0 && which != Undone)) continue;
    if ((clashing && !clashes(step)) || (which != Since && redo && run->second == 1 && step->birth_ <= cmd->lastRun_))
      continue;
    auto& first = run->second ? undoFirst : redoFirst;
    if (std::find(first.begin(), first.end(), core) == first.end()) first.push_back(core);
  }
  auto list = [](const std::vector<const VCore*>& cores) {
    VString text;
    for (size_t i = 0; i < cores.size(); ++i)
      text = text + (i == 0 ? VString() : i + 1 == cores.size() ? VString(u" and ") : VString(u", ")) +
             cores[i]->GetEditorName();
    return text;
  };
  VString text;
  if (undoFirst.size()) text = text + MsgUndoFirst.Format(list(undoFirst));
  if (redoFirst.size()) text = text + MsgRedoFirst.Format(list(redoFirst));
  return text;
}

std::vector<VString> VCore::OrphansSince(const VCmd* cmd) const {
  const std::vector<const VCore*> others = OtherCores();
  // The way each step went since, as Blockers counts it.
  std::unordered_map<uint64_t, int> last = WaysSince(cmd->lastRun_);
  std::vector<VString> keys;
  for (size_t i = cmd->lastRun_; i < history.size(); ++i) {
    auto run = last.find(history[i].first);
    if (run == last.end() || run->second == 2) continue;
    const int way = run->second;
    last.erase(run);
    if (const VCmd* step = StepOf(others, history[i].first).second)
      keys.insert(keys.end(), step->orphans_[way].begin(), step->orphans_[way].end());
  }
  return keys;
}

std::vector<const VCore*> VCore::OtherCores() const {
  std::vector<const VCore*> others;
  ForEachShell(const_cast<VCore*>(this), [&](VShell* each) {
    if (auto* core = dynamic_cast<const VCore*>(each); core && core != this) others.push_back(core);
  });
  return others;
}

std::pair<const VCore*, const VCmd*> VCore::StepOf(const std::vector<const VCore*>& cores, uint64_t birth) {
  auto at = VCmd::Live().find(birth);
  auto* core = at != VCmd::Live().end() ? dynamic_cast<const VCore*>(at->second->GetShell()) : nullptr;
  if (!core || std::find(cores.begin(), cores.end(), core) == cores.end()) return {nullptr, nullptr};
  return {core, at->second};
}

void VCore::TellRoot() {
  if (VShell* root = GetRootShell()) root->AfterCommand(this);
}

void VCore::Event(VEvent* event) {
  VHandler::OnEvent(event);
  OnEvent(event);
  TellObservers([this, event](VObserver* watcher) { watcher->OnShellEvent(this, event); });
}

int VCore::Reclaim() {
  int result = VShell::Reclaim();
  if (!result) return 0;
  delete this;
  return result;
}

void VCore::Focus(int) {}

int VCore::CanUndo() const { return stack_.CanUndo(); }

int VCore::CanRedo() const { return stack_.CanRedo(); }

VString VCore::GetUndoHint() const { return stack_.GetUndoHint(); }

VString VCore::GetRedoHint() const { return stack_.GetRedoHint(); }

void VCore::OnCmdDone() {}

VString VCore::GetIdleReason() { return VString(); }
