#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "FormatTestSupport.h"

// Reads project and unit texts through the construct readers and writes
// models back, for the tests of the definitions.
namespace format_test {

// The model of the text, or null, and the first message of the read.
template <class T>
struct Read {
  std::unique_ptr<T> model;
  VString error;
};

template <class T>
Read<T> ReadText(std::u16string_view text, T* (VReader::*entry)()) {
  Reading reading(text);
  Read<T> read;
  if (reading.reader.ReadVersion() != 0) read.model.reset((reading.reader.*entry)());
  if (reading.Count() > 0) read.error = reading.sink.At(0, 0)->GetMsg();
  return read;
}

inline Read<VRoot> ReadRoot(std::u16string_view text) { return ReadText(text, &VReader::ReadRoot); }
inline Read<VUnitEntity> ReadUnit(std::u16string_view text) { return ReadText(text, &VReader::ReadUnit); }

// Texts after a version line that each end the read with their message.
struct ErrorCase {
  const char16_t* text;
  const char16_t* error;
};

template <class T, size_t N>
void ExpectErrors(T* (VReader::*entry)(), const ErrorCase (&cases)[N]) {
  for (const ErrorCase& c : cases) {
    Read<T> read = ReadText(std::u16string(u"$version 10.00\n") + c.text, entry);
    EXPECT_FALSE(read.model) << VString(c.text).ToUtf8();
    EXPECT_EQ(read.error, VString(c.error)) << VString(c.text).ToUtf8();
  }
}

// The text the writer gives for the tags: the version line, then each tag.
template <class... Tags>
VString Written(Tags*... tags) {
  VMemoryStream stream;
  {
    VWriter writer(&stream, nullptr);
    writer.WriteVersion();
    (writer.Write(tags), ...);
  }
  stream.SetPosition(0);
  return stream.ReadString();
}

// A unit file: the members of the unit entry, in order.
inline VString WrittenUnit(VUnitEntity* unit) {
  VMemoryStream stream;
  {
    VWriter writer(&stream, nullptr);
    writer.WriteVersion();
    for (VEntity* member = VEntity::FindNext(unit, 0, nullptr); member; member = VEntity::FindNext(unit, 0, member))
      writer.Write(member);
  }
  stream.SetPosition(0);
  return stream.ReadString();
}

// The text of an attribute or value child, or "<none>".
inline VString Value(const VTag* tag, const VString& name) {
  VTag* child = tag ? tag->Find(name) : nullptr;
  if (auto* attribute = dynamic_cast<VAttribute*>(child)) return attribute->GetValue();
  if (auto* value = dynamic_cast<VValue*>(child)) return value->GetValue();
  return VString(u"<none>");
}

// The names of the children in order, joined by blanks.
inline std::string Children(const VTag* tag) {
  std::string names;
  for (VTag* child = tag->GetFirst(); child; child = child->GetNext())
    names += (names.empty() ? "" : " ") + child->GetName().ToUtf8();
  return names;
}

}  // namespace format_test
