// Auto objects, auto object variants, inline code and notes.
// Each reader and writer here stands in for its construct until it is built:
// it ends the read or the write with a clear message.

#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VReader.h"
#include "model/VWriter.h"

VEntity* VReader::AutoObject(VTag*) { NotSupported(u"autoobject"); }
VEntity* VReader::VAutoObject(VTag*) { NotSupported(u"vautoobject"); }
VEntity* VReader::Inline(VTag*) { NotSupported(u"inline"); }
VEntity* VReader::Note(VTag*) { NotSupported(u"note"); }

void VWriter::WriteAutoObject(VEntity*) { NotSupported(u"autoobject"); }
void VWriter::WriteVAutoObject(VEntity*) { NotSupported(u"vautoobject"); }
void VWriter::WriteInline(VEntity*) { NotSupported(u"inline"); }
void VWriter::WriteNoteGroup(VEntity*) { NotSupported(u"note group"); }
void VWriter::WriteNoteLegend(VEntity*) { NotSupported(u"note legend"); }
void VWriter::WriteNoteArrow(VEntity*) { NotSupported(u"note arrow"); }
