/*
 * Expands macros in texts with one profile's settings and finds project entities by the resulting
 * paths. The constructor copies the profile's platform and macros once; the other attributes are
 * read from the storage when asked for. Preprocess hands a context pointing back at the profile to
 * the preprocessor, which asks it for macros and names, and FindEntity expands a text this way
 * before the lookup.
 */
#include "build/VProfile.h"

#include <memory>

#include "foundation/VStream.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VStorage.h"

constinit const VString VProfile::VInvalidProfile::Msg{u"Invalid profile name"};

int VProfile::VPreprocessorContext::FindMacro(const VString& name) { return profile_->IsMacro(name); }

// The name doubles as the default, so a macro the profile does not have comes back as its own
// name.
VString VProfile::VPreprocessorContext::ReplaceMacro(const VString& name) {
  return profile_->ReplaceMacro(name, name);
}

VString VProfile::VPreprocessorContext::GetProfileName() { return profile_->GetProfile(); }

VString VProfile::VPreprocessorContext::GetPlatformName() { return profile_->GetPlatform(); }

VString VProfile::VPreprocessorContext::GetVersionString() { return u"10.00"; }

VProfile::VProfile(VStorage* storage, const VString& profile, VLogSink* sink)
    : storage_(storage), profile_(profile), sink_(sink) {
  // A null storage, a missing entity and one that is not a profile all end in the same exception.
  auto* entity = dynamic_cast<VEntity*>(storage ? storage->FindTag(VPath(profile)) : nullptr);
  if (!entity || entity->GetEntityID() != IdPROF) throw VInvalidProfile();
  platform_ = VAttribute::Attribute(entity, AttrPlatform, VString::Empty);
  for (VEntity* macro = VEntity::FindNext(entity, IdMACR, nullptr); macro;
       macro = VEntity::FindNext(entity, IdMACR, macro)) {
    // A macro without a default value is not taken over, so IsMacro answers 0 for it. The others
    // are copied, which lets DefineMacro change them without touching the project.
    if (auto* value = dynamic_cast<VValue*>(macro->Find(AttrDefault)))
      macros_.Add(new VValue(macro->GetName(), value->GetValue(), 0), nullptr);
  }
}

VProfile::~VProfile() = default;

void VProfile::DefineMacro(const VString& name, const VString& value) {
  if (auto* macro = dynamic_cast<VValue*>(macros_.Find(name)))
    macro->SetValue(value);
  else
    macros_.Add(new VValue(name, value, 0), nullptr);
}

int VProfile::IsMacro(const VString& name) const { return macros_.Find(name) ? 1 : 0; }

VString VProfile::ReplaceMacro(const VString& name, const VString& defaultValue) const {
  auto* macro = dynamic_cast<VValue*>(macros_.Find(name));
  return macro ? macro->GetValue() : defaultValue;
}

VString VProfile::GetAttribute(const VString& name, const VString& defaultValue) const {
  VTag* entity = storage_->FindTag(VPath(profile_));
  return entity ? VAttribute::Attribute(entity, name, defaultValue) : defaultValue;
}

VStream* VProfile::Preprocess(VStream* input, const VPath& path) {
  VPreprocessorContext context(this);
  VPreprocessor preprocessor(&context, sink_, 0);
  VStream* output = preprocessor.Pass(input, path);
  if (output) output->SetPosition(0);
  return output;
}

VString VProfile::Preprocess(const VString& text, const VPath& path) {
  if (text.Find(u'$') < 0) return text.Length() ? text : VString(u" ");
  VMemoryStream input;
  input.WriteString(text);
  input.SetPosition(0);
  std::unique_ptr<VStream> output(Preprocess(&input, path));
  if (!output) return VString();
  VString result = output->ReadString();
  return result.Length() ? result : VString(u" ");
}

VEntity* VProfile::FindEntity(const VString& text, const VPath& scope) {
  VString path = Preprocess(text, scope);
  if (path.Length() == 0) return nullptr;
  // Trimming comes after the expansion, so blanks brought in by a macro are removed too.
  return dynamic_cast<VEntity*>(storage_->FindTag(VPath(path.Trim())));
}

VEntity* VProfile::FindEntity(VTag* tag, const VString& attribute) {
  if (!tag) return nullptr;
  auto* found = dynamic_cast<VAttribute*>(tag->Find(attribute));
  if (!found) return nullptr;
  VPath scope = tag->GetPath();
  scope.Ascend(attribute);
  return FindEntity(found->GetValue(), scope);
}
