/*
 * Writes the C source text of bitmap resources as calls of KV_ macros, and has the frame data
 * behind them produced. EmitBitmapFrames walks the distinct frames; for each, ProduceFrame
 * compresses or stores the pixels in the wanted format and hands back the offsets that go into the
 * frame's macro line. EmitBitmapMapping then writes the table that leads from frame numbers to
 * distinct frames. Both also report a size in bytes, one by adding to a metric, the other as its
 * result. The remaining functions derive names and comment texts from a resource and its path.
 */
#include "BitmapEmission.h"

namespace BitmapEmission {

// The templates are constinit, so they are ready before any dynamic initialisation runs and can be
// used from other static objects. Format fills %0, %1 and so on in the order of its arguments.
constinit const VString Names::Declaration{u"KV_DECLARE_BITMAP_RES( %0 )\n"};
constinit const VString Names::IncludeComment{u"Include a file containing the bitmap resource : '%0'"};
constinit const VString Names::Include{u"#include \"%0\"\n"};
constinit const VString Names::Definition{u"KV_DEFINE_BITMAP_RES( %0 )\n"};
constinit const VString Names::EndOfDefinition{u"KV_END_OF_BITMAP_RES( %0 )\n"};
constinit const VString Names::Frames{u"KV_BITMAP_FRAMES( %0, %1, %2, %3, %4, %5 )\n"};
// The 0x prefix is part of the template, so the offsets must come as bare hex digits. There is no
// line end here because EmitBitmapFrames puts the comma and the new line between frames.
constinit const VString Names::Frame{u"KV_BITMAP_FRAME( %0, %1, %2, %3, 0x%4, 0x%5 )"};
constinit const VString Names::Mapping{u"KV_BITMAP_MAPPING( %0, %1 )"};
constinit const VString Names::Clut{u"KV_BITMAP_CLUT( %0, %1 )\n"};
constinit const VString Names::ClutEmpty{u"KV_BITMAP_CLUT_EMPTY( %0, %1 )\n"};
constinit const VString Names::BitmapsTable{u"KV_BITMAPS_TABLE( %0 )\n"};
// Entries of the table end in a comma except the last, which takes LastBitmap instead.
constinit const VString Names::Bitmap{u"KV_BITMAP( %0, %1 ),\n"};
constinit const VString Names::LastBitmap{u"KV_BITMAP( %0, %1 )\n"};
constinit const VString Names::VariantsComment{u"Table with links to derived variants of the bitmap resource : '%0'"};
constinit const VString Names::WithVariants{u"KV_DEFINE_RES_WITH_VARIANTS( %0 )\n"};
constinit const VString Names::EndOfWithVariants{u"KV_END_OF_RES_WITH_VARIANTS( %0 )\n"};
constinit const VString Names::VariantsOnly{u"KV_DEFINE_RES_VARIANTS_ONLY( %0 )\n"};
constinit const VString Names::EndOfVariantsOnly{u"KV_END_OF_RES_VARIANTS_ONLY( %0 )\n"};
constinit const VString Names::WithoutVariants{u"KV_RES_WITHOUT_VARIANTS( %0 )\n"};
constinit const VString Names::Variant{u"KV_RES_VARIANT( %0, %1 ),\n"};
constinit const VString Names::StaticVariant{u"KV_STATIC_RES_VARIANT( %0 ),\n"};
constinit const VString Names::DescriptionDefault{u"Bitmap resource : '%0'"};

// "Core::Logo" gives "Core"; a path without "::" comes back whole.
VString UnitOf(const VString& path) {
  const int separator = path.Find(u"::");
  return separator < 0 ? path : path.Left(separator);
}

// Takes out one separator: in "Core::Logo" it is at 4, so the left 4 units and the 10 - 4 - 2 = 4
// units from position 6 make "CoreLogo".
VString JoinedName(const VString& path) {
  const int separator = path.Find(u"::");
  return separator < 0 ? path : path.Left(separator) + path.Middle(separator + 2, path.Length() - separator - 2);
}

void Comment(VGenerator* generator, const VString& text) { generator->PutBlock(text, u"/* ", u" */\n"); }

// An empty description counts as a missing one; both give the default text with the resource's
// path.
VString Description(VEntity* resource) {
  const VString text = VAttribute::Attribute(resource, AttrDescription, VString());
  return text.Length() ? text : Names::DescriptionDefault.Format(resource->GetPath());
}

// Which arguments matter depends on the case: the compressor only for compressed bitmaps, the
// plane streams only for uncompressed ones, the palette only for Index8 and the context only for
// the native format.
void ProduceFrame(VEnvironment* environment, VMultiFrameBitmap* bitmap, int frame, int format,
                  VFrameCompressor* compressor, VMemoryStream* plane1, VMemoryStream* plane2, VPalette* palette,
                  void* context, int& offset, int& offset2) {
  using namespace BitmapFrames;
  using namespace BitmapDriver;
  // Only the native format has a second plane; for the others offset2 stays 0 and is emitted as
  // such.
  offset = 0, offset2 = 0;
  const bool compressed = bitmap->compressed != 0;
  switch (format) {
    case dfIndex8:
      offset = compressed ? CompressIndex8Frame(compressor, bitmap, frame, palette)
                          : StoreIndex8Frame(environment, plane1, bitmap, frame, palette);
      break;
    case dfAlpha8:
      offset = compressed ? CompressAlpha8Frame(compressor, bitmap, frame) : StoreAlpha8Frame(plane1, bitmap, frame);
      break;
    case dfRGB565:
      offset = compressed ? CompressRGB565Frame(compressor, bitmap, frame)
                          : StoreRGB565Frame(environment, plane1, bitmap, frame);
      break;
    // Every format code not named above is treated as native.
    default:
      if (compressed) {
        // Compressed, both planes go through the same compressor, one after the other;
        // uncompressed, each plane has a stream of its own.
        offset = CompressNativeFrame(compressor, bitmap, frame, context);
        offset2 = CompressNativeFrame2(compressor, bitmap, frame, context);
      } else {
        offset = StoreNativeFrame(environment, plane1, bitmap, frame, context);
        offset2 = StoreNativeFrame2(environment, plane2, bitmap, frame, context);
      }
      break;
  }
}

void EmitBitmapFrames(VEnvironment* environment, VGenerator* body, VMultiFrameBitmap* bitmap, int format,
                      VFrameCompressor* compressor, VMemoryStream* plane1, VMemoryStream* plane2, VPalette* palette,
                      void* context, int& metric) {
  // Repeated frames are not produced again; the mapping table refers to the distinct ones.
  for (int n = 0; n < bitmap->noOfDistinctFrames; ++n) {
    const VRect area = bitmap->GetOpaqueArea(n);
    // The separator goes before each frame but the first, so three frames get two commas and none
    // trails.
    if (n > 0) {
      body->Put(u",");
      body->NewLine();
    }
    int offset = 0, offset2 = 0;
    ProduceFrame(environment, bitmap, n, format, compressor, plane1, plane2, palette, context, offset, offset2);
    // The macro takes left, top, width and height of the opaque area, then both offsets with eight
    // digits: 256 appears as 0x00000100.
    body->Put(Names::Frame.Format(VString::Int(area.left), VString::Int(area.top),
                                  VString::Int(area.Width()), VString::Int(area.Height()),
                                  VString::Hex(static_cast<unsigned>(offset), 8),
                                  VString::Hex(static_cast<unsigned>(offset2), 8)));
    // Adds to the caller's total without resetting it; three frames add 72.
    metric += 24;
  }
  body->NewLine();
}

int EmitBitmapMapping(VGenerator* body, VMultiFrameBitmap* bitmap, const VString& name, const VString& language) {
  int bytes = 0;
  body->Put(Names::Mapping.Format(name, language));
  body->NewLine();
  // Without repeated frames, or without an index, only the macro line is written and the result is
  // 0.
  if (bitmap->noOfFrames > bitmap->noOfDistinctFrames && bitmap->frameIndex) {
    std::vector<uint16_t> table;
    // Entries are cut to 16 bits, so the distinct frame numbers must stay below 65536.
    for (int i = 0; i < bitmap->noOfFrames; ++i) table.push_back(static_cast<uint16_t>(bitmap->frameIndex[i]));
    body->Indent(2);
    body->PutHexDump16(table.data(), static_cast<int>(table.size()), 1, 0);
    body->Indent(-2);
    body->NewLine();
    // Two bytes for each frame and two more: 4 frames showing 2 distinct ones give 2 * 4 + 2 = 10.
    bytes = 2 * bitmap->noOfFrames + 2;
  }
  body->SoftNewLine(1);
  return bytes;
}

}  // namespace BitmapEmission
