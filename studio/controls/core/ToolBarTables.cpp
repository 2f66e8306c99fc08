// The toolbar tables of the command pictures, in the form of a toolbar
// resource: version 1, the 20 x 20 cell, the count and the command ids
// (0 a separator, which has a cell of its own in the strip).
#include <cstddef>
#include <cstdint>

#include "controls/core/VToolImages.h"

namespace {

// The separate Ids array exists to count the ids, each two bytes wide. Project becomes {1, 20, 20,
// 3, 32772, 32773, 33400}, seven words in all.
#define TOOLBAR(name, ...)                                                                      \
  constexpr uint16_t name##Ids[] = {__VA_ARGS__};                                               \
  constexpr uint16_t name[] = {1, 20, 20, static_cast<uint16_t>(sizeof(name##Ids) / 2), __VA_ARGS__}

TOOLBAR(Project, 32772, 32773, 33400);
// An id's position is its cell column in the picture strip, so ids can't be reordered, inserted or
// removed without changing the picture. Zeros count too: 57643 follows the first one and takes
// column 5.
TOOLBAR(Edit, 57635, 57634, 57637, 32798, 0, 57643, 57644, 0, 32879, 32880, 32878, 0, 32887, 32809);
TOOLBAR(Arrange, 32810, 32811, 32812, 32813, 0, 33235, 33237, 33236, 0, 33238, 33240, 33239, 0, 33244, 33243, 33242,
        33241, 0, 45009, 45049);
TOOLBAR(Search, 32801, 0, 258, 259);
TOOLBAR(Navigate, 32842, 32845, 33194, 32846, 32848, 32847, 32850, 0, 32839, 32838, 0, 33207, 33208);
TOOLBAR(Help, 107, 57671);
TOOLBAR(Extras, 32860, 32854, 103, 32856, 32857, 32858, 0, 32862, 0, 33233);
TOOLBAR(Build, 33300, 33303, 101, 102, 106, 32886, 0, 32881, 33230, 33214, 0, 33216, 33305);
TOOLBAR(Debug, 33153, 33152, 33154, 33150, 33148, 33149, 33161, 0, 33160, 33158, 0, 33175, 33229, 0, 33163);
TOOLBAR(Menu, 57600, 57601, 57603, 32771, 32774, 32775, 57664);

#undef TOOLBAR

// `count` covers the whole array, the four leading words included, because AddStrip checks the id
// count against it.
struct Table {
  int id;
  const uint16_t* words;
  size_t count;
};

constexpr Table tables[] = {
    {130, Project, std::size(Project)},   {133, Edit, std::size(Edit)},   {137, Arrange, std::size(Arrange)},
    {144, Search, std::size(Search)},     {155, Navigate, std::size(Navigate)}, {167, Help, std::size(Help)},
    {237, Extras, std::size(Extras)},     {165, Build, std::size(Build)}, {161, Debug, std::size(Debug)},
    {191, Menu, std::size(Menu)},
};

}  // namespace

// `words` may be null when the caller doesn't need the length. The returned pointer refers to
// constant data with static lifetime, so it stays valid and must not be freed.
const uint16_t* FindToolBarTable(int id, size_t* words) {
  for (const Table& table : tables) {
    if (table.id != id) continue;
    if (words) *words = table.count;
    return table.words;
  }
  if (words) *words = 0;
  return nullptr;
}
