// Resources, resource variants and resource attributes.
// Each reader and writer here stands in for its construct until it is built:
// it ends the read or the write with a clear message.

#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VReader.h"
#include "model/VWriter.h"

VEntity* VReader::Resource(VTag*) { NotSupported(u"resource"); }
VEntity* VReader::VResource(VTag*) { NotSupported(u"vresource"); }
VEntity* VReader::ResourceItem(VTag*) { NotSupported(u"attr"); }

void VWriter::WriteResource(VEntity*) { NotSupported(u"resource"); }
void VWriter::WriteVResource(VEntity*) { NotSupported(u"vresource"); }
void VWriter::WriteResourceItem(VEntity*) { NotSupported(u"attr"); }
