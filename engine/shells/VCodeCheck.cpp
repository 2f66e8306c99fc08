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

namespace {

constexpr int kMethods[] = {IdMETH, IdSLOT, IdONGE, IdONSE, 0};

// Translates a class's code once; each translation logs what it finds. A
// translation may move its method among the class's members: the methods
// are taken first.
void Translate(VEnvironment& environment, VEntity* cls) {
  if (cls->GetEnvFlags() & EnvFlags::kInitPending) environment.InitClass(cls);
  std::vector<std::pair<VPath, bool>> methods;
  for (VEntity* method = VEntity::FindNext(cls, kMethods, nullptr); method;
       method = VEntity::FindNext(cls, kMethods, method))
    methods.emplace_back(method->GetPath(), VAttribute::Attribute(method, AttrNative, VString()) == u"true");
  for (const auto& [path, native] : methods) {
    if (native)
      environment.Preprocess(path);
    else
      environment.Translate(path);
  }
}

// Whether the error lies in the class's own code: a member it loads (a
// resource, another class) says its own errors where it is.
bool InClass(const VLogItem* item, const VString& cls) {
  auto* at = dynamic_cast<const VPathLocator*>(item->GetLocator());
  if (!at) return false;
  const VString path(at->GetPath());
  return path == cls || path.StartsWith(cls + u".");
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

}  // namespace

std::map<std::u16string, VCodeCheck::VErrors> VCodeCheck::Errors(VStorage* storage, const VString& profile,
                                                                  const std::vector<VString>& classes) {
  std::map<std::u16string, VErrors> found;
  if (!storage || classes.empty()) return found;
  VLogSink sink;
  VEnvironment environment(storage, profile, &sink);
  try {
    if (!environment.Init()) return found;
    environment.DefineMacro(u"prototyper", u"true");
    environment.DefineMacro(u"composer", u"false");
  } catch (const VException&) {
    return found;
  }
  for (const VString& path : classes) {
    const int from = sink.GetCount(0);
    try {
      VEntity* cls = environment.FindEntity(VPath(path));
      if (cls && cls->GetEntityID() == IdCLAS) Translate(environment, cls);
    } catch (const VException& e) {
      sink.Add(new VLogError(e), -1);
    }
    VErrors errors;
    for (int i = from; i < sink.GetCount(0); ++i) {
      const VLogItem* item = sink.At(i, 0);
      if (item->GetLogClass() != VLogError::logClass && item->GetLogClass() != VLogFatalError::logClass) continue;
      if (!InClass(item, path) || NamesNothing(item->GetMsg())) continue;
      VFound& kind = errors[std::u16string(item->GetMsg().View())];
      if (kind.count++ == 0) kind.first = item->GetMsg();
    }
    if (!errors.empty()) found[std::u16string(path.View())] = std::move(errors);
  }
  return found;
}

VString VCodeCheck::More(const std::map<std::u16string, VErrors>& now,
                         const std::map<std::u16string, VErrors>& before,
                         const std::map<std::u16string, std::map<std::u16string, int>>& own) {
  for (const auto& [cls, errors] : now) {
    const auto was = before.find(cls);
    const auto had = own.find(cls);
    for (const auto& [kind, found] : errors) {
      int allowed = 0;
      if (was != before.end())
        if (auto at = was->second.find(kind); at != was->second.end()) allowed = at->second.count;
      if (had != own.end())
        if (auto at = had->second.find(kind); at != had->second.end()) allowed = std::max(allowed, at->second);
      if (allowed == 0) return found.first;
    }
  }
  return VString();
}

void VCodeCheck::Note(const std::map<std::u16string, VErrors>& errors,
                      std::map<std::u16string, std::map<std::u16string, int>>& into) {
  for (const auto& [cls, kinds] : errors)
    for (const auto& [kind, found] : kinds) {
      int& count = into[cls][kind];
      count = std::max(count, found.count);
    }
}
