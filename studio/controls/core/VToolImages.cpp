/*
 * Maps command ids to cells in shared picture strips and renders single cells at a requested size.
 * AddStrip fills the table, Find searches it in order of entry, and Compose copies the cell over a
 * background and scales it if needed.
 */
#include "controls/core/VToolImages.h"

VToolImages& VToolImages::Instance() {
  static VToolImages images;
  return images;
}

bool VToolImages::AddStrip(const VBitmap& strip, const uint16_t* table, size_t words) {
  if (IsFull()) return false;
  const int slot = stripCount_++;
  strips_[slot] = strip;
  // Cells are square, so the first strip's height sets the cell size, which Compose then applies
  // to every strip.
  if (slot == 0) imageWidth_ = imageHeight_ = strip.GetHeight();
  // version, width, height, count, then count ids
  if (!table || words < 4) return true;
  const size_t count = table[3];
  // Subtracting is safe from wrapping only because fewer than four words has already returned.
  if (words - 4 < count) return true;
  for (size_t i = 0; i < count; ++i) {
    const int id = table[4 + i];
    if (id == 0) continue;
    // When the entries run out midway, the strip and the commands entered so far remain.
    if (entryCount_ >= MaxEntries) return false;
    // The column is i, not a count of commands, since separators occupy cells too.
    entries_[entryCount_++] = Entry{id, slot, static_cast<int>(i)};
  }
  return true;
}

const VToolImages::Entry* VToolImages::Find(int id) const {
  for (int i = 0; i < entryCount_; ++i)
    if (entries_[i].id == id) return &entries_[i];
  return nullptr;
}

VDib VToolImages::Compose(int id, int width, int height, VColorRef background, const VColorRef* maskColor) const {
  const Entry* entry = Find(id);
  if (!entry || imageWidth_ <= 0 || imageHeight_ <= 0 || width <= 0 || height <= 0) return VDib();
  VDib image(imageWidth_, imageHeight_);
  // A colour reference leaves the top byte zero; the OR makes it opaque.
  image.Clear(background | 0xFF000000u);
  const VBitmap& strip = strips_[entry->strip];
  const int sourceX = entry->index * imageWidth_;
  if (maskColor)
    image.DrawBitmapWithColor(strip, 0, 0, sourceX, 0, imageWidth_, imageHeight_, *maskColor | 0xFF000000u);
  else
    image.DrawBitmap(strip, 0, 0, sourceX, 0, imageWidth_, imageHeight_);
  if (width == imageWidth_ && height == imageHeight_) return image;
  VDib scaled(width, height);
  scaled.StretchDib(image);
  return scaled;
}

void VToolImages::Reset() {
  // Assigning empty bitmaps lets go of the pictures; old entries may stay, as entryCount_ hides
  // them.
  for (int i = 0; i < stripCount_; ++i) strips_[i] = VBitmap();
  stripCount_ = entryCount_ = imageWidth_ = imageHeight_ = 0;
}
