/*
 * Reads the project's colour table from its CLUT file and installs it in the module context,
 * together with the palette and index table derived from it. LinkGlobals relies on ReadGlobalClut
 * for the colours; a count of 0 means there is no table, and the context then keeps what it had.
 */
#include "GlobalClut.h"

#include <cstring>

#include "foundation/VFileStream.h"
#include "imaging/VClutFile.h"

namespace GlobalClut {

int ReadGlobalClut(VEnvironment* environment, uint32_t colors[256]) {
  const VFile file = environment->GetClutFile();
  if (file.GetPath().Length() == 0 || !file.Exists()) return 0;
  // No Clut attribute resolves to a folder.
  if (file.IsDirectory()) {
    environment->LogError(VEnvironment::MsgNoClutFile.Format(environment->GetClut()), nullptr);
    return 0;
  }
  VMemoryStream text(4096);
  try {
    VFileStream::ReadText(file, text);
  } catch (const VException& error) {
    environment->LogFatalError(error, nullptr);
    return 0;
  }
  VClutReader reader(&text, environment->GetLogSink(), file);
  if (!reader.ReadVersion()) return 0;
  return reader.ReadClut(colors, 2, 256);
}

int LinkGlobals(VEnvironment* environment, XGlobalClut* context) {
  uint32_t colors[256] = {};
  const int count = ReadGlobalClut(environment, colors);
  if (count == 0) return 0;
  if (!context) return 1;
  // The new blocks are complete before the old ones are deleted, so an exception while allocating
  // leaves the context usable and frees what was made.
  auto palette = std::make_unique<VPalette>(colors, count, Mapping4442);
  auto table = std::make_unique<uint32_t[]>(256);
  std::memcpy(table.get(), colors, sizeof colors);
  auto indices = std::make_unique<uint8_t[]>(IndexTableBytes);
  std::memcpy(indices.get(), palette->GetIndexTable(), IndexTableBytes);
  // A second start of the prototyper reloads the table.
  delete context->palette;
  delete[] context->colors;
  delete[] context->indexTable;
  context->palette = palette.release();
  context->colors = table.release();
  context->indexTable = indices.release();
  context->count = count;
  return 1;
}

}  // namespace GlobalClut
