/*
 * Writes a bitmap resource as C code: a declaration in its unit's header, an include line in the
 * unit's source, and a separate file with frames, pixels and clut for each language. EmitResource
 * opens that file and runs EmitBitmapLanguage per language, then EmitBitmapsTable lists the
 * languages. Within a language the frames table comes first, because producing it fills the
 * compressor or the planes that the later blocks are written from. EmitVariantsTable is a separate
 * path that writes the style variants into the unit's source. The functions that drive the builder
 * are templates over its type and signal success with 1 and failure with 0.
 */
#pragma once

#include <memory>
#include <vector>

#include "build/VVariantsTag.h"
#include "BitmapDriver.h"
#include "BitmapFrames.h"
#include "BitmapPixels.h"
#include "BitmapTexts.h"
#include "build/VEmitter.h"
#include "build/VEnvironment.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VPathLocator.h"

// The C code of bitmap resources, written through the builder of a build:
// the builder is the environment of the build and hands out the emitters,
// the code templates and the code metrics.
namespace BitmapEmission {

// Line templates whose placeholders Format fills by position, so a changed text must keep the
// argument order used at its call.
struct Names {
  static const VString Declaration, IncludeComment, Include, Definition, EndOfDefinition, Frames, Frame, Mapping,
      Clut, ClutEmpty, BitmapsTable, Bitmap, LastBitmap, VariantsComment, WithVariants, EndOfWithVariants,
      VariantsOnly, EndOfVariantsOnly, WithoutVariants, Variant, StaticVariant, DescriptionDefault;
};

// The unit of a scope path, and the path without its first "::".
VString UnitOf(const VString& path);
VString JoinedName(const VString& path);
void Comment(VGenerator* generator, const VString& text);
VString Description(VEntity* resource);

// One stored frame's data, as the frames table of a build and the
// prototyper's record give it: the first and second data offsets.
void ProduceFrame(VEnvironment* environment, VMultiFrameBitmap* bitmap, int frame, int format,
                  VFrameCompressor* compressor, VMemoryStream* plane1, VMemoryStream* plane2, VPalette* palette,
                  void* context, int& offset, int& offset2);
// The frames table: each stored frame's opaque area and data offsets.
void EmitBitmapFrames(VEnvironment* environment, VGenerator* body, VMultiFrameBitmap* bitmap, int format,
                      VFrameCompressor* compressor, VMemoryStream* plane1, VMemoryStream* plane2, VPalette* palette,
                      void* context, int& metric);
// The mapping line and, with repeated frames, the frame index table; returns its bytes.
int EmitBitmapMapping(VGenerator* body, VMultiFrameBitmap* bitmap, const VString& name, const VString& language);

// Headers are cleaned among the source files too, because EmitResource creates its "_name.h" files
// through the source emitter.
template <class Builder>
void CleanPatterns(Builder* builder) {
  builder->CleanSrcFiles(u"*" + builder->GetSrcFilesExtension());
  builder->CleanIncFiles(u"*.h");
  builder->CleanSrcFiles(u"*.h");
}

// Lists the language variants with the default one at the end, wherever it stands in the input,
// and closes the list with the LastBitmap line. For Default, German, French the rows are German,
// French, Default, and the metric grows by 8 * 3 = 24. Without a default, the last other language
// takes the LastBitmap line instead.
template <class Builder>
void EmitBitmapsTable(Builder* builder, VGenerator* body, const VString& name, const VStringVector& languages) {
  body->SoftNewLine(1);
  body->Put(Names::BitmapsTable.Format(name));
  body->Indent(2);
  bool withDefault = false;
  std::vector<VString> others;
  for (int i = 0; i < languages.GetSize(); ++i) {
    if (languages.Get(i) == AttrDefault)
      withDefault = true;
    else
      others.push_back(languages.Get(i));
  }
  for (size_t i = 0; i < others.size(); ++i) {
    const bool last = !withDefault && i + 1 == others.size();
    body->Put((last ? Names::LastBitmap : Names::Bitmap).Format(name, others[i]));
  }
  if (withDefault) body->Put(Names::LastBitmap.Format(name, AttrDefault));
  body->Indent(-2);
  builder->AddCodeMetric(8 * static_cast<int>(others.size() + (withDefault ? 1 : 0)), 4);
}

// Writes the frames, mapping, pixel and clut blocks of one language, in that order. Returns 0
// after a failed load or conversion, and the caller then gives up the whole resource.
template <class Builder>
int EmitBitmapLanguage(Builder* builder, VGenerator* body, VEntity* resource, const VString& name,
                       const VString& language, void* context) {
  const VString path = resource->GetPath();
  std::unique_ptr<VMultiFrameBitmap> bitmap(BitmapFrames::LoadBitmapResource(builder, resource, language));
  // GetDriverFormat accepts a null bitmap and answers dfNative, which is why the null check can
  // follow it.
  const int format = BitmapFrames::GetDriverFormat(builder, resource, language, bitmap.get());
  if (!bitmap) return 0;
  std::unique_ptr<VPalette> palette;
  try {
    VFrameCompressor compressor;
    VMemoryStream plane1(4096), plane2(4096), clut(4096);
    // The driver's own variant stays in place for the native format; the three other formats
    // replace it with a fixed name.
    VString variant = BitmapDriver::GetDriverVariant();
    if (format == BitmapFrames::dfRGB565) variant = u"KV_DRIVER_VARIANT_RGB565";
    if (format == BitmapFrames::dfAlpha8) variant = u"KV_DRIVER_VARIANT_ALPHA8";
    if (format == BitmapFrames::dfIndex8) variant = u"KV_DRIVER_VARIANT_INDEX8";
    body->SoftNewLine(1);
    body->Put(Names::Frames.Format(name, language, variant, VString::Int(bitmap->frameWidth),
                                   VString::Int(bitmap->frameHeight), VString::Int(bitmap->frameDelay)));
    // The palette must exist before the frames are produced, as it is handed to them. For the
    // other formats it stays null.
    if (format == BitmapFrames::dfIndex8)
      palette.reset(BitmapDriver::CreateBitmapPalette(builder, path, language, bitmap.get()));
    if (bitmap->noOfDistinctFrames > 100)
      builder->LogInformation(BitmapTexts::ManyFrames.Format(path, language, VString::Int(bitmap->noOfDistinctFrames)),
                              VPathLocator::New(VPath(path)));
    int metric = 0;
    body->Indent(2);
    // This call puts the frame data into the compressor or the planes while it writes the table.
    // The clut and pixel steps below test and read those buffers, so they cannot move above it.
    EmitBitmapFrames(builder, body, bitmap.get(), format, &compressor, &plane1, &plane2, palette.get(), context,
                     metric);
    body->Indent(-2);
    body->Indent(2);
    metric += EmitBitmapMapping(body, bitmap.get(), name, language);
    body->Indent(-2);
    builder->AddCodeMetric(metric, 0);
    if (format == BitmapFrames::dfIndex8) {
      // Whether the compressor received any data decides the clut's layout here, and the same test
      // selects the pixel block further down, so the two agree.
      if (compressor.GetSize(0) > 0)
        BitmapDriver::StoreCompressedClut(&clut, palette.get());
      else
        BitmapDriver::StoreDirectClut(builder, &clut, palette.get());
    }
    // The pixel bytes are counted under a metric of their own, opened while the one from
    // EmitResource is still running. It is closed before the clut bytes are added.
    builder->InitCodeMetric(path, u"Bitmap Resource Pixel");
    int pixels = 0;
    if (compressor.GetSize(0) > 0) {
      pixels = BitmapPixels::EmitCompressedPixels(body, &compressor, bitmap->orientation, name, language);
    } else {
      // RGB565 pixels take 16 bits, Alpha8 and Index8 pixels 8, and the driver states the width
      // for native ones. EmitDirectPixels uses the width for both the block's name and the dump's
      // word size.
      const int bits1 = format == BitmapFrames::dfRGB565 ? 16
                        : format == BitmapFrames::dfNative ? BitmapDriver::GetNativeBitsPerPixel()
                                                           : 8;
      // Zero for the non-native formats, which gives a second block no width suffix.
      const int bits2 = format == BitmapFrames::dfNative ? BitmapDriver::GetNativeBitsPerPixel2() : 0;
      pixels = BitmapPixels::EmitDirectPixels(body, &plane1, bits1, &plane2, bits2, bitmap->orientation, name,
                                              language);
    }
    builder->AddCodeMetric(pixels, 0);
    builder->DoneCodeMetric();
    body->SoftNewLine(1);
    if (format == BitmapFrames::dfIndex8) {
      body->Put(Names::Clut.Format(name, language));
      body->Indent(2);
      // The dump counts 32-bit words, hence the division: a clut of 1024 bytes is written as 256
      // words.
      body->PutHexDump32(clut.GetMemory(), clut.GetSize() / 4, 0, 0, 0);
      body->NewLine();
      body->Indent(-2);
      builder->AddCodeMetric(clut.GetSize(), 0);
    } else {
      // A language without a palette still gets a clut line, counted as 4 bytes.
      body->Put(Names::ClutEmpty.Format(name, language));
      builder->AddCodeMetric(4, 0);
    }
    return 1;
  } catch (const VException& error) {
    // Errors from the palette, the compressor or the frame producers end here, and the smart
    // pointers release the bitmap and the palette. A failed load has already been logged by
    // LoadBitmapResource and does not pass through this handler.
    builder->LogFatalError(BitmapTexts::ConversionFailure.Format(path, language, error), VPathLocator::New(VPath(path)));
    return 0;
  }
}

// Emits the declaration, the include line and the resource file. Both the head and the foot
// template must have content; otherwise it returns 0 before any emitter is requested.
template <class Builder>
int EmitResource(Builder* builder, VEntity* resource, void* context) {
  const VString head = builder->GetTemplate(u"head");
  const VString foot = head.Length() ? builder->GetTemplate(u"foot") : VString();
  if (head.Length() == 0 || foot.Length() == 0) return 0;
  const VString path = resource->GetPath();
  const VString unit = UnitOf(path);
  const VString name = JoinedName(path);
  const VStringVector languages = builder->GetLanguagesOf(resource, 0);
  const VString description = Description(resource);

  VGenerator* header = builder->GetIncEmitter(unit + u".h")->GetSection(VEmitter::secForwards);
  header->SoftNewLine(1);
  Comment(header, description);
  header->Put(Names::Declaration.Format(name));
  // A resource without languages of its own still succeeds with just the declaration, as it may
  // consist of variants, which EmitVariantsTable writes.
  if (languages.GetSize() == 0) return 1;

  const VString file = u"_" + name + u".h";
  VGenerator* source = builder->GetSrcEmitter(unit + builder->GetSrcFilesExtension())->GetSection(VEmitter::secBody);
  // The pixel file is a header by its extension but belongs to the source files, since the unit's
  // source includes it.
  VEmitter* emitter = builder->GetSrcEmitter(file);
  source->SoftNewLine(1);
  Comment(source, Names::IncludeComment.Format(path));
  // The file as the builder names it: with the profile's output prefix.
  source->Put(Names::Include.Format(emitter->GetFile().GetShortPath()));

  emitter->GetSection(VEmitter::secHead)->Put(head);
  emitter->GetSection(VEmitter::secHead)->NewLine();
  // Head, body and foot are separate sections of the emitter, so the foot can be filled before the
  // body has any content.
  VGenerator* foot6 = emitter->GetSection(VEmitter::secFoot);
  foot6->NewLine();
  foot6->Put(foot);
  foot6->NewLine();
  VGenerator* body = emitter->GetSection(VEmitter::secBody);
  body->SoftNewLine(1);
  Comment(body, description);
  body->Put(Names::Definition.Format(name));
  body->SoftNewLine(0);
  body->Indent(2);
  builder->InitCodeMetric(path, u"Bitmap Resource");
  builder->AddCodeMetric(52 + name.Length() + 1, 24);
  for (int i = 0; i < languages.GetSize(); ++i) {
    // The first language that fails stops the resource, so no bitmaps table is written that would
    // name a missing variant. The metric opened above has to be closed on this path too.
    if (!EmitBitmapLanguage(builder, body, resource, name, languages.Get(i), context)) {
      builder->DoneCodeMetric();
      return 0;
    }
  }
  EmitBitmapsTable(builder, body, name, languages);
  body->Indent(-2);
  body->Put(Names::EndOfDefinition.Format(name));
  builder->DoneCodeMetric();
  // The call is compiled in just for builder types that have a CompleteEmitter taking this
  // emitter; other builders skip it without needing a stub.
  if constexpr (requires { builder->CompleteEmitter(emitter); }) builder->CompleteEmitter(emitter);
  return 1;
}

// The slots of a variants table: 0 to 31 by style, 32 the variant without
// styles. A slot beyond the profile's styles has no style name and is
// skipped; a variant in slot 33 stands in for an empty slot 32.
template <class Builder>
int EmitVariantsTable(Builder* builder, VEntity* resource) {
  const VString path = resource->GetPath();
  builder->InitCodeMetric(path, u"Bitmap Resource");
  builder->AddCodeMetric(12, 8);
  const VStringVector& styles = builder->GetStyles();
  const VStringVector variants = builder->GetVariantsOf(resource);
  const VStringVector languages = builder->GetLanguagesOf(resource, 0);
  VEmitter* emitter = builder->GetSrcEmitter(UnitOf(path) + builder->GetSrcFilesExtension());
  VGenerator* source = emitter->GetSection(VEmitter::secBody);
  source->SoftNewLine(1);
  Comment(source, Names::VariantsComment.Format(path));

  struct Entry {
    int style;  // -1 for the static entry
    VString variant;
  };
  // Collected before anything is written, because the opening line depends on whether there are
  // entries. Style entries keep slot order and the static one comes last.
  std::vector<Entry> entries;
  const int count = variants.GetSize();
  // The loop ends at the first slot that is not a style slot. With three styles and slots 0, 2 and
  // 5 filled, 0 and 2 become entries while 5 is dropped, so styles.Get below stays within range.
  for (int i = 0; i < count && VVariantsTag::IsStyleSlot(i); ++i)
    if (variants.Get(i).Length() && i < styles.GetSize()) entries.push_back({i, variants.Get(i)});
  const VString fixed = VVariantsTag::GetStatic(variants);
  if (fixed.Length()) entries.push_back({-1, fixed});

  const VString name = JoinedName(path);
  const bool own = languages.GetSize() > 0;
  // The form without variants is complete in one line and gets no closing line. With entries, the
  // opening and closing lines must both be chosen by the same flag, which tells whether the
  // resource also has bitmaps of its own.
  if (entries.empty())
    source->Put(Names::WithoutVariants.Format(name));
  else
    source->Put((own ? Names::WithVariants : Names::VariantsOnly).Format(name));
  source->Indent(2);
  for (const Entry& entry : entries) {
    // The variant may live in another unit, so its path is imported before its joined name appears
    // in the table.
    emitter->AddImport(VPath(entry.variant));
    const VString variant = JoinedName(entry.variant);
    if (entry.style < 0)
      source->Put(Names::StaticVariant.Format(variant));
    else
      source->Put(Names::Variant.Format(styles.Get(entry.style), variant));
  }
  source->Indent(-2);
  if (!entries.empty()) source->Put((own ? Names::EndOfWithVariants : Names::EndOfVariantsOnly).Format(name));
  builder->AddCodeMetric(8 * static_cast<int>(entries.size()), 4 * static_cast<int>(entries.size()));
  builder->DoneCodeMetric();
  return 1;
}

// Imports the unit rather than the resource, so resources that share a unit lead to the same
// import path.
inline int EmitImportResource(VEntity* resource, VEmitter* emitter) {
  emitter->AddImport(VPath(UnitOf(resource->GetPath())));
  return 1;
}

}  // namespace BitmapEmission
