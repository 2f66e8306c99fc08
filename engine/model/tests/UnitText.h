#pragma once

#include "foundation/VLogSink.h"
#include "foundation/VStream.h"
#include "model/Model.h"

// Reads a unit's model text, version line first, into the project under the
// name given, as if its file lay in the project folder; null when refused.
inline VUnitEntity* AddUnitText(VStorage& storage, VLogSink& sink, const VString& text, const VString& name) {
  VMemoryStream stream;
  stream.WriteString(text);
  stream.SetPosition(0);
  VReader reader(&stream, &sink, VFile(name + u".kvu"));
  if (!reader.ReadVersion()) return nullptr;
  VUnitEntity* unit = reader.ReadUnit();
  if (!unit) return nullptr;
  unit->SetName(name);
  unit->Add(new VAttribute(AttrUnitDirectory, u".\\"), nullptr);
  unit->Add(new VAttribute(AttrDescription, VString()), nullptr);
  storage.GetTree()->Add(unit, nullptr);
  return unit;
}
