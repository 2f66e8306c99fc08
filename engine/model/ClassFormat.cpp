// Classes, class variants and their members.
// Each reader and writer here stands in for its construct until it is built:
// it ends the read or the write with a clear message.

#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VReader.h"
#include "model/VWriter.h"

VEntity* VReader::Class(VTag*) { NotSupported(u"class"); }
VEntity* VReader::VClass(VTag*) { NotSupported(u"vclass"); }
VEntity* VReader::Variable1(VTag*) { NotSupported(u"var"); }
VEntity* VReader::Variable(VTag*) { NotSupported(u"var"); }
VEntity* VReader::Array1(VTag*) { NotSupported(u"array"); }
VEntity* VReader::Array(VTag*) { NotSupported(u"array"); }
VEntity* VReader::Property1(VTag*) { NotSupported(u"property"); }
VEntity* VReader::Property(VTag*) { NotSupported(u"property"); }
VEntity* VReader::Object1(VTag*) { NotSupported(u"object"); }
VEntity* VReader::Object(VTag*) { NotSupported(u"object"); }
VEntity* VReader::Method1(VTag*) { NotSupported(u"method"); }
VEntity* VReader::Method(VTag*) { NotSupported(u"method"); }
VEntity* VReader::OnSet1(VTag*) { NotSupported(u"onset"); }
VEntity* VReader::OnSet(VTag*) { NotSupported(u"onset"); }
VEntity* VReader::OnGet1(VTag*) { NotSupported(u"onget"); }
VEntity* VReader::OnGet(VTag*) { NotSupported(u"onget"); }
VEntity* VReader::Slot(VTag*) { NotSupported(u"slot"); }
VEntity* VReader::Argument(VTag*) { NotSupported(u"arg"); }

void VWriter::WriteClass(VEntity*) { NotSupported(u"class"); }
void VWriter::WriteVClass(VEntity*) { NotSupported(u"vclass"); }
void VWriter::WriteMethod(VEntity*) { NotSupported(u"method"); }
void VWriter::WriteOnGet(VEntity*) { NotSupported(u"onget"); }
void VWriter::WriteOnSet(VEntity*) { NotSupported(u"onset"); }
void VWriter::WriteSlot(VEntity*) { NotSupported(u"slot"); }
void VWriter::WriteProperty(VEntity*) { NotSupported(u"property"); }
void VWriter::WriteVariable(VEntity*) { NotSupported(u"var"); }
void VWriter::WriteArray(VEntity*) { NotSupported(u"array"); }
void VWriter::WriteObject(VEntity*) { NotSupported(u"object"); }
void VWriter::WriteObjectPreset(VEntity*) { NotSupported(u"preset"); }
void VWriter::WriteArgument(VEntity*) { NotSupported(u"arg"); }
