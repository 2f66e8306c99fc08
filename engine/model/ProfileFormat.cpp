// Profiles, languages, styles, macros, attribute lines and unit entries.
// Each reader and writer here stands in for its construct until it is built:
// it ends the read or the write with a clear message.

#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VReader.h"
#include "model/VWriter.h"

VUnitEntity* VReader::Unit(VTag*) { NotSupported(u"unit"); }
VEntity* VReader::Profile(VTag*) { NotSupported(u"profile"); }
VEntity* VReader::Language(VTag*) { NotSupported(u"language"); }
VEntity* VReader::Style(VTag*) { NotSupported(u"style"); }
VEntity* VReader::Macro(VTag*) { NotSupported(u"macro"); }
VAttribute* VReader::Attribute(VTag*) { NotSupported(u"attr"); }

void VWriter::WriteUnit(VUnitEntity*) { NotSupported(u"unit"); }
void VWriter::WriteProfile(VEntity*) { NotSupported(u"profile"); }
void VWriter::WriteLanguage(VEntity*) { NotSupported(u"language"); }
void VWriter::WriteStyle(VEntity*) { NotSupported(u"style"); }
void VWriter::WriteMacro(VEntity*) { NotSupported(u"macro"); }
void VWriter::WriteAttribute(VAttribute*) { NotSupported(u"attr"); }
