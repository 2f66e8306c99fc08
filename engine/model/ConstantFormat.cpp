// Constants, constant variants, enumerations and sets.
// Each reader and writer here stands in for its construct until it is built:
// it ends the read or the write with a clear message.

#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VReader.h"
#include "model/VWriter.h"

VEntity* VReader::Const(VTag*) { NotSupported(u"const"); }
VEntity* VReader::VConst(VTag*) { NotSupported(u"vconst"); }
VEntity* VReader::Enum(VTag*) { NotSupported(u"enum"); }
VEntity* VReader::Set(VTag*) { NotSupported(u"set"); }
VEntity* VReader::Enumerator(VTag*) { NotSupported(u"item"); }

void VWriter::WriteConst(VEntity*) { NotSupported(u"const"); }
void VWriter::WriteVConst(VEntity*) { NotSupported(u"vconst"); }
void VWriter::WriteEnum(VEntity*) { NotSupported(u"enum"); }
void VWriter::WriteSet(VEntity*) { NotSupported(u"set"); }
void VWriter::WriteEnumerator(VEntity*) { NotSupported(u"item"); }
