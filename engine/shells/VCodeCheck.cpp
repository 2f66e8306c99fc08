#include "shells/VCodeCheck.h"

#include <algorithm>
#include <utility>

#include "build/EnvFlags.h"
#include "build/VEnvironment.h"
#include "foundation/VLogSink.h"
#include "frontend/VVerifierText.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VPathLocator.h"
#include "model/VStorage.h"
#include "shells/VRefactoring.h"
#include "operators/VOperator.h"

namespace {

constexpr int kMethods[] = {IdMETH, IdSLOT, IdONGE, IdONSE, 0};

// Whether the error lies in the class's own code: a member it loads (a
// resource, another class) says its own errors where it is.
bool InClass(const VLogItem* item, const VString& cls) {
  auto* at = dynamic_cast<const VPathLocator*>(item->GetLocator());
  if (!at) return false;
  const VString path(at->GetPath());
  return path == cls || path.StartsWith(cls + u".");
}

// Translates a class's code once, each part apart, and notes from which
// log item on each part logs: the initialization of its members (as an
// empty name) and each method (as its name). Within a part an error may hide what
// follows it, so a part is one place. A translation may move its method
// among the class's members: the methods are taken first.
void Translate(VEnvironment& environment, VLogSink& sink, VEntity* cls,
               std::vector<std::pair<int, VString>>& parts) {
  const auto part = [&](const VString& place, auto&& translate) {
    parts.emplace_back(sink.GetCount(0), place);
    try {
      translate();
    } catch (const VException& e) {
      // Said where it stopped, whatever the exception names.
      sink.Add(new VLogError(e, new VPathLocator(cls->GetPath())), -1);
    }
  };
  if (cls->GetEnvFlags() & EnvFlags::kInitPending) part(VString(), [&] { environment.InitClass(cls); });
  std::vector<std::pair<VPath, bool>> methods;
  for (VEntity* method = VEntity::FindNext(cls, kMethods, nullptr); method;
       method = VEntity::FindNext(cls, kMethods, method))
    methods.emplace_back(method->GetPath(), VAttribute::Attribute(method, AttrNative, VString()) == u"true");
  for (const auto& method : methods) {
    const VPath& path = method.first;
    const bool native = method.second;
    part(path.GetLastScope(), [&] {
      if (native)
        environment.Preprocess(path);
      else
        environment.Translate(path);
    });
  }
}

// The kind of an error: its message without what it quotes.
std::u16string KindOf(const VString& message) {
  std::u16string kind;
  bool quoted = false;
  for (char16_t c : message.View()) {
    if (c == u'\'') {
      quoted = !quoted;
      kind += c;
    } else if (!quoted) {
      kind += c;
    }
  }
  return kind;
}

// Whether the error says that a qualified name names nothing: the check of
// the names sees those, place by place, and a member that can not be loaded
// says why where it is.
bool NamesNothing(const VString& message) {
  static const std::u16string kinds[] = {KindOf(VVerifierText::MsgUnknownDefinition),
                                         KindOf(VVerifierText::MsgUnknownUnitProjectDoesContainUnit)};
  const std::u16string kind = KindOf(message);
  return std::find(std::begin(kinds), std::end(kinds), kind) != std::end(kinds);
}

// The key of a state whose profile did not resolve: nothing of its classes'
// code is known.
const std::u16string kUnresolved;

// The two parts of a class's key: its entity and its name.
std::pair<std::u16string_view, std::u16string_view> PartsOf(const std::u16string& key) {
  const size_t bar = key.find(u'|');
  if (bar == std::u16string::npos) return {key, key};
  return {std::u16string_view(key).substr(0, bar), std::u16string_view(key).substr(bar + 1)};
}

// Calls `each` with what `code` holds of the class of the key: a class is
// the same by its entity or by its name, either making it the same.
template <class Code, class F>
void ForSameClass(const Code& code, const std::u16string& key, F&& each) {
  const auto [entity, name] = PartsOf(key);
  for (const auto& [other, parts] : code) {
    if (other == kUnresolved) continue;
    const auto [otherEntity, otherName] = PartsOf(other);
    if ((entity.size() > 1 && otherEntity == entity) || otherName == name) each(parts);
  }
}

}  // namespace

bool VCodeCheck::VFound::Hides(const VFound& later) const {
  const bool same = member == later.member && (nothing || message == later.message);
  // The initialization says no line, and the order of its members is the
  // environment's: a stop at another member may have hidden any.
  if (line == 0 && column == 0 && later.line == 0 && later.column == 0) return member != later.member || same;
  if (line != later.line ? line < later.line : column < later.column) return true;
  return same && line == later.line;
}

VCodeCheck::VCode VCodeCheck::Errors(VStorage* storage, const VString& profile, const std::vector<VString>& classes,
                                     std::vector<VString>* erring) {
  VCode found;
  if (!storage || classes.empty()) return found;
  // The table of the built-in operators, loaded once: the check runs on
  // the editors' thread alone.
  static VOperators* const operators = [] {
    auto* table = new VOperators();
    LoadInstantOperators(table);
    return table;
  }();
  VLogSink sink{VLogSink::VGathering{}};
  VEnvironment environment(storage, profile, &sink, operators);
  // A profile that does not resolve checks no class: what their code has
  // is not known.
  try {
    if (!environment.Init()) {
      found[kUnresolved];
      return found;
    }
    environment.DefineMacro(u"prototyper", u"true");
    environment.DefineMacro(u"composer", u"false");
  } catch (const VException&) {
    found[kUnresolved];
    return found;
  }
  for (const VString& path : classes) {
    std::vector<std::pair<int, VString>> parts;
    VEntity* cls = nullptr;
    try {
      cls = environment.FindEntity(VPath(path));
    } catch (const VException&) {
      continue;
    }
    if (!cls || cls->GetEntityID() != IdCLAS) continue;
    Translate(environment, sink, cls, parts);
    VErrors errors;
    for (size_t p = 0; p < parts.size(); ++p) {
      const int end = p + 1 < parts.size() ? parts[p + 1].first : sink.GetCount(0);
      for (int i = parts[p].first; i < end; ++i) {
        const VLogItem* item = sink.At(i, 0);
        if (item->GetLogClass() != VLogError::logClass && item->GetLogClass() != VLogFatalError::logClass) continue;
        if (!InClass(item, path)) continue;
        VFound error;
        error.message = item->GetMsg();
        const VString at(static_cast<const VPathLocator*>(item->GetLocator())->GetPath());
        error.member = std::u16string(at.View().substr(path.Length()));
        if (auto* cursor = dynamic_cast<const VCursorLocator*>(item->GetLocator())) {
          error.line = cursor->GetCursor().GetLine();
          error.column = cursor->GetCursor().GetColumn();
        }
        error.nothing = NamesNothing(error.message);
        errors.emplace(std::u16string(parts[p].second.View()), std::move(error));
        break;
      }
    }
    if (errors.empty()) continue;
    if (erring) erring->push_back(path);
    // By the entity, whatever it is called now, and by its name under its
    // unit, whatever the unit is called (a class cut and pasted back is
    // another entity).
    const auto* entity = dynamic_cast<const VEntity*>(storage->FindTag(VPath(path)));
    const std::string serial = entity ? "=" + std::to_string(entity->GetSerial()) : std::string("=");
    found[std::u16string(serial.begin(), serial.end()) + u"|" + std::u16string(VRefactoring::NameKey(storage, path).View())] =
        std::move(errors);
  }
  return found;
}

VString VCodeCheck::More(const VCode& now, const VCode& before, const VKept& own) {
  // Where the state before or one of the step's did not resolve, it hid
  // whatever the code has.
  if (before.count(kUnresolved) || own.count(kUnresolved)) return VString();
  for (const auto& [cls, parts] : now) {
    const std::u16string& key = cls;
    for (const auto& stop : parts) {
      const std::u16string& part = stop.first;
      const VFound& found = stop.second;
      if (found.nothing) continue;
      bool hidden = false;
      ForSameClass(before, key, [&](const VErrors& was) {
        if (auto at = was.find(part); at != was.end() && at->second.Hides(found)) hidden = true;
      });
      ForSameClass(own, key, [&](const std::map<std::u16string, std::vector<VFound>>& had) {
        if (auto at = had.find(part); at != had.end() &&
            std::any_of(at->second.begin(), at->second.end(), [&found](const VFound& f) { return f.Hides(found); }))
          hidden = true;
      });
      if (!hidden) return found.message;
    }
  }
  return VString();
}

void VCodeCheck::Note(const VCode& errors, VKept& into) {
  for (const auto& [cls, parts] : errors) {
    // A state that did not resolve stands as it is.
    if (cls == kUnresolved) {
      into[kUnresolved];
      continue;
    }
    for (const auto& [part, stop] : parts) {
      const VFound& found = stop;
      std::vector<VFound>& kept = into[cls][part];
      const bool known = std::any_of(kept.begin(), kept.end(), [&found](const VFound& f) {
        return f.member == found.member && f.line == found.line && f.column == found.column &&
               f.message == found.message;
      });
      if (!known) kept.push_back(found);
    }
  }
}
