/*
 * Connects property rows with their assistants. It fills the popup and dialog registries under the
 * keys of property types and installs two hooks in the properties list: one tells which kind of
 * assistant a type has, the other opens it. Both hooks form the key with GetProviderType, so
 * opening finds the entry that the lookup found. Registration has to run before the first lookup,
 * since an empty registry answers that there is no assistant.
 */
#include "assistants/VInspectorAssistants.h"

#include <initializer_list>

#include "assistants/Assistants.h"
#include "assistants/VAssistants.h"
#include "assistants/VColorAssistant.h"
#include "assistants/VDlgAssistants.h"
#include "assistants/VListAssistant.h"
#include "inspector/VPropertiesList.h"

namespace {
void AddLists(VAssistantProvider provider, int checkable, std::initializer_list<const char16_t*> keys) {
  // Each key needs its own object, as the registry owns its entries one by one and sorts them by
  // name; only the provider is shared. Add refuses a key that is already there and deletes the
  // newcomer, so the first registration stays.
  for (const char16_t* key : keys) PopupAssistants.Add(new VListAssistant(key, provider, checkable));
}

void AddColor(VAssistantProvider provider, const char16_t* key) {
  PopupAssistants.Add(new VColorAssistant(key, provider));
}

// The keys of one call share an identifier and with it one remembered folder in the settings.
// QUuid turns malformed text into a null identifier, so choosers with mistyped ones would all
// share a single entry.
void AddFolders(const char* guid, std::initializer_list<const char16_t*> keys) {
  for (const char16_t* key : keys) DialogAssistants.Add(new VDirDlgAssistant(key, QUuid(guid)));
}

// The filter alternates display names and patterns, separated by commas. A comma inside a name
// would shift all pairs after it.
void AddFiles(const char16_t* filter, const char* guid, std::initializer_list<const char16_t*> keys) {
  for (const char16_t* key : keys) DialogAssistants.Add(new VFileDlgAssistant(key, filter, QUuid(guid)));
}

// Find compares whole keys, so each spelling a row can ask for needs its own entry: "class" and
// "Class" are listed apart, as are "bool" and "§bool". The number after the provider is 1 where
// the list has ticks for several values and 0 where one entry is chosen.
void RegisterPopups() {
  AddLists(AssistantRefToProvider, 0, {u"^", u"^enum"});
  AddLists(AssistantRefToObjectProvider, 0, {u"^object"});
  AddLists(AssistantBoolProvider, 0,
           {u"bool", u"§bool", u"Verbose", u"CleanOutputDirectories", u"Obfuscation", u"ColorPremultipliedAlpha",
            u"Split", u"Native", u"MultiLingual", u"Resources::Font.Bold", u"Resources::Font.Italic",
            u"Resources::Font.Kerning", u"Is64BitCPU"});
  AddLists(AssistantLanguageProvider, 0, {u"language", u"§language"});
  AddLists(AssistantStylesProvider, 1, {u"styles", u"§styles"});
  AddLists(AssistantEnumItemProvider, 0, {u"enum", u"§enum"});
  AddLists(AssistantSetItemProvider, 1, {u"set", u"§set"});
  AddLists(AssistantClassProvider, 0, {u"class", u"Class", u"SuperClass"});
  AddLists(AssistantObjectProvider, 0, {u"object"});
  AddLists(AssistantSlotProvider, 0, {u"slot"});
  AddLists(AssistantStringProvider, 0, {u"string"});
  // Both keys open the same kind of popup and differ only in the provider. If that gives no
  // entries, the mode buttons hide and the picker remains.
  AddColor(AssistantColorProvider, u"color");
  AddColor(AssistantEmptyProvider, u"§color");
  AddLists(AssistantScreenOrientationProvider, 0, {u"ScreenOrientation"});
  AddLists(AssistantBitmapsModeProvider, 0, {u"ModeOfBitmapResources"});
  AddLists(AssistantStringsModeProvider, 0, {u"ModeOfStringConstants"});
  // The pixel format is part of the key, so each format can have its own channel orders; RGBA8888
  // and RGBA4444 share a provider.
  AddLists(AssistantColorChannelsRGBAXXXProvider, 0, {u"ColorChannelsOrder.RGBA8888", u"ColorChannelsOrder.RGBA4444"});
  AddLists(AssistantColorChannelsRGB565A8Provider, 0, {u"ColorChannelsOrder.RGB565A8"});
  AddLists(AssistantColorChannelsRGB555A8Provider, 0, {u"ColorChannelsOrder.RGB555A8"});
  AddLists(AssistantColorChannelsLumA44Provider, 0, {u"ColorChannelsOrder.LumA44"});
  AddLists(AssistantColorChannelsYUVAXXXXProvider, 0, {u"ColorChannelsOrder.YUVA8888"});
  AddLists(AssistantColorChannelsRGB565Provider, 0, {u"ColorChannelsOrderOfRGB565"});
  AddLists(AssistantGeneratorProvider, 1, {u"Generator"});
  AddLists(AssistantTypeProvider, 0, {u"Type"});
  AddLists(AssistantResClassProvider, 0, {u"ResourceClass"});
  AddLists(AssistantConstTypeProvider, 0, {u"ConstantType"});
  AddLists(AssistantVariantCondProvider, 1, {u"VariantCond"});
  AddLists(AssistantVariantOfClassProvider, 0, {u"VariantOfvclass"});
  AddLists(AssistantVariantOfResourceProvider, 0, {u"VariantOfvresource"});
  AddLists(AssistantVariantOfConstProvider, 0, {u"VariantOfvconst"});
  AddLists(AssistantVariantOfAutoObjectProvider, 0, {u"VariantOfvautoobject"});
  // A qualified key is matched whole as well: nothing falls back to the part after the dot.
  AddLists(AssistantFontQualityProvider, 0, {u"Resources::Font.Quality"});
  AddLists(AssistantFontHeightModeProvider, 0, {u"Resources::Font.HeightMode"});
  AddLists(AssistantFontNameProvider, 0, {u"Resources::Font.FontName"});
  AddLists(AssistantBitmapFormatProvider, 0, {u"Resources::Bitmap.Format"});
  AddLists(AssistantBitmapDitheringProvider, 0, {u"Resources::Bitmap.Dithering"});
  AddLists(AssistantBitmapModeProvider, 0, {u"Resources::Bitmap.Mode"});
  AddLists(AssistantPlatformProvider, 0, {u"PlatformPackage"});
  AddLists(AssistantApplicationClassProvider, 0, {u"ApplicationClass"});
}

void RegisterDialogs() {
  AddFolders("{AD051FB0-2672-44E2-970E-84E1816BDED9}", {u"Directory"});
  AddFolders("{03A92240-216A-48EA-8E19-68F69D5A392D}",
             {u"OutputDirectory", u"OutputSrcDirectory", u"OutputIncDirectory", u"OutputResDirectory"});
  // GetDialogFilter turns this text into "CLUT files (*.txt);;All Files (*)".
  AddFiles(u"CLUT files (*.txt),*.txt,All Files (*.*),*.*", "{3F11186B-CDD0-43B4-9034-A82BBCCE1075}", {u"Clut"});
  // Post-processing runs shell scripts here.
  AddFiles(u"Shell scripts (*.sh),*.sh,Batch files (*.bat;*.cmd),*.bat;*.cmd,Executable files (*.exe),*.exe,"
           u"All files (*.*),*.*",
           "{68B4D8EC-8264-4D8B-994B-1D62865622F7}", {u"PostProcess"});
  // Every format the image readers take.
  AddFiles(u"Image files (*.png;*.jpg;*.jpeg;*.gif;*.bmp),*.png;*.jpg;*.jpeg;*.gif;*.bmp,"
           u"Motion JPG files (*.avi;*.mjpeg),*.avi;*.mjpeg,All files (*.*),*.*",
           "{76BA94B0-00B1-47ED-BE24-A6D1B6CB62A6}", {u"Resources::Bitmap.FileName", u"Resources::Bitmap.AlphaName"});
  // Text files as for "Clut", but under another identifier, so the two choosers remember their
  // folders separately.
  AddFiles(u"Font Ranges files (*.txt),*.txt,All files (*.*),*.*", "{0D26642D-4BC7-4B7C-9C7D-9B45713129C6}",
           {u"Resources::Font.Ranges"});
}
}  // namespace

void RegisterInspectorAssistants() {
  static bool registered = false;
  // A second pass would only build assistants for Add to refuse and delete. The hooks below are
  // set on each call.
  if (!registered) {
    registered = true;
    RegisterPopups();
    RegisterDialogs();
  }
  auto& hooks = VPropertiesListEx::GetAssistantHooks();
  hooks.lookup = LookupInspectorAssistant;
  hooks.open = OpenInspectorAssistant;
}

int LookupInspectorAssistant(const VString& type, VShell* shell) {
  const VString key = GetProviderType(shell, type);
  // Popups are asked first, so a key in both registries would count as a list; 0 means that the
  // row has no assistant.
  if (PopupAssistants.Find(key)) return VPropertyRow::ListAssistant;
  if (DialogAssistants.Find(key)) return VPropertyRow::DialogAssistant;
  return 0;
}

void OpenInspectorAssistant(int kind, QLineEdit* edit, const VString& type, const VPath& scope, VShell* shell) {
  const VString key = GetProviderType(shell, type);
  // Any kind but DialogAssistant selects the popups, so kind should be what the lookup returned
  // for this type.
  VAssistants& registry = kind == VPropertyRow::DialogAssistant ? DialogAssistants : PopupAssistants;
  // The registry keeps the assistant, and the same object serves all rows with this key. The type
  // goes in as the text argument: the colour popup hands it to its provider, the path choosers
  // ignore it. An unknown key opens nothing.
  if (VAssistant* assistant = registry.Find(key)) assistant->Open(edit, type, scope, shell);
}
