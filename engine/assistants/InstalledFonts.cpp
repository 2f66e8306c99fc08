// The installed font families, from fontconfig.

#include <fontconfig/fontconfig.h>

#include <memory>

#include "assistants/ProjectProviders.h"
#include "foundation/VStringList.h"

namespace {

// unique_ptr calls its deleter only for a pointer that isn't null, so these three need no test of
// their own.
struct VPatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct VObjectSetDeleter {
  void operator()(FcObjectSet* set) const { FcObjectSetDestroy(set); }
};
struct VFontSetDeleter {
  void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

}  // namespace

// Never returns null: when fontconfig can't start or an object can't be created, the list is
// empty. release() hands it to the caller, who then owns it.
VStringList* GetInstalledFontNames() {
  auto names = std::make_unique<VStringList>(0);
  if (!FcInit()) return names.release();
  std::unique_ptr<FcPattern, VPatternDeleter> pattern(FcPatternCreate());
  std::unique_ptr<FcObjectSet, VObjectSetDeleter> objects(FcObjectSetBuild(FC_FAMILY, FC_SCALABLE, nullptr));
  if (!pattern || !objects) return names.release();
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  std::unique_ptr<FcFontSet, VFontSetDeleter> fonts(FcFontList(nullptr, pattern.get(), objects.get()));
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcChar8* family = nullptr;
    // The first family name is the font's own; later ones are translations.
    if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family) continue;
    // family points into the pattern, which belongs to the font set, so the text is converted
    // while fonts is still alive.
    VString name = VString::FromUtf8(reinterpret_cast<const char*>(family));
    // Several fonts can share one family, so a name already listed is passed over.
    if (name.Length() > 0 && names->IndexOf(name) < 0) names->Add(name, nullptr);
  }
  return names.release();
}
