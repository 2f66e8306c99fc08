// Stand-ins for the translation of engine-written text until the front
// end's contexts over the environment are linked in: constant values are
// taken over as written, and every other translation fails after saying so.
#include "build/VEnvironment.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"

namespace {

const VString kNoTranslation(u"The text of '%0' can not be translated: no translator is available.");

}  // namespace

VStatement* VEnvironment::Translate(const VString&, const VPath& path, const VPath&, int, int, int&) {
  LogInternal(kNoTranslation.Format(path), nullptr);
  return nullptr;
}

void VEnvironment::LoadConstValues(VEntity* target, VEntity* source) {
  for (VValue* value = VValue::FindNext(target, nullptr); value; value = VValue::FindNext(target, value))
    value->SetNumber(1);
  for (VValue* value = VValue::FindNext(source, nullptr); value; value = VValue::FindNext(source, value)) {
    auto* language = dynamic_cast<VEntity*>(GetTag(VPath(value->GetName())));
    if (!language || language->GetEntityID() != IdLANG) continue;
    const VString text = value->GetValue().SimpleTrim();
    if (auto* own = dynamic_cast<VValue*>(target->Find(value->GetName()))) {
      own->SetValue(text);
      own->SetNumber(0);
    } else {
      target->Add(new VValue(value->GetName(), text, 0), nullptr);
    }
  }
}
